/*
 * Runs one print_page job from the main thread. The device mode is swapped before printing, and
 * the saved defaults and the result deliverer are each kept in a shared, take-once holder. Three
 * paths end a job: an early failure, the completion callback, and the callback's destructor when
 * it is never called. Each path takes from the holders, so the restore and the delivery each
 * happen at most once. The restore always comes before the delivery.
 */
#include "printing/print_job.hpp"

#include <algorithm>
#include <string>

#include "printing/paper_match.hpp"

namespace minro::printing {

using platform::PrintErrorCode;
using platform::PrintStatus;

void deliver_print_result(platform::oneshot::Sender<PrintResult> sender, PrintResult result) {
  (void)std::move(sender).send(std::move(result));
}

void restore_and_deliver(platform::Spooler& spooler, SavedDefaultsCell& cell, PrintResultSlot& slot,
                         PrintResult result) {
  // The restore comes first, so that by the time the result is delivered the printer's defaults
  // are already back.
  if (auto saved = cell.take()) restore_printer_devmode(spooler, std::move(*saved));
  if (auto deliverer = slot.take()) (*deliverer)(std::move(result));
}

void on_print_completed(platform::Spooler& spooler, SavedDefaultsCell& cell, PrintResultSlot& slot, PrintErrorCode code,
                        PrintStatus status) {
  PrintResult result;
  // A negative code or any status other than succeeded is an error. Only printer_unavailable gives
  // the offline text; success leaves the result as constructed.
  if (code < 0 || status != PrintStatus::succeeded) {
    result = std::unexpected(
        std::string(status == PrintStatus::printer_unavailable ? printer_offline_text : print_failed_text));
  }
  restore_and_deliver(spooler, cell, slot, std::move(result));
}

void PrintCompletionCallback::operator()(PrintErrorCode code, PrintStatus status) {
  // Moving the cells out empties the members, so the destructor that runs later finds no cell and
  // does not restore a second time.
  auto cell = std::move(cell_);
  auto slot = std::move(slot_);
  on_print_completed(*spooler_, *cell, *slot, code, status);
}

PrintCompletionCallback::~PrintCompletionCallback() {
  // Never called back: put the device mode back; the deliverer goes with the slot.
  if (cell_) {
    // A moved-from callback has a null cell, so only the last holder of the cell can reach this
    // restore.
    if (auto saved = cell_->take()) restore_printer_devmode(*spooler_, std::move(*saved));
  }
}

namespace {

using platform::millimetres_per_inch;

// Calls of the print-settings table; the first failure ends the job with "print-failed".
platform::Result<> fill_settings(platform::PrintSettings& settings, double w, double h, double margin_mm,
                                 bool device_mode_in_force, const std::string& printer_name) {
  const double margin = margin_mm / millimetres_per_inch;
  platform::Result<> ok;
  // Each call runs only while every earlier call succeeded, and the first error is what is
  // returned.
  auto step = [&ok](auto&& call) {
    if (ok) ok = call();
  };
  // The width is always the shorter side and the height the longer one, with orientation saying
  // which way round. For example, 297 x 210 gives width 210, height 297 and landscape.
  step([&] { return settings.set_page_width(std::min(w, h) / millimetres_per_inch); });
  step([&] { return settings.set_page_height(std::max(w, h) / millimetres_per_inch); });
  step([&] {
    return settings.set_orientation(w > h ? platform::PrintOrientation::landscape
                                          : platform::PrintOrientation::portrait);
  });
  step([&] { return settings.set_margin_top(margin); });
  step([&] { return settings.set_margin_bottom(margin); });
  step([&] { return settings.set_margin_left(margin); });
  step([&] { return settings.set_margin_right(margin); });
  step([&] { return settings.set_should_print_backgrounds(true); });
  step([&] { return settings.set_should_print_header_and_footer(false); });
  // With a temporary device mode the driver's paper decides; otherwise only A4 is the
  // default paper, every other size is sent as a custom size.
  if (!device_mode_in_force && paper_size_name(w, h) != "A4") {
    step([&] { return settings.set_media_size(platform::PrintMediaSize::custom); });
  }
  step([&] { return settings.set_printer_name(printer_name); });
  return ok;
}

}  // namespace

void run_print_job(platform::Spooler& spooler, PrintRequest request, platform::WebviewPlatformObjects objects) {
  PrintResultSlot::Deliverer deliverer = [sender = std::move(request.result_sender)](PrintResult result) mutable {
    deliver_print_result(std::move(sender), std::move(result));
  };
  std::optional<SavedPrinterDefaults> saved;
  // Without a paper, or when the swap fails, the cell stays empty and the job prints with the
  // printer's current defaults.
  if (request.paper) saved = swap_printer_devmode(spooler, request.printer_name, *request.paper);
  auto cell = std::make_shared<SavedDefaultsCell>(std::move(saved));
  auto slot = std::make_shared<PrintResultSlot>(std::move(deliverer));
  auto fail = [&](std::string_view text) {
    // The error is delivered only after any swapped device mode has been restored.
    restore_and_deliver(spooler, *cell, *slot, std::unexpected(std::string(text)));
  };

  std::shared_ptr<platform::WebviewPrint> webview_print;
  if (objects.controller) webview_print = objects.controller->print_interface();
  if (!webview_print) return fail(unsupported_text);

  // If a later step fails, fail empties the cell before this handler is destroyed on return, so
  // its destructor does not restore.
  auto handler = std::make_shared<platform::PrintCompletedHandler>(PrintCompletionCallback(spooler, cell, slot));

  if (!objects.environment) return fail(print_failed_text);
  auto settings = objects.environment->create_print_settings();
  if (!settings || !*settings) return fail(print_failed_text);

  // With no paper, the job uses 210 x 297 mm with a 10 mm margin, and that A4 size keeps the
  // default media.
  const double w = request.paper ? request.paper->widthMm : 210.0;
  const double h = request.paper ? request.paper->heightMm : 297.0;
  const double margin = request.paper ? request.paper->marginMm : 10.0;
  // holds_value is true only when the swap succeeded, which lets the driver's paper decide the
  // media.
  if (!fill_settings(**settings, w, h, margin, cell->holds_value(), request.printer_name))
    return fail(print_failed_text);
  // Once print accepts the handler, the job ends through the completion callback or, if the
  // handler is dropped, through its destructor.
  if (!webview_print->print(**settings, std::move(handler))) return fail(print_failed_text);
}

}  // namespace minro::printing
