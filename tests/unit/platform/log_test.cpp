#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include "fakes/log_capture.hpp"

namespace minro {
namespace {

TEST(Log, LinesCarryTheProgramsDomainAndLevelWithTheTextVerbatim) {
  testing::LogCapture capture;
  // A percent sign in a reason must not be read as a format directive.
  platform::log::warning("printer {} refused: {}", "Office", "100% full");
  platform::log::debug("plain %s text");
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, G_LOG_LEVEL_WARNING);
  EXPECT_EQ(lines[0].message, "printer Office refused: 100% full");
  EXPECT_EQ(lines[1].level, G_LOG_LEVEL_DEBUG);
  EXPECT_EQ(lines[1].message, "plain %s text");
  EXPECT_TRUE(capture.has(G_LOG_LEVEL_WARNING, {"Office", "full"}));
  EXPECT_FALSE(capture.has(G_LOG_LEVEL_DEBUG, {"Office"}));
}

}  // namespace
}  // namespace minro

namespace minro {
namespace {

TEST(Log, AnAddressIsLoggedWithoutWhatMayHoldSecrets) {
  struct Case {
    const char* uri;
    const char* logged;
  };
  const Case cases[] = {
      {"https://app.example.org/reset?token=abc#frag", "https://app.example.org/reset"},
      {"https://user:secret@app.example.org:8443/a/b?x=1", "https://app.example.org:8443/a/b"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"mailto:someone@example.org?subject=hi", "mailto:"},
      {"tel:+4930123456", "tel:"},
      {"data:text/html,<b>content</b>", "data:"},
      {"not an address", "(an address that does not parse)"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::log::address(c.uri), c.logged) << c.uri;
}

TEST(Log, AFailureThatRepeatsIsAWarningOnceUntilItsReasonChangesOrItRecovers) {
  testing::LogCapture capture;
  platform::log::RepeatedFailure failure;
  failure.failed("server down");
  failure.failed("server down");
  failure.failed("permission denied");
  failure.recovered();
  failure.recovered();
  failure.failed("permission denied");
  std::vector<std::pair<GLogLevelFlags, std::string>> seen;
  for (const auto& line : capture.lines()) seen.emplace_back(line.level, line.message);
  const std::vector<std::pair<GLogLevelFlags, std::string>> expected = {
      {G_LOG_LEVEL_WARNING, "server down"},       {G_LOG_LEVEL_DEBUG, "server down (still)"},
      {G_LOG_LEVEL_WARNING, "permission denied"}, {G_LOG_LEVEL_DEBUG, "no longer failing: permission denied"},
      {G_LOG_LEVEL_WARNING, "permission denied"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace minro
