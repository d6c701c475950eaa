// The program's window against a bare WebKitGTK window program, on the same local page:
// time from exec to load-finished, proportional set size of the UI process and of the web
// process, and the round trip of a trivial call from page script to answer (p50/p99 over
// 2000 sequential calls). Each variant runs as a child process of this benchmark (the same
// executable, selected by MINRO_WINDOW_BENCH_CHILD); the round trip is the time between
// consecutive calls arriving natively, since the page's clock is coarsened to 1 ms.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/owned_pipe.hpp"
#include "fakes/program_context.hpp"
#include "fakes/virtual_display.hpp"
#include "platform/core/app.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_page_webview.hpp"
#include "platform/gtk/gtk_window_backend.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using minro::platform::c_ptr;
using minro::platform::GCharPtr;
using minro::platform::gtk::adopt;
constexpr int calls = 2000;

// CLOCK_MONOTONIC is one clock for the whole machine, so a child's load-finished stamp can be
// subtracted from the parent's spawn stamp in run_child.
std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The Pss total of the process, in kB, taken from its smaps_rollup; 0 when the file cannot be read
// or has no such line.
std::int64_t pss_kb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  std::int64_t value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    // The rest of a line whose first word is not the key is skipped, up to 1 MiB.
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// The PSS of this process's children whose name starts with `prefix` (15 characters at most).
std::int64_t children_pss_kb(const std::string& prefix) {
  std::int64_t total = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the numeric entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')' ends
    // it; "close + 2" skips ") " and reaches the state letter and then the parent pid.
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    // The prefix is compared against the name's first characters, right after the '('.
    if (ppid == getpid() && line.compare(open + 1, prefix.size(), prefix) == 0) total += pss_kb(std::stoi(name));
  }
  return total;
}

// Arrival times of calls on the native side; one round trip is the gap between two consecutive
// arrivals.
struct Intervals {
  std::vector<std::int64_t> arrivals;
  void arrive() { arrivals.push_back(monotonic_ns()); }
  double percentile_ms(double p) const {
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < arrivals.size(); ++i) gaps.push_back(arrivals[i] - arrivals[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    if (gaps.empty()) return 0;
    // Nearest rank with no interpolation: with 2000 arrivals there are 1999 gaps, so p50 takes
    // index 999 and p99 takes index 1978 (0.99 × 1998 = 1978.02, truncated).
    return static_cast<double>(gaps[static_cast<std::size_t>(p * static_cast<double>(gaps.size() - 1))]) / 1e6;
  }
};

// Stamped at the first load-finished only; later loads leave it as it is.
std::int64_t load_finished_ns = 0;
Intervals intervals;

// The RESULT line carries the load stamp in ns, p50 and p99 in ms, and the PSS of this process and
// of its two WebKit children in kB.
[[noreturn]] void finish() {
  std::printf("RESULT %lld %.4f %.4f %lld %lld %lld\n", static_cast<long long>(load_finished_ns),
              intervals.percentile_ms(0.5), intervals.percentile_ms(0.99), static_cast<long long>(pss_kb(getpid())),
              static_cast<long long>(children_pss_kb("WebKitWebProces")),
              static_cast<long long>(children_pss_kb("WebKitNetworkPr")));
  // _Exit skips stdio flushing, destructors and atexit handlers, so without this flush the parent
  // could read no RESULT line.
  std::fflush(stdout);
  std::_Exit(0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED && load_finished_ns == 0) load_finished_ns = monotonic_ns();
}

// Each ping awaits the native reply, which makes the calls strictly sequential; "done" goes out
// after the loop and is not awaited.
const char* const bare_page = R"(<!doctype html><html><body><p>bench</p><script>
  const h = window.webkit.messageHandlers.bench;
  (async () => { for (let i = 0; i < 2000; i++) await h.postMessage('ping'); h.postMessage('done'); })();
</script></body></html>)";

const char* const our_page = R"(<!doctype html><html><body><p>bench</p><script>
  (async () => {
    for (let i = 0; i < 2000; i++) await minro.invoke('plugin:bench|ping');
    minro.invoke('plugin:bench|done');
  })();
</script></body></html>)";

// "done" ends the process before any arrival is recorded, so only the 2000 pings are counted. Each
// ping is answered with null so that the page's await resolves.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  const bool done = std::string(GCharPtr(jsc_value_to_string(value)).get()) == "done";
  if (done) finish();
  intervals.arrive();
  auto answer = adopt(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// The bare WebKitGTK program; finish ends it from the message handler, so if gtk_main ever
// returns, the exit status is 1 and no RESULT line is printed.
[[noreturn]] void run_bare(const fs::path& page) {
  gtk_init(nullptr, nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_bare_message), nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("file://" + page.string()).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  std::_Exit(1);
}

// Answers every command with null after recording its arrival; "done" ends the child before it is
// recorded, as in the bare handler.
class BenchPlugin final : public minro::platform::Plugin {
 public:
  std::string name() const override { return "bench"; }
  minro::platform::Result<> setup(minro::platform::AppHandle&, const minro::platform::OrderedJson*) override {
    return {};
  }
  bool invoke(std::string_view command, minro::platform::Invocation&& invocation) override {
    if (command == "done") finish();
    intervals.arrive();
    invocation.responder.resolve(nullptr);
    return true;
  }
};

[[noreturn]] void run_ours(const fs::path& page) {
  using namespace minro::platform;
  auto context = *minro::testing::program_context();
  // The window loads the page's file name relative to its directory, which becomes the frontend
  // address.
  context.config.frontend_url = *Url::parse("file://" + page.parent_path().string() + "/");
  context.config.windows.front().url = page.filename().string();
  auto& table = context.permission_set.granted_commands;
  // The two commands get the same grant entry as "printers".
  for (const char* name : {"plugin:bench|ping", "plugin:bench|done"}) table[name] = table["printers"];
  AppBuilder builder;
  builder.plugin(std::make_unique<BenchPlugin>());
  builder.setup([](AppHandle& app) -> Result<> {
    auto built = app.webview_window_builder(app.config().windows.front())->build();
    if (!built) return std::unexpected(built.error());
    auto* webview = dynamic_cast<minro::platform::gtk::GtkPageWebview*>(built->webview.get());
    // Connecting to the underlying WebKit view lets both variants stamp the same load-finished
    // event.
    g_signal_connect(webview->webkit_view(), "load-changed", G_CALLBACK(on_load_changed), nullptr);
    return {};
  });
  auto app = builder.build(std::move(context), minro::platform::gtk::make_gtk_window_backend({"minro-bench"}));
  if (!app) std::_Exit(1);
  app->run();
  std::_Exit(1);
}

// Children start here, before the benchmark's own main.
const bool child_started = [] {
  // This runs while statics are initialised, before the benchmark's main; both run functions never
  // return, so a child never reaches the benchmarks. Any mode other than "bare" runs the program's
  // window.
  const char* mode = std::getenv("MINRO_WINDOW_BENCH_CHILD");
  const char* page = std::getenv("MINRO_WINDOW_BENCH_PAGE");
  if (mode == nullptr || page == nullptr) return false;
  if (std::string(mode) == "bare") run_bare(page);
  run_ours(page);
}();

// Times in seconds and milliseconds, memory in MB; a child that printed no complete RESULT line
// gives all zeros.
struct Run {
  double startup_s, p50_ms, p99_ms, ui_mb, web_mb, network_mb;
};

Run run_child(const std::string& mode, const fs::path& page) {
  auto out = minro::testing::owned_pipe();
  if (!out) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const c_ptr<posix_spawn_file_actions_t, posix_spawn_file_actions_destroy> initialised(&actions);
  posix_spawn_file_actions_adddup2(&actions, out->write_end.get(), STDOUT_FILENO);
  // The child's stderr goes to /dev/null, so only stdout reaches the pipe.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  setenv("MINRO_WINDOW_BENCH_CHILD", mode.c_str(), 1);
  setenv("MINRO_WINDOW_BENCH_PAGE", page.c_str(), 1);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = -1;
  // Stamped just before the spawn, so the startup time runs from exec to load-finished.
  const std::int64_t exec_ns = monotonic_ns();
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) std::abort();
  // The mode is removed from this process's environment right away, so no later spawn of this
  // executable becomes a child by accident.
  unsetenv("MINRO_WINDOW_BENCH_CHILD");
  // Closing this process's write end lets read see end of file once the child exits.
  out->write_end.close();
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out->read_end.get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  out->read_end.close();
  waitpid(pid, nullptr, 0);
  long long loaded = 0, ui = 0, web = 0, network = 0;
  double p50 = 0, p99 = 0;
  // RESULT is searched for anywhere in the output, so other output before it does no harm.
  auto at = text.find("RESULT ");
  if (at == std::string::npos || std::sscanf(text.c_str() + at, "RESULT %lld %lf %lf %lld %lld %lld", &loaded, &p50,
                                             &p99, &ui, &web, &network) != 6) {
    return {};
  }
  // kB become MB by dividing by 1024: 204800 kB gives 200 MB.
  return {static_cast<double>(loaded - exec_ns) / 1e9,
          p50,
          p99,
          static_cast<double>(ui) / 1024.0,
          static_cast<double>(web) / 1024.0,
          static_cast<double>(network) / 1024.0};
}

void BM_WindowStartupMemoryRoundTrip(benchmark::State& state) {
  // Static, so one display serves both arguments and every run.
  static auto display = minro::testing::VirtualDisplay::start();
  if (!display) {
    state.SkipWithError("no display");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("minro-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Children inherit HOME, so each web view's data and cache stay in this directory.
  setenv("HOME", dir.c_str(), 1);
  // Argument 0 measures the bare WebKitGTK program, argument 1 the program's window.
  const bool ours = state.range(0) == 1;
  const fs::path page = dir / (ours ? "ours.html" : "bare.html");
  std::ofstream(page) << (ours ? our_page : bare_page);

  std::vector<Run> runs;
  for (auto _ : state) runs.push_back(run_child(ours ? "ours" : "bare", page));
  // The median is the element at index size / 2 after sorting: index 2 of the 5 runs.
  auto median = [&](double Run::*field) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.SetLabel(ours ? "minro window" : "bare WebKitGTK");
  state.counters["exec_to_load_s"] = median(&Run::startup_s);
  state.counters["roundtrip_p50_ms"] = median(&Run::p50_ms);
  state.counters["roundtrip_p99_ms"] = median(&Run::p99_ms);
  state.counters["ui_pss_MB"] = median(&Run::ui_mb);
  state.counters["web_pss_MB"] = median(&Run::web_mb);
  state.counters["network_pss_MB"] = median(&Run::network_mb);
  std::error_code ignored;
  // The error code keeps a failed removal from throwing.
  fs::remove_all(dir, ignored);
}

// Five runs of each; the medians are reported.
BENCHMARK(BM_WindowStartupMemoryRoundTrip)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
