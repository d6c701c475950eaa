/*
 * Tests parse_update_feed and select_package. parse_update_feed turns a JSON update feed into a
 * version, notes, an optional publication date and a map of per-platform packages. select_package
 * picks this platform's entry. Both return an expected whose error carries a message, and parse
 * failures share one prefix and name the part at fault.
 */
#include "platform/plugins/updater/update_feed.hpp"

#include <gtest/gtest.h>

namespace minro::platform {
namespace {

constexpr std::string_view full_feed = R"({
  "version": "0.7.0-rc.1+build.5", "notes": "Faster printing", "pub_date": "2026-12-01T12:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://app.example/minro-0.7.0", "signature": "c2ln"},
    "windows-x86_64": {"url": "https://app.example/minro-0.7.0.msi", "signature": "d2lu"}
  }})";

TEST(UpdateFeed, ReadsEveryPartOfAWellFormedFeed) {
  auto feed = parse_update_feed(full_feed);
  // gtest evaluates the streamed message only when the assertion fails, so error() is read only
  // when there is an error.
  ASSERT_TRUE(feed) << feed.error().message;
  EXPECT_EQ(feed->version, *SemVer::parse("0.7.0-rc.1+build.5"));
  EXPECT_EQ(feed->notes, "Faster printing");
  EXPECT_EQ(feed->pub_date, "2026-12-01T12:00:00Z");
  ASSERT_EQ(feed->platforms.size(), 2u);
  auto linux_package = select_package(*feed, "linux-x86_64");
  ASSERT_TRUE(linux_package) << linux_package.error().message;
  EXPECT_EQ(linux_package->url, "https://app.example/minro-0.7.0");
  EXPECT_EQ(linux_package->signature, "c2ln");
}

TEST(UpdateFeed, NotesAndDateAreOptional) {
  // A null pub_date counts as absent, and missing notes become an empty string.
  auto feed = parse_update_feed(R"({"version":"1.0.0","platforms":{},"pub_date":null})");
  ASSERT_TRUE(feed) << feed.error().message;
  EXPECT_EQ(feed->notes, "");
  EXPECT_FALSE(feed->pub_date);
}

TEST(UpdateFeed, MalformedDocumentsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Reasons are matched as substrings, so "`version` is missing" also fits a message reading
  // "`version` is missing or not text".
  const Case cases[] = {
      {"", "not a JSON document"},
      {"{\"version\": \"1.0.0\",", "not a JSON document"},
      {"[1,2]", "not a JSON object"},
      {R"({"platforms":{}})", "`version` is missing"},
      {R"({"version":7,"platforms":{}})", "`version` is missing or not text"},
      {R"({"version":"1.0","platforms":{}})", "not a semantic version"},
      {R"({"version":"v1.0.0","platforms":{}})", "not a semantic version"},
      {R"({"version":"1.0.0"})", "`platforms` is missing"},
      {R"({"version":"1.0.0","platforms":[]})", "`platforms` is missing or not an object"},
      {R"({"version":"1.0.0","notes":3,"platforms":{}})", "`notes` is not text"},
      {R"({"version":"1.0.0","pub_date":{},"platforms":{}})", "`pub_date` is not text"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":"https://x"}})", "entry for `linux-x86_64` is not an object"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x"}}})", "needs `url` and `signature`"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":1,"signature":"s"}}})", "needs `url` and `signature`"},
  };
  for (const auto& c : cases) {
    auto feed = parse_update_feed(c.text);
    ASSERT_FALSE(feed) << c.text;
    EXPECT_TRUE(feed.error().message.starts_with("the update feed is malformed: ")) << feed.error().message;
    EXPECT_NE(feed.error().message.find(c.reason), std::string::npos) << c.text << " -> " << feed.error().message;
  }
}

TEST(UpdateFeed, OnlyAnHttpsPackageForThisPlatformIsSelected) {
  struct Case {
    const char* platforms;
    const char* error;  // nullptr: selected
  };
  // Keys match exactly, so a capitalised platform name is not found. The address must use https
  // and name a host, so an https address with an empty host is refused.
  const Case cases[] = {
      {R"({"linux-x86_64":{"url":"https://h/p","signature":"s"}})", nullptr},
      {R"({"windows-x86_64":{"url":"https://h/p","signature":"s"}})", "has no package for `linux-x86_64`"},
      {R"({"Linux-x86_64":{"url":"https://h/p","signature":"s"}})", "has no package for `linux-x86_64`"},
      {R"({"linux-x86_64":{"url":"http://h/p","signature":"s"}})", "not an https address: `http://h/p`"},
      {R"({"linux-x86_64":{"url":"file:///tmp/p","signature":"s"}})", "not an https address"},
      {R"({"linux-x86_64":{"url":"/relative/p","signature":"s"}})", "not an https address"},
      {R"({"linux-x86_64":{"url":"https:///p","signature":"s"}})", "not an https address"},
  };
  for (const auto& c : cases) {
    // Each case wraps its platforms object in a minimal valid feed, so parsing succeeds and only
    // selection is tested.
    auto feed = parse_update_feed(std::string(R"({"version":"1.0.0","platforms":)") + c.platforms + "}");
    ASSERT_TRUE(feed) << c.platforms;
    auto package = select_package(*feed, "linux-x86_64");
    if (c.error == nullptr) {
      EXPECT_TRUE(package) << c.platforms;
    } else {
      ASSERT_FALSE(package) << c.platforms;
      EXPECT_NE(package.error().message.find(c.error), std::string::npos) << package.error().message;
    }
  }
}

// Expects this build's target string, so this passes only on a Linux x86-64 build.
TEST(UpdateFeed, ThisBuildIsLinuxX8664) { EXPECT_EQ(current_target(), "linux-x86_64"); }

}  // namespace
}  // namespace minro::platform
