/*
 * Checks SemVer::parse against valid and invalid texts and the ordering of parsed versions,
 * including pre-release and build parts.
 */
#include "platform/core/semver.hpp"

#include <gtest/gtest.h>

namespace minro::platform {
namespace {

TEST(SemVer, ParsesValidAndRefusesInvalidTexts) {
  auto v = SemVer::parse("0.6.0");
  ASSERT_TRUE(v);
  EXPECT_EQ(std::tie(v->major, v->minor, v->patch), std::make_tuple(0u, 6u, 0u));
  EXPECT_TRUE(v->pre.empty());
  EXPECT_TRUE(v->build.empty());
  EXPECT_EQ(SemVer::parse("1.2.3-rc.1+build.5")->to_string(), "1.2.3-rc.1+build.5");
  // Refused: too few or too many numbers, leading zeros, empty pre-release or build parts, a
  // prefix, an empty identifier, spaces, a non-numeric part, and a number too large to store.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "v1.2.3", "1.2.3-a..b",
                          " 1.2.3", "1.2.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::parse(bad)) << bad;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ascending[] = {"0.5.9",        "0.6.0-alpha",   "0.6.0-alpha.1", "0.6.0-alpha.beta",
                             "0.6.0-beta.2", "0.6.0-beta.11", "0.6.0-rc.1",    "0.6.0",
                             "0.6.1",        "0.7.0",         "1.0.0",         "10.0.0"};
  // Numeric identifiers compare as numbers, so beta.2 comes before beta.11. A pre-release is below
  // its release, alpha is below alpha.1, and alpha.1 is below alpha.beta.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*SemVer::parse(ascending[i]), *SemVer::parse(ascending[i + 1])) << ascending[i];
  }
  EXPECT_EQ(*SemVer::parse("0.6.0+a"), *SemVer::parse("0.6.0+b")) << "build metadata has no precedence";
}

}  // namespace
}  // namespace minro::platform
