// Addresses exactly as the web view writes them (each one below is what WebKitGTK 2.50 gives
// back for a page's location, a navigation request or `new URL(...).href`) reach the
// permission check and the navigation policy with the host the web view loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/program_context.hpp"
#include "fakes/recording_url_opener.hpp"
#include "main/navigation_policy.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/permissions.hpp"
#include "platform/gtk/page_bridge.hpp"

namespace minro {
namespace {

using namespace platform;

const std::string web_app = "https://" + std::string(build_settings::app_host);
const std::string site = "https://" + std::string(build_settings::site_domain);

enum class Check { accepted, refused_by_acl };
enum class Navigation { allowed, opened_externally, dropped };

struct AddressCase {
  std::string address;
  Check check;
  Navigation navigation;
};

std::vector<AddressCase> cases() {
  using enum Check;
  using enum Navigation;
  return {
      // A lone "%" stays as the page wrote it (history.replaceState, a search box).
      {web_app + "/?q=50%", accepted, allowed},
      {web_app + "/%zz%41", accepted, allowed},
      {site + "/docs?discount=100%", accepted, allowed},
      {"https://u%:p%@" + std::string(build_settings::app_host) + "/", accepted, allowed},
      // What the web view percent-encodes, and what it leaves as it is.
      {web_app + "/a%20b?c%20d#e%20f", accepted, allowed},
      {web_app + "/caf%C3%A9?%C3%A9#%C3%A9", accepted, allowed},
      {web_app + "/%E6%97%A5%E6%9C%AC?%E6%97%A5#%E6%97%A5", accepted, allowed},
      {web_app + "/|%5E[]%7B%7D%60?|^[]{}`#|^[]{}%60%", accepted, allowed},
      {web_app + "/?#", accepted, allowed},
      {web_app + "/?", accepted, allowed},
      {web_app + "/#", accepted, allowed},
      {web_app + "/@evil.example/", accepted, allowed},  // a backslash in the authority became "/"
      // Other hosts: refused by the permission set (not "no address"), handed to the browser.
      {"https://xn--bcher-kva.example/?q=50%", refused_by_acl, opened_externally},
      {"https://xn--r8jz45g.xn--zckzah/", refused_by_acl, opened_externally},
      {"https://[::1]:8443/?q=50%", refused_by_acl, opened_externally},
      {"https://example.org/report?done=100%#top%", refused_by_acl, opened_externally},
      {"https://127.0.0.1/", refused_by_acl, opened_externally},
      {web_app + "./", refused_by_acl, opened_externally},
      // The web view keeps ";" in a host: this host is not the web application's.
      {web_app + ";evil.example/", refused_by_acl, opened_externally},
      {"mailto:a@b.c?subject=Hi%20there%2050%", refused_by_acl, opened_externally},
      {"tel:+1 555 123", refused_by_acl, opened_externally},
      {"data:text/html,<p>a b</p>", refused_by_acl, dropped},
  };
}

TEST(PageAddressChecks, TheCheckAndThePolicySeeTheHostTheWebViewLoads) {
  auto context = testing::program_context();
  ASSERT_TRUE(context);
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.address);
    // The bridge's cross-check: the page's own location against the address it committed.
    auto origin = gtk::page_origin(c.address, c.address);
    if (!origin) {
      ADD_FAILURE() << origin.error().message;
      continue;
    }
    auto grants = check_invoke(context->permission_set, context->config.frontend_url, "printers",
                               InvokeCaller{origin->url, false, "main", "main"});
    EXPECT_EQ(grants.has_value(), c.check == Check::accepted)
        << (grants ? std::string("accepted") : grants.error().message);

    auto url = Url::parse(c.address);
    if (!url) {
      ADD_FAILURE() << "the policy is not asked about an address it cannot read";
      continue;
    }
    testing::RecordingUrlOpener opener;
    const bool allowed = allow_navigation(*url, opener);
    EXPECT_EQ(allowed, c.navigation == Navigation::allowed);
    if (c.navigation == Navigation::opened_externally) {
      // The desktop's handler gets the address as the web view wrote it.
      EXPECT_EQ(opener.opened, std::vector<std::string>{c.address});
    } else {
      EXPECT_TRUE(opener.opened.empty());
    }
  }
}

}  // namespace
}  // namespace minro
