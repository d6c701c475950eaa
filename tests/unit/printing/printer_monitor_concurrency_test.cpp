/*
 * Tests run_printer_monitor by replaying a list of spooler edits against a fake spooler and
 * recording what the monitor sends. MonitorRun builds a PrintingPlatform over its own fields and
 * passes two hooks. The first records each payload and can fail chosen emits. The second counts
 * passes, applies the next edit and returns false once the edits run out, which ends the monitor.
 * The tests check what is sent on the first pass, on changes, on unchanged passes, after a failed
 * emit, after an enumeration failure and after a probe thread cannot start.
 */
#include "printing/printer_monitor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakes/fake_spooler.hpp"
#include "fakes/log_capture.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"

namespace minro::printing {
namespace {

using minro::testing::FakePrinter;
using minro::testing::FakeSpooler;

// Drives the monitor pass by pass: before pass i+1 the test's step i changes the spooler;
// the monitor stops after the last step.
struct MonitorRun {
  FakeSpooler spooler;
  platform::Runtime runtime{1};
  // Defaults to real detached threads; a test can swap in a spawner that fails before calling run.
  SpawnDetached spawn = platform::spawn_detached_thread;
  std::vector<std::string> emitted;
  // Indexed by emit number; emits past the end of this vector succeed, so {true} fails only the
  // first emit.
  std::vector<bool> emit_fails;  // per emit, in order
  int passes = 0;

  void run(std::vector<std::function<void(FakeSpooler&)>> steps) {
    PrintingPlatform platform{spooler, runtime, spawn, platform::tcp_reachable};
    // The pass hook captures next and steps by reference, so it is only valid while run is
    // executing.
    std::size_t next = 0;
    // Positional initialisation: the emit hook comes first, then the pass hook.
    MonitorHooks hooks{
        [this](std::string payload) -> platform::Result<> {
          emitted.push_back(std::move(payload));
          // The payload is recorded before the failure is returned, so failed emits still appear
          // in emitted.
          if (emitted.size() <= emit_fails.size() && emit_fails[emitted.size() - 1])
            return platform::fail("emit failed");
          return {};
        },
        [&]() {
          ++passes;
          // With two steps this runs three times: calls one and two apply a step and return true,
          // and the third returns false.
          if (next == steps.size()) return false;
          steps[next++](spooler);
          return true;
        },
    };
    run_printer_monitor(platform, hooks);
  }
};

// Expected JSON for printers A and B: ports USB001 and USB002 give "usb", and status 0 gives
// "ready".
const std::string usb_a = R"({"id":"A","name":"A","default":false,"status":"ready","connection":"usb"})";
const std::string usb_b = R"({"id":"B","name":"B","default":false,"status":"ready","connection":"usb"})";

TEST(PrinterMonitor, FirstPassEmitsEvenAnEmptyListAndUnchangedPassesEmitNothing) {
  MonitorRun monitor;
  auto nothing = [](FakeSpooler&) {};
  monitor.run({nothing, nothing});
  EXPECT_EQ(monitor.emitted, std::vector<std::string>{"[]"});
  // Two steps plus the final call that returns false gives three passes.
  EXPECT_EQ(monitor.passes, 3);
}

TEST(PrinterMonitor, EmitsTheWholeListOnceForEveryChange) {
  MonitorRun monitor;
  monitor.spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  auto nothing = [](FakeSpooler&) {};
  monitor.run({
      nothing,
      [](FakeSpooler& s) {
        s.printers.push_back({u"B", u"USB002", 0, 0, {}});
      },  // added
      nothing,
      [](FakeSpooler& s) { std::swap(s.printers[0], s.printers[1]); },                 // order
      [](FakeSpooler& s) { s.printers[0].status = platform::printer_status_paused; },  // status
      [](FakeSpooler& s) { s.default_printer = u"B"; },                                // default
      [](FakeSpooler& s) { s.printers[1].port = u"nul:"; },                            // connection
      [](FakeSpooler& s) { s.printers[1].name = u"a"; },                               // name
      [](FakeSpooler& s) { s.printers.pop_back(); },                                   // removed
      nothing,
  });
  // Ten steps but eight emits: one for the first pass and one for each of the seven changing
  // steps; the three no-op steps add nothing. After the swap printers[1] is A, so the port and
  // name edits change A. nul: gives "virtual", paused gives "attention", and the id follows the
  // name.
  const std::vector<std::string> expected = {
      "[" + usb_a + "]",
      "[" + usb_a + "," + usb_b + "]",
      "[" + usb_b + "," + usb_a + "]",
      R"([{"id":"B","name":"B","default":false,"status":"attention","connection":"usb"},)" + usb_a + "]",
      R"([{"id":"B","name":"B","default":true,"status":"attention","connection":"usb"},)" + usb_a + "]",
      R"([{"id":"B","name":"B","default":true,"status":"attention","connection":"usb"},)"
      R"({"id":"A","name":"A","default":false,"status":"ready","connection":"virtual"}])",
      R"([{"id":"B","name":"B","default":true,"status":"attention","connection":"usb"},)"
      R"({"id":"a","name":"a","default":false,"status":"ready","connection":"virtual"}])",
      R"([{"id":"B","name":"B","default":true,"status":"attention","connection":"usb"}])",
  };
  EXPECT_EQ(monitor.emitted, expected);
}

TEST(PrinterMonitor, AFailedEmitIsNotRetriedWhileTheListStaysTheSame) {
  minro::testing::LogCapture log;
  MonitorRun monitor;
  monitor.spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  monitor.emit_fails = {true};
  auto nothing = [](FakeSpooler&) {};
  // The two no-op passes must not resend the list whose emit failed; clearing the list is a
  // change, so "[]" is sent.
  monitor.run({nothing, nothing, [](FakeSpooler& s) { s.printers.clear(); }});
  EXPECT_EQ(monitor.emitted, (std::vector<std::string>{"[" + usb_a + "]", "[]"}));
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"printers", "could not be sent", "emit failed"}));
}

TEST(PrinterMonitor, APassingSpoolerFailureSendsAnEmptyListThenTheFullOne) {
  MonitorRun monitor;
  monitor.spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  // The failed enumeration is sent as "[]" because it differs from the last list, and the
  // recovered list differs again.
  monitor.run({[](FakeSpooler& s) { s.enum_fill_fails = true; }, [](FakeSpooler& s) { s.enum_fill_fails = false; }});
  EXPECT_EQ(monitor.emitted, (std::vector<std::string>{"[" + usb_a + "]", "[]", "[" + usb_a + "]"}));
}

TEST(PrinterMonitor, EndsWhenAProbeThreadCannotStart) {
  minro::testing::LogCapture log;
  MonitorRun monitor;
  monitor.spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  // Every spawn fails, so any listing that needs a probe thread cannot finish.
  monitor.spawn = [](std::move_only_function<void()>) -> platform::Result<> { return platform::fail("no threads"); };
  monitor.run({[](FakeSpooler& s) {
                 // An IP_ port needs a network probe; the first list had only USB and needed none.
                 s.printers.push_back({u"Net", u"IP_127.0.0.1", 0, 0, {}});
               },
               [](FakeSpooler&) { ADD_FAILURE() << "the monitor went on after the failed listing"; }});
  EXPECT_EQ(monitor.emitted, std::vector<std::string>{"[" + usb_a + "]"});
  // The pass hook ran once: its step added Net, the next listing failed, and the monitor returned
  // without calling it again.
  EXPECT_EQ(monitor.passes, 1);
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"printer monitor", "no threads"}));
}

}  // namespace
}  // namespace minro::printing
