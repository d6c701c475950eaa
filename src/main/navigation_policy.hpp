// Which addresses the main window may show, and which page requests for a new window it
// grants. Everything refused leaves the window: links with a scheme the desktop has a
// program for (browser, mail, telephony) go to that program, the rest are dropped.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/core/url.hpp"
#include "platform/core/window_backend.hpp"
#include "platform/shell/url_opener.hpp"

namespace minro {

inline constexpr std::array<std::string_view, 4> external_schemes = {"tel", "http", "https", "mailto"};

// An https address on the maker's site domain or the web application's domain, or on a
// subdomain of either.
bool is_app_url(const platform::Url& url);

// A host of the outside sign-in service: one of its exact hosts, or one of its prefixes
// followed by "com", "co.XX", "com.XX" or any two-character ending.
bool is_sign_in_host(std::string_view host);

// Hands `url` to the desktop's handler when its scheme is one of `external_schemes`;
// otherwise does nothing. Whether the handler could be started is not looked at.
void open_externally(const platform::Url& url, platform::UrlOpener& opener);

// The navigation handler: true lets the navigation go on.
bool allow_navigation(const platform::Url& url, platform::UrlOpener& opener);

// The new-window handler: only the program's own https hosts get a window.
platform::NewWindowResponse handle_new_window_request(const platform::Url& url,
                                                      const platform::NewWindowFeatures& features,
                                                      platform::UrlOpener& opener);

// The two handlers as the window builder takes them, handing refused links to `opener`.
platform::NavigationHandler navigation_handler(std::shared_ptr<platform::UrlOpener> opener);
platform::NewWindowHandler new_window_handler(std::shared_ptr<platform::UrlOpener> opener);

}  // namespace minro
