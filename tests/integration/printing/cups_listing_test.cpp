// The printer list against a real, private cupsd (inside a network namespace of the test's
// own): queues of several kinds as the CUPS spooler presents them, and the records the page
// receives from them.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <map>
#include <memory>

#include "fakes/log_capture.hpp"
#include "fakes/loopback_listener.hpp"
#include "fakes/private_cupsd.hpp"
#include "fakes/private_network.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"
#include "platform/spooler/cups_ptr.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "platform/text/utf16.hpp"
#include "printing/enumerate_printers.hpp"
#include "printing/find_printer.hpp"
#include "printing/list_printers.hpp"
#include "printing/printer_list_json.hpp"
#include "printing/spooler_buffer.hpp"

namespace minro::printing {
namespace {

using minro::testing::LoopbackListener;
using minro::testing::private_cupsd;
using namespace platform;

// Same global environment as the device mode tests: one private cupsd for the whole binary.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new minro::testing::PrivateCupsdEnvironment);

// The three fields of a level-2 record that the first test compares for each queue.
struct RawRecord {
  std::string port;
  std::uint32_t attributes;
  std::uint32_t status;
};

// The first call, with no buffer, is used only for needed; its result is not checked. The second
// call fills a buffer of that size and returns the record count in returned. The records form an
// array at the start of the buffer and are keyed here by their printer name in UTF-8.
std::map<std::string, RawRecord> raw_records(Spooler& spooler) {
  std::uint32_t needed = 0, returned = 0;
  spooler.enum_printers(printer_enum_local | printer_enum_connections, 2, nullptr, 0, needed, returned);
  SpoolerBuffer buffer(needed);
  EXPECT_TRUE(
      spooler.enum_printers(printer_enum_local | printer_enum_connections, 2, buffer.data(), needed, needed, returned));
  std::map<std::string, RawRecord> records;
  for (std::uint32_t i = 0; i < returned; ++i) {
    const auto& info = reinterpret_cast<const PrinterInfo2*>(buffer.data())[i];
    records[*utf16_to_utf8(until_nul(info.printer_name))] = {*utf16_to_utf8(until_nul(info.port_name)), info.attributes,
                                                             info.status};
  }
  return records;
}

class CupsListing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto* cupsd = private_cupsd();
    if (cupsd == nullptr) return;
    ready_ = false;
    // Each check reports the error as a non-fatal failure and returns whether it succeeded, so the
    // setup steps can be chained with &&. There are two because Result<> and Result<std::string>
    // are different types.
    auto check = [](const Result<>& r) {
      if (!r) ADD_FAILURE() << r.error().message;
      return r.has_value();
    };
    auto check_text = [](const Result<std::string>& r) {
      if (!r) ADD_FAILURE() << r.error().message;
      return r.has_value();
    };
    // Stand-ins for other computers: addresses of their own on the private loopback, each
    // answering only where its kind of server would.
    for (const char* address : {"10.254.254.7", "10.254.254.8", "10.254.254.9", "10.254.254.11"}) {
      if (!check(minro::testing::add_loopback_alias(address))) return;
    }
    cups_server_ = std::make_unique<LoopbackListener>("10.254.254.7", 631);
    other_port_server_ = std::make_unique<LoopbackListener>("10.254.254.8", 8631);
    smb_server_ = std::make_unique<LoopbackListener>("10.254.254.9", 445);
    hp_printer_ = std::make_unique<LoopbackListener>("10.254.254.11", 9100);
    // Adds a queue with lpadmin alone, giving only its device URI; "RawShare" is made this way.
    auto raw_queue = [&](const std::string& name, const std::string& uri) {
      return check_text(cupsd->run({"lpadmin", "-p", name, "-E", "-v", uri}));
    };
    // Eve answers on port 60000 as the printer behind UsbBridge. Nothing listens on 60001, where
    // UsbUnplugged points. The chain stops at the first failing step. The last two steps make Usb
    // the server's default and PDF the user's.
    bool ok = check(cupsd->start_ipp_everywhere_printer("Eve", 60000)) &&  // as ipp-usb serves a USB printer
              check(cupsd->add_queue("UsbBridge", "ipp://localhost:60000/ipp/print", "everywhere")) &&
              check(cupsd->add_queue("UsbUnplugged", "ipp://127.0.0.1:60001/ipp/print")) &&
              check(cupsd->add_queue("PDF", "cups-pdf:/")) &&
              check(cupsd->add_queue("Unreachable", "socket://127.0.0.2:9100")) &&
              check(cupsd->add_queue("Stopped", "file:///dev/null")) &&
              check_text(cupsd->run({"cupsdisable", "Stopped"})) &&
              check(cupsd->add_queue("Held", "lpd://[::1]/queue")) &&
              check_text(cupsd->run({"cupsdisable", "--hold", "Held"})) &&
              check(cupsd->add_queue("Rejecting", "file:///tmp/out.prn")) &&
              check_text(cupsd->run({"cupsreject", "Rejecting"})) &&
              check(cupsd->add_queue("Usb", "usb://Vendor/Model?serial=X1")) &&
              check(cupsd->add_queue("HpUsb", "hp:/usb/OfficeJet_Pro_8710?serial=CN123")) &&
              check(cupsd->add_queue("HpNet", "hp:/net/OfficeJet_Pro_8710?ip=10.254.254.11")) &&
              check(cupsd->add_queue("Office", "ipp://10.254.254.7/printers/Office")) &&
              raw_queue("RawShare", "ipp://10.254.254.8:8631/classes/All") &&             // cupsd marks it remote
              check(cupsd->add_queue("Closed", "ipp://10.254.254.9/printers/Closed")) &&  // no CUPS there
              check(cupsd->add_queue("Smb", "smb://10.254.254.9/Laser")) &&
              raw_queue("Cluster", "implicitclass://Cluster/") &&
              check(cupsd->add_queue("LocalPeer", "ipp://localhost/printers/PDF")) &&
              check(cupsd->add_queue("Local", "socket://printer.local:9100")) &&
              check(cupsd->add_queue("Named", "socket://laser.example.com:9100")) &&
              check_text(cupsd->run({"lpadmin", "-d", "Usb"})) &&  // the server's default
              check_text(cupsd->run({"lpoptions", "-d", "PDF"}));  // the user's own default wins
    ready_ = ok;
  }
  void SetUp() override {
    MINRO_REQUIRE_PRIVATE_CUPSD();
    ASSERT_TRUE(ready_) << "setting up the queues failed";
  }

  static void TearDownTestSuite() {
    cups_server_.reset();
    other_port_server_.reset();
    smb_server_.reset();
    hp_printer_.reset();
  }

  static inline bool ready_ = false;
  static inline std::unique_ptr<LoopbackListener> cups_server_, other_port_server_, smb_server_, hp_printer_;
  CupsSpooler spooler;
  Runtime runtime{1};
};

TEST_F(CupsListing, PresentsEachQueueAsTheSpoolerWould) {
  auto records = raw_records(spooler);
  const std::map<std::string, RawRecord> expected = {
      {"UsbBridge", {"USB://localhost:60000/ipp/print", 0, 0}},
      {"UsbUnplugged", {"USB://127.0.0.1:60001/ipp/print", 0, 0}},
      {"PDF", {"PORTPROMPT:", 0, 0}},
      {"Unreachable", {"IP_127.0.0.2", 0, 0}},
      {"Stopped", {"NUL:", 0, printer_status_paused}},
      {"Held", {"IP_::1", printer_attribute_work_offline, 0}},
      {"Rejecting", {"FILE:", 0, printer_status_not_available}},
      {"Usb", {"USB://Vendor/Model?serial=X1", 0, 0}},
      {"HpUsb", {"USB:/usb/OfficeJet_Pro_8710?serial=CN123", 0, 0}},
      {"HpNet", {"IP_10.254.254.11", 0, 0}},
      {"\\\\10.254.254.7\\Office", {"ipp://10.254.254.7:631/printers/Office", 0, 0}},
      {"\\\\10.254.254.8\\RawShare", {"ipp://10.254.254.8:8631/classes/All", 0, 0}},
      {"\\\\10.254.254.9\\Closed", {"ipp://10.254.254.9:631/printers/Closed", 0, 0}},
      {"\\\\10.254.254.9\\Smb", {"smb://10.254.254.9/Laser", 0, 0}},
      {"Cluster", {"WSD://Cluster/", 0, 0}},
      {"LocalPeer", {"localhost:631", 0, 0}},
      {"Local", {"WSD-printer.local", 0, 0}},
      {"Named", {"laser.example.com", 0, 0}},
  };
  // Equal sizes mean that no queue beyond these is listed.
  ASSERT_EQ(records.size(), expected.size());
  for (const auto& [name, record] : expected) {
    ASSERT_TRUE(records.contains(name)) << name;
    EXPECT_EQ(records[name].port, record.port) << name;
    EXPECT_EQ(records[name].attributes, record.attributes) << name;
    EXPECT_EQ(records[name].status, record.status) << name;
  }
}

TEST_F(CupsListing, ThePageSeesNamesDefaultStatusAndConnection) {
  auto listed = list_printers_blocking(PrintingPlatform{spooler, runtime, spawn_detached_thread, tcp_reachable});
  ASSERT_TRUE(listed);
  std::map<std::string, PrinterInfo> by_name;
  for (const auto& printer : *listed) {
    EXPECT_EQ(printer.id, printer.name);
    by_name[printer.name] = printer;
  }
  struct Expected {
    bool is_default;
    PrinterStatus status;
    PrinterConnection connection;
  };
  const std::map<std::string, Expected> expected = {
      {"UsbBridge", {false, PrinterStatus::ready, PrinterConnection::usb}},          // its bridge answers
      {"UsbUnplugged", {false, PrinterStatus::offline, PrinterConnection::usb}},     // nobody serves its port
      {"PDF", {true, PrinterStatus::ready, PrinterConnection::virtual_port}},        // the user's default
      {"Unreachable", {false, PrinterStatus::offline, PrinterConnection::network}},  // nothing listens
      {"Stopped", {false, PrinterStatus::attention, PrinterConnection::virtual_port}},
      {"Held", {false, PrinterStatus::offline, PrinterConnection::network}},
      {"Rejecting", {false, PrinterStatus::offline, PrinterConnection::virtual_port}},
      {"Usb", {false, PrinterStatus::ready, PrinterConnection::usb}},
      {"HpUsb", {false, PrinterStatus::ready, PrinterConnection::usb}},
      {"HpNet", {false, PrinterStatus::ready, PrinterConnection::network}},  // answers on 9100
      {"\\\\10.254.254.7\\Office", {false, PrinterStatus::ready, PrinterConnection::shared}},
      {"\\\\10.254.254.8\\RawShare", {false, PrinterStatus::ready, PrinterConnection::shared}},
      {"\\\\10.254.254.9\\Closed", {false, PrinterStatus::offline, PrinterConnection::shared}},  // only 445
      {"\\\\10.254.254.9\\Smb", {false, PrinterStatus::ready, PrinterConnection::shared}},
      {"Cluster", {false, PrinterStatus::ready, PrinterConnection::network}},
      {"LocalPeer", {false, PrinterStatus::ready, PrinterConnection::other}},
      {"Local", {false, PrinterStatus::ready, PrinterConnection::network}},
      {"Named", {false, PrinterStatus::ready, PrinterConnection::other}},
  };
  ASSERT_EQ(by_name.size(), expected.size());
  for (const auto& [name, want] : expected) {
    ASSERT_TRUE(by_name.contains(name)) << name;
    EXPECT_EQ(by_name[name].is_default, want.is_default) << name;
    EXPECT_EQ(by_name[name].status, want.status) << name;
    EXPECT_EQ(by_name[name].connection, want.connection) << name;
  }
  std::string json;
  serialize_printer_list(*listed, json);
  // In the raw string each backslash of the name appears doubled, as JSON escapes it.
  EXPECT_NE(json.find(R"({"id":"\\\\10.254.254.8\\RawShare","name":"\\\\10.254.254.8\\RawShare",)"
                      R"("default":false,"status":"ready","connection":"shared"})"),
            std::string::npos)
      << json;
}

TEST_F(CupsListing, TheDefaultFollowsTheUsersLpoptionsThenTheServer) {
  EXPECT_EQ(default_printer_name(spooler), "PDF");
  // lpoptions takes the CUPS queue name, while the result is the name as presented.
  ASSERT_TRUE(private_cupsd()->run({"lpoptions", "-d", "RawShare"}));
  EXPECT_EQ(default_printer_name(spooler), "\\\\10.254.254.8\\RawShare");
  // Without the user's file the server's default applies. The last line sets PDF again, so the
  // user's default is as the setup left it.
  ASSERT_TRUE(private_cupsd()->run({"rm", "-f", private_cupsd()->home() + "/.cups/lpoptions"}));
  EXPECT_EQ(default_printer_name(spooler), "Usb");
  ASSERT_TRUE(private_cupsd()->run({"lpoptions", "-d", "PDF"}));
}

TEST_F(CupsListing, OpensPrintersByTheirPresentedNamesAndReadsLevelTwo) {
  for (const auto& [name, port] :
       std::map<std::u16string, std::u16string>{{u"\\\\10.254.254.8\\RawShare", u"ipp://10.254.254.8:8631/classes/All"},
                                                {u"UsbBridge", u"USB://localhost:60000/ipp/print"}}) {
    PrinterHandle handle = spooler.open_printer(name.c_str(), {nullptr, nullptr, printer_access_use});
    ASSERT_TRUE(handle);
    std::uint32_t needed = 0;
    // With no room the call fails and sets needed; the second call uses that size.
    EXPECT_FALSE(spooler.get_printer(handle, 2, nullptr, 0, needed));
    SpoolerBuffer buffer(needed);
    ASSERT_TRUE(spooler.get_printer(handle, 2, buffer.data(), needed, needed));
    const auto* info = reinterpret_cast<const PrinterInfo2*>(buffer.data());
    EXPECT_EQ(until_nul(info->printer_name), name);
    EXPECT_EQ(until_nul(info->port_name), port);
    EXPECT_TRUE(handle.close());
  }
  // Only the presented name opens the queue, not its bare CUPS name; an unknown name does not open
  // either.
  EXPECT_FALSE(spooler.open_printer(u"RawShare", {nullptr, nullptr, printer_access_use}));
  EXPECT_FALSE(spooler.open_printer(u"NoSuchQueue", {nullptr, nullptr, printer_access_use}));
}

TEST_F(CupsListing, AQueueOfAnotherCupsServerIsNamedAfterThatServerAlsoWhenCupsdMarksItRemote) {
  // cupsd treats a driverless queue on another server's queue as remote and then reports
  // the local queue's own address as its printer-uri-supported.
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  // The query goes to the local cupsd's own RawShare queue.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/RawShare");
  const char* wanted[] = {"printer-type", "printer-uri-supported"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  // cupsDoRequest frees the request itself; IppPtr owns only the response.
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  ASSERT_TRUE(response);
  ipp_attribute_t* type = ippFindAttribute(response.get(), "printer-type", IPP_TAG_ENUM);
  ipp_attribute_t* uri = ippFindAttribute(response.get(), "printer-uri-supported", IPP_TAG_URI);
  ASSERT_TRUE(type != nullptr && uri != nullptr);
  ASSERT_NE(ippGetInteger(type, 0) & CUPS_PRINTER_REMOTE, 0);
  ASSERT_EQ(std::string(ippGetString(uri, 0, nullptr)).find("10.254.254.8"), std::string::npos);

  // The print_page lookup accepts exactly the name the page was given, and only that.
  PrintingPlatform platform{spooler, runtime, spawn_detached_thread, tcp_reachable};
  struct Case {
    std::string name;
    std::optional<PrinterStatus> status;  // nullopt: not found
  };
  // The lookup is exact and case-sensitive: the bare name, the name with localhost as server, and
  // a lowercased queue name are all not found.
  const Case cases[] = {
      {"\\\\10.254.254.8\\RawShare", PrinterStatus::ready},
      {"\\\\10.254.254.7\\Office", PrinterStatus::ready},
      {"\\\\10.254.254.9\\Closed", PrinterStatus::offline},
      {"RawShare", std::nullopt},
      {"\\\\localhost\\RawShare", std::nullopt},
      {"\\\\10.254.254.8\\rawshare", std::nullopt},
      {"UsbBridge", PrinterStatus::ready},
      {"UsbUnplugged", PrinterStatus::offline},
  };
  for (const auto& c : cases) {
    auto found = find_printer_blocking(platform, c.name);
    ASSERT_TRUE(found) << c.name;
    // The outer result is the lookup's success; the inner optional is empty when no printer has
    // that name.
    ASSERT_EQ(found->has_value(), c.status.has_value()) << c.name;
    if (c.status) {
      EXPECT_EQ((*found)->status, *c.status) << c.name;
    }
  }
}

TEST_F(CupsListing, AStoppedServerGivesAnEmptyListAndSaysWhy) {
  minro::testing::LogCapture log;
  auto* cupsd = private_cupsd();
  // Kept so CUPS_SERVER can be set back after the thread; the rest of the suite depends on it.
  std::string saved = cupsd->socket();
  setenv("CUPS_SERVER", (cupsd->directory() + "/run/no-such.sock").c_str(), 1);
  std::vector<PrinterEntry> entries;
  std::optional<std::string> default_name;
  std::thread([&] {  // a new thread's libcups reads CUPS_SERVER afresh
    entries = enumerate_printers(spooler);
    default_name = default_printer_name(spooler);
    (void)enumerate_printers(spooler);  // the monitor's next pass
  })
      .join();
  setenv("CUPS_SERVER", saved.c_str(), 1);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(default_name, std::nullopt);
  const auto lines = log.lines();
  const auto said = [&](GLogLevelFlags level) {
    return std::ranges::count_if(lines, [&](const auto& line) {
      return line.level == level && line.message.find("printers could not be listed") != std::string::npos &&
             line.message.find("no-such.sock did not answer") != std::string::npos;
    });
  };
  // Said once as a warning, not again at every pass of the monitor while it lasts.
  EXPECT_EQ(said(G_LOG_LEVEL_WARNING), 1);
  // The repeat on the second pass comes once, at debug level, and not as a second warning.
  EXPECT_EQ(said(G_LOG_LEVEL_DEBUG), 1);
}

}  // namespace
}  // namespace minro::printing
