// The print interface of a WebKitGTK web view: the current page printed with no dialog on a
// CUPS queue (webkit_print_operation_print), with a GTK page setup carrying the sheet and
// the margins.
#include "platform/print/webkit_print_objects.hpp"

#include <memory>
#include <utility>

#include "platform/core/main_thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/print/print_sheet.hpp"
#include "platform/print/webkit_print_settings.hpp"
#include "platform/spooler/cups_papers.hpp"
#include "platform/spooler/cups_queues.hpp"

namespace minro::platform {

namespace {

using gtk::adopt;
using gtk::GObjectPtr;

struct PaperSizeFree {
  void operator()(GtkPaperSize* size) const { gtk_paper_size_free(size); }
};
using PaperSizePtr = std::unique_ptr<GtkPaperSize, PaperSizeFree>;

constexpr double points_per_millimetre = 72.0 / 25.4;

// Reports on a later turn of the main loop, never inside the call that started the print.
void complete_later(std::shared_ptr<PrintCompletedHandler> handler, PrintErrorCode code, PrintStatus status) {
  main_thread::post([handler = std::move(handler), code, status] { handler->invoke(code, status); });
}

// One print under way: lives from the start of the print until "finished".
struct PrintRun {
  GObjectPtr<WebKitPrintOperation> operation;
  std::shared_ptr<PrintCompletedHandler> handler;
  std::optional<PrintStatus> failure;
};

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  const bool no_printer = error != nullptr && error->domain == WEBKIT_PRINT_ERROR &&
                          error->code == WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND;
  run->failure = no_printer ? PrintStatus::printer_unavailable : PrintStatus::other_error;
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintRun> run(static_cast<PrintRun*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  const PrintErrorCode code = run->failure ? print_failed : print_ok;
  const PrintStatus status = run->failure.value_or(PrintStatus::succeeded);
  // The operation is let go after its signal, on a later turn of the loop.
  main_thread::post([run = std::move(run), code, status] { run->handler->invoke(code, status); });
}

PaperSizePtr paper_size_of(const PrintSheet& sheet) {
  if (sheet.media_name) {
    return PaperSizePtr(gtk_paper_size_new_from_ipp(sheet.media_name->c_str(), sheet.width_mm * points_per_millimetre,
                                                    sheet.height_mm * points_per_millimetre));
  }
  return PaperSizePtr(gtk_paper_size_new_custom("custom", "Custom", sheet.width_mm, sheet.height_mm, GTK_UNIT_MM));
}

GObjectPtr<GtkPageSetup> page_setup_of(const PrintSheet& sheet) {
  auto setup = adopt(gtk_page_setup_new());
  PaperSizePtr paper = paper_size_of(sheet);
  gtk_page_setup_set_paper_size(setup.get(), paper.get());  // copies the paper size
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), sheet.margin_top_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup.get(), sheet.margin_bottom_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup.get(), sheet.margin_left_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup.get(), sheet.margin_right_mm, GTK_UNIT_MM);
  return setup;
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
    // The web view would otherwise print on A4 whatever the queue's default: the default
    // media is read here, so that the user's device mode decides the paper.
    std::optional<QueueMedia> default_media;
    if (values.media_size == PrintMediaSize::default_size) {
      if (auto paper = cups_default_paper(queue->name)) {
        default_media = QueueMedia{paper->name, paper->width_hmm / 100.0, paper->length_hmm / 100.0};
      }
    }
    auto sheet = print_sheet(values, default_media);
    if (!sheet) return std::unexpected(sheet.error());

    auto print_settings = adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(print_settings.get(), queue->name.c_str());
    auto page_setup = page_setup_of(*sheet);
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view_.get()), values.backgrounds ? TRUE : FALSE);

    auto operation = adopt(webkit_print_operation_new(view_.get()));
    webkit_print_operation_set_print_settings(operation.get(), print_settings.get());
    webkit_print_operation_set_page_setup(operation.get(), page_setup.get());
    // Connected before the print: an unknown printer fails inside webkit_print_operation_print.
    auto* run = new PrintRun{gtk::retain(operation.get()), std::move(handler), std::nullopt};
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
