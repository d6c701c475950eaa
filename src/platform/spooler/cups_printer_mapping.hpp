// How a CUPS queue is presented as a spooler printer (see the table in cups_spooler.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler/printer_info2_layout.hpp"

namespace minro::platform {

// What CUPS says about one queue (CUPS-Get-Printers / the destination's options).
struct CupsQueue {
  std::string name;                  // printer-name
  std::string device_uri;            // device-uri ("" when absent)
  int state = 3;                     // printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;  // printer-state-reasons
  bool accepting_jobs = true;        // printer-is-accepting-jobs
  std::string printer_uri;           // printer-uri-supported (the first): where cupsd answers
                                     //   about the queue; not part of its presentation
};

// The queue's name as the spooler presents it: "\\server\queue" for a queue whose device is
// another computer's share (a queue of another CUPS server, an SMB share), the server as the
// device URI names it and the queue's own (local) name; else the queue's own name.
std::string presented_printer_name(const CupsQueue& queue);

// The port name derived from the device URI.
std::string presented_port_name(const CupsQueue& queue);

// printer_status_* bits from printer-state, printer-state-reasons and accepting-jobs.
std::uint32_t presented_status(const CupsQueue& queue);

// printer_attribute_* bits.
std::uint32_t presented_attributes(const CupsQueue& queue);

// All of the above as a level-2 record (texts converted to UTF-16).
PrinterRecord present_cups_queue(const CupsQueue& queue);

}  // namespace minro::platform
