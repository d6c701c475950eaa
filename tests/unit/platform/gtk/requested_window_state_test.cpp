#include "platform/gtk/requested_window_state.hpp"

#include <gtest/gtest.h>

namespace minro::platform::gtk {
namespace {

using Clock = RequestedWindowState::Clock;

TEST(RequestedWindowState, ARequestAnswersUntilTheWindowSystemConfirmsIt) {
  RequestedWindowState state;
  const auto t0 = Clock::now();
  EXPECT_FALSE(state.answer(WindowFlag::fullscreen, false, t0)) << "nothing asked: the window system's value";

  state.request(WindowFlag::fullscreen, true, t0);
  EXPECT_TRUE(state.answer(WindowFlag::fullscreen, false, t0)) << "asked, not yet carried out";
  EXPECT_FALSE(state.answer(WindowFlag::maximized, false, t0)) << "flags are independent";

  state.observe(WindowFlag::fullscreen, false);  // a report from before the change
  EXPECT_TRUE(state.answer(WindowFlag::fullscreen, false, t0));
  state.observe(WindowFlag::fullscreen, true);
  EXPECT_FALSE(state.pending(WindowFlag::fullscreen, t0));
  EXPECT_FALSE(state.answer(WindowFlag::fullscreen, false, t0)) << "confirmed: the window system decides again";
}

TEST(RequestedWindowState, TheLastOfQuickRequestsWins) {
  RequestedWindowState state;
  const auto t0 = Clock::now();
  state.request(WindowFlag::minimized, true, t0);
  state.request(WindowFlag::minimized, false, t0);
  state.observe(WindowFlag::minimized, true);  // the first request carried out
  EXPECT_FALSE(state.answer(WindowFlag::minimized, true, t0)) << "the second is still on its way";
  state.observe(WindowFlag::minimized, false);
  EXPECT_FALSE(state.pending(WindowFlag::minimized, t0));
}

TEST(RequestedWindowState, ARefusedRequestStopsCountingAfterTheGracePeriod) {
  RequestedWindowState state;
  const auto t0 = Clock::now();
  state.request(WindowFlag::maximized, true, t0);
  EXPECT_TRUE(state.answer(WindowFlag::maximized, false, t0 + RequestedWindowState::grace / 2));
  EXPECT_FALSE(state.answer(WindowFlag::maximized, false, t0 + RequestedWindowState::grace));
}

}  // namespace
}  // namespace minro::platform::gtk
