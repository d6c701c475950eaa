// The X11 key grab against a private Xvfb: key presses made with xdotool (XTEST) reach the
// plugin's handler on the main thread, and a combination another client holds is refused.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/headless_app.hpp"
#include "fakes/virtual_display.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/plugins/global_shortcut/global_shortcut_plugin.hpp"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace minro::platform::global_shortcut {
namespace {

using testing::HeadlessApp;
using testing::VirtualDisplay;

class GlobalShortcutX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No window manager: nothing else on the display takes keys.
    auto started = VirtualDisplay::start(VirtualDisplay::WindowManager::none);
    ASSERT_TRUE(started) << started.error().message;
    display_ = std::move(*started);
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus: nothing to reach, and its client leaks
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no X server";
    AppBuilder builder;
    ASSERT_TRUE(headless_.build(builder));
    ASSERT_TRUE(headless_.handle().add_plugin(
        make_global_shortcut_plugin([this](const AppHandle&, const Shortcut& shortcut, const ShortcutEvent& event) {
          EXPECT_TRUE(main_thread::is_current());
          EXPECT_EQ(event.id, shortcut.id());
          events_.push_back(shortcut.text() + (event.state == ShortcutState::pressed ? " pressed" : " released"));
        })));
    service_ = headless_.handle().service<GlobalShortcutService>();
    ASSERT_TRUE(service_);
  }

  // Runs xdotool with these arguments while the main loop turns, until it has ended and
  // `expected` events came (or a generous deadline passed).
  void xdotool(const std::vector<std::string>& args, std::size_t expected) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    GErrorPtr error;
    ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr,
                              static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                              nullptr, &pid, out_ptr(error)))
        << error->message;
    bool ended = false;
    g_child_watch_add(
        pid,
        [](GPid child, gint, gpointer done) {
          g_spawn_close_pid(child);
          *static_cast<bool*>(done) = true;
        },
        &ended);
    bool late = false;
    guint timer = g_timeout_add_seconds(
        20,
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &late);
    main_thread::run_until([&] { return late || (ended && events_.size() >= expected); });
    if (!late) g_source_remove(timer);
    // Whatever else the server sends for these keys has arrived once it answers a round trip.
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  static inline std::unique_ptr<VirtualDisplay> display_;
  HeadlessApp headless_;
  std::shared_ptr<GlobalShortcutService> service_;
  std::vector<std::string> events_;
};

TEST_F(GlobalShortcutX11, APressAnywhereReachesTheHandlerWhateverTheLockKeys) {
  ASSERT_TRUE(service_->register_shortcut("CommandOrControl+Shift+Space"));
  xdotool({"key", "ctrl+shift+space"}, 2);
  EXPECT_EQ(events_, (std::vector<std::string>{"Control+Shift+space pressed", "Control+Shift+space released"}));

  for (const std::vector<std::string>& locks :
       {std::vector<std::string>{"Caps_Lock"}, {"Num_Lock"}, {"Caps_Lock", "Num_Lock"}}) {
    events_.clear();
    std::vector<std::string> args{"key"};
    args.insert(args.end(), locks.begin(), locks.end());
    args.push_back("ctrl+shift+space");
    args.insert(args.end(), locks.begin(), locks.end());  // and off again
    xdotool(args, 2);
    EXPECT_EQ(events_, (std::vector<std::string>{"Control+Shift+space pressed", "Control+Shift+space released"}))
        << "with " << locks.size() << " lock keys on";
  }

  events_.clear();
  xdotool({"key", "ctrl+space", "shift+space", "ctrl+shift+alt+space"}, 0);
  EXPECT_TRUE(events_.empty()) << "other modifiers are other combinations";
}

TEST_F(GlobalShortcutX11, AHeldShortcutIsOnePress) {
  ASSERT_TRUE(service_->register_shortcut("Ctrl+Shift+Space"));
  xdotool({"keydown", "ctrl+shift+space", "sleep", "1.5", "keyup", "space", "keyup", "ctrl+shift"}, 2);
  EXPECT_EQ(events_, (std::vector<std::string>{"Control+Shift+space pressed", "Control+Shift+space released"}));
}

TEST_F(GlobalShortcutX11, AfterUnregisterThePressGoesElsewhere) {
  ASSERT_TRUE(service_->register_shortcut("Ctrl+Shift+Space"));
  ASSERT_TRUE(service_->register_shortcut("Alt+F9"));
  ASSERT_TRUE(service_->unregister("Ctrl+Shift+Space"));
  xdotool({"key", "ctrl+shift+space", "alt+F9"}, 2);
  EXPECT_EQ(events_, (std::vector<std::string>{"Alt+F9 pressed", "Alt+F9 released"}));
  ASSERT_TRUE(service_->unregister_all());
  events_.clear();
  xdotool({"key", "alt+F9"}, 0);
  EXPECT_TRUE(events_.empty());
}

TEST_F(GlobalShortcutX11, ACombinationAnotherProgramHoldsIsRefused) {
  c_ptr<Display, XCloseDisplay> other(XOpenDisplay(display_->name().c_str()));
  ASSERT_NE(other, nullptr);
  const KeyCode space = XKeysymToKeycode(other.get(), XK_space);
  XGrabKey(other.get(), space, ControlMask | ShiftMask, DefaultRootWindow(other.get()), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other.get(), False);

  auto refused = service_->register_shortcut("CommandOrControl+Shift+Space");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Control+Shift+space is already taken by another program");
  // The X server's own answer, kept for the log.
  EXPECT_EQ(refused.error().describe(), refused.error().message + " (X error 10 BadAccess)");
  EXPECT_EQ(service_->is_registered("CommandOrControl+Shift+Space"), false);

  other.reset();  // its grabs go with it
  EXPECT_TRUE(service_->register_shortcut("CommandOrControl+Shift+Space"));
  xdotool({"key", "ctrl+shift+space"}, 2);
  EXPECT_EQ(events_.size(), 2u);
}

}  // namespace
}  // namespace minro::platform::global_shortcut
