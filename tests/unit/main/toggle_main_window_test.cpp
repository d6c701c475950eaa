/*
 * Tests toggle_main_window, the shortcut handler that either minimizes the "main" window or brings
 * it back full screen and focused. Each row sets the fake window's state, the calls that fail and
 * any forced answers, then presses the shortcut and compares the recorded calls. The expected
 * calls show the rules: the window is minimized only when it is visible, not minimized and
 * focused. A failed question counts as the answer that leads to restoring, or for is_minimized, as
 * not minimized. Failed restoring steps do not stop the later ones.
 */
#include "main/toggle_main_window.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fakes/headless_app.hpp"

namespace minro {
namespace {

using namespace platform;
using global_shortcut::Shortcut;
using global_shortcut::ShortcutEvent;
using global_shortcut::ShortcutState;
using testing::HeadlessWindow;
using testing::HeadlessWindowState;
using Calls = std::vector<std::string>;

// The restoring sequence for a window that is not already full screen. When is_fullscreen answers
// true, set_fullscreen(true) is left out.
const Calls restore_calls = {"unminimize", "show", "is_fullscreen", "set_fullscreen(true)", "set_focus"};

// Takes the first list by value so rows can be built from a prefix plus restore_calls without
// changing either constant.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ToggleMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppBuilder builder;
    ASSERT_TRUE(headless_.build(builder));
  }

  HeadlessWindow& open_window(const std::string& label) {
    headless_.open_window(label);
    return *headless_.backend->windows.back();
  }

  void press(ShortcutState state = ShortcutState::pressed) {
    // The event carries this shortcut's id, as the handler receives it from the plugin.
    Shortcut shortcut{global_shortcut::modifier::control | global_shortcut::modifier::shift, 0x20};
    toggle_main_window(headless_.handle(), shortcut, ShortcutEvent{shortcut.id(), state});
  }

  testing::HeadlessApp headless_;
};

struct Row {
  std::string name;
  HeadlessWindowState state;
  std::set<std::string> failing;
  // Forces a question's answer regardless of state; with no forced answer the rows show the fake
  // reporting a minimized window as not visible.
  std::map<std::string, bool> answers;
  Calls expected;
};

HeadlessWindowState window_state(bool visible, bool minimized, bool focused, bool fullscreen) {
  HeadlessWindowState s;
  s.visible = visible;
  s.minimized = minimized;
  s.focused = focused;
  s.fullscreen = fullscreen;
  return s;
}

TEST_F(ToggleMainWindowTest, PressFollowsTheDecisionTables) {
  const std::vector<Row> rows = {
      {"looked at: minimized, nothing else",
       window_state(true, false, true, false),
       {},
       {},
       {"is_visible", "is_minimized", "is_focused", "minimize"}},
      {"hidden", window_state(false, false, false, false), {}, {}, Calls{"is_visible"} + restore_calls},
      {"visible question fails",
       window_state(true, false, true, false),
       {"is_visible"},
       {},
       Calls{"is_visible"} + restore_calls},
      {"visible and minimized",
       window_state(true, true, false, false),
       {},
       {{"is_visible", true}},
       Calls{"is_visible", "is_minimized"} + restore_calls},
      {"minimized (not visible)", window_state(true, true, false, false), {}, {}, Calls{"is_visible"} + restore_calls},
      {"minimized question fails, focused",
       window_state(true, false, true, false),
       {"is_minimized"},
       {},
       {"is_visible", "is_minimized", "is_focused", "minimize"}},
      {"minimized question fails, not focused",
       window_state(true, false, false, false),
       {"is_minimized"},
       {},
       Calls{"is_visible", "is_minimized", "is_focused"} + restore_calls},
      {"behind another window",
       window_state(true, false, false, false),
       {},
       {},
       Calls{"is_visible", "is_minimized", "is_focused"} + restore_calls},
      {"focused question fails",
       window_state(true, false, true, false),
       {"is_focused"},
       {},
       Calls{"is_visible", "is_minimized", "is_focused"} + restore_calls},
      {"full screen behind another window",
       window_state(true, false, false, true),
       {},
       {},
       {"is_visible", "is_minimized", "is_focused", "unminimize", "show", "is_fullscreen", "set_focus"}},
      {"full-screen question fails",
       window_state(true, true, false, true),
       {"is_fullscreen"},
       {},
       Calls{"is_visible"} + restore_calls},
      {"every restoring step fails",
       window_state(false, false, false, false),
       {"unminimize", "show", "is_fullscreen", "set_fullscreen(true)", "set_focus"},
       {},
       Calls{"is_visible"} + restore_calls},
      {"minimize fails",
       window_state(true, false, true, false),
       {"minimize"},
       {},
       {"is_visible", "is_minimized", "is_focused", "minimize"}},
  };
  // One window is reused, so each row overwrites its state, failures, answers and call log before
  // pressing.
  HeadlessWindow& window = open_window("main");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window.state = row.state;
    window.failing = row.failing;
    window.answers = row.answers;
    window.calls.clear();
    press();
    EXPECT_EQ(window.calls, row.expected);
  }
}

// A press minimizes the window in front; the next one restores it full screen and focused, so a
// third press minimizes again.
TEST_F(ToggleMainWindowTest, PressesAlternateBetweenMinimizedAndFullScreenFocused) {
  HeadlessWindow& window = open_window("main");
  window.state = window_state(true, false, true, false);  // windowed, in front
  press();
  EXPECT_TRUE(window.state.minimized);
  press();
  EXPECT_FALSE(window.state.minimized);
  EXPECT_TRUE(window.state.fullscreen);
  EXPECT_TRUE(window.state.focused);
  press();
  EXPECT_TRUE(window.state.minimized);
}

TEST_F(ToggleMainWindowTest, ReleaseTouchesNothing) {
  HeadlessWindow& window = open_window("main");
  window.state = window_state(false, true, false, false);
  // Only a press acts: a release leaves even a hidden, minimized window without a single call.
  press(ShortcutState::released);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(ToggleMainWindowTest, WithoutAMainWindowNothingHappens) {
  // With no window at all the press does nothing, and a window with any other label is never
  // touched.
  press();  // no window at all
  HeadlessWindow& other = open_window("other");
  other.state = window_state(false, true, false, false);
  press();
  EXPECT_TRUE(other.calls.empty());
}

}  // namespace
}  // namespace minro
