#include "platform/spooler/cups_printer_mapping.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace minro::platform {
namespace {

TEST(CupsPrinterMapping, NamesAndPortsFromTheDeviceUri) {
  struct Case {
    std::string device_uri;
    std::string port;
    std::string name;  // presented name of queue "Q"
  };
  const Case cases[] = {
      {"usb://HP/LaserJet%20400?serial=1", "USB://HP/LaserJet%20400?serial=1", "Q"},
      {"bluetooth://00:11:22:33:44:55", "BTH://00:11:22:33:44:55", "Q"},
      {"dnssd://Office._ipp._tcp.local/?uuid=1", "WSD://Office._ipp._tcp.local/?uuid=1", "Q"},
      {"socket://192.168.1.50:9100", "IP_192.168.1.50", "Q"},
      {"lpd://10.0.0.2/queue", "IP_10.0.0.2", "Q"},
      {"ipps://[fe80::1]:631/ipp/print", "IP_fe80::1", "Q"},
      {"ipp://office.local:631/ipp/print", "WSD-office.local", "Q"},
      {"socket://laser.example.com", "laser.example.com", "Q"},
      {"cups-pdf:/", "PORTPROMPT:", "Q"},
      {"file:///dev/null", "NUL:", "Q"},
      {"file:///tmp/out.prn", "FILE:", "Q"},
      {"hp:/usb/LaserJet?serial=1", "hp:/usb/LaserJet?serial=1", "Q"},
      {"", "", "Q"},
      {"ipp://server.example.com:631/printers/Office", "server.example.com", "\\\\server.example.com\\Q"},
      {"ipps://10.1.2.3/classes/All", "IP_10.1.2.3", "\\\\10.1.2.3\\Q"},
      {"ipp://localhost/printers/Other", "localhost", "Q"},
      {"ipp://127.0.0.1:631/printers/Other", "IP_127.0.0.1", "Q"},
      {"ipp://[::1]/printers/Other", "IP_::1", "Q"},
      {"ipp://server.example.com/ipp/print", "server.example.com", "Q"},
  };
  for (const auto& c : cases) {
    CupsQueue queue{"Q", c.device_uri, "", 0, 3, {}, true};
    EXPECT_EQ(presented_port_name(queue), c.port) << c.device_uri;
    EXPECT_EQ(presented_printer_name(queue), c.name) << c.device_uri;
  }
  CupsQueue remote{"Q", "", "ipp://host.example.com:631/printers/Q", CUPS_PRINTER_REMOTE, 3, {}, true};
  EXPECT_EQ(presented_printer_name(remote), "\\\\host.example.com\\Q");
}

TEST(CupsPrinterMapping, StatusBitsFromStateReasonsAndAcceptingJobs) {
  struct Case {
    int state;
    std::vector<std::string> reasons;
    bool accepting;
    std::uint32_t status;
    std::uint32_t attributes;
  };
  const Case cases[] = {
      {3, {}, true, 0, 0},
      {4, {}, true, printer_status_printing, 0},
      {5, {"paused"}, true, printer_status_paused, 0},
      {3, {}, false, printer_status_not_available, 0},
      {3, {"offline-report"}, true, printer_status_offline, 0},
      {3, {"shutdown"}, true, printer_status_not_available, 0},
      {3, {"media-jam-error"}, true, printer_status_paper_jam, 0},
      {4, {"media-empty-warning", "toner-low-report"}, true,
       printer_status_printing | printer_status_paper_out | printer_status_toner_low, 0},
      {3, {"media-needed"}, true, printer_status_paper_out, 0},
      {3, {"marker-supply-empty-error"}, true, printer_status_no_toner, 0},
      {3, {"cover-open-error", "input-tray-missing"}, true, printer_status_door_open | printer_status_user_intervention, 0},
      {3, {"other-error"}, true, printer_status_error, 0},
      {3, {"hold-new-jobs"}, true, 0, printer_attribute_work_offline},
      {3, {"cups-missing-filter-warning", "connecting-to-device"}, true, 0, 0},
  };
  for (const auto& c : cases) {
    CupsQueue queue{"Q", "", "", 0, c.state, c.reasons, c.accepting};
    EXPECT_EQ(presented_status(queue), c.status) << c.state << " " << (c.reasons.empty() ? "" : c.reasons[0]);
    EXPECT_EQ(presented_attributes(queue), c.attributes);
  }
}

}  // namespace
}  // namespace minro::platform
