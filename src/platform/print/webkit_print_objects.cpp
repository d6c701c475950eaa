// The print interface of a WebKitGTK web view: the current page printed with no dialog on a
// CUPS queue.
//
// WebKitGTK cannot print a landscape page to a CUPS printer: GTK's CUPS backend asks for the
// page to be turned onto a portrait sheet, and WebKit then turns the drawing of a page it has
// already made landscape, off the page (blank pages). Printed to GTK's file printer nothing is
// turned and the page comes out as laid out. So the page is printed to a PDF file in a private
// directory (the file printer), and that file is handed to the queue as a job of our own, with
// the queue's own medium and the orientation asked for: the job id is then ours, so the job
// can be watched until the printer has taken it (cups_job_submission.hpp).
#include "platform/print/webkit_print_objects.hpp"

#include <gtk/gtkunixprint.h>

#include <atomic>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "platform/core/c_ptr.hpp"
#include "platform/core/gerror_cause.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/log.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/core/private_temp_dir.hpp"
#include "platform/core/thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/print/cups_job_submission.hpp"
#include "platform/print/print_sheet.hpp"
#include "platform/print/webkit_print_settings.hpp"
#include "platform/spooler/cups_papers.hpp"
#include "platform/spooler/cups_queues.hpp"

namespace minro::platform {

namespace {

using gtk::adopt;
using gtk::GObjectPtr;

using PaperSizePtr = c_ptr<GtkPaperSize, gtk_paper_size_free>;

// Reports on a later turn of the main loop, never inside the call that started the print.
void complete_later(std::shared_ptr<PrintCompletedHandler> handler, PrintErrorCode code, PrintStatus status) {
  main_thread::post([handler = std::move(handler), code, status] { handler->invoke(code, status); });
}

// One print under way: lives from the start of the print until its job is watched.
struct PrintRun {
  GObjectPtr<WebKitPrintOperation> operation;
  std::shared_ptr<PrintCompletedHandler> handler;
  std::optional<PrintStatus> failure;
  std::optional<PrivateTempDir> directory;
  std::filesystem::path document;
  CupsJobTicket ticket;
};

// Runs on a thread of its own: hands the document to the queue, watches the job.
void submit_and_watch(std::unique_ptr<PrintRun> run) {
  auto submitted = submit_cups_job(run->ticket, run->document);
  run->directory.reset();  // the document is with cupsd now
  PrintStatus status = PrintStatus::succeeded;
  if (!submitted) {
    log::warning("printing on {} failed: {}", run->ticket.queue, submitted.error().describe());
    status =
        submitted.error().kind == ErrorKind::unavailable ? PrintStatus::printer_unavailable : PrintStatus::other_error;
  } else {
    const CupsJobWatch watch = watch_cups_job(*submitted);
    if (watch.refused) {
      log::warning("job {} on {} was {}: {}", *submitted, run->ticket.queue, watch.state, watch.message);
      status = PrintStatus::other_error;
    } else {
      log::debug("job {} on {}: {} when the watch ended", *submitted, run->ticket.queue, watch.state);
    }
  }
  const PrintErrorCode code = status == PrintStatus::succeeded ? print_ok : print_failed;
  main_thread::post([run = std::move(run), code, status] { run->handler->invoke(code, status); });
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  if (error == nullptr) log::warning("the page could not be printed for {}: no reason given", run->ticket.queue);
  else log::warning("the page could not be printed for {}: {}", run->ticket.queue, gerror_failure(*error).describe());
  run->failure = PrintStatus::other_error;
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintRun> run(static_cast<PrintRun*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  if (run->failure) {
    const PrintStatus status = *run->failure;
    // The operation is let go after its signal, on a later turn of the loop.
    main_thread::post([run = std::move(run), status] { run->handler->invoke(print_failed, status); });
    return;
  }
  auto* raw = run.release();
  // The body runs only once the thread has started; when it cannot start, the run is ours again.
  if (!spawn_detached_thread([raw] { submit_and_watch(std::unique_ptr<PrintRun>(raw)); })) {
    std::unique_ptr<PrintRun> back(raw);
    log::warning("no thread to hand the printed page to {}", back->ticket.queue);
    main_thread::post([back = std::move(back)] { back->handler->invoke(print_failed, PrintStatus::other_error); });
  }
}

// GTK's printer that writes the print to a file (output-uri), by its backend: its name is
// translated. Looked up once; the file printer does not come and go.
std::optional<std::string> file_printer_name() {
  static std::optional<std::string> name;
  if (name) return name;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        GtkPrintBackend* backend = gtk_printer_get_backend(printer);
        if (backend == nullptr || g_strcmp0(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendFile") != 0) return FALSE;
        *static_cast<std::optional<std::string>*>(data) = gtk_printer_get_name(printer);
        return TRUE;
      },
      &name, nullptr, TRUE);
  return name;
}

GObjectPtr<GtkPageSetup> page_setup_of(const PrintSheet& sheet) {
  auto setup = adopt(gtk_page_setup_new());
  PaperSizePtr paper(gtk_paper_size_new_custom("page", "Page", sheet.width_mm, sheet.height_mm, GTK_UNIT_MM));
  gtk_page_setup_set_paper_size(setup.get(), paper.get());  // copies the paper size
  gtk_page_setup_set_orientation(setup.get(), sheet.orientation == PrintOrientation::landscape
                                                  ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                  : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), sheet.margin_top_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup.get(), sheet.margin_bottom_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup.get(), sheet.margin_left_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup.get(), sheet.margin_right_mm, GTK_UNIT_MM);
  return setup;
}

QueueMedia queue_media(const CupsPaper& paper) {
  return {paper.name, paper.width_hmm / 100.0, paper.length_hmm / 100.0};
}

QueueMediaFacts media_facts(const CupsQueue& queue) {
  QueueMediaFacts facts;
  if (auto media = recent_cups_media(queue.name, queue.printer_uri)) {
    for (const auto& paper : media->papers()) facts.media.push_back(queue_media(paper));
    if (const auto& range = media->custom_sizes()) {
      facts.custom_sizes = CustomSizeRange{range->min_width_hmm / 100.0, range->min_length_hmm / 100.0,
                                           range->max_width_hmm / 100.0, range->max_length_hmm / 100.0};
    }
  }
  if (auto paper = cups_default_paper(queue.name)) facts.default_media = queue_media(*paper);
  return facts;
}

// The job asks for the sheet's medium and orientation and nothing else, as a print from
// GTK's dialogs does not carry the user's other lpoptions either: the queue's defaults
// decide the rest.
CupsOptions job_options(const PrintSheet& sheet) {
  CupsOptions options;
  if (sheet.media) options.push_back({"media", *sheet.media});
  options.push_back({"orientation-requested", sheet.orientation == PrintOrientation::landscape ? "4" : "3"});
  return options;
}

std::string job_title() {
  static std::atomic<unsigned> number{0};
  const char* application = g_get_application_name();
  return fmt::format("{} job #{}", application != nullptr ? application : "minro", ++number);
}

class WebkitWebviewPrint final : public WebviewPrint {
 public:
  explicit WebkitWebviewPrint(GObjectPtr<WebKitWebView> view) : view_(std::move(view)) {}

  Result<> print(PrintSettings& settings, std::shared_ptr<PrintCompletedHandler> handler) override {
    auto* own = dynamic_cast<WebkitPrintSettings*>(&settings);
    if (own == nullptr) return fail("print settings of another web view");
    const PrintSettingsValues& values = own->values;

    // A queue that does not exist or takes no jobs: the print cannot happen there.
    std::optional<CupsQueue> queue = cups_queue_presented_as(values.printer_name);
    if (!queue || !queue->accepting_jobs) {
      complete_later(std::move(handler), print_failed, PrintStatus::printer_unavailable);
      return {};
    }
    auto sheet = print_sheet(values, media_facts(*queue));
    if (!sheet) return std::unexpected(sheet.error());
    if (sheet->on_default_media) {
      log::warning("{} has no paper of {:.1f} x {:.1f} mm: printing on its default medium {}, the page at its own size",
                   queue->name, sheet->width_mm, sheet->height_mm, *sheet->media);
    }
    std::optional<std::string> file_printer = file_printer_name();
    if (!file_printer) return fail("GTK offers no printer that prints to a file");
    auto directory = PrivateTempDir::create("minro-print-");
    if (!directory) return std::unexpected(directory.error());
    const std::filesystem::path document = directory->path() / "page.pdf";
    GCharPtr uri(g_filename_to_uri(document.c_str(), nullptr, nullptr));
    if (!uri) return fail("no file address for the printed page");

    auto print_settings = adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(print_settings.get(), file_printer->c_str());
    gtk_print_settings_set(print_settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    gtk_print_settings_set(print_settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    auto page_setup = page_setup_of(*sheet);
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view_.get()), values.backgrounds ? TRUE : FALSE);

    auto operation = adopt(webkit_print_operation_new(view_.get()));
    webkit_print_operation_set_print_settings(operation.get(), print_settings.get());
    webkit_print_operation_set_page_setup(operation.get(), page_setup.get());
    auto* run = new PrintRun{
        gtk::retain(operation.get()), std::move(handler), std::nullopt,
        std::move(*directory),        document,           CupsJobTicket{queue->name, job_title(), job_options(*sheet)}};
    // Connected before the print: a printer that is not found fails inside webkit_print_operation_print.
    g_signal_connect(operation.get(), "failed", G_CALLBACK(on_failed), run);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(on_finished), run);
    webkit_print_operation_print(operation.get());
    return {};
  }

 private:
  GObjectPtr<WebKitWebView> view_;
};

class WebkitPrintController final : public PrintController {
 public:
  explicit WebkitPrintController(GObjectPtr<WebKitWebView> view) : view_(std::move(view)) {}
  std::shared_ptr<WebviewPrint> print_interface() override {
    return std::make_shared<WebkitWebviewPrint>(gtk::retain(view_.get()));
  }

 private:
  GObjectPtr<WebKitWebView> view_;
};

class WebkitPrintEnvironment final : public PrintEnvironment {
 public:
  Result<std::unique_ptr<PrintSettings>> create_print_settings() override {
    return std::make_unique<WebkitPrintSettings>();
  }
};

}  // namespace

WebviewPlatformObjects make_webkit_print_objects(WebKitWebView* view) {
  if (view == nullptr) return {};
  return {std::make_shared<WebkitPrintController>(gtk::retain(view)), std::make_shared<WebkitPrintEnvironment>()};
}

}  // namespace minro::platform
