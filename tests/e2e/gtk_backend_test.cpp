// The GTK/WebKitGTK backend on a real display with a window manager: window questions
// answer in the order of the operations, also before the window manager has acted, and
// agree with it afterwards; a window carries the program's theme icon when a theme has it;
// the page's script interface reaches commands through the bridge and receives events and
// channel messages in order with their payload intact; a page that cannot be loaded gives
// way to the offline page, which reaches no command.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fakes/https_test_server.hpp"
#include "fakes/log_capture.hpp"
#include "fakes/program_context.hpp"
#include "fakes/virtual_display.hpp"
#include "platform/core/app.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_page_webview.hpp"
#include "platform/gtk/gtk_window_backend.hpp"
#include "platform/gtk/offline_page.hpp"

namespace minro::platform {
namespace {

namespace fs = std::filesystem;

// Runs the main loop until `done` holds or `seconds` pass; true when it held.
bool pump_until(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = false;
  main_thread::run_until([&] {
    held = done();
    return held || std::chrono::steady_clock::now() >= end;
  });
  g_source_remove(tick);
  return held;
}
void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

// Runs `body` as an async function in the page's own world and answers what it returned,
// as text (or "error: ..." when it threw).
std::string run_in_page(WebKitWebView* view, const char* body) {
  struct Outcome {
    std::optional<std::string> text;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GErrorPtr error;
        auto value = gtk::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, out_ptr(error)));
        auto* out = static_cast<Outcome*>(data);
        if (!value) {
          out->text = std::string("error: ") + error->message;
          return;
        }
        out->text = GCharPtr(jsc_value_to_string(value.get())).get();
      },
      &outcome);
  EXPECT_TRUE(pump_until([&] { return outcome.text.has_value(); }));
  return outcome.text.value_or("no answer");
}

// The test's commands: "report" keeps what the page sends, "fail" rejects with its argument.
class TestPlugin final : public Plugin {
 public:
  std::vector<Json> reports;
  std::string name() const override { return "test"; }
  Result<> setup(AppHandle&, const OrderedJson*) override { return {}; }
  bool invoke(std::string_view command, Invocation&& invocation) override {
    const auto& args = std::get<Json>(invocation.message.payload);
    if (command == "report") {
      reports.push_back(args);
      invocation.responder.resolve(args);
      return true;
    }
    if (command == "fail") {
      invocation.responder.reject(args.at("error"));
      return true;
    }
    return false;
  }
};

const char* const page = R"(<!doctype html><html><body><script>
  const api = window.minro;
  const report = (what) => api.invoke('plugin:test|report', what);
  (async () => {
    const events = [];
    await api.event.listen('tricky', (e) => {
      events.push(e.payload);
      if (events.length === 200) report({ kind: 'events', events });
    });
    const messages = [];
    const channel = new api.Channel((m) => {
      messages.push(m);
      if (messages.length === 50) report({ kind: 'channel', messages });
    });
    let rejected;
    try { await api.invoke('plugin:test|fail', { error: { code: 7, text: 'printer-not-found' } }); }
    catch (e) { rejected = e; }
    let missing;
    try { await api.invoke('plugin:test|nothing'); } catch (e) { missing = e; }
    report({ kind: 'ready', channel: channel.toJSON(), rejected, missing,
             echoed: await api.invoke('plugin:test|report', { kind: 'echo', text: '"<\/script>\u2028' }) });
  })();
</script></body></html>)";

struct GtkBackend : ::testing::Test {
  static inline std::unique_ptr<testing::VirtualDisplay> display;
  static inline fs::path dir;
  static inline std::optional<App> app;
  static inline TestPlugin* plugin = nullptr;
  // Open all along: closing a test's window never closes the program's last window.
  static inline std::optional<WebviewWindow> keeper;

  static void SetUpTestSuite() {
    auto started = testing::VirtualDisplay::start();
    ASSERT_TRUE(started) << started.error().message;
    display = std::move(*started);
    dir = fs::temp_directory_path() / ("minro-gtk-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("HOME", dir.c_str(), 1);  // the web view's data and cache stay in the test's directory
    std::ofstream(dir / "index.html") << page;

    auto context = *testing::program_context();
    context.config.frontend_url = *Url::parse("file://" + dir.string() + "/");
    auto& table = context.permission_set.granted_commands;
    for (const char* name : {"plugin:test|report", "plugin:test|fail", "plugin:test|nothing"}) {
      table[name] = table["printers"];  // granted to the window "main" on local pages
    }
    auto owned = std::make_unique<TestPlugin>();
    plugin = owned.get();
    AppBuilder builder;
    builder.plugin(std::move(owned));
    auto built = builder.build(std::move(context), gtk::make_gtk_window_backend({"minro-test"}));
    ASSERT_TRUE(built) << built.error().message;
    app.emplace(std::move(*built));
    auto settings = app->handle().config().windows.front();
    settings.label = "keeper";
    settings.visible = false;
    auto made = app->handle().webview_window_builder(settings)->build();
    ASSERT_TRUE(made);
    keeper = *made;
  }

  static void TearDownTestSuite() {
    keeper.reset();
    app.reset();
    pump_for(0.2);
    display.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  WebviewWindow open(std::string label = "main", bool fullscreen = false, std::string url = "index.html") {
    auto settings = app->handle().config().windows.front();
    settings.label = std::move(label);
    settings.fullscreen = fullscreen;
    settings.url = std::move(url);
    auto builder = app->handle().webview_window_builder(settings);
    EXPECT_TRUE(builder);
    auto built = builder->build();
    EXPECT_TRUE(built) << built.error().message;
    return *built;
  }

  std::optional<Json> report_of(const std::string& kind) {
    for (const auto& r : plugin->reports) {
      if (r.value("kind", "") == kind) return r;
    }
    return std::nullopt;
  }
};

TEST_F(GtkBackend, QuestionsAnswerInTheOrderOfTheOperationsBeforeAndAfterTheWindowManagerActs) {
  auto w = open("ordering");
  Window& window = *w.window;
  ASSERT_TRUE(pump_until([&] { return *window.is_focused(); })) << "the new window gets the focus";

  // Decorations off: the outer size is the window's own size at once.
  ASSERT_TRUE(window.set_decorations(false));
  EXPECT_EQ(*window.outer_size(), (PhysicalSize{1280, 800}));
  auto monitor = window.current_monitor();
  ASSERT_TRUE(monitor && *monitor);
  EXPECT_EQ((**monitor).bounds.size, (PhysicalSize{1920, 1080}));

  struct Step {
    const char* what;
    std::function<Result<>()> operation;
    bool minimized, visible, focused, fullscreen;
  };
  const std::vector<Step> steps = {
      {"minimize", [&] { return window.minimize(); }, true, false, false, false},
      {"unminimize", [&] { return window.unminimize(); }, false, true, false, false},
      {"set_focus", [&] { return window.set_focus(); }, false, true, true, false},
      {"set_fullscreen(true)", [&] { return window.set_fullscreen(true); }, false, true, true, true},
      {"set_fullscreen(false)", [&] { return window.set_fullscreen(false); }, false, true, true, false},
      {"minimize again", [&] { return window.minimize(); }, true, false, false, false},
      {"set_focus brings it back", [&] { return window.set_focus(); }, false, true, true, false},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.operation()) << step.what;
    for (const char* when : {"right after", "once the window manager acted"}) {
      EXPECT_EQ(*window.is_minimized(), step.minimized) << step.what << ", " << when;
      EXPECT_EQ(*window.is_visible(), step.visible) << step.what << ", " << when;
      EXPECT_EQ(*window.is_fullscreen(), step.fullscreen) << step.what << ", " << when;
      if (step.focused || std::string(when) == "right after") {
        EXPECT_EQ(*window.is_focused(), step.focused) << step.what << ", " << when;
      }
      pump_for(0.4);
    }
  }

  // Full screen covers the monitor; the size agrees before and after the window manager.
  ASSERT_TRUE(window.set_fullscreen(true));
  EXPECT_EQ(*window.outer_size(), (PhysicalSize{1920, 1080}));
  pump_for(0.4);
  EXPECT_EQ(*window.outer_size(), (PhysicalSize{1920, 1080}));
  ASSERT_TRUE(window.set_fullscreen(false));
  pump_for(0.4);

  // Two toggles in a row: the second sees the first one's request.
  ASSERT_TRUE(window.toggle_maximize());
  EXPECT_EQ(*window.outer_size(), (**monitor).work_area.size);
  ASSERT_TRUE(window.toggle_maximize());
  pump_for(0.4);
  EXPECT_EQ(*window.outer_size(), (PhysicalSize{1280, 800})) << "restored";

  EXPECT_FALSE(window.start_dragging()) << "no mouse button is held";

  bool closed = false;
  ASSERT_TRUE(window.close());
  ASSERT_TRUE(pump_until([&] {
    closed = !app->handle().get_webview_window("ordering").has_value();
    return closed;
  }));
  auto after = window.is_visible();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, "the window is closed");
}

TEST_F(GtkBackend, AWindowCarriesTheProgramsThemeIconWhenAThemeHasItAndTheEmbeddedIconOtherwise) {
  // The toplevel that opening the window `label` made.
  auto open_toplevel = [&](const char* label) -> std::pair<WebviewWindow, GtkWindow*> {
    // The lists only: the windows are GTK's.
    using WindowList = c_ptr<GList, g_list_free>;
    const WindowList before(gtk_window_list_toplevels());
    auto made = open(label);
    const WindowList after(gtk_window_list_toplevels());
    GtkWindow* added = nullptr;
    for (GList* item = after.get(); item; item = item->next) {
      if (!g_list_find(before.get(), item->data)) added = GTK_WINDOW(item->data);
    }
    return {made, added};
  };

  auto [plain, plain_window] = open_toplevel("embedded-icon");
  ASSERT_NE(plain_window, nullptr);
  EXPECT_EQ(gtk_window_get_icon_name(plain_window), nullptr) << "no theme has the program's icon";
  GdkPixbuf* embedded = gtk_window_get_icon(plain_window);
  ASSERT_NE(embedded, nullptr) << "the embedded icon";
  EXPECT_EQ(gdk_pixbuf_get_width(embedded), 32);

  // The icon installed into the hicolor theme, in a folder the theme searches.
  const fs::path icons = dir / "icons";
  fs::create_directories(icons / "hicolor/32x32/apps");
  fs::copy_file(fs::path(MINRO_SOURCE_DIR) / "icons/32x32.png", icons / "hicolor/32x32/apps/minro-test.png");
  gtk_icon_theme_prepend_search_path(gtk_icon_theme_get_default(), icons.c_str());
  auto [themed, themed_window] = open_toplevel("theme-icon");
  ASSERT_NE(themed_window, nullptr);
  EXPECT_STREQ(gtk_window_get_icon_name(themed_window), "minro-test");

  ASSERT_TRUE(plain.window->close());
  ASSERT_TRUE(themed.window->close());
  pump_for(0.2);
}

TEST_F(GtkBackend, AWindowMadeFullScreenIsFullScreenAtOnce) {
  auto w = open("full", true);
  EXPECT_TRUE(*w.window->is_fullscreen());
  pump_for(0.5);
  EXPECT_TRUE(*w.window->is_fullscreen());
  EXPECT_EQ(*w.window->outer_size(), (PhysicalSize{1920, 1080}));
  ASSERT_TRUE(w.window->close());
  pump_for(0.2);
}

TEST_F(GtkBackend, ThePageReachesCommandsAndReceivesEventsAndChannelMessagesInOrder) {
  auto w = open("main");
  ASSERT_TRUE(pump_until([&] { return report_of("ready").has_value(); }, 30))
      << "the page did not start: " << Json(plugin->reports).dump();
  const Json ready = *report_of("ready");
  EXPECT_EQ(ready["rejected"], (Json{{"code", 7}, {"text", "printer-not-found"}})) << "the error value itself";
  EXPECT_EQ(ready["missing"], "Command plugin:test|nothing not found");
  EXPECT_EQ(ready["echoed"], (Json{{"kind", "echo"}, {"text", "\"</script>\u2028"}}));

  // Events with payloads that would break a naive script: all arrive, in order, intact.
  std::vector<Json> sent;
  for (int i = 0; i < 200; ++i) {
    Json payload = {{"n", i}, {"text", "q\"uote' </script><script>alert(1)</script> \u2028\u2029 \\ é 😀"}};
    sent.push_back(payload);
    ASSERT_TRUE(app->handle().emit("tricky", payload.dump()));
  }
  ASSERT_TRUE(pump_until([&] { return report_of("events").has_value(); }, 30));
  EXPECT_EQ((*report_of("events"))["events"], Json(sent));

  // Channel messages to the page's channel, in order.
  const auto channel_id = ready["channel"]["channel"].get<std::uint64_t>();
  std::vector<Json> messages;
  for (int i = 0; i < 50; ++i) {
    messages.push_back(Json{{"chunk", i}, {"of", "\u2028</script>"}});
    w.webview->deliver_channel_message(PageChannel{channel_id, w.webview->document()}, messages.back().dump());
  }
  ASSERT_TRUE(pump_until([&] { return report_of("channel").has_value(); }, 30));
  EXPECT_EQ((*report_of("channel"))["messages"], Json(messages));

  // The main-thread hand-over reaches this web view.
  bool handed = false;
  ASSERT_TRUE(app->handle().run_on_webview(w.webview, [&](WebviewPlatformObjects) { handed = true; }));
  EXPECT_TRUE(pump_until([&] { return handed; }));
  auto* gtk_view = dynamic_cast<gtk::GtkPageWebview*>(w.webview.get());
  ASSERT_NE(gtk_view, nullptr);
  EXPECT_EQ(gtk_view->committed_uri(), "file://" + (dir / "index.html").string());
}

TEST_F(GtkBackend, APageThatCannotBeLoadedGivesWayToTheOfflinePageWhichReachesNoCommand) {
  testing::LogCapture log;
  const std::uint16_t closed = testing::closed_loopback_port();
  ASSERT_NE(closed, 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(closed) + "/start?session=secret";
  auto w = open("unreachable", false, address);
  auto* gtk_view = dynamic_cast<gtk::GtkPageWebview*>(w.webview.get());
  ASSERT_NE(gtk_view, nullptr);
  ASSERT_TRUE(pump_until([&] { return gtk_view->committed_uri() == gtk::offline_page_address; }, 30))
      << "shown: " << gtk_view->committed_uri();
  WebKitWebView* view = gtk_view->webkit_view();

  EXPECT_EQ(run_in_page(view, "return document.querySelector('h1').textContent"),
            "The application could not be reached");
  const std::string words = run_in_page(view, "return document.querySelector('main').innerText");
  EXPECT_NE(words.find("refused the connection"), std::string::npos) << words;
  EXPECT_NE(words.find("Connection refused"), std::string::npos) << words;
  EXPECT_EQ(run_in_page(view, "return document.querySelector('a').href"), address) << "Try again loads the application";

  // The page's script interface is injected here as everywhere, but its calls get nowhere:
  // the test command is granted to this window on local pages.
  EXPECT_EQ(run_in_page(view, "return typeof minro.invoke"), "function");
  const std::size_t reports = plugin->reports.size();
  EXPECT_EQ(run_in_page(view,
                        "return await minro.invoke('plugin:test|report', {kind: 'offline'})"
                        ".then(() => 'answered', (e) => 'refused: ' + e)"),
            "refused: the offline page has no script interface");
  EXPECT_EQ(plugin->reports.size(), reports);

  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"could not be loaded", "Connection refused", "showing the offline page"}));
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
  ASSERT_TRUE(w.window->close());
  pump_for(0.2);
}

}  // namespace
}  // namespace minro::platform
