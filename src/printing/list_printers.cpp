/*
 * One listing: every enumerated printer, passed through probe_printers.
 */
#include "printing/list_printers.hpp"

#include "printing/enumerate_printers.hpp"
#include "printing/probe_printers.hpp"

namespace minro::printing {

platform::Result<std::vector<PrinterInfo>> list_printers_blocking(const PrintingPlatform& platform) {
  return probe_printers(enumerate_printers(platform.spooler), platform.spawn_detached, platform.reachable);
}

}  // namespace minro::printing
