// The framework's permission check on its own: compiling origin patterns, label globs, and
// the steps the built-in set never exercises (a denied command, a set without a manifest
// of the program's own).
#include "platform/core/permissions.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace minro::platform {
namespace {

TEST(UrlPattern, CompilesAnOriginIntoItsParts) {
  struct Parts {
    std::string text, scheme, hostname, port;
  };
  for (const auto& c : std::vector<Parts>{{"https://example.com", "https", "example.com", ""},
                                          {"https://example.com/", "https", "example.com", ""},
                                          {"HTTPS://Example.COM:443", "https", "example.com", ""},
                                          {"https://example.com:8443", "https", "example.com", "8443"}}) {
    SCOPED_TRACE(c.text);
    auto pattern = UrlPattern::compile(c.text);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->scheme(), c.scheme);
    EXPECT_EQ(pattern->hostname(), c.hostname);
    EXPECT_EQ(pattern->port(), c.port);
    EXPECT_EQ(pattern->pathname(), "*");
    EXPECT_EQ(pattern->search(), "*");
    EXPECT_EQ(pattern->hash(), "*");
  }
}

TEST(UrlPattern, RefusesAnythingButALiteralOrigin) {
  for (std::string text : {"example.com", "https://", "https://*.example.com", "https://example.com/*",
                           "https://example.com/docs", "https://example.com/?a=1", "https://example.com/#top",
                           "https://user@example.com", "https://{a}.example.com"}) {
    EXPECT_FALSE(UrlPattern::compile(text).has_value()) << text;
  }
}

TEST(UrlPattern, MatchesItsPortOnlyAndAnyPathQueryAndFragment) {
  auto on_default = UrlPattern::compile("https://example.com").value();
  auto on_8443 = UrlPattern::compile("https://example.com:8443").value();
  struct Case {
    std::string url;
    bool default_port, port_8443;
  };
  for (const auto& c : std::vector<Case>{{"https://example.com/a/b?c=d#e", true, false},
                                         {"https://example.com:443/", true, false},
                                         {"https://example.com:8443/x", false, true},
                                         {"http://example.com/", false, false},
                                         {"https://www.example.com/", false, false},
                                         {"https://example.com.evil.test/", false, false},
                                         {"about:blank", false, false}}) {
    SCOPED_TRACE(c.url);
    auto url = Url::parse(c.url).value();
    EXPECT_EQ(on_default.matches(url), c.default_port);
    EXPECT_EQ(on_8443.matches(url), c.port_8443);
  }
}

TEST(LabelPattern, GlobsWithStarAndQuestionMark) {
  struct Case {
    std::string pattern, label;
    bool matches;
  };
  for (const auto& c : std::vector<Case>{{"main", "main", true},
                                         {"main", "Main", false},
                                         {"main", "main2", false},
                                         {"main", "", false},
                                         {"*", "", true},
                                         {"win-*", "win-3", true},
                                         {"win-*", "win", false},
                                         {"a*b*c", "aXbYbc", true},
                                         {"?ain", "main", true},
                                         {"?ain", "ain", false}}) {
    EXPECT_EQ(label_pattern_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
}

CommandGrant grant(InvokeOrigin origin, std::string window = "main") {
  return CommandGrant{std::nullopt, {std::move(window)}, {}, std::move(origin)};
}

InvokeOrigin remote(std::string text) {
  return RemoteOrigin{text, std::make_shared<const UrlPattern>(UrlPattern::compile(text).value())};
}

const Url frontend = Url::parse("https://app.example.com/").value();

InvokeCaller caller(std::string url, std::string window = "main", std::string webview = "main") {
  return InvokeCaller{std::move(url), false, std::move(window), std::move(webview)};
}

TEST(CheckInvoke, ADeniedCommandIsRefusedWhereTheDenyFitsOnly) {
  PermissionSet set;
  set.granted_commands["cmd"] = {grant(LocalOrigin{}), grant(remote("https://site.example"))};
  set.denied_commands["cmd"] = {grant(remote("https://site.example"))};
  EXPECT_FALSE(check_invoke(set, frontend, "cmd", caller("https://site.example/")).has_value());
  EXPECT_TRUE(check_invoke(set, frontend, "cmd", caller("https://app.example.com/")).has_value());
  set.denied_commands["cmd"] = {grant(LocalOrigin{}, "other")};
  EXPECT_TRUE(check_invoke(set, frontend, "cmd", caller("https://app.example.com/")).has_value());
  EXPECT_FALSE(check_invoke(set, frontend, "cmd", caller("https://app.example.com/", "other")).has_value());
}

TEST(CheckInvoke, KeepsEveryFittingGrantAndMatchesWebViewLabelsToo) {
  PermissionSet set;
  CommandGrant by_webview{std::nullopt, {}, {"view-*"}, LocalOrigin{}};
  set.granted_commands["plugin:x|y"] = {grant(LocalOrigin{}), by_webview, grant(remote("https://site.example"))};
  auto kept = check_invoke(set, frontend, "plugin:x|y", caller("https://app.example.com/", "main", "view-1"));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->grants.size(), 2u);
  EXPECT_TRUE(check_invoke(set, frontend, "plugin:x|y", caller("https://app.example.com/", "w", "view-2")).has_value());
  EXPECT_FALSE(check_invoke(set, frontend, "plugin:x|y", caller("https://app.example.com/", "w", "v")).has_value());
}

TEST(CheckInvoke, WithoutTheProgramsManifestItsCommandsFromLocalPagesAreUnchecked) {
  PermissionSet set;
  set.has_app_manifest = false;
  EXPECT_TRUE(check_invoke(set, frontend, "anything", caller("https://app.example.com/x")).has_value());
  EXPECT_FALSE(check_invoke(set, frontend, "anything", caller("https://site.example/")).has_value());
  EXPECT_FALSE(check_invoke(set, frontend, "plugin:x|y", caller("https://app.example.com/x")).has_value());
  set.has_app_manifest = true;
  auto refused = check_invoke(set, frontend, "anything", caller("https://app.example.com/x"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Command anything not allowed by ACL");
}

}  // namespace
}  // namespace minro::platform
