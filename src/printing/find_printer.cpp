/*
 * Looks up one printer by id. It filters the spooler's list before probing, so only the requested
 * printer's entries are probed. A probing error is passed on as the error, an empty result is
 * success with no printer, and otherwise the last settled entry is returned.
 */
#include "printing/find_printer.hpp"

#include <algorithm>

#include "printing/enumerate_printers.hpp"
#include "printing/probe_printers.hpp"

namespace minro::printing {

platform::Result<std::optional<PrinterInfo>> find_printer_blocking(const PrintingPlatform& platform,
                                                                   std::string_view printer) {
  auto entries = enumerate_printers(platform.spooler);
  // The match is exact: entries whose id differs by case or spacing are dropped.
  std::erase_if(entries, [printer](const PrinterEntry& entry) { return entry.info.id != printer; });
  auto settled = probe_printers(std::move(entries), platform.spawn_detached, platform.reachable);
  if (!settled) return std::unexpected(settled.error());
  if (settled->empty()) return std::nullopt;
  // Of two spooler entries with the same name, the later one decides.
  return std::move(settled->back());
}

}  // namespace minro::printing
