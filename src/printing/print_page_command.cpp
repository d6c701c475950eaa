/*
 * Runs one print_page invocation as a coroutine. It decodes the arguments, looks the printer up on
 * the blocking pool, then posts a PrintRequest to the invoking web view's main thread. It then
 * waits on a one-shot channel for the PrintResult. Each path answers the responder once and then
 * returns.
 */
#include "printing/print_page_command.hpp"

#include "printing/find_printer.hpp"
#include "printing/print_job.hpp"
#include "printing/print_page_args.hpp"
#include "printing/print_request.hpp"

namespace minro::printing {

asio::awaitable<void> print_page(platform::Invocation invocation, PrintPageParts parts) {
  platform::InvokeResponder& responder = invocation.responder;
  auto args = decode_print_page_args(invocation.message);
  if (!args) {
    responder.reject_text(args.error());
    co_return;
  }

  const PrintingPlatform& platform = parts.platform;
  // Named before the co_await (the rule for tasks in docs/architecture.md).
  auto lookup = [&platform, printer = args->printer] { return find_printer_blocking(platform, printer); };
  auto found = co_await platform.runtime.spawn_blocking(std::move(lookup));
  // A lookup that ended abnormally, or that the run time cancelled (no thread for it, the
  // program shutting down), found no printer.
  if (!found || !*found || !**found) {
    responder.reject_text(printer_not_found_text);
    co_return;
  }
  // Only a printer reported offline is refused here; busy or attention printers still get the job.
  if ((**found)->status == PrinterStatus::offline) {
    responder.reject_text(printer_offline_text);
    co_return;
  }

  auto [sender, receiver] = platform::oneshot::channel<PrintResult>();
  PrintRequest request{std::move(args->paper), std::move(args->printer), std::move(sender)};
  // The request, together with its sender, moves into the posted function.
  const bool accepted = parts.run_on_webview(
      invocation.message.caller.webview,
      [spooler = &platform.spooler, request = std::move(request)](platform::WebviewPlatformObjects objects) mutable {
        run_print_job(*spooler, std::move(request), std::move(objects));
      });
  if (!accepted) {
    responder.reject_text(print_failed_text);
    co_return;
  }

  auto result = co_await receiver.receive();
  // A receive that yields nothing is answered the same way as a refused hand-over.
  if (!result) {
    responder.reject_text(print_failed_text);
  } else if (*result) {
    // Success resolves the page's call with JSON null.
    responder.resolve_json_text("null");
  } else {
    responder.reject_text(result->error());
  }
}

}  // namespace minro::printing
