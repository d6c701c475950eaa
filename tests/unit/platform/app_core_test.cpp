/*
 * Tests the platform app core through a headless app with a fake web view. It covers commands
 * routed by "plugin:<name>|<command>", the argument check on window setters, events reaching only
 * the documents that listen for them, event-name checks, the hand-over refused after a window
 * closes, and the run loop with its setup hook. The fixture grants its extra commands the same
 * entry as "printers" in the permission set, so page invocations get past the permission check.
 * Event delivery runs on the main thread, so tests pump it with run_until and run_pending before
 * checking.
 */
#include "platform/core/app.hpp"

#include <gtest/gtest.h>

#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"
#include "platform/core/main_thread.hpp"

namespace minro::platform {
namespace {

using testing::HeadlessApp;

// A plugin whose one command answers with its arguments, later or never as told.
class EchoPlugin final : public Plugin {
 public:
  std::string name() const override { return "echo"; }
  Result<> setup(AppHandle&, const OrderedJson*) override { return {}; }
  // "back" answers with the payload, "drop" ends without answering, and any other command returns
  // false, which the core reports as not found.
  bool invoke(std::string_view command, Invocation&& invocation) override {
    if (command == "back") {
      invocation.responder.resolve(std::get<Json>(invocation.message.payload));
      return true;
    }
    if (command == "drop") {
      // The invocation moves into a local that is destroyed at the end of the block, dropping its
      // responder unanswered; the core then answers "ended without an answer".
      auto gone = std::move(invocation);
      return true;
    }
    return false;
  }
};

AppContext context_granting(std::initializer_list<const char*> extra) {
  auto context = *testing::program_context();
  auto& table = context.permission_set.granted_commands;
  // Each extra name gets a copy of the "printers" grant.
  for (const char* name : extra) table[name] = table["printers"];
  return context;
}

struct AppCore : ::testing::Test {
  HeadlessApp headless;
  std::shared_ptr<testing::HeadlessWebview> page;
  void SetUp() override {
    AppBuilder builder;
    builder.plugin(std::make_unique<EchoPlugin>());
    ASSERT_TRUE(headless.build(builder, context_granting({"plugin:echo|back", "plugin:echo|drop", "plugin:echo|nothing",
                                                          "plugin:window|set_decorations"})));
    // Keeps the web view of the "main" window, through which the tests invoke commands and read
    // delivered events.
    page = headless.open_window("main");
  }
};

TEST_F(AppCore, PluginCommandsAreRoutedByTheirName) {
  EXPECT_EQ(page->invoke("plugin:echo|back", Json{{"a", 1}}), (InvokeResponse{true, R"({"a":1})"}));
  EXPECT_EQ(page->invoke("plugin:echo|nothing", Json::object()),
            (InvokeResponse{false, R"("Command plugin:echo|nothing not found")"}));
  EXPECT_EQ(page->invoke("plugin:echo|drop", Json::object()),
            (InvokeResponse{false, R"("Command plugin:echo|drop ended without an answer")"}))
      << "a responder dropped unanswered still answers once";
}

TEST_F(AppCore, WindowSettersTakeABooleanValue) {
  for (std::string command : {"set_fullscreen", "set_decorations"}) {
    const std::string name = "plugin:window|" + command;
    // Both setters reject a non-boolean value with this message and a missing value as an error,
    // and accept true with a null answer.
    EXPECT_EQ(page->invoke(name, Json{{"value", "yes"}}),
              (InvokeResponse{false, "\"invalid args `value` for command `" + command + "`: expected a boolean\""}));
    EXPECT_FALSE(page->invoke(name, Json::object()).ok) << command;
    EXPECT_EQ(page->invoke(name, Json{{"value", true}}), (InvokeResponse{true, "null"})) << command;
  }
}

TEST_F(AppCore, EventsReachTheListeningPagesInOrderWithTheirPayloadIntact) {
  auto id = page->invoke("plugin:event|listen", Json{{"event", "printers"}, {"handler", 7}});
  ASSERT_TRUE(id.ok);
  auto app = headless.handle();
  // A quote, a closing script tag and U+2028 in the payload; the test checks it arrives byte for
  // byte.
  const std::string tricky = R"(["quote \" </script> )"
                             "\u2028"
                             R"("])";
  ASSERT_TRUE(app.emit("printers", "[]"));
  ASSERT_TRUE(app.emit("printers", tricky));
  ASSERT_TRUE(app.emit("other", "1"));
  // Waits for the two expected events, then run_pending flushes anything still queued, so an
  // "other" event would show up in the count.
  main_thread::run_until([&] { return page->events.size() >= 2; });
  main_thread::run_pending();
  ASSERT_EQ(page->events.size(), 2u) << "only events the page listens to";
  EXPECT_EQ(page->events[0].payload, "[]");
  EXPECT_EQ(page->events[1].payload, tricky);
  EXPECT_EQ(page->events[1].handlers, std::vector<std::uint64_t>{7});

  // The id returned by listen is passed back as eventId to remove that listener.
  ASSERT_TRUE(page->invoke("plugin:event|unlisten", Json{{"event", "printers"}, {"eventId", Json::parse(id.json)}}).ok);
  ASSERT_TRUE(app.emit("printers", "[1]"));
  main_thread::run_pending();
  EXPECT_EQ(page->events.size(), 2u);
}

// After a navigation the web view shows another page (maybe one the permission set refuses):
// it gets nothing the page before it asked for, and what it registers itself it does get.
TEST_F(AppCore, ListenersAndChannelsEndWithTheDocumentThatRegisteredThem) {
  auto app = headless.handle();
  ASSERT_TRUE(page->invoke("plugin:event|listen", Json{{"event", "printers"}, {"handler", 7}}).ok);
  // Channel 3 belongs to the current document; commit_document then stands for a navigation to a
  // new one.
  const PageChannel old_channel{3, page->document()};
  page->commit_document();

  ASSERT_TRUE(app.emit("printers", R"([{"id":"Office"}])"));
  main_thread::run_pending();
  EXPECT_TRUE(page->events.empty()) << "the new page never listened";
  // A message for the old document's channel is dropped.
  page->deliver_channel_message(old_channel, R"({"event":"Progress"})");
  EXPECT_TRUE(page->channel_messages.empty()) << "the new page never made channel 3";

  ASSERT_TRUE(page->invoke("plugin:event|listen", Json{{"event", "printers"}, {"handler", 2}}).ok);
  ASSERT_TRUE(app.emit("printers", "[]"));
  main_thread::run_until([&] { return !page->events.empty(); });
  main_thread::run_pending();
  ASSERT_EQ(page->events.size(), 1u);
  EXPECT_EQ(page->events[0].handlers, std::vector<std::uint64_t>{2}) << "its own listener only";
  // The same channel number tied to the new document is delivered.
  page->deliver_channel_message(PageChannel{3, page->document()}, "1");
  EXPECT_EQ(page->channel_messages, (std::vector<std::pair<std::uint64_t, std::string>>{{3, "1"}}));
}

TEST_F(AppCore, EventNamesAreChecked) {
  auto app = headless.handle();
  // Letters, digits, "-", "/", ":" and "_" are accepted; an empty name, a space, a dot or
  // non-ASCII letters are refused.
  for (const char* good : {"printers", "a-b/c:d_E9"}) EXPECT_TRUE(app.emit(good, "null")) << good;
  for (const char* bad : {"", "has space", "dot.ted", "ünï"}) EXPECT_FALSE(app.emit(bad, "null")) << bad;
}

TEST_F(AppCore, TheHandOverIsRefusedOnceTheWebViewIsGone) {
  auto app = headless.handle();
  auto found = app.get_webview_window("main");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_webview_window);
  bool ran = false;
  EXPECT_TRUE(app.run_on_webview(found->webview, [&](WebviewPlatformObjects) { ran = true; }));
  main_thread::run_until([&] { return ran; });

  ASSERT_TRUE(found->window->close());
  // Closing happens on the main thread, so the test waits until the lookup no longer finds the
  // window.
  main_thread::run_until([&] { return !app.get_webview_window("main"); });
  EXPECT_FALSE(app.run_on_webview(found->webview, [](WebviewPlatformObjects) {}));
  // The expression is true only when the builder is refused, so this passes when a builder for
  // "main" is returned.
  EXPECT_FALSE(app.webview_window_builder(app.config().windows.front()) ? false : true) << "the label is free again";
}

TEST(AppRun, TheSetupHookRunsOnceAndClosingTheLastWindowEndsTheLoop) {
  HeadlessApp headless;
  int setups = 0;
  AppBuilder builder;
  builder.setup([&](AppHandle& app) -> Result<> {
    ++setups;
    auto window = app.webview_window_builder(app.config().windows.front());
    // Closing the only window ends the loop, and run returns 0 after one setup call.
    auto built = window->build();
    (void)built->window->close();
    return {};
  });
  ASSERT_TRUE(headless.build(builder));
  EXPECT_EQ(headless.app->run(), 0);
  EXPECT_EQ(setups, 1);
}

TEST(AppRun, AFailingSetupHookEndsTheProgram) {
  // The whole body runs in the child process, where a failing hook exits with 101 and the
  // framework's wording.
  EXPECT_EXIT(
      {
        HeadlessApp headless;
        AppBuilder builder;
        builder.setup([](AppHandle&) -> Result<> { return fail("no luck"); });
        (void)headless.build(builder);
        headless.app->run();
      },
      ::testing::ExitedWithCode(101), "Failed to setup app: error encountered during setup hook: no luck");
}

}  // namespace
}  // namespace minro::platform
