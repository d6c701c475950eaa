#include "platform/core/permissions.hpp"

#include <fmt/format.h>

namespace minro::platform {

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return fail(fmt::format("invalid URL pattern `{}`", text));
  UrlPattern p;
  p.scheme_ = std::string(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  auto path_start = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, path_start);
  std::string_view tail = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  if (authority.empty() || authority.find_first_of("@*[]") != std::string_view::npos) {
    return fail(fmt::format("invalid URL pattern `{}`", text));
  }
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    p.port_ = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  p.hostname_ = std::string(authority);
  auto hash_at = tail.find('#');
  std::string_view hash = hash_at == std::string_view::npos ? std::string_view{} : tail.substr(hash_at + 1);
  tail = tail.substr(0, hash_at);
  auto query_at = tail.find('?');
  std::string_view search = query_at == std::string_view::npos ? std::string_view{} : tail.substr(query_at + 1);
  std::string_view path = tail.substr(0, query_at);
  // An origin-only pattern admits every path, query and fragment.
  p.search_ = search.empty() ? "*" : std::string(search);
  p.hash_ = hash.empty() ? "*" : std::string(hash);
  p.pathname_ = (path.empty() || path == "/") ? "*" : std::string(path);
  if (p.pathname_ != "*" || p.search_ != "*" || p.hash_ != "*") {
    return fail(fmt::format("URL pattern `{}`: only origin patterns are supported", text));
  }
  return p;
}

bool UrlPattern::matches(const Url& url) const {
  if (url.scheme() != scheme_ || !url.has_host() || url.host() != hostname_) return false;
  if (port_.empty()) return !url.port().has_value();
  return url.port_or_default() && std::to_string(*url.port_or_default()) == port_;
}

bool label_pattern_matches(std::string_view pattern, std::string_view label) {
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

bool is_local(const Url& frontend, const InvokeCaller& caller, const std::optional<Url>& page) {
  if (caller.framework_local_page) return true;
  return page && page->scheme() == frontend.scheme() && page->host() == frontend.host() &&
         page->port_or_default() == frontend.port_or_default();
}

bool grant_fits(const CommandGrant& grant, bool local, const std::optional<Url>& page,
                const InvokeCaller& caller) {
  bool origin_fits = std::visit(
      [&](const auto& origin) {
        using T = std::decay_t<decltype(origin)>;
        if constexpr (std::is_same_v<T, LocalOrigin>) return local;
        else return !local && page && origin.pattern && origin.pattern->matches(*page);
      },
      grant.origin);
  if (!origin_fits) return false;
  for (const auto& pattern : grant.webview_patterns) {
    if (label_pattern_matches(pattern, caller.webview_label)) return true;
  }
  for (const auto& pattern : grant.window_patterns) {
    if (label_pattern_matches(pattern, caller.window_label)) return true;
  }
  return false;
}

}  // namespace

Result<ResolvedGrants> check_invoke(const PermissionSet& set, const Url& frontend_url,
                                    std::string_view command, const InvokeCaller& caller) {
  auto refused = [&] { return fail(fmt::format("Command {} not allowed by ACL", command)); };
  const std::optional<Url> page = Url::parse(caller.page_url);
  const bool local = is_local(frontend_url, caller, page);
  const bool plugin_command = command.starts_with("plugin:");
  // The program's own commands are checked for local pages only when it has a manifest.
  if (!plugin_command && local && !set.has_app_manifest) return ResolvedGrants{};

  const std::string key(command);
  if (auto denied = set.denied_commands.find(key); denied != set.denied_commands.end()) {
    for (const auto& grant : denied->second) {
      if (grant_fits(grant, local, page, caller)) return refused();
    }
  }
  auto granted = set.granted_commands.find(key);
  if (granted == set.granted_commands.end()) return refused();
  ResolvedGrants kept;
  for (const auto& grant : granted->second) {
    if (grant_fits(grant, local, page, caller)) kept.grants.push_back(grant);
  }
  if (kept.grants.empty()) return refused();
  return kept;
}

}  // namespace minro::platform
