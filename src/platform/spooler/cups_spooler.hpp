// The spooler on Linux: the CUPS server the client is configured for (CUPS_SERVER,
// ~/.cups/client.conf, /etc/cups/client.conf). Each CUPS queue is presented the way the
// Windows spooler presents the equivalent printer, so that the program's classification and
// probing rules apply unchanged. Queues are listed with one CUPS-Get-Printers request per
// call (never with network browsing).
//
// | CUPS says                                              | presented as                                  |
// |--------------------------------------------------------|-----------------------------------------------|
// | printer-name                                           | printer name                                  |
// | device-uri ipp/ipps/http/https on another computer,    | name "\\" + that host + "\" + queue; port     |
// |   resource /printers/... or /classes/... (a queue      |   "SCHEME://HOST:PORT/RESOURCE": the server's |
// |   another CUPS server shares; also DNS-SD-resolved)    |   IPP port (the URI's, else 631) is probed    |
// | device-uri smb://[workgroup/]server[:port]/printer     | name "\\" + server + "\" + queue; port        |
// |                                                        |   "smb://SERVER[:PORT]/printer" (445 probed)  |
// | device-uri ipp/ipps/http/https on this machine         | port "USB://" + HOST:PORT + resource (a USB   |
// |   (localhost, a loopback address, its own host name)   |   printer behind ipp-usb, probed on that      |
// |   at a port other than its CUPS server's (ippPort())   |   loopback port; a name becomes "localhost")  |
// | the same at the CUPS server's own port                 | port "HOST:PORT" (a queue of this server)     |
// | device-uri usb://..., hp:/usb/... (HPLIP)              | port "USB" + the URI after its scheme         |
// | device-uri hp:/net/...?ip=ADDRESS (HPLIP)              | port "IP_" + ADDRESS                          |
// | device-uri bluetooth://..., bt://...                   | port "BTH" + the URI after its scheme         |
// | device-uri dnssd://..., mdns://..., hp:/net/... by     | port "WSD" + the URI after its scheme         |
// |   name, implicitclass://... (cups-browsed)             |                                               |
// | socket/ipp/ipps/lpd/http/https on a literal IPv4/IPv6  | port "IP_" + the address (without brackets)   |
// | same schemes on a host ending ".local" (mDNS)          | port "WSD-" + the host                        |
// | device-uri cups-pdf:/, pdf:, cups-brf:/ (virtual)      | port "PORTPROMPT:"                            |
// | device-uri file:///dev/null                            | port "NUL:"                                   |
// | any other file:... URI                                 | port "FILE:"                                  |
// | any other device URI                                   | port = its host, or the whole URI without one |
// | no device-uri                                          | port ""                                       |
// | printer-state 4 (processing)                           | status printing                               |
// | printer-state 5 (stopped)                              | status paused                                 |
// | printer-is-accepting-jobs false                        | status not-available                          |
// | reason offline(-report), shutdown                      | status offline, not-available                 |
// | reason paused                                          | status paused                                 |
// | reason media-jam                                       | status paper-jam                              |
// | reason media-empty, media-needed                       | status paper-out                              |
// | reason toner-empty, marker-supply-empty                | status no-toner                               |
// | reason toner-low, marker-supply-low                    | status toner-low                              |
// | reason door-open, cover-open, interlock-open           | status door-open                              |
// | reason input-tray-missing, output-tray-missing         | status user-intervention                      |
// | reason output-area-full                                | status output-bin-full                        |
// | reason other-error (other-*)                           | status error                                  |
// | reason hold-new-jobs (queue set to hold its jobs)      | attribute work-offline                        |
// | cupsGetNamedDest(NULL, NULL, NULL): the user's         | default printer (its presented name)          |
// |   lpoptions default, else the server's default         |                                               |
// Reasons are matched without their -error/-warning/-report suffix; other reasons add
// nothing. An unreachable server fails the enumeration.
//
// The server of a shared queue is always the device URI's host. cupsd marks a driverless
// queue on another server's queue remote and then reports the local queue's own address as
// its printer-uri-supported, so neither is looked at. Names count as this machine only when
// they are so without a lookup (listing never waits for a name server). A URI whose host is
// only found when printing (DNS-SD services, cups-browsed's implicit classes, which pick a
// member then) names nothing to probe: such a queue is "network", not probed, and is as
// reachable as cups-browsed keeps it listed. Port names never carry a URI's user or password.
//
// How often cupsd is asked: the size call of a size-then-fill pair (EnumPrinters,
// GetDefaultPrinter) asks, and the fill call the same thread makes right after it is
// answered from that (size_then_fill.hpp); OpenPrinter lists the queues once and the open
// printer then answers from its own snapshot of the queue (cups_queue_snapshot.hpp), so one
// print job reads the queue's media and defaults once however often it asks.
//
// The device-mode calls (levels 8 and 9, SetPrinter, DocumentProperties, DeviceCapabilities)
// are in cups_spooler_devmode.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/spooler/cups_printer_mapping.hpp"
#include "platform/spooler/cups_queue_snapshot.hpp"
#include "platform/spooler/size_then_fill.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::platform {

class CupsSpooler final : public Spooler {
 public:
  bool get_default_printer(char16_t* buffer, std::uint32_t& size) override;
  bool enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                     std::uint32_t& needed, std::uint32_t& returned) override;
  PrinterHandle open_printer(const char16_t* name, const PrinterDefaults& defaults) override;
  bool get_printer(const PrinterHandle& printer, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                   std::uint32_t& needed) override;
  bool set_printer(const PrinterHandle& printer, std::uint32_t level, const PrinterInfo9& info,
                   std::uint32_t command) override;
  std::int32_t document_properties(const PrinterHandle& printer, const char16_t* device_name, std::byte* out,
                                   const std::byte* in, std::uint32_t mode) override;
  std::int32_t device_capabilities(const char16_t* device, const char16_t* port, std::uint16_t capability,
                                   std::byte* output, std::uint32_t output_entries, const std::byte* dev_mode) override;

 protected:
  bool close_printer(std::uint64_t id) override;

 private:
  struct OpenPrinter {
    std::string presented_name;
    std::shared_ptr<CupsQueueSnapshot> snapshot;
  };
  // The snapshot behind an open handle; nullptr for a closed or unknown handle.
  std::shared_ptr<CupsQueueSnapshot> snapshot_of(const PrinterHandle& printer);
  // The snapshot of the printer presented as `device`: the newest open handle's, else a new
  // one; nullptr when there is no such queue.
  std::shared_ptr<CupsQueueSnapshot> snapshot_for_device(const char16_t* device);
  // Levels 8 and 9 of get_printer (cups_spooler_devmode.cpp).
  bool get_printer_devmode(CupsQueueSnapshot& queue, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                           std::uint32_t& needed);

  std::mutex mutex_;
  std::uint64_t next_handle_ = 1;
  log::RepeatedFailure listing_failure_;
  std::map<std::uint64_t, OpenPrinter> open_;
  SizeThenFill<std::vector<PrinterRecord>> listings_;
  SizeThenFill<std::optional<std::u16string>> defaults_;
};

}  // namespace minro::platform
