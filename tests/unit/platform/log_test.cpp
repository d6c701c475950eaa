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
