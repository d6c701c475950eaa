#include "printing/printers_command.hpp"

#include "printing/list_printers.hpp"
#include "printing/printer_list_json.hpp"

namespace minro::printing {

asio::awaitable<void> printers(platform::InvokeResponder responder, PrintingPlatform platform) {
  auto listing = [&platform] { return list_printers_blocking(platform); };
  auto joined = co_await platform.runtime.spawn_blocking(std::move(listing));
  // A listing that ended abnormally, or never ran, is answered as no printers.
  std::vector<PrinterInfo> list;
  if (joined && *joined) list = std::move(**joined);
  std::string json;
  json.reserve(printer_list_json_reserve);
  serialize_printer_list(list, json);
  responder.resolve_json_text(std::move(json));
}

}  // namespace minro::printing
