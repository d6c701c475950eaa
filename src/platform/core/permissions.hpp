// The permission set the framework checks before any command runs: which commands a page
// may invoke, from which window and web view and from which origins.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

// An origin-only URL pattern ("https://host"): exactly that scheme and host on the
// scheme's default port, any path, query and fragment.
class UrlPattern {
 public:
  // Compiles "scheme://host[:port][/path]"; an error for any other shape.
  static Result<UrlPattern> compile(std::string_view pattern_text);
  bool matches(const Url& url) const;

  const std::string& scheme() const { return scheme_; }
  const std::string& hostname() const { return hostname_; }
  const std::string& port() const { return port_; }  // "" = the scheme's default port only
  const std::string& pathname() const { return pathname_; }
  const std::string& search() const { return search_; }
  const std::string& hash() const { return hash_; }

 private:
  std::string scheme_, hostname_, port_, pathname_, search_, hash_;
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

// The name the framework reserves for the program's own manifest.
inline constexpr std::string_view app_manifest_name = "__app-acl__";

// Who invokes: filled in by the framework from what it knows of the calling page, never
// from anything the page put into its message.
struct InvokeCaller {
  std::string page_url;       // the URL of the document that sent the call
  bool framework_local_page;  // one of the framework's own local pages
  std::string window_label;
  std::string webview_label;
};

// The grants of the permission set that matched one call.
struct ResolvedGrants {
  std::vector<CommandGrant> grants;
};

// The framework's check at each invoke. `frontend_url` decides which pages are local.
// On refusal the error carries "Command NAME not allowed by ACL".
Result<ResolvedGrants> check_invoke(const PermissionSet& set, const Url& frontend_url,
                                    std::string_view command, const InvokeCaller& caller);

// Glob match of a label against a pattern: '*' any run, '?' one character, others literal.
bool label_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace minro::platform
