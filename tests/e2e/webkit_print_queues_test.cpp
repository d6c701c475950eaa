// The page printed through the program's own WebKitGTK print path (the print job, the
// temporary device mode, CupsSpooler) onto a driverless queue of an IPP Everywhere printer on
// loopback (ippeveprinter: Letter, Legal, A4, #10 and DL, Letter by default, no custom sizes),
// as most current printers are set up. For each paper the page asks for, the job must reach
// the printer with one of its own media and the requested orientation, the printer must
// accept it, and what it received must be the page laid out the right way round, not blank.
// A job the printer refuses must not be reported as printed.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "fakes/private_cupsd.hpp"
#include "fakes/run_command.hpp"
#include "fakes/virtual_display.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/print/cups_job_submission.hpp"
#include "platform/print/webkit_print_objects.hpp"
#include "platform/spooler/cups_ptr.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "printing/print_job.hpp"

namespace minro::printing {
namespace {

namespace fs = std::filesystem;
using minro::testing::private_cupsd;
using Clock = std::chrono::steady_clock;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new minro::testing::PrivateCupsdEnvironment);

constexpr const char* queue = "Everywhere";
constexpr std::uint16_t printer_port = 8632;

// Red everywhere inside the margins, and a blue bar of 100 x 10 mm across the top: the bar
// runs along the layout's width, so it shows which way round the page was laid out.
const char* const page = R"(<!doctype html><html><head><style>
  html, body { height: 100%; margin: 0; } body { background: rgb(200, 0, 0); }
  #bar { width: 100mm; height: 10mm; background: rgb(0, 0, 200); }
</style></head><body><div id="bar"></div></body></html>)";

bool pump_until(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = false;
  platform::main_thread::run_until([&] {
    held = done();
    return held || Clock::now() >= end;
  });
  g_source_remove(tick);
  return held;
}

// Attributes of one job (or of every job) as text, keyed by name; several jobs come in the
// server's order.
using Attributes = std::map<std::string, std::string>;
std::vector<Attributes> ipp_jobs(http_t* http, const std::string& printer_uri, int job_id = 0) {
  ipp_t* request = ippNewRequest(job_id != 0 ? IPP_OP_GET_JOB_ATTRIBUTES : IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
  if (job_id != 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  else ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {
      "job-id", "job-state", "job-printer-state-message", "media", "media-col", "orientation-requested", "PageSize"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted), nullptr,
                wanted);
  platform::IppPtr response(cupsDoRequest(http, request, "/"));
  std::vector<Attributes> jobs;
  if (!response) return jobs;
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a != nullptr; a = ippNextAttribute(response.get())) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    if (ippGetName(a) == nullptr) continue;
    if (jobs.empty() || (std::string_view(ippGetName(a)) == "job-id" && jobs.back().contains("job-id")))
      jobs.emplace_back();
    char text[2048];
    ippAttributeString(a, text, sizeof text);
    jobs.back()[ippGetName(a)] = text;
  }
  return jobs;
}

std::string value_or_none(const Attributes& attributes, const std::string& name) {
  auto found = attributes.find(name);
  return found == attributes.end() ? "(none)" : found->second;
}

// The newest job of the queue, once it has ended (or after 60 s).
Attributes newest_job_when_done() {
  const std::string uri = std::string("ipp://localhost/printers/") + queue;
  Attributes job;
  pump_until(
      [&] {
        auto jobs = ipp_jobs(CUPS_HTTP_DEFAULT, uri);
        if (jobs.empty()) return false;
        int newest = 0;
        for (const auto& j : jobs) newest = std::max(newest, std::stoi(j.at("job-id")));
        job = ipp_jobs(CUPS_HTTP_DEFAULT, uri, newest).at(0);
        const std::string state = value_or_none(job, "job-state");
        return state == "completed" || state == "canceled" || state == "aborted";
      },
      60);
  return job;
}

// What a PDF page looks like on its sheet, as printed (the page's /Rotate applied).
struct PrintedPage {
  double sheet_width_mm = 0, sheet_height_mm = 0;
  double red_share = 0;              // of the sheet: the page's background
  double bar_along_mm = 0;           // the blue bar's extent along its longer side
  bool bar_along_long_side = false;  // the page was laid out across the sheet's long side
};

std::optional<PrintedPage> look_at(const fs::path& pdf) {
  constexpr int dpi = 50;
  auto ppm = minro::testing::run_checked({"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", pdf.string()});
  if (!ppm) return std::nullopt;
  const std::string& data = *ppm;
  int width = 0, height = 0, max = 0, consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &max, &consumed) != 3) return std::nullopt;
  const auto* pixels = reinterpret_cast<const unsigned char*>(data.data() + consumed + 1);
  if (data.size() < static_cast<std::size_t>(consumed + 1 + width * height * 3)) return std::nullopt;
  long red = 0;
  int min_x = width, max_x = -1, min_y = height, max_y = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
      if (p[0] > 150 && p[1] < 60 && p[2] < 60) ++red;
      if (p[2] > 150 && p[0] < 60 && p[1] < 60) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    }
  }
  PrintedPage printed;
  const double mm = 25.4 / dpi;
  printed.sheet_width_mm = width * mm;
  printed.sheet_height_mm = height * mm;
  printed.red_share = static_cast<double>(red) / (static_cast<double>(width) * height);
  if (max_x >= 0) {
    const int across = max_x - min_x + 1, down = max_y - min_y + 1;
    printed.bar_along_mm = std::max(across, down) * mm;
    printed.bar_along_long_side = (across > down) == (width > height);
  }
  return printed;
}

// The file the printer kept for its job `id` (ippeveprinter -k).
std::optional<fs::path> printer_file(int id) {
  const fs::path dir = fs::path(private_cupsd()->directory()) / "ippeve" / queue;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(std::to_string(id) + "-")) return entry.path();
  }
  return std::nullopt;
}

class WebkitPrintQueues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto* cupsd = private_cupsd();
    if (cupsd == nullptr) return;
    auto shown = minro::testing::VirtualDisplay::start(minro::testing::VirtualDisplay::WindowManager::none);
    if (!shown) {
      failure = shown.error().message;
      return;
    }
    display = std::move(*shown);
    auto started = cupsd->start_ipp_everywhere_printer(queue, printer_port);
    auto added = started ? cupsd->add_queue(queue, "ipp://127.0.0.1:" + std::to_string(printer_port) + "/ipp/print",
                                            "everywhere")
                         : started;
    if (!added) {
      failure = added.error().message;
      return;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
      failure = "no GTK";
      return;
    }
    window = gtk_offscreen_window_new();
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_html(view, page, "file:///");
    if (!pump_until(
            [] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_estimated_load_progress(view) >= 1; },
            30)) {
      failure = "the page did not load";
    }
  }

  static void TearDownTestSuite() {
    if (window != nullptr) gtk_widget_destroy(window);
    window = nullptr;
    view = nullptr;
    display.reset();
  }

  void SetUp() override {
    MINRO_REQUIRE_PRIVATE_CUPSD();
    // A display or printer that did not come up fails the test rather than skipping it.
    if (!failure.empty()) FAIL() << failure;
  }

  // Prints the loaded page through the print job and waits for its answer.
  std::optional<PrintResult> print(std::optional<Paper> paper) {
    auto [sender, receiver] = platform::oneshot::channel<PrintResult>();
    std::optional<std::optional<PrintResult>> answer;
    asio::io_context io;
    auto receive = [](platform::oneshot::Receiver<PrintResult>* r,
                      std::optional<std::optional<PrintResult>>* out) -> asio::awaitable<void> {
      *out = co_await r->receive();
    };
    asio::co_spawn(io, receive(&receiver, &answer), asio::detached);
    run_print_job(spooler, PrintRequest{paper, queue, std::move(sender)}, platform::make_webkit_print_objects(view));
    pump_until(
        [&] {
          io.poll();
          return answer.has_value();
        },
        60);
    return answer ? *answer : std::nullopt;
  }

  static inline std::unique_ptr<minro::testing::VirtualDisplay> display;
  static inline GtkWidget* window = nullptr;
  static inline WebKitWebView* view = nullptr;
  static inline std::string failure;
  platform::CupsSpooler spooler;
};

struct PaperCase {
  const char* what;
  std::optional<Paper> paper;
  const char* media;                  // what the queue's job asked for
  const char* orientation;            // orientation-requested of the queue's job
  int printer_width, printer_length;  // the media-col size the printer received (1/100 mm)
  bool landscape_layout;
};

// WebKitGTK prints CSS lengths 4/3 / 1.25 = 1.067 times their size (a CSS pixel as a point,
// shrunk by its minimum shrink factor): 100 mm of CSS are 107 mm on paper, on any page.
constexpr double bar_printed_mm = 106.7;

TEST_F(WebkitPrintQueues, EveryPaperReachesThePrinterOnOneOfItsOwnMediaTheRightWayRound) {
  const PaperCase cases[] = {
      {"no paper: the queue's default", std::nullopt, "na_letter_8.5x11in", "portrait", 21590, 27940, false},
      {"A4 portrait", Paper{210, 297, 10}, "iso_a4_210x297mm", "portrait", 21000, 29700, false},
      {"A4 landscape", Paper{297, 210, 10}, "iso_a4_210x297mm", "landscape", 21000, 29700, true},
      {"A5, which the printer lacks: its default medium", Paper{148, 210, 5}, "na_letter_8.5x11in", "portrait", 21590,
       27940, false},
      {"120 x 250 mm, lacking too", Paper{120, 250, 5}, "na_letter_8.5x11in", "portrait", 21590, 27940, false},
      {"250 x 120 mm landscape, lacking", Paper{250, 120, 5}, "na_letter_8.5x11in", "landscape", 21590, 27940, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = print(c.paper);
    ASSERT_TRUE(answer.has_value()) << "no answer";
    EXPECT_TRUE(answer->has_value()) << answer->error();

    Attributes job = newest_job_when_done();
    EXPECT_EQ(value_or_none(job, "job-state"), "completed") << value_or_none(job, "job-printer-state-message");
    EXPECT_EQ(value_or_none(job, "media"), c.media);
    EXPECT_EQ(value_or_none(job, "PageSize"), "(none)");
    EXPECT_EQ(value_or_none(job, "orientation-requested"), c.orientation);

    // The printer's own record of the job, and the document it was sent.
    platform::HttpPtr http(
        httpConnect2("127.0.0.1", printer_port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr));
    ASSERT_TRUE(http);
    auto printer_jobs = ipp_jobs(http.get(), "ipp://127.0.0.1:" + std::to_string(printer_port) + "/ipp/print");
    ASSERT_FALSE(printer_jobs.empty());
    int newest = 0;
    for (const auto& j : printer_jobs) newest = std::max(newest, std::stoi(j.at("job-id")));
    auto received = ipp_jobs(http.get(), "ipp://127.0.0.1:" + std::to_string(printer_port) + "/ipp/print", newest);
    ASSERT_FALSE(received.empty());
    const std::string media_col = value_or_none(received.front(), "media-col");
    EXPECT_NE(media_col.find("x-dimension=" + std::to_string(c.printer_width) +
                             " y-dimension=" + std::to_string(c.printer_length)),
              std::string::npos)
        << media_col;

    auto file = printer_file(newest);
    ASSERT_TRUE(file.has_value());
    auto printed = look_at(*file);
    ASSERT_TRUE(printed.has_value());
    const double sheet_short = std::min(printed->sheet_width_mm, printed->sheet_height_mm);
    const double sheet_long = std::max(printed->sheet_width_mm, printed->sheet_height_mm);
    EXPECT_NEAR(sheet_short, c.printer_width / 100.0, 2);
    EXPECT_NEAR(sheet_long, c.printer_length / 100.0, 2);
    EXPECT_GT(printed->red_share, 0.2) << "a blank page";
    EXPECT_EQ(printed->bar_along_long_side, c.landscape_layout);
    EXPECT_NEAR(printed->bar_along_mm, bar_printed_mm, 2);
  }
}

TEST_F(WebkitPrintQueues, AJobThePrinterRefusesIsSeenRefusedAndOneItTakesIsNot) {
  // The job GTK's own CUPS printing made of a landscape A4 page: a custom size this printer
  // does not have. cupsd cancels it once the printer has refused it.
  const std::string text_document = (fs::path(private_cupsd()->directory()) / "page.txt").string();
  ASSERT_TRUE(minro::testing::run_checked({"sh", "-c", "echo minro > " + text_document}).has_value());
  struct Case {
    const char* media;
    bool refused;
    const char* state;
  };
  for (const Case& c : {Case{"custom_297x210mm_297x210mm", true, "canceled"}, Case{"iso_a4_210x297mm", false, ""}}) {
    SCOPED_TRACE(c.media);
    auto id = platform::submit_cups_job({queue, "refusal", {{"media", c.media}}}, text_document);
    ASSERT_TRUE(id.has_value()) << id.error().message;
    // Watched to its end, so that a loaded machine cannot make the refusal late.
    const auto watch = platform::watch_cups_job(*id, std::chrono::seconds(60));
    EXPECT_EQ(watch.refused, c.refused) << watch.state << ": " << watch.message;
    if (c.refused) {
      EXPECT_EQ(watch.state, c.state);
      EXPECT_EQ(watch.message, "Printer cannot print with supplied options.");
    }
  }
  auto missing = platform::submit_cups_job({"no-such-queue", "refusal", {}}, text_document);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, platform::ErrorKind::unavailable) << missing.error().describe();
  // libcups' own status for the refusal, kept for the log.
  ASSERT_TRUE(missing.error().cause);
  EXPECT_EQ(missing.error().cause->source, platform::ErrorCause::Source::cups);
  EXPECT_NE(missing.error().cause->code, IPP_STATUS_OK) << missing.error().describe();
}

}  // namespace
}  // namespace minro::printing
