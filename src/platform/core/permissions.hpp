// The permission set the framework checks before any command runs: which commands a page
// may invoke, from which window and web view and from which origins.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/core/url.hpp"

namespace minro::platform {

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // own identifiers, or "core:event:default" and the like
};

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
};

struct PermissionManifest {
  std::string name;
  std::optional<PermissionGroup> default_group;
  std::map<std::string, Permission> permissions;  // by identifier, byte order
  std::map<std::string, PermissionGroup> groups;
};

// An origin-only URL pattern compiled from "scheme://host[:port]" (a trailing "/" allowed):
// exactly that scheme and host, on the given port or, without one, on the scheme's default
// port only; any path, query and fragment. The text is read by the same URL parser as the
// pages it is matched against, so both agree on case, escapes and default ports.
class UrlPattern {
 public:
  // An error for anything but a literal origin: wildcards, groups, user info, a path,
  // a query or a fragment.
  static Result<UrlPattern> compile(std::string_view pattern_text);
  bool matches(const Url& url) const;

  // The compiled parts, as URL patterns name them.
  const std::string& scheme() const { return scheme_; }
  const std::string& hostname() const { return hostname_; }
  std::string port() const;  // "" = the scheme's default port only
  const std::string& pathname() const { return any_; }
  const std::string& search() const { return any_; }
  const std::string& hash() const { return any_; }

 private:
  std::string scheme_, hostname_;
  std::optional<std::uint16_t> port_;  // nothing: the default port
  std::string any_ = "*";
};

struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
  std::string pattern_text;
  std::shared_ptr<const UrlPattern> pattern;  // compiled once, shared, never changed
};
using InvokeOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<std::string> window_patterns;   // glob patterns on the window label
  std::vector<std::string> webview_patterns;  // glob patterns on the web-view label
  InvokeOrigin origin;
};

using CommandTable = std::map<std::string, std::vector<CommandGrant>>;

struct PermissionSet {
  std::map<std::string, PermissionManifest> manifests;  // by name, byte order
  CommandTable granted_commands;
  CommandTable denied_commands;
  std::map<std::uint64_t, std::vector<std::string>> command_scopes;
  std::map<std::string, std::vector<std::string>> global_scopes;
  bool has_app_manifest = true;
  // Filled by the framework at run time; empty when built.
  std::map<std::string, std::vector<std::string>> plugin_global_scopes;
  std::map<std::string, std::uint64_t> resolved_hashes;
};

// The name the framework reserves for the program's own manifest; it sorts before every
// module's and plugin's manifest.
inline constexpr std::string_view app_manifest_name = "__app-acl__";

// "allow-" or "deny-" followed by the command's name with each '_' written '-'.
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);
// A manifest with one allow and one deny permission for each command and no groups.
PermissionManifest command_manifest(std::string name, std::span<const std::string_view> commands);
// The group "default" (empty description) listing `permissions`.
PermissionGroup default_group(std::vector<std::string> permissions);

// Who invokes. The framework fills this in from what it knows of the calling page itself:
// `page_url` and `framework_local` from the PageOrigin the window backend established for
// the document that sent the call, the labels from the framework's own record of the web
// view and window it came through. Nothing of it is ever taken from the page's message
// (command, payload or headers): a page could write anything there.
struct InvokeCaller {
  std::string page_url;               // the URL of the document that sent the call
  bool framework_local_page = false;  // one of the framework's own local pages
  std::string window_label;
  std::string webview_label;
};

// The grants of the permission set that matched one call.
struct ResolvedGrants {
  std::vector<CommandGrant> grants;
};

// The framework's check at each invoke, before anything runs. A page is local when it is
// one of the framework's own pages or has the scheme, host and port of `frontend_url`;
// otherwise it is remote with its full URL. `command` is looked up byte for byte. Plugin
// commands are always checked; the program's own commands too, except from local pages
// when the set has no manifest of the program's own. Accepted: the grants that fit the
// caller. Refused: the error "Command NAME not allowed by ACL".
Result<ResolvedGrants> check_invoke(const PermissionSet& set, const Url& frontend_url, std::string_view command,
                                    const InvokeCaller& caller);

// Glob match of a label against a pattern: '*' any run, '?' one character, others literal.
bool label_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace minro::platform
