// From the page's call of print_page to the job in the CUPS queue, against a bare WebKitGTK
// print of the same page to the same queue with the same settings (a custom 148 x 210 mm
// sheet, 5 mm margins, backgrounds on), and against `lp` of the page's PDF: the program on
// its real window backend (Xvfb) with a private cupsd; a queue with the PDF writer's driver
// whose device is /dev/null. Each call asks for [148, 210, 5], so it includes the printer
// lookup, the temporary device mode and its restore. A job is "in the queue" when cupsd has
// stored its document (the spool's d-file; cupsd writes the job's control file only later).
// The benchmarks report milliseconds per job and the requests cupsd logged per job; the
// bare print also reports how many times longer the page's print took than it (the cost of
// printing from the page, meant to stay within 1.1).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <webkit2/webkit2.h>

#include "fakes/private_cupsd.hpp"
#include "fakes/program_context.hpp"
#include "fakes/virtual_display.hpp"
#include "platform/core/app.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/core/thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_window_backend.hpp"
#include "platform/net/tcp_connect.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "printing/print_page_command.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace minro;
using namespace minro::platform;
using Clock = std::chrono::steady_clock;

constexpr const char* queue = "bench";

// The page asks for the next call's arguments, makes it, and asks again.
const char* const page = R"(<!doctype html><html><body style="background:#c00"><p>bench</p><script>
  (async () => {
    for (;;) {
      const args = await minro.invoke('plugin:bench|next');
      if (!args) break;
      await minro.invoke('print_page', args);
    }
  })();
</script></body></html>)";

class BenchPlugin final : public Plugin {
 public:
  std::optional<InvokeResponder> waiting;  // the page's "next", not answered yet
  std::string name() const override { return "bench"; }
  Result<> setup(AppHandle&, const OrderedJson*) override { return {}; }
  bool invoke(std::string_view command, Invocation&& invocation) override {
    if (command != "next") return false;
    waiting = std::move(invocation.responder);
    return true;
  }
};

bool pump_until(const std::function<bool()>& done, double seconds = 30) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  guint tick = g_timeout_add(
      1, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = false;
  main_thread::run_until([&] {
    held = done();
    return held || Clock::now() >= end;
  });
  g_source_remove(tick);
  return held;
}

// Requests cupsd has answered so far: one access-log line each.
std::size_t cups_requests(const fs::path& cupsd_dir) {
  std::ifstream log(cupsd_dir / "log" / "access_log");
  std::size_t lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  return lines;
}

std::size_t jobs_in_spool(const fs::path& spool) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(spool)) {
    if (entry.path().filename().string().starts_with("d")) ++count;
  }
  return count;
}

struct World {
  std::unique_ptr<minro::testing::VirtualDisplay> display;
  std::unique_ptr<minro::testing::PrivateCupsd> cupsd;
  fs::path dir, spool;
  Runtime runtime{2};
  CupsSpooler spooler;
  std::optional<App> app;
  BenchPlugin* plugin = nullptr;
  std::optional<WebviewWindow> window;
  std::string error;

  World() {
    auto shown = minro::testing::VirtualDisplay::start();
    auto started = minro::testing::PrivateCupsd::start();
    if (!shown || !started) {
      error = !shown ? shown.error().message : started.error().message;
      return;
    }
    display = std::move(*shown);
    cupsd = std::move(*started);
    spool = fs::path(cupsd->directory()) / "spool";
    if (auto added = cupsd->add_queue(queue, "file:///dev/null"); !added) {
      error = added.error().message;
      return;
    }
    dir = fs::path(cupsd->home()) / "page";
    fs::create_directories(dir);
    std::ofstream(dir / "index.html") << page;

    auto context = *minro::testing::program_context();
    context.config.frontend_url = *Url::parse("file://" + dir.string() + "/");
    auto& table = context.permission_set.granted_commands;
    table["plugin:bench|next"] = table["printers"];
    auto owned = std::make_unique<BenchPlugin>();
    plugin = owned.get();
    AppBuilder builder;
    builder.plugin(std::move(owned));
    builder.runtime(runtime);
    builder.invoke_handler([this](Invocation&& invocation) {
      if (invocation.message.command != "print_page") return false;
      AppHandle handle = app->handle();
      printing::PrintPageParts parts{printing::PrintingPlatform{spooler, runtime, spawn_detached_thread, tcp_reachable},
                                     [handle](const std::shared_ptr<Webview>& webview, auto fn) {
                                       return handle.run_on_webview(webview, std::move(fn));
                                     }};
      runtime.spawn(printing::print_page(std::move(invocation), std::move(parts)));
      return true;
    });
    auto built = builder.build(std::move(context), gtk::make_gtk_window_backend({"minro-bench"}));
    if (!built) {
      error = built.error().message;
      return;
    }
    app.emplace(std::move(*built));
    auto made = app->handle().webview_window_builder(app->handle().config().windows.front())->build();
    if (!made) {
      error = made.error().message;
      return;
    }
    window = *made;
    if (!pump_until([this] { return plugin->waiting.has_value(); }, 60)) error = "the page did not start";
  }
};

World& world() {
  // The application is never destroyed (the process ends with it), but the display and
  // the cupsd it started are stopped when the benchmarks are done.
  static World* w = [] {
    auto* made = new World;
    std::atexit([] {
      world().cupsd.reset();
      world().display.reset();
    });
    return made;
  }();
  return *w;
}

// Mean seconds per job of the prints from the page, for the comparison with the bare print.
double page_print_mean = 0;

// One print from the page; the time until its job is in the queue.
double print_from_page(World& w) {
  const std::size_t before = jobs_in_spool(w.spool);
  auto responder = std::move(*w.plugin->waiting);
  w.plugin->waiting.reset();
  const auto start = Clock::now();
  responder.resolve(Json{{"printer", queue}, {"paper", {148, 210, 5}}});
  if (!pump_until([&] { return jobs_in_spool(w.spool) > before; })) return -1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The page gets its answer and asks for the next call.
  pump_until([&] { return w.plugin->waiting.has_value(); });
  return seconds;
}

void BM_PrintPageFromThePage(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  double total = 0;
  const std::size_t requests_before = cups_requests(w.cupsd->directory());
  for (auto _ : state) {
    const double seconds = print_from_page(w);
    if (seconds < 0) {
      state.SkipWithError("no job reached the queue");
      return;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  page_print_mean = total / static_cast<double>(state.iterations());
  state.counters["cups_requests"] = benchmark::Counter(
      static_cast<double>(cups_requests(w.cupsd->directory()) - requests_before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PrintPageFromThePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LpOfTheSamePdf(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  // The document of a job the page printed: what the web view handed to CUPS.
  if (print_from_page(w) < 0) {
    state.SkipWithError("no job reached the queue");
    return;
  }
  pump_until([] { return false; }, 1.0);
  std::optional<fs::path> pdf;
  for (const auto& entry : fs::directory_iterator(w.spool)) {
    if (entry.path().filename().string().starts_with("d")) pdf = entry.path();
  }
  if (!pdf) {
    state.SkipWithError("no document of the page's job kept in the spool");
    return;
  }
  const fs::path copy = fs::path(w.cupsd->home()) / "page.pdf";
  fs::copy_file(*pdf, copy, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    const std::size_t before = jobs_in_spool(w.spool);
    const auto start = Clock::now();
    std::vector<std::string> args = {"lp", "-d", queue, copy.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot run lp");
      return;
    }
    while (jobs_in_spool(w.spool) <= before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_LpOfTheSamePdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

namespace {

// The same page in a web view of its own, printed the way a bare WebKitGTK program prints.
struct BareView {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool loaded = false;
};

BareView& bare_view(World& w) {
  static BareView* bare = [&w] {
    auto* made = new BareView;  // lives as long as the process, like the program's window
    made->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(made->window), 1280, 800);
    made->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(made->view), TRUE);
    gtk_container_add(GTK_CONTAINER(made->window), GTK_WIDGET(made->view));
    g_signal_connect(made->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<BareView*>(data)->loaded = true;
                     }),
                     made);
    gtk_widget_show_all(made->window);
    webkit_web_view_load_uri(made->view, ("file://" + (w.dir / "index.html").string()).c_str());
    pump_until([made] { return made->loaded; }, 60);
    return made;
  }();
  return *bare;
}

// One bare print; the time until its job is in the queue, or -1.
double bare_print(World& w, BareView& bare) {
  const std::size_t before = jobs_in_spool(w.spool);
  const auto start = Clock::now();
  auto settings = gtk::adopt(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), queue);
  auto setup = gtk::adopt(gtk_page_setup_new());
  const c_ptr<GtkPaperSize, gtk_paper_size_free> paper(
      gtk_paper_size_new_custom("custom", "Custom", 148, 210, GTK_UNIT_MM));
  gtk_page_setup_set_paper_size(setup.get(), paper.get());
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), 5, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup.get(), 5, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup.get(), 5, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup.get(), 5, GTK_UNIT_MM);
  auto operation = gtk::adopt(webkit_print_operation_new(bare.view));
  webkit_print_operation_set_print_settings(operation.get(), settings.get());
  webkit_print_operation_set_page_setup(operation.get(), setup.get());
  bool finished = false;
  g_signal_connect(operation.get(), "finished",
                   G_CALLBACK(+[](WebKitPrintOperation*, gpointer done) { *static_cast<bool*>(done) = true; }),
                   &finished);
  webkit_print_operation_print(operation.get());
  const bool stored = pump_until([&] { return jobs_in_spool(w.spool) > before; });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  pump_until([&] { return finished; });
  return stored ? seconds : -1;
}

void BM_BareWebkitPrintOfTheSamePage(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  BareView& bare = bare_view(w);
  if (!bare.loaded || bare_print(w, bare) < 0) {  // the first print of a web view warms it up
    state.SkipWithError("the bare web view printed nothing");
    return;
  }
  double total = 0;
  const std::size_t requests_before = cups_requests(w.cupsd->directory());
  for (auto _ : state) {
    const double seconds = bare_print(w, bare);
    if (seconds < 0) {
      state.SkipWithError("no job reached the queue");
      return;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["cups_requests"] = benchmark::Counter(
      static_cast<double>(cups_requests(w.cupsd->directory()) - requests_before), benchmark::Counter::kAvgIterations);
  if (page_print_mean > 0) {
    state.counters["page_over_bare"] = page_print_mean / (total / static_cast<double>(state.iterations()));
  }
}
BENCHMARK(BM_BareWebkitPrintOfTheSamePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
