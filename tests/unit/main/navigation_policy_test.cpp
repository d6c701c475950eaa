/*
 * Checks the navigation policy: for each address, the handlers from navigation_handler and
 * new_window_handler, and the functions allow_navigation and handle_new_window_request, decide
 * whether the webview may go there or open a new window, and on refusal whether the address goes
 * to the system opener or is dropped. A table pairs each address with its outcome for in-page
 * navigation and for new-window requests, and a RecordingUrlOpener shows what was handed over. A
 * separate test pins the host rules of is_sign_in_host.
 */
#include "main/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/recording_url_opener.hpp"
#include "minro/build_settings.hpp"

namespace minro {
namespace {

using platform::NewWindowResponse;
using platform::Url;
using testing::RecordingUrlOpener;

const std::string site(build_settings::site_domain);
const std::string app(build_settings::app_domain);
const std::string sign_in_long(build_settings::sign_in_hosts[0]);
const std::string sign_in_short(build_settings::sign_in_hosts[1]);
const std::string prefix_long(build_settings::sign_in_host_prefixes[0]);
const std::string prefix_short(build_settings::sign_in_host_prefixes[1]);

// allowed lets the webview proceed; refused_opened refuses and hands the address to the opener;
// refused_dropped refuses and hands nothing over.
enum class Outcome { allowed, refused_opened, refused_dropped };

struct Case {
  std::string url;
  Outcome navigation;
  Outcome new_window;
};

std::string upper(std::string s) {
  // ASCII-only and independent of locale.
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// Both domains match at any subdomain depth, on any port and in any letter case, but only over
// https; a trailing dot, or letters glued in front of the domain, is refused. Sign-in hosts may be
// navigated to but are never opened as a new window, and a new window for about:blank is dropped.
// Other refused http, https, mail and phone addresses go to the opener, while javascript, data,
// blob, file and ftp addresses are dropped.
std::vector<Case> cases() {
  using enum Outcome;
  return {
      {"about:blank", allowed, refused_dropped},
      {"https://" + site + "/", allowed, allowed},
      {"https://" + app + "/", allowed, allowed},
      {"https://app." + app + ":8443/deep/path?q=1#f", allowed, allowed},
      {"https://a.b." + site + "/x", allowed, allowed},
      {"https://" + site + ":8443/", allowed, allowed},
      {"HTTPS://" + upper("app." + app) + "/Path", allowed, allowed},
      {"https://" + site + "./", refused_opened, refused_opened},
      {"https://x" + app + "/", refused_opened, refused_opened},
      {"http://app." + app + "/", refused_opened, refused_opened},
      {"https://example.org/", refused_opened, refused_opened},
      {"https://192.0.2.1/", refused_opened, refused_opened},
      {"https://[2001:db8::1]/", refused_opened, refused_opened},
      {"mailto:someone@example.org?subject=Hello%20there", refused_opened, refused_opened},
      {"tel:+15550100", refused_opened, refused_opened},
      {"javascript:alert(1)", refused_dropped, refused_dropped},
      {"data:text/html,hello", refused_dropped, refused_dropped},
      {"blob:https://" + site + "/0b8f", refused_dropped, refused_dropped},
      {"file:///etc/passwd", refused_dropped, refused_dropped},
      {"ftp://" + site + "/file", refused_dropped, refused_dropped},
      {"https://" + sign_in_long + "/signin", allowed, refused_opened},
      {"https://" + sign_in_short + "/signin", allowed, refused_opened},
      {"https://" + prefix_long + "com/", allowed, refused_opened},
      {"https://" + prefix_long + "de/", allowed, refused_opened},
      {"https://" + prefix_long + "co/", allowed, refused_opened},
      {"https://" + prefix_long + "co.uk/", allowed, refused_opened},
      {"https://" + prefix_long + "com.au/", allowed, refused_opened},
      {"https://" + prefix_short + "com/", allowed, refused_opened},
      {"https://" + prefix_short + "fr/", allowed, refused_opened},
      {"https://" + prefix_long + "net/", refused_opened, refused_opened},
      {"https://" + prefix_long + "com./", refused_opened, refused_opened},
      {"https://" + prefix_long + "com.au.evil/", refused_opened, refused_opened},
      {"https://" + prefix_long + "co.abc/", refused_opened, refused_opened},
      {"https://" + prefix_long + "org.uk/", refused_opened, refused_opened},
      {"https://" + prefix_short + "/", refused_opened, refused_opened},
      {"https://evil" + prefix_short + "com/", refused_opened, refused_opened},
      {"http://" + sign_in_short + "/", refused_opened, refused_opened},
  };
}

TEST(NavigationPolicy, BothHandlersFollowTheTable) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.url);
    auto url = Url::parse(c.url);
    ASSERT_TRUE(url);
    // The opener receives the address as Url::str() serialises it after parsing, not the raw table
    // text.
    const std::vector<std::string> handed_over{url->str()};

    // Fresh openers for each case and handler, so each record shows only that one decision.
    auto navigation_opener = std::make_shared<RecordingUrlOpener>();
    platform::NavigationHandler on_navigation = navigation_handler(navigation_opener);
    EXPECT_EQ(on_navigation(*url), c.navigation == Outcome::allowed);
    EXPECT_EQ(navigation_opener->opened,
              c.navigation == Outcome::refused_opened ? handed_over : std::vector<std::string>{});

    auto window_opener = std::make_shared<RecordingUrlOpener>();
    platform::NewWindowHandler on_new_window = new_window_handler(window_opener);
    EXPECT_EQ(on_new_window(*url, {}),
              c.new_window == Outcome::allowed ? NewWindowResponse::allow : NewWindowResponse::deny);
    EXPECT_EQ(window_opener->opened,
              c.new_window == Outcome::refused_opened ? handed_over : std::vector<std::string>{});
  }
}

// An opener that fails still counts as tried: the navigation and the new-window request both stay
// refused, and each attempt is recorded, giving two entries.
TEST(NavigationPolicy, AFailingHandOverKeepsTheAddressRefused) {
  RecordingUrlOpener opener;
  opener.fail_with = "no program for tel";
  auto url = Url::parse("tel:+15550100");
  ASSERT_TRUE(url);
  EXPECT_FALSE(allow_navigation(*url, opener));
  EXPECT_EQ(handle_new_window_request(*url, {}, opener), NewWindowResponse::deny);
  EXPECT_EQ(opener.opened.size(), 2u);
}

TEST(NavigationPolicy, SignInHostLabelRules) {
  struct HostCase {
    std::string host;
    bool sign_in;
  };
  // After either prefix the expected results accept a two-letter ending or two-label forms such as
  // "com.br", "co.jp" and "co.uk"; a bare prefix, a single letter, an empty label, a one-letter
  // second label and three labels are refused.
  const std::vector<HostCase> hosts = {
      {sign_in_long, true},
      {sign_in_short, true},
      {prefix_long + "xy", true},
      {prefix_long + "com.br", true},
      {prefix_long + "co.jp", true},
      {prefix_long, false},  // empty rest: one empty label
      {prefix_long + "c", false},
      {prefix_long + ".com", false},  // empty first label
      {prefix_long + "co.", false},   // empty second label
      {prefix_long + "com.b", false},
      {prefix_long + "a.b.c", false},
      {prefix_short + "co.uk", true},
      {sign_in_short + ".", false},
      {upper(sign_in_short), false},  // hosts arrive lower-cased; nothing folds them here
      {"", false},
  };
  for (const auto& h : hosts) EXPECT_EQ(is_sign_in_host(h.host), h.sign_in) << h.host;
}

}  // namespace
}  // namespace minro
