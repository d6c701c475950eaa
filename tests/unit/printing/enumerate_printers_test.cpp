/*
 * Tests how the spooler's printer list becomes entries: a status from status and attribute bits, a
 * connection kind and probe endpoints from name and port, and enumeration against a fake spooler.
 * enumerate_printers reads the default printer and then the printer list, each with a size call
 * followed by a fill call, converts the UTF-16 strings to UTF-8 and classifies each printer. A
 * name that cannot be converted drops the printer, and a port that cannot be converted is treated
 * as empty. A failure in the list calls gives an empty result.
 */
#include "printing/enumerate_printers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_spooler.hpp"
#include "printing/classify_connection.hpp"

namespace minro::printing {
namespace {

using minro::testing::FakePrinter;
using minro::testing::FakeSpooler;
using platform::PrinterInfo2;
using ::testing::ElementsAre;

// An unpaired high surrogate cannot be converted to UTF-8, so any string holding it is invalid.
const std::u16string lone_surrogate(1, u'\xD800');

// Names in order, so the whole list can be compared at once.
std::vector<std::string> names_of(const std::vector<PrinterEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.info.name);
  return names;
}

// Rules are checked in order. Offline comes first: the work-offline attribute, or the offline,
// unavailable or server bits, even together with paused. Attention comes next, then busy, and
// anything else is ready. Paper out outranks printing, toner low on its own is ready, and the last
// case sets many other bits and attributes yet stays ready.
TEST(PrinterStatusFromSpooler, FirstRuleThatAppliesWins) {
  using namespace platform;
  struct Case {
    std::uint32_t status;
    std::uint32_t attributes;
    PrinterStatus expected;
  };
  const Case cases[] = {
      {0, 0, PrinterStatus::ready},
      {0, printer_attribute_work_offline, PrinterStatus::offline},
      {printer_status_paused | printer_status_offline, 0, PrinterStatus::offline},
      {printer_status_not_available, 0, PrinterStatus::offline},
      {printer_status_server_unknown, 0, PrinterStatus::offline},
      {printer_status_server_offline, 0, PrinterStatus::offline},
      {printer_status_printing | printer_status_paper_out, 0, PrinterStatus::attention},
      {printer_status_paused, 0, PrinterStatus::attention},
      {printer_status_error, 0, PrinterStatus::attention},
      {printer_status_paper_jam, 0, PrinterStatus::attention},
      {printer_status_no_toner, 0, PrinterStatus::attention},
      {printer_status_user_intervention, 0, PrinterStatus::attention},
      {printer_status_door_open, printer_attribute_shared, PrinterStatus::attention},
      {printer_status_busy, 0, PrinterStatus::busy},
      {printer_status_printing, 0, PrinterStatus::busy},
      {printer_status_processing, 0, PrinterStatus::busy},
      {printer_status_warming_up, 0, PrinterStatus::busy},
      {printer_status_toner_low, 0, PrinterStatus::ready},
      {printer_status_pending_deletion | printer_status_manual_feed | printer_status_paper_problem |
           printer_status_output_bin_full | printer_status_power_save | printer_status_driver_update_needed |
           printer_status_io_active | printer_status_waiting | printer_status_initializing,
       0xFFFFFBFF, PrinterStatus::ready},
  };
  for (const auto& c : cases) {
    // The status is printed in hex so that a failing case can be found.
    EXPECT_EQ(printer_status_from_spooler(c.status, c.attributes), c.expected) << std::hex << c.status;
  }
}

// A name that starts with two backslashes is shared, with the host taken after the slashes, and no
// target when that host is empty; otherwise the port decides. USB and Bluetooth prefixes match in
// any case. A bare IPv4 or IPv6 address, or one after an upper-case IP_ prefix, is network.
// Addresses with a port, leading zeros, brackets or a zone are other, and so are host names.
TEST(ClassifyConnection, FollowsTheNineTestsInOrder) {
  struct Case {
    std::string name;
    std::string port;
    PrinterConnection connection;
    std::vector<std::string> hosts;  // one per target; ports checked by kind below
  };
  const std::string ip = "192.168.1.50";
  // Virtual ports include nul with or without a colon, and NE only when a colon follows; NE alone,
  // NULL and IP_NUL are other.
  const Case cases[] = {
      {"\\\\srv\\Laser", "USB001", PrinterConnection::shared, {"srv"}},
      {"\\\\\\srv", "any", PrinterConnection::shared, {"srv"}},
      {"\\\\", "any", PrinterConnection::shared, {}},
      {"\\\\\\", "192.168.1.50", PrinterConnection::shared, {}},
      {"Desk", "USB001", PrinterConnection::usb, {}},
      {"Desk", "usb002", PrinterConnection::usb, {}},
      {"Phone", "BTH001", PrinterConnection::bluetooth, {}},
      {"Phone", "My Bluetooth Port", PrinterConnection::bluetooth, {}},
      {"Phone", "bluetooth", PrinterConnection::bluetooth, {}},
      {"Lab", "WSD-0a1b2c", PrinterConnection::network, {}},
      {"Front", ip, PrinterConnection::network, {ip, ip, ip, ip}},
      {"Front", "IP_" + ip, PrinterConnection::network, {ip, ip, ip, ip}},
      {"Front", "ip_" + ip, PrinterConnection::other, {}},
      {"Front", ip + ":9100", PrinterConnection::other, {}},
      {"Front", "192.168.001.050", PrinterConnection::other, {}},
      {"Front", "FE80::1", PrinterConnection::network, {"FE80::1", "FE80::1", "FE80::1", "FE80::1"}},
      {"Front", "IP_fe80::1", PrinterConnection::network, {"fe80::1", "fe80::1", "fe80::1", "fe80::1"}},
      {"Front", "::", PrinterConnection::network, {"::", "::", "::", "::"}},
      {"Front", "[fe80::1]", PrinterConnection::other, {}},
      {"Front", "fe80::1%3", PrinterConnection::other, {}},
      {"Front", "printer.local", PrinterConnection::other, {}},
      {"Null", "nul", PrinterConnection::virtual_port, {}},
      {"Null", "NUL:", PrinterConnection::virtual_port, {}},
      {"File", "file:", PrinterConnection::virtual_port, {}},
      {"Fax", "SHRFAX:", PrinterConnection::virtual_port, {}},
      {"Xps", "XPSPort:", PrinterConnection::virtual_port, {}},
      {"Writer", "PORTPROMPT:", PrinterConnection::virtual_port, {}},
      {"Writer", "Ne01:", PrinterConnection::virtual_port, {}},
      {"Writer", "NE:", PrinterConnection::virtual_port, {}},
      {"Writer", "NE", PrinterConnection::other, {}},
      {"Writer", "IP_NUL", PrinterConnection::other, {}},
      {"Writer", "NULL", PrinterConnection::other, {}},
      {"Old", "LPT1:", PrinterConnection::other, {}},
      {"Old", "", PrinterConnection::other, {}},
      {"Old", "US", PrinterConnection::other, {}},
      {"Old", "B\xc3\xbc:", PrinterConnection::other, {}},
  };
  for (const auto& c : cases) {
    ConnectionKind kind = classify_connection(c.name, c.port);
    EXPECT_EQ(kind.connection, c.connection) << c.name << " / " << c.port;
    std::vector<ProbeEndpoint> expected;
    const std::uint16_t address_ports[] = {9100, 631, 80, 515};
    // Expected endpoints are built from hosts: port 445 for every shared target, otherwise the
    // addresses get 9100, 631, 80 and 515 in turn.
    for (std::size_t i = 0; i < c.hosts.size(); ++i) {
      expected.push_back(
          {c.hosts[i], c.connection == PrinterConnection::shared ? std::uint16_t{445} : address_ports[i]});
    }
    EXPECT_EQ(kind.probe_targets, expected) << c.name << " / " << c.port;
  }
}

// A shared printer whose port is a URL probes srv on the URL's explicit port or its scheme's usual
// one, and on 445 when the scheme has none or the port has no host. A USB URL gives a target only
// for localhost or the loopback ::1.
TEST(ClassifyConnection, TakesTheServersPortAndALocalBridgeFromAPortThatIsAUrl) {
  struct Case {
    std::string name;
    std::string port;
    PrinterConnection connection;
    std::vector<ProbeEndpoint> targets;
  };
  const Case cases[] = {
      {"\\\\srv\\Laser", "ipp://srv:8631/printers/Laser", PrinterConnection::shared, {{"srv", 8631}}},
      {"\\\\srv\\Laser", "http://srv/printers/Laser", PrinterConnection::shared, {{"srv", 80}}},
      {"\\\\srv\\Laser", "smb://srv/Laser", PrinterConnection::shared, {{"srv", 445}}},  // no usual port
      {"\\\\srv\\Laser", "LPT1:", PrinterConnection::shared, {{"srv", 445}}},            // a URL without host
      {"\\\\srv\\Laser", "IP_10.0.0.9", PrinterConnection::shared, {{"srv", 445}}},
      {"Desk", "USB://localhost:60000/ipp/print", PrinterConnection::usb, {{"localhost", 60000}}},
      {"Desk", "usb://[::1]:60000/ipp/print", PrinterConnection::usb, {{"::1", 60000}}},
      {"Desk", "USB://Vendor/Model?serial=1", PrinterConnection::usb, {}},
      {"Desk", "USB:/usb/Model?serial=1", PrinterConnection::usb, {}},
      {"Desk", "USB://10.0.0.5:9100/ipp/print", PrinterConnection::usb, {}},  // never beyond this machine
      {"Desk", "USB://printer.example:60000/ipp/print", PrinterConnection::usb, {}},
  };
  for (const auto& c : cases) {
    ConnectionKind kind = classify_connection(c.name, c.port);
    EXPECT_EQ(kind.connection, c.connection) << c.name << " / " << c.port;
    EXPECT_EQ(kind.probe_targets, c.targets) << c.name << " / " << c.port;
  }
}

// Entries keep the spooler's order. Only the name that equals the default exactly, case included,
// is marked, so the lower-case laser is not.
TEST(EnumeratePrinters, KeepsTheSpoolerOrderAndMarksTheDefaultByExactName) {
  FakeSpooler spooler;
  spooler.printers = {
      {u"Zeta", u"USB001", 0, 0, {}},
      {u"Laser", u"IP_10.0.0.7", 0, platform::printer_status_printing, {}},
      {u"laser", u"nul:", platform::printer_attribute_work_offline, 0, {}},
      {u"B\u00fcro", u"WSD-1", 0, 0, {}},
  };
  spooler.default_printer = u"Laser";
  auto entries = enumerate_printers(spooler);
  // The UTF-8 form of the spooler's UTF-16 name.
  ASSERT_THAT(names_of(entries), ElementsAre("Zeta", "Laser", "laser", "B\xc3\xbcro"));
  EXPECT_FALSE(entries[0].info.is_default);
  EXPECT_TRUE(entries[1].info.is_default);
  EXPECT_FALSE(entries[2].info.is_default);
  EXPECT_EQ(entries[1].info.id, "Laser");
  EXPECT_EQ(entries[1].info.status, PrinterStatus::busy);
  EXPECT_EQ(entries[1].info.connection, PrinterConnection::network);
  // An IP_ port gives the four address probes.
  EXPECT_EQ(entries[1].probe_targets.size(), 4u);
  EXPECT_EQ(entries[2].info.status, PrinterStatus::offline);
  EXPECT_EQ(entries[2].info.connection, PrinterConnection::virtual_port);
  EXPECT_EQ(entries[3].info.connection, PrinterConnection::network);
}

// Each list is read with a size call and then a fill call. One buffer is recorded, sized exactly:
// two records plus four strings with their nulls, 2 + 7 + 4 + 1 units of two bytes each.
TEST(EnumeratePrinters, SizesWithTwoCallsIntoAZeroFilledWordBuffer) {
  FakeSpooler spooler;
  spooler.printers = {{u"A", u"USB001", 0, 0, {}}, {u"Bee", u"", 0, 0, {}}};
  spooler.default_printer = u"Bee";
  auto entries = enumerate_printers(spooler);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_THAT(spooler.calls, ElementsAre("GetDefaultPrinter(size)", "GetDefaultPrinter(fill)", "EnumPrinters(size)",
                                         "EnumPrinters(fill)"));
  ASSERT_EQ(spooler.buffers.size(), 1u);
  const std::uint32_t needed = 2 * sizeof(PrinterInfo2) + (2 + 7 + 4 + 1) * 2;
  EXPECT_EQ(spooler.buffers[0].size, needed);  // the needed count, not rounded
  EXPECT_TRUE(spooler.buffers[0].aligned);
  EXPECT_TRUE(spooler.buffers[0].zeroed);
}

// An absent or invalid name drops the printer. An absent or invalid port becomes empty, so the
// printer stays but is classed as other, unless its name already makes it shared.
TEST(EnumeratePrinters, SkipsInvalidNamesAndEmptiesInvalidPorts) {
  FakeSpooler spooler;
  spooler.printers = {
      {u"First", u"USB001", 0, 0, {}},     {u"Bad" + lone_surrogate, u"USB002", 0, 0, {}},
      {std::nullopt, u"USB003", 0, 0, {}}, {u"BadPort", u"USB" + lone_surrogate, 0, 0, {}},
      {u"NoPort", std::nullopt, 0, 0, {}}, {u"\\\\srv\\Shared", u"x" + lone_surrogate, 0, 0, {}},
      {u"Last", u"BTH1", 0, 0, {}},
  };
  auto entries = enumerate_printers(spooler);
  ASSERT_THAT(names_of(entries), ElementsAre("First", "BadPort", "NoPort", "\\\\srv\\Shared", "Last"));
  EXPECT_EQ(entries[1].info.connection, PrinterConnection::other);
  EXPECT_EQ(entries[2].info.connection, PrinterConnection::other);
  EXPECT_EQ(entries[3].info.connection, PrinterConnection::shared);
  EXPECT_EQ(entries[4].info.connection, PrinterConnection::bluetooth);
}

// Variants: no default, a default whose fill call fails, and a default name that cannot be
// converted. In each, only A survives and nothing is marked.
TEST(EnumeratePrinters, NoDefaultOrAnUnreadableOneMarksNothing) {
  for (int variant = 0; variant < 3; ++variant) {
    FakeSpooler spooler;
    spooler.printers = {{u"A", u"USB001", 0, 0, {}}, {u"A" + lone_surrogate, u"USB001", 0, 0, {}}};
    if (variant == 1) {
      spooler.default_printer = u"A";
      spooler.default_fill_fails = true;
    }
    if (variant == 2) spooler.default_printer = u"A" + lone_surrogate;
    auto entries = enumerate_printers(spooler);
    ASSERT_EQ(entries.size(), 1u) << variant;
    EXPECT_FALSE(entries[0].info.is_default) << variant;
  }
}

TEST(EnumeratePrinters, FailuresGiveTheEmptyList) {
  {
    // With no printers the size call needs nothing, and no fill call follows.
    FakeSpooler spooler;  // no printers: needs 0 bytes, no second call
    EXPECT_TRUE(enumerate_printers(spooler).empty());
    EXPECT_THAT(spooler.calls, ElementsAre("GetDefaultPrinter(size)", "EnumPrinters(size)"));
  }
  {
    FakeSpooler spooler;
    spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
    spooler.enum_fill_fails = true;
    EXPECT_TRUE(enumerate_printers(spooler).empty());
  }
  {
    // A printer added after the size call gives an empty list; a fresh enumeration then sees both.
    FakeSpooler spooler;  // the list grows between the two calls
    spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
    spooler.added_after_size_query = {{u"B", u"USB002", 0, 0, {}}};
    EXPECT_TRUE(enumerate_printers(spooler).empty());
    EXPECT_EQ(enumerate_printers(spooler).size(), 2u);
  }
}

}  // namespace
}  // namespace minro::printing
