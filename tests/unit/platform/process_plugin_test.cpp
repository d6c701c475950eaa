/*
 * Drives ProcessPlugin through a headless app. Each test builds an app with the plugin, opens a
 * "main" window and invokes "plugin:process|exit" as the page would. The tests check the
 * permission refusal, the exit code the run loop returns, and the type check on code.
 */
#include "platform/plugins/process/process_plugin.hpp"

#include <gtest/gtest.h>

#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"

namespace minro::platform {
namespace {

// The page is refused "exit"; these tests grant it to reach the command itself.
AppContext context_granting_exit() {
  auto context = *testing::program_context();
  auto& table = context.permission_set.granted_commands;
  // The exit entry gets a copy of restart's permission entry; at throws if the context has no
  // entry for restart.
  table["plugin:process|exit"] = table.at("plugin:process|restart");
  return context;
}

struct ProcessPluginTest : ::testing::Test {
  testing::HeadlessApp headless;
  std::shared_ptr<testing::HeadlessWebview> page;
  void start(std::optional<AppContext> context) {
    AppBuilder builder;
    builder.plugin(std::make_unique<ProcessPlugin>());
    ASSERT_TRUE(headless.build(builder, std::move(context)));
    page = headless.open_window("main");
  }
};

TEST_F(ProcessPluginTest, ThePageIsRefusedExit) {
  start(std::nullopt);
  EXPECT_EQ(page->invoke("plugin:process|exit", Json::object()),
            (InvokeResponse{false, R"("Command plugin:process|exit not allowed by ACL")"}));
  // Reading the config after the refused call shows the app handle is still usable.
  EXPECT_EQ(headless.handle().config().product_name, "minro") << "still running";
}

TEST_F(ProcessPluginTest, ExitEndsTheLoopWithTheCode) {
  // A missing or null code exits with 0.
  const std::pair<Json, int> cases[] = {
      {Json::object(), 0}, {Json{{"code", nullptr}}, 0}, {Json{{"code", 3}}, 3}, {Json{{"code", -2}}, -2}};
  for (const auto& [args, code] : cases) {
    // Each case needs a fresh app, since exit ends that app's loop and run hands back that one
    // code.
    testing::HeadlessApp app;
    AppBuilder builder;
    builder.plugin(std::make_unique<ProcessPlugin>());
    ASSERT_TRUE(app.build(builder, context_granting_exit()));
    auto main = app.open_window("main");
    EXPECT_EQ(main->invoke("plugin:process|exit", args), (InvokeResponse{true, "null"})) << args;
    EXPECT_EQ(app.app->run(), code) << args;
  }
}

TEST_F(ProcessPluginTest, ExitRefusesACodeThatIsNotAnInteger) {
  start(context_granting_exit());
  // A string, a fraction, 2 to the 32nd (beyond a 32-bit integer) and a boolean are each refused
  // with the same message.
  for (const Json& code : {Json("1"), Json(1.5), Json(4294967296LL), Json(true)}) {
    EXPECT_EQ(page->invoke("plugin:process|exit", Json{{"code", code}}),
              (InvokeResponse{false, R"("invalid args for command `exit`: `code` must be an integer")"}))
        << code;
  }
}

}  // namespace
}  // namespace minro::platform
