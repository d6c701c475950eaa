/*
 * Tests setup_app, the hook that turns the first configured window entry into the main window with
 * the navigation policy attached, fixes up its decorations and size, adds the global-shortcut
 * plugin, registers the shortcut and starts the printer monitor. The SetupApp fixture replaces
 * each SetupParts member with a lambda that appends to one Record, so the tests can check the
 * exact order of steps. Window-creation and plugin errors end the hook early. Failed window
 * questions and a refused shortcut are ignored, and a monitor that cannot be spawned exits the
 * process with code 101.
 */
#include "main/setup_app.hpp"

#include <gtest/gtest.h>

#include <set>

#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"

namespace minro {
namespace {

using namespace platform;
using testing::HeadlessApp;
using testing::HeadlessWindow;

// The global-shortcut plugin as the hook sees it: it records its set-up, or fails it.
class FakeShortcutPlugin final : public Plugin {
 public:
  // With no error the set-up succeeds; otherwise the text becomes the failure, which the hook
  // reports wrapped as "plugin `global-shortcut` failed to set up: ...".
  explicit FakeShortcutPlugin(std::optional<std::string> setup_error) : setup_error_(std::move(setup_error)) {}
  std::string name() const override { return "global-shortcut"; }
  Result<> setup(AppHandle&, const OrderedJson*) override {
    if (setup_error_) return fail(*setup_error_);
    return {};
  }
  // Refuses every command: the hook only adds the plugin and never invokes it.
  bool invoke(std::string_view, Invocation&&) override { return false; }

 private:
  std::optional<std::string> setup_error_;
};

// Everything the hook did, in order, across window, plugin, shortcut and monitor.
struct Record {
  // Filled by the plugin factory, the shortcut registration and the spawn, in the order the hook
  // calls them.
  std::vector<std::string> steps;
  std::vector<std::string> navigations;
  // Stays empty until monitor_body is run, which shows the monitor gets its handle inside the
  // spawned body and not from the hook itself.
  std::optional<AppHandle> monitor_handle;
  // The spawn keeps the body here instead of starting a thread, so a test can run it when it
  // chooses.
  std::move_only_function<void()> monitor_body;
};

struct SetupApp : ::testing::Test {
  HeadlessApp headless;
  Record record;
  // Each of these three, when set, makes the matching part fail with that message; left empty, the
  // part succeeds.
  std::optional<std::string> plugin_error;
  std::optional<std::string> register_error;
  std::optional<std::string> spawn_error;

  // The built-in context with the window list replaced; each entry's title is its label.
  void build(std::vector<std::string> labels = {"main"}) {
    // Takes the built-in context; front() needs at least one built-in window entry, which is
    // copied so every replaced entry keeps its other values, such as the width of 1280.
    auto context = *testing::program_context();
    auto first = context.config.windows.front();
    context.config.windows.clear();
    for (const auto& label : labels) {
      auto entry = first;
      entry.label = label;
      entry.title = label + " window";
      context.config.windows.push_back(entry);
    }
    AppBuilder builder;
    // An ASSERT in a void helper only returns from build, so a failed build still lets the calling
    // test go on.
    ASSERT_TRUE(headless.build(builder, std::move(context)));
  }

  SetupParts parts() {
    SetupParts p;
    // Records and allows, so a test can tell the window request carries this handler and not the
    // program's own policy.
    p.on_navigation = [this](const Url& url) {
      record.navigations.push_back(url.str());
      return true;
    };
    p.on_new_window = [](const Url&, const NewWindowFeatures&) { return NewWindowResponse::deny; };
    p.shortcut_plugin = [this] {
      record.steps.push_back("build plugin");
      return std::make_unique<FakeShortcutPlugin>(plugin_error);
    };
    p.register_shortcut = [this](AppHandle&, std::string_view shortcut) -> Result<> {
      record.steps.push_back("register " + std::string(shortcut));
      if (register_error) return fail(*register_error);
      return {};
    };
    p.printer_monitor = [this](AppHandle handle) { record.monitor_handle.emplace(std::move(handle)); };
    // The step is recorded before the error check, so the attempt shows up in steps even when
    // spawning fails.
    p.spawn_detached = [this](std::move_only_function<void()> body) -> Result<> {
      record.steps.push_back("spawn monitor");
      if (spawn_error) return fail(*spawn_error);
      record.monitor_body = std::move(body);
      return {};
    };
    return p;
  }

  Result<> run() {
    auto handle = headless.handle();
    return setup_app(handle, parts());
  }
  // at(0) throws if no window was created; only used after run has built one.
  std::shared_ptr<HeadlessWindow> window() const { return headless.backend->windows.at(0); }
  // The backend applies this to the window it creates, so a case sets the state the hook will then
  // ask about.
  void prepare(std::function<void(HeadlessWindow&)> fn) { headless.backend->prepare_window = std::move(fn); }
};

TEST_F(SetupApp, WithNoWindowEntryTheRestStillRuns) {
  // An empty window list means no window request, yet the plugin, the shortcut and the monitor
  // steps all still happen.
  build({});
  ASSERT_TRUE(run());
  EXPECT_TRUE(headless.backend->requests.empty());
  EXPECT_EQ(record.steps,
            (std::vector<std::string>{"build plugin", "register CommandOrControl+Shift+Space", "spawn monitor"}));
}

TEST_F(SetupApp, OnlyTheFirstEntryBecomesAWindowWithThePolicyAttached) {
  build({"main", "second", "third"});
  ASSERT_TRUE(run());
  ASSERT_EQ(headless.backend->requests.size(), 1u);
  const auto& request = headless.backend->requests.front();
  EXPECT_EQ(request.settings.label, "main");
  EXPECT_EQ(request.settings.title, "main window") << "every value of the entry reaches the builder";
  EXPECT_EQ(request.settings.width, 1280);
  EXPECT_EQ(request.url.str(), "https://app.tolvhq.io/index.html");

  ASSERT_TRUE(request.on_navigation && request.on_new_window);
  EXPECT_TRUE(request.on_navigation(*Url::parse("https://app.tolvhq.io/x")));
  EXPECT_EQ(record.navigations, std::vector<std::string>{"https://app.tolvhq.io/x"}) << "the hook's own handler";
  EXPECT_EQ(request.on_new_window(*Url::parse("https://app.tolvhq.io/"), {}), NewWindowResponse::deny);

  EXPECT_FALSE(window()->state.decorated);
  // The built-in size fits its monitor, so no maximize follows the two questions.
  EXPECT_EQ(window()->calls, (std::vector<std::string>{"set_decorations", "current_monitor", "outer_size"}))
      << "decorations first, then both questions in this order";
  EXPECT_EQ(record.steps.back(), "spawn monitor");
}

TEST_F(SetupApp, MaximizesExactlyWhenTheOuterSizeExceedsTheWorkArea) {
  struct Case {
    PhysicalSize outer;
    PhysicalRect work_area;
    bool maximized;
  };
  // Maximizing happens when the outer width or height is larger than the work area's; the position
  // is ignored. For example, 1281x800 in 1280x800 maximizes, equal sizes do not, and 1280x800 in a
  // work area 760 tall maximizes even though it starts at -1280.
  const PhysicalRect work{{0, 0}, {1280, 800}};
  const std::vector<Case> cases = {
      {{1280, 800}, work, false},
      {{1281, 800}, work, true},
      {{1280, 801}, work, true},
      {{1279, 799}, work, false},
      {{2000, 700}, work, true},                     // wider but less tall
      {{1280, 800}, {{0, 40}, {1280, 800}}, false},  // a task bar at the top: only sizes count
      {{1280, 800}, {{-1280, 0}, {1280, 760}}, true},
  };
  for (const auto& c : cases) {
    HeadlessApp fresh;
    // A fresh app for each case, because the previous case's "main" window would otherwise make
    // the builder refuse the label.
    std::swap(headless, fresh);
    build();
    prepare([&](HeadlessWindow& w) {
      w.state.outer = c.outer;
      w.state.monitor->work_area = c.work_area;
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(window()->state.maximized, c.maximized)
        << c.outer.width << "x" << c.outer.height << " in " << c.work_area.size.width << "x" << c.work_area.size.height;
  }
}

TEST_F(SetupApp, FailedQuestionsAndFixUpsAreIgnored) {
  struct Case {
    std::set<std::string> failing;
    bool no_monitor;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {{}, true, {"set_decorations", "current_monitor", "outer_size"}},
      {{"current_monitor"}, false, {"set_decorations", "current_monitor", "outer_size"}},
      {{"outer_size"}, false, {"set_decorations", "current_monitor", "outer_size"}},
      {{"set_decorations", "maximize"}, false, {"set_decorations", "current_monitor", "outer_size", "maximize"}},
  };
  for (const auto& c : cases) {
    HeadlessApp fresh;
    std::swap(headless, fresh);
    // The record is cleared too, since this test checks the last step of each case.
    record = {};
    build();
    prepare([&](HeadlessWindow& w) {
      w.failing = c.failing;
      // This size would be maximized on any work area, so each case shows that a missing answer or
      // a missing monitor stops the maximize. When set_decorations fails the questions still
      // follow, and a failed maximize leaves the window unmaximized.
      w.state.outer = {4000, 3000};  // too big for any monitor
      if (c.no_monitor) w.state.monitor.reset();
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(window()->calls, c.calls);
    EXPECT_FALSE(window()->state.maximized);
    EXPECT_EQ(record.steps.back(), "spawn monitor") << "the rest of the hook still runs";
  }
}

TEST_F(SetupApp, WindowErrorsEndTheHookBeforeThePluginAndTheMonitor) {
  build();
  // Opening "main" first makes the hook's builder lookup fail before anything is created.
  headless.open_window("main");  // the label is taken: no builder
  auto no_builder = run();
  ASSERT_FALSE(no_builder);
  EXPECT_EQ(no_builder.error().message, "a window with label `main` already exists");
  EXPECT_TRUE(record.steps.empty());

  HeadlessApp fresh;
  std::swap(headless, fresh);
  build();
  // Building the window fails with this error, and it is returned as the hook's result unchanged.
  headless.backend->create_error = Error{"no display"};
  auto not_built = run();
  ASSERT_FALSE(not_built);
  EXPECT_EQ(not_built.error().message, "no display");
  // Neither the plugin factory nor any later part was reached.
  EXPECT_TRUE(record.steps.empty());
}

TEST_F(SetupApp, APluginThatCannotBeAddedEndsTheHookBeforeTheShortcutAndTheMonitor) {
  build();
  plugin_error = "no hidden window";
  auto result = run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "plugin `global-shortcut` failed to set up: no hidden window");
  // The shortcut and the spawn never ran: only the factory call is recorded.
  EXPECT_EQ(record.steps, std::vector<std::string>{"build plugin"});
}

TEST_F(SetupApp, ARefusedShortcutIsIgnoredAndTheMonitorGetsItsOwnHandle) {
  build();
  register_error = "the combination is taken";
  ASSERT_TRUE(run());
  EXPECT_EQ(record.steps.back(), "spawn monitor");
  ASSERT_TRUE(record.monitor_body);
  EXPECT_FALSE(record.monitor_handle) << "the body runs on the thread, not in the hook";
  record.monitor_body();
  ASSERT_TRUE(record.monitor_handle);
  // The handle given to the body carries the app's configuration.
  EXPECT_EQ(record.monitor_handle->config().product_name, "minro");
}

using SetupAppDeathTest = SetupApp;

TEST_F(SetupAppDeathTest, AMonitorThreadThatCannotStartStopsTheProgram) {
  // The threadsafe style re-runs the test in a new process, which death tests need when threads
  // may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  build();
  spawn_error = "Resource temporarily unavailable";
  EXPECT_EXIT((void)run(), ::testing::ExitedWithCode(101), "failed to spawn thread: Resource temporarily unavailable");
}

TEST(SetupAppThroughTheFrameworkDeathTest, AHookErrorEndsTheProgramWithTheFrameworksWording) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HeadlessApp headless;
  headless.backend->create_error = Error{"no display"};
  AppBuilder builder;
  // Empty parts are enough here, because the window error ends the hook before any part is called.
  builder.setup([](AppHandle& app) { return setup_app(app, SetupParts{}); });
  ASSERT_TRUE(headless.build(builder));
  // The framework wraps the hook's error in its own wording and exits with 101.
  EXPECT_EXIT(headless.app->run(), ::testing::ExitedWithCode(101),
              "Failed to setup app: error encountered during setup hook: no display");
}

}  // namespace
}  // namespace minro
