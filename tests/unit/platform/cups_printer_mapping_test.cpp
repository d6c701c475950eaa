#include "platform/spooler/cups_printer_mapping.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "platform/text/utf16.hpp"
#include "printing/classify_connection.hpp"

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
      {"hp:/usb/LaserJet?serial=1", "USB:/usb/LaserJet?serial=1", "Q"},
      {"ipp://server.example.com:631/printers/Office", "ipp://server.example.com:631/printers/Office",
       "\\\\server.example.com\\Q"},
      {"ipps://10.1.2.3/classes/All", "ipps://10.1.2.3:631/classes/All", "\\\\10.1.2.3\\Q"},
      {"smb://user:secret@WORKGROUP/server/Laser", "smb://server/Laser", "\\\\server\\Q"},
      {"ipp://localhost/printers/Other", "localhost:631", "Q"},
      {"ipp://[::1]:60000/ipp/print", "USB://[::1]:60000/ipp/print", "Q"},
      {"ipp://server.example.com/ipp/print", "server.example.com", "Q"},
      {"", "", "Q"},
  };
  for (const auto& c : cases) {
    CupsQueue queue{"Q", c.device_uri, 3, {}, true, {}};
    EXPECT_EQ(presented_port_name(queue), c.port) << c.device_uri;
    EXPECT_EQ(presented_printer_name(queue), c.name) << c.device_uri;
  }
}

// What the page is shown for each kind of device URI, and where the printer is probed:
// the presentation and the classification together.
TEST(CupsPrinterMapping, EachKindOfQueueReachesThePageAndTheProbeAsItIs) {
  using printing::PrinterConnection;
  using printing::ProbeEndpoint;
  struct Case {
    std::string device_uri;
    std::string name;  // presented name of queue "Q"
    PrinterConnection connection;
    std::vector<ProbeEndpoint> targets;
  };
  std::array<char, 256> own{};
  ASSERT_EQ(gethostname(own.data(), own.size() - 1), 0);
  const std::string this_machine = own.data();
  const auto address = [](const std::string& host) {
    return std::vector<ProbeEndpoint>{{host, 9100}, {host, 631}, {host, 80}, {host, 515}};
  };
  const Case cases[] = {
      // A queue of another CUPS server, also as DNS-SD resolution writes it: that server's IPP port.
      {"ipp://server.example.com/printers/Office",
       "\\\\server.example.com\\Q",
       PrinterConnection::shared,
       {{"server.example.com", 631}}},
      {"ipp://Office-Server.local:631/printers/Laser",
       "\\\\Office-Server.local\\Q",
       PrinterConnection::shared,
       {{"Office-Server.local", 631}}},
      {"ipps://10.1.2.3/classes/All", "\\\\10.1.2.3\\Q", PrinterConnection::shared, {{"10.1.2.3", 631}}},
      {"ipp://10.1.2.3:8631/printers/Q", "\\\\10.1.2.3\\Q", PrinterConnection::shared, {{"10.1.2.3", 8631}}},
      {"http://printserver:631/printers/Q", "\\\\printserver\\Q", PrinterConnection::shared, {{"printserver", 631}}},
      {"https://printserver/printers/Q", "\\\\printserver\\Q", PrinterConnection::shared, {{"printserver", 443}}},
      {"ipp://[2001:db8::5]/printers/Q", "\\\\2001:db8::5\\Q", PrinterConnection::shared, {{"2001:db8::5", 631}}},
      // SMB shares: the Windows file-and-print port; the workgroup and credentials are no server.
      {"smb://server/Laser", "\\\\server\\Q", PrinterConnection::shared, {{"server", 445}}},
      {"smb://user:secret@WORKGROUP/server/Laser", "\\\\server\\Q", PrinterConnection::shared, {{"server", 445}}},
      {"smb://10.0.0.4:1445/Laser", "\\\\10.0.0.4\\Q", PrinterConnection::shared, {{"10.0.0.4", 1445}}},
      // A host that cannot stand in a printer name is no server: the name would cut it.
      {"ipp://a%5Cb/printers/Q", "Q", PrinterConnection::other, {}},
      {"smb://WORKGROUP/a\\b/Laser", "Q", PrinterConnection::other, {}},
      // IPP on this machine but not its CUPS server: a USB printer behind ipp-usb, probed on
      // loopback where the bridge serves it.
      {"ipp://localhost:60000/ipp/print", "Q", PrinterConnection::usb, {{"localhost", 60000}}},
      {"ipp://127.0.0.1:60000/ipp/print", "Q", PrinterConnection::usb, {{"127.0.0.1", 60000}}},
      {"ipp://[::1]:60001/ipp/print", "Q", PrinterConnection::usb, {{"::1", 60001}}},
      {"http://localhost:60000/ipp/print", "Q", PrinterConnection::usb, {{"localhost", 60000}}},
      {"ipp://" + this_machine + ".local:60002/ipp/print", "Q", PrinterConnection::usb, {{"localhost", 60002}}},
      {"ipp://" + this_machine + ":60003/ipp/print", "Q", PrinterConnection::usb, {{"localhost", 60003}}},
      // A queue of this machine's own CUPS server: nothing of its own to probe.
      {"ipp://localhost/printers/Other", "Q", PrinterConnection::other, {}},
      {"ipp://127.0.0.1:631/ipp/print", "Q", PrinterConnection::other, {}},
      {"ipp://[::1]/printers/Other", "Q", PrinterConnection::other, {}},
      {"usb://HP/LaserJet%20400?serial=1", "Q", PrinterConnection::usb, {}},
      {"hp:/usb/OfficeJet_Pro_8710?serial=CN123", "Q", PrinterConnection::usb, {}},
      {"hp:/net/OfficeJet_Pro_8710?ip=192.168.1.20", "Q", PrinterConnection::network, address("192.168.1.20")},
      {"hp:/net/OfficeJet_Pro_8710?zc=HP0012AB", "Q", PrinterConnection::network, {}},
      {"implicitclass://Cluster/", "Q", PrinterConnection::network, {}},
      {"dnssd://Office%20%40%20server._ipp._tcp.local/cups?uuid=1", "Q", PrinterConnection::network, {}},
      {"ipp://192.168.1.30/ipp/print", "Q", PrinterConnection::network, address("192.168.1.30")},
      {"socket://127.0.0.1:9100", "Q", PrinterConnection::network, address("127.0.0.1")},
      {"cups-pdf:/", "Q", PrinterConnection::virtual_port, {}},
  };
  for (const auto& c : cases) {
    PrinterRecord record = present_cups_queue(CupsQueue{"Q", c.device_uri, 3, {}, true, {}});
    const std::string name = *utf16_to_utf8(*record.printer_name);
    EXPECT_EQ(name, c.name) << c.device_uri;
    auto kind = printing::classify_connection(name, *utf16_to_utf8(*record.port_name));
    EXPECT_EQ(kind.connection, c.connection) << c.device_uri;
    EXPECT_EQ(kind.probe_targets, c.targets) << c.device_uri;
  }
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
      {4,
       {"media-empty-warning", "toner-low-report"},
       true,
       printer_status_printing | printer_status_paper_out | printer_status_toner_low,
       0},
      {3, {"media-needed"}, true, printer_status_paper_out, 0},
      {3, {"marker-supply-empty-error"}, true, printer_status_no_toner, 0},
      {3,
       {"cover-open-error", "input-tray-missing"},
       true,
       printer_status_door_open | printer_status_user_intervention,
       0},
      {3, {"other-error"}, true, printer_status_error, 0},
      {3, {"hold-new-jobs"}, true, 0, printer_attribute_work_offline},
      {3, {"cups-missing-filter-warning", "connecting-to-device"}, true, 0, 0},
  };
  for (const auto& c : cases) {
    CupsQueue queue{"Q", "", c.state, c.reasons, c.accepting, {}};
    EXPECT_EQ(presented_status(queue), c.status) << c.state << " " << (c.reasons.empty() ? "" : c.reasons[0]);
    EXPECT_EQ(presented_attributes(queue), c.attributes);
  }
}

}  // namespace
}  // namespace minro::platform
