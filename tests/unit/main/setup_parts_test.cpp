// The program's own navigation policy and shortcut plugin are what the setup hook gets.
#include <gtest/gtest.h>

#include "fakes/headless_app.hpp"
#include "fakes/log_capture.hpp"
#include "main/setup_app.hpp"
#include "minro/build_settings.hpp"
#include "platform/plugins/global_shortcut/global_shortcut_plugin.hpp"

namespace minro {
namespace {

using namespace platform;

TEST(SetupParts, CarryTheNavigationPolicy) {
  SetupParts parts = setup_parts();
  ASSERT_TRUE(parts.on_navigation && parts.on_new_window);
  const Url own = *Url::parse("https://app." + std::string(build_settings::app_domain) + "/");
  const Url blank = *Url::parse("about:blank");
  const Url script = *Url::parse("javascript:alert(1)");  // dropped: nothing is started
  EXPECT_TRUE(parts.on_navigation(own));
  EXPECT_TRUE(parts.on_navigation(blank));
  EXPECT_FALSE(parts.on_navigation(script));
  EXPECT_EQ(parts.on_new_window(own, {}), NewWindowResponse::allow);
  EXPECT_EQ(parts.on_new_window(blank, {}), NewWindowResponse::deny);
}

TEST(SetupParts, RegisterTheShortcutThroughTheGlobalShortcutPlugin) {
  SetupParts parts = setup_parts();
  ASSERT_TRUE(parts.shortcut_plugin && parts.register_shortcut);
  testing::HeadlessApp headless;
  AppBuilder builder;
  ASSERT_TRUE(headless.build(builder));
  AppHandle app = headless.handle();
  EXPECT_FALSE(parts.register_shortcut(app, toggle_shortcut)) << "no plugin yet";

  auto plugin = parts.shortcut_plugin();
  EXPECT_EQ(plugin->name(), "global-shortcut");
  ASSERT_TRUE(app.add_plugin(std::move(plugin)));
  // This process has no display: the registration fails, and says why.
  auto registered = parts.register_shortcut(app, toggle_shortcut);
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().message.find("global shortcuts are not available"), std::string::npos);
}

TEST(SetupParts, TheHookSaysWhyTheShortcutCouldNotBeRegistered) {
  testing::LogCapture log;
  SetupParts parts = setup_parts();
  parts.printer_monitor = nullptr;
  testing::HeadlessApp headless;
  AppBuilder builder;
  ASSERT_TRUE(headless.build(builder));
  AppHandle app = headless.handle();
  // The real plugin in a process without a display, as on a session it cannot grab keys in.
  ASSERT_TRUE(setup_app(app, parts));
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {std::string(toggle_shortcut), "global shortcuts are not available"}));
}

}  // namespace
}  // namespace minro
