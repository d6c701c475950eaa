#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_key_grabber.hpp"
#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/plugins/global_shortcut/accelerator.hpp"
#include "platform/plugins/global_shortcut/global_shortcut_plugin.hpp"

namespace minro::platform::global_shortcut {
namespace {

using testing::FakeKeyGrabber;
using testing::HeadlessApp;

TEST(Accelerator, ParsesShortcutTexts) {
  struct Case {
    std::string text;
    std::string parsed;  // Shortcut::text(), or "error: " and part of the message
  };
  const std::vector<Case> cases = {
      {"CommandOrControl+Shift+Space", "Control+Shift+space"},
      {"CmdOrCtrl+Shift+Space", "Control+Shift+space"},
      {"commandorcontrol+shift+space", "Control+Shift+space"},
      {"Shift+Ctrl+Space", "Control+Shift+space"},
      {"Ctrl + Alt + Delete", "Control+Alt+Delete"},
      {"Super+A", "Super+a"},
      {"Command+Option+Z", "Alt+Super+z"},
      {"Meta+9", "Super+9"},
      {"Control+Shift+a", "Control+Shift+a"},
      {"F12", "F12"},
      {"Alt+F4", "Alt+F4"},
      {"Ctrl+Plus", "Control+plus"},
      {"Ctrl+-", "Control+minus"},
      {"Ctrl+ArrowUp", "Control+Up"},
      {"Shift+Enter", "Shift+Return"},
      {"Ctrl+Esc", "Control+Escape"},
      {"", "error: empty part"},
      {"Ctrl+", "error: empty part"},
      {"Ctrl++", "error: empty part"},
      {"Ctrl+Shift", "error: no key"},
      {"Space+Ctrl", "error: the key must come last"},
      {"A+B", "error: the key must come last"},
      {"Ctrl+Hyper+A", "error: unknown key or modifier \"Hyper\""},
      {"Ctrl+F25", "error: unknown key"},
      {"Ctrl+F0", "error: unknown key"},
      {"Ctrl+Ä", "error: unknown key"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    if (c.parsed.starts_with("error: ")) {
      ASSERT_FALSE(parsed) << c.text << " parsed as " << parsed->text();
      EXPECT_NE(parsed.error().message.find(c.parsed.substr(7)), std::string::npos) << parsed.error().message;
      EXPECT_NE(parsed.error().message.find("\"" + c.text + "\""), std::string::npos) << parsed.error().message;
    } else {
      ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
      EXPECT_EQ(parsed->text(), c.parsed) << c.text;
    }
  }
  EXPECT_EQ(parse_accelerator("CommandOrControl+Shift+Space")->id(), parse_accelerator("ctrl+shift+space")->id());
  EXPECT_NE(parse_accelerator("Ctrl+Shift+Space")->id(), parse_accelerator("Ctrl+Space")->id());
}

struct Received {
  Shortcut shortcut;
  ShortcutEvent event;
};

class ShortcutService : public ::testing::Test {
 protected:
  void SetUp() override {
    AppBuilder builder;
    ASSERT_TRUE(headless_.build(builder));
  }

  // Adds the plugin at run time, as the program's setup hook does.
  std::shared_ptr<GlobalShortcutService> add_plugin(KeyGrabberFactory factory) {
    auto added = headless_.handle().add_plugin(make_global_shortcut_plugin(
        [this](const AppHandle&, const Shortcut& shortcut, const ShortcutEvent& event) {
          EXPECT_TRUE(main_thread::is_current());
          received_.push_back({shortcut, event});
        },
        std::move(factory)));
    EXPECT_TRUE(added) << added.error().message;
    return headless_.handle().service<GlobalShortcutService>();
  }

  HeadlessApp headless_;
  std::vector<Received> received_;
  std::shared_ptr<FakeKeyGrabber::Shared> keys_ = std::make_shared<FakeKeyGrabber::Shared>();
};

TEST_F(ShortcutService, RegisteredShortcutsReachTheOneHandler) {
  auto service = add_plugin(FakeKeyGrabber::factory(keys_));
  ASSERT_TRUE(service);
  const Shortcut toggle = *parse_accelerator("CommandOrControl+Shift+Space");
  const Shortcut other = *parse_accelerator("Alt+F9");

  ASSERT_TRUE(service->register_shortcut("CommandOrControl+Shift+Space"));
  EXPECT_EQ(keys_->grabbed, std::set<Shortcut>{toggle});
  EXPECT_EQ(service->is_registered("Ctrl+Shift+Space"), true);
  EXPECT_EQ(service->is_registered("Alt+F9"), false);
  auto again = service->register_shortcut("Ctrl+Shift+Space");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "Control+Shift+space is already registered");

  keys_->sink(toggle, ShortcutState::pressed);
  keys_->sink(other, ShortcutState::pressed);  // not registered: dropped
  keys_->sink(toggle, ShortcutState::released);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].shortcut, toggle);
  EXPECT_EQ(received_[0].event.id, toggle.id());
  EXPECT_EQ(received_[0].event.state, ShortcutState::pressed);
  EXPECT_EQ(received_[1].event.state, ShortcutState::released);

  ASSERT_TRUE(service->register_shortcut("Alt+F9"));
  ASSERT_TRUE(service->unregister("Ctrl+Shift+Space"));
  EXPECT_EQ(keys_->grabbed, std::set<Shortcut>{other});
  keys_->sink(toggle, ShortcutState::pressed);
  EXPECT_EQ(received_.size(), 2u);
  EXPECT_TRUE(service->unregister("Ctrl+Shift+Space")) << "unregistering twice does nothing";
  ASSERT_TRUE(service->unregister_all());
  EXPECT_TRUE(keys_->grabbed.empty());
  EXPECT_EQ(service->is_registered("Alt+F9"), false);
}

TEST_F(ShortcutService, FailuresAreErrors) {
  keys_->taken.insert(*parse_accelerator("Ctrl+Shift+Space"));
  auto service = add_plugin(FakeKeyGrabber::factory(keys_));
  auto taken = service->register_shortcut("CommandOrControl+Shift+Space");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "Control+Shift+space is taken");
  EXPECT_EQ(service->is_registered("Ctrl+Shift+Space"), false);
  auto unparsable = service->register_shortcut("Ctrl+Shift+Spacebar");
  ASSERT_FALSE(unparsable);
  EXPECT_NE(unparsable.error().message.find("couldn't parse shortcut"), std::string::npos);
  EXPECT_FALSE(service->is_registered("Ctrl+"));
  EXPECT_FALSE(service->unregister("Ctrl+"));
}

TEST_F(ShortcutService, WithoutAnX11DisplayRegistrationFailsAndTheRestGoesOn) {
  // No display is open in this process, as in a session without X11.
  auto service = add_plugin(make_x11_key_grabber);
  ASSERT_TRUE(service) << "the plugin is added all the same";
  auto registered = service->register_shortcut("CommandOrControl+Shift+Space");
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().message.find("global shortcuts are not available"), std::string::npos);
  EXPECT_EQ(service->is_registered("CommandOrControl+Shift+Space"), false);
  EXPECT_TRUE(service->unregister_all());
}

TEST_F(ShortcutService, CallsFromOtherThreadsRunOnTheMainThread) {
  auto service = add_plugin(FakeKeyGrabber::factory(keys_));
  std::optional<Result<>> answer;
  std::atomic<bool> done = false;
  std::thread caller([&] {
    answer = service->register_shortcut("Ctrl+Shift+Space");
    done = true;
    main_thread::post([] {});  // wakes the loop to see `done`
  });
  main_thread::run_until([&] { return done.load(); });
  caller.join();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(keys_->grabbed.size(), 1u);
}

TEST_F(ShortcutService, CommandsExistButThePageMayNotUseThem) {
  add_plugin(FakeKeyGrabber::factory(keys_));
  auto page = headless_.open_window("main");
  for (const char* command : {"register", "unregister", "unregister_all", "is_registered"}) {
    const std::string name = std::string("plugin:global-shortcut|") + command;
    EXPECT_EQ(page->invoke(name, Json{{"shortcuts", {"Ctrl+Shift+Space"}}, {"shortcut", "Ctrl+Shift+Space"}}),
              (InvokeResponse{false, Json("Command " + name + " not allowed by ACL").dump()}));
  }
  EXPECT_TRUE(keys_->grabbed.empty());
}

TEST(GlobalShortcutCommands, AnswerThroughTheServiceWhenGranted) {
  auto context = *testing::program_context();
  auto& table = context.permission_set.granted_commands;
  for (const char* command : {"register", "unregister", "unregister_all", "is_registered"}) {
    table[std::string("plugin:global-shortcut|") + command] = table["printers"];
  }
  HeadlessApp headless;
  AppBuilder builder;
  ASSERT_TRUE(headless.build(builder, std::move(context)));
  auto keys = std::make_shared<FakeKeyGrabber::Shared>();
  ASSERT_TRUE(headless.handle().add_plugin(make_global_shortcut_plugin({}, FakeKeyGrabber::factory(keys))));
  auto page = headless.open_window("main");

  EXPECT_EQ(page->invoke("plugin:global-shortcut|register", Json{{"shortcuts", {"Ctrl+Shift+Space", "Alt+F9"}}}),
            (InvokeResponse{true, "null"}));
  EXPECT_EQ(keys->grabbed.size(), 2u);
  EXPECT_EQ(page->invoke("plugin:global-shortcut|is_registered", Json{{"shortcut", "Alt+F9"}}),
            (InvokeResponse{true, "true"}));
  EXPECT_EQ(page->invoke("plugin:global-shortcut|unregister", Json{{"shortcuts", "Alt+F9"}}),
            (InvokeResponse{true, "null"}));
  EXPECT_EQ(page->invoke("plugin:global-shortcut|is_registered", Json{{"shortcut", "Alt+F9"}}),
            (InvokeResponse{true, "false"}));
  EXPECT_EQ(page->invoke("plugin:global-shortcut|register", Json{{"shortcuts", {"Ctrl+"}}}),
            (InvokeResponse{false, Json("couldn't parse shortcut \"Ctrl+\": empty part").dump()}));
  EXPECT_FALSE(page->invoke("plugin:global-shortcut|register", Json{{"shortcuts", 5}}).ok);
  EXPECT_EQ(page->invoke("plugin:global-shortcut|unregister_all", Json::object()), (InvokeResponse{true, "null"}));
  EXPECT_TRUE(keys->grabbed.empty());
}

}  // namespace
}  // namespace minro::platform::global_shortcut
