/*
 * Decides which addresses the main window may navigate to and which new-window requests it grants.
 * Navigation stays in the window for about: addresses, https app hosts and sign-in hosts; a new
 * window is granted only for app hosts. Every refused address goes through open_externally, which
 * passes only the external schemes to the desktop opener. The two handler factories each capture
 * the shared opener, so every returned closure keeps it alive.
 */
#include "main/navigation_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "minro/build_settings.hpp"
#include "platform/core/log.hpp"

namespace minro {

using namespace platform;

namespace {

constexpr std::array<std::string_view, 2> app_domains = {build_settings::site_domain, build_settings::app_domain};

bool is_domain_or_subdomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // A dot must precede the domain: for the domain "example.com", "a.example.com" matches but
  // "badexample.com" does not.
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// The part of a sign-in host after its country ending starts: "com", "co.uk", "com.au", "de".
bool is_sign_in_ending(std::string_view rest) {
  auto dot = rest.find('.');
  // With no dot left, "com" or any two characters passes: "de" passes, "net" does not.
  if (dot == std::string_view::npos) return rest == "com" || rest.size() == 2;
  std::string_view first = rest.substr(0, dot);
  std::string_view second = rest.substr(dot + 1);
  if (second.find('.') != std::string_view::npos) return false;
  // "co.uk" passes (first "co", second "uk"), "com.au" passes, "co.uk.x" fails because the rest
  // after the first dot still contains a dot.
  return (first == "com" || first == "co") && second.size() == 2;
}

}  // namespace

bool is_app_url(const Url& url) {
  if (url.scheme() != "https" || !url.has_host()) return false;
  // A host written as an address rather than a name is refused even over https.
  if (url.host_address()) return false;
  const std::string& host = url.host();
  return std::any_of(app_domains.begin(), app_domains.end(),
                     [&](std::string_view domain) { return is_domain_or_subdomain(host, domain); });
}

bool is_sign_in_host(std::string_view host) {
  const auto& exact = build_settings::sign_in_hosts;
  if (std::find(exact.begin(), exact.end(), host) != exact.end()) return true;
  // Only the first prefix the host starts with is tried; its ending alone decides, and later
  // prefixes are not checked.
  for (std::string_view prefix : build_settings::sign_in_host_prefixes) {
    if (host.starts_with(prefix)) return is_sign_in_ending(host.substr(prefix.size()));
  }
  return false;
}

void open_externally(const Url& url, UrlOpener& opener) {
  // Any other scheme is dropped with no log entry.
  if (std::find(external_schemes.begin(), external_schemes.end(), url.scheme()) == external_schemes.end()) return;
  // The address stays out of the log: a mail or phone address is a person's, and a web
  // address may carry a token in its query.
  if (auto opened = opener.open(url); !opened) {
    platform::log::warning("no program could open the {} link: {}", platform::log::address(url.str()),
                           opened.error().describe());
  }
}

bool allow_navigation(const Url& url, UrlOpener& opener) {
  if (url.scheme() == "about") return true;
  if (is_app_url(url)) return true;
  // Sign-in hosts may load in the main window, yet handle_new_window_request never gives them a
  // window of their own.
  if (url.scheme() == "https" && url.has_host() && is_sign_in_host(url.host())) return true;
  open_externally(url, opener);
  return false;
}

NewWindowResponse handle_new_window_request(const Url& url, const NewWindowFeatures&, UrlOpener& opener) {
  if (is_app_url(url)) return NewWindowResponse::allow;
  open_externally(url, opener);
  return NewWindowResponse::deny;
}

NavigationHandler navigation_handler(std::shared_ptr<UrlOpener> opener) {
  // Both handlers made in setup_parts hold the same opener.
  return [opener = std::move(opener)](const Url& url) { return allow_navigation(url, *opener); };
}

NewWindowHandler new_window_handler(std::shared_ptr<UrlOpener> opener) {
  return [opener = std::move(opener)](const Url& url, const NewWindowFeatures& features) {
    return handle_new_window_request(url, features, *opener);
  };
}

}  // namespace minro
