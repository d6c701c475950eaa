/*
 * Compiles origin-only URL patterns, builds allow and deny permission manifests for lists of
 * commands, matches window and web-view labels against globs, and decides whether one call may
 * run. check_invoke sorts the caller as local or remote, then checks deny entries before grants.
 * An entry applies only when its origin fits the caller and at least one of its label patterns
 * matches. The grants that fit are handed back to the caller.
 */
#include "platform/core/permissions.hpp"

#include <fmt/format.h>

namespace minro::platform {

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  // Every rejection below carries the pattern text and has the kind invalid_input.
  auto invalid = [&](std::string_view why) { return fail_invalid(fmt::format("URL pattern `{}`: {}", text, why)); };
  // Only literal origins are granted: no wildcards, groups or escapes of the pattern syntax.
  if (text.find_first_of("*(){}\\@") != std::string_view::npos) return invalid("only literal origins are supported");
  auto url = Url::parse(text);
  // A text that does not parse, or has no host, is refused, because matches() compares hosts.
  if (!url || !url->has_host()) return invalid("not an absolute URL with a host");
  // A missing or empty query or fragment, and a path that is missing, empty or "/", admit
  // every value; anything else would narrow the pattern, which no grant needs.
  if (!(url->path().empty() || url->path() == "/") || (url->query() && !url->query()->empty()) ||
      (url->fragment() && !url->fragment()->empty())) {
    return invalid("only origin patterns are supported");
  }
  UrlPattern p;
  p.scheme_ = url->scheme();
  p.hostname_ = url->host();
  // The port is kept as the parser gives it, so a default port written out and a port left out
  // compile alike, as matches() expects.
  p.port_ = url->port();
  return p;
}

// Port 8080 gives "8080"; no port gives "".
std::string UrlPattern::port() const { return port_ ? std::to_string(*port_) : std::string(); }

bool UrlPattern::matches(const Url& url) const {
  // Both sides drop the default port, so "no port" matches only the default one.
  return url.scheme() == scheme_ && url.has_host() && url.host() == hostname_ && url.port() == port_;
}

namespace {

// Only '_' is rewritten and every other byte is copied, so "open_file" with "deny-" gives
// "deny-open-file", and "a_b" and "a-b" give the same identifier.
std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  for (char c : command) id += c == '_' ? '-' : c;
  return id;
}

}  // namespace

std::string allow_permission_id(std::string_view command) { return permission_id("allow-", command); }
std::string deny_permission_id(std::string_view command) { return permission_id("deny-", command); }

PermissionManifest command_manifest(std::string name, std::span<const std::string_view> commands) {
  PermissionManifest manifest;
  manifest.name = std::move(name);
  for (std::string_view command : commands) {
    std::string allow = allow_permission_id(command);
    std::string deny = deny_permission_id(command);
    // emplace keeps an existing entry, so when two commands map to one identifier, the first
    // command's permission stays.
    manifest.permissions.emplace(allow, Permission{allow, {std::string(command)}, {}});
    manifest.permissions.emplace(deny, Permission{deny, {}, {std::string(command)}});
  }
  return manifest;
}

PermissionGroup default_group(std::vector<std::string> permissions) {
  return PermissionGroup{"default", "", std::move(permissions)};
}

// Backtracking glob: star remembers the last '*' and mark the label position it was tried from. On
// a mismatch, the '*' takes one more character and matching resumes after it. Trace "a*c" against
// "abc": 'a' matches; the '*' sets star=1 and mark=1; 'c' does not match 'b', so l becomes 2; 'c'
// then matches, and p ends at 3, the pattern's size.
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
      // A mismatch with no earlier '*' to widen.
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

// A LocalOrigin grant fits only local callers. A RemoteOrigin grant fits only remote callers whose
// page parsed and matches its compiled pattern, so a null pattern never fits. A grant with no
// label patterns fits nobody.
bool grant_fits(const CommandGrant& grant, bool local, const std::optional<Url>& page, const InvokeCaller& caller) {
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

Result<ResolvedGrants> check_invoke(const PermissionSet& set, const Url& frontend_url, std::string_view command,
                                    const InvokeCaller& caller) {
  auto refused = [&] { return fail(fmt::format("Command {} not allowed by ACL", command)); };
  // nullopt when page_url does not parse. Such a caller can then fit only LocalOrigin grants, and
  // only through framework_local_page.
  const std::optional<Url> page = Url::parse(caller.page_url);
  const bool local = is_local(frontend_url, caller, page);
  const bool plugin_command = command.starts_with("plugin:");
  // The program's own commands are checked for local pages only when it has a manifest.
  if (!plugin_command && local && !set.has_app_manifest) return ResolvedGrants{};

  // The tables are keyed by std::string with the default comparator, so find needs a std::string,
  // not the view.
  const std::string key(command);
  // A deny entry applies, like a grant, to the origin and the labels it names.
  if (auto denied = set.denied_commands.find(key); denied != set.denied_commands.end()) {
    for (const auto& grant : denied->second) {
      // One fitting deny refuses the call, however many grants would fit.
      if (grant_fits(grant, local, page, caller)) return refused();
    }
  }
  auto granted = set.granted_commands.find(key);
  // A command with no grant entry at all is refused.
  if (granted == set.granted_commands.end()) return refused();
  ResolvedGrants kept;
  for (const auto& grant : granted->second) {
    if (grant_fits(grant, local, page, caller)) kept.grants.push_back(grant);
  }
  if (kept.grants.empty()) return refused();
  return kept;
}

}  // namespace minro::platform
