// Reachability probes against real sockets, inside a network namespace of the test's own.
#include "printing/probe_printers.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/fake_spooler.hpp"
#include "fakes/loopback_listener.hpp"
#include "fakes/private_network.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"
#include "printing/printer_monitor.hpp"

namespace minro::printing {
namespace {

using minro::testing::LoopbackListener;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Registers the private-network environment once for the whole test program; gtest takes ownership
// of the object, and the pointer is kept only so the registration runs during static
// initialization.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new minro::testing::PrivateNetworkEnvironment);

// The entry's id and name are both `name`, so results can be checked by either; `status` is the
// status the printer last had, which probing either keeps or turns into offline.
PrinterEntry entry(std::string name, std::vector<ProbeEndpoint> targets, PrinterStatus status = PrinterStatus::ready,
                   PrinterConnection connection = PrinterConnection::network) {
  return {std::move(targets), {name, name, false, status, connection}};
}

std::vector<ProbeEndpoint> address_targets(const std::string& host) {
  // The endpoints are tried in this order, and the tests rely on it: a listener only on 515
  // answers after 9100, 631 and 80 have refused, and one on 80 answers after 9100 and 631.
  return {{host, 9100}, {host, 631}, {host, 80}, {host, 515}};
}

// Starts real detached threads and counts them.
struct CountingSpawner {
  // Shared so that every copy of the returned function, and every thread it starts, counts into
  // the same number, which outlives the lambda that increments it.
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  SpawnDetached function() const {
    return [count = started](std::move_only_function<void()> body) {
      // Counted before the spawn, so a spawn that fails is counted too.
      ++*count;
      return platform::spawn_detached_thread(std::move(body));
    };
  }
};

// The probe's result together with the wall time of the whole `probe_printers` call, including any
// waiting for reports.
struct Timed {
  platform::Result<std::vector<PrinterInfo>> result;
  Clock::duration took;
};

Timed timed_probe(std::vector<PrinterEntry> entries, const SpawnDetached& spawn) {
  auto start = Clock::now();
  // The real TCP check, so each outcome depends only on which loopback listeners the test has
  // opened.
  auto result = probe_printers(std::move(entries), spawn, platform::tcp_reachable);
  return {std::move(result), Clock::now() - start};
}

// Statuses in result order; comparing them with the order of the entries also checks that results
// keep the entries' positions.
std::vector<PrinterStatus> statuses(const std::vector<PrinterInfo>& printers) {
  std::vector<PrinterStatus> out;
  for (const auto& p : printers) out.push_back(p.status);
  return out;
}

class ProbePrinters : public ::testing::Test {
 protected:
  // Checked before each test of this fixture, since every probe needs the test's own loopback
  // addresses.
  void SetUp() override { MINRO_REQUIRE_PRIVATE_NETWORK(); }
  CountingSpawner spawner;
};

TEST_F(ProbePrinters, NothingToProbeStartsNoThreadAndDoesNotWait) {
  auto empty = timed_probe({}, spawner.function());
  ASSERT_TRUE(empty.result);
  EXPECT_TRUE(empty.result->empty());

  std::vector<PrinterEntry> entries;
  // USB and "other" printers have no targets, and a printer already offline is expected not to be
  // probed even though it has targets; all three keep their status.
  entries.push_back(entry("Usb", {}, PrinterStatus::busy, PrinterConnection::usb));
  entries.push_back(entry("Off", address_targets("127.0.0.9"), PrinterStatus::offline));
  entries.push_back(entry("Att", {}, PrinterStatus::attention, PrinterConnection::other));
  auto probed = timed_probe(std::move(entries), spawner.function());
  ASSERT_TRUE(probed.result);
  EXPECT_EQ(statuses(*probed.result),
            (std::vector{PrinterStatus::busy, PrinterStatus::offline, PrinterStatus::attention}));
  // No thread is started for any of these entries, and the 200 ms bound shows no wait deadline
  // applies when nothing was started.
  EXPECT_EQ(spawner.started->load(), 0);
  EXPECT_LT(probed.took, 200ms);
}

TEST_F(ProbePrinters, AnsweringPrintersKeepTheirStatusAndRefusedOnesGoOfflineEarly) {
  LoopbackListener on_9100("127.0.0.10", 9100);
  LoopbackListener on_515("127.0.0.11", 515);  // 9100, 631 and 80 refuse first
  LoopbackListener on_v6("::1", 631);
  std::vector<PrinterEntry> entries;
  entries.push_back(entry("Attention", address_targets("127.0.0.10"), PrinterStatus::attention));
  entries.push_back(entry("Refused", address_targets("127.0.0.12")));
  entries.push_back(entry("Busy", address_targets("127.0.0.11"), PrinterStatus::busy));
  entries.push_back(entry("Usb", {}, PrinterStatus::ready, PrinterConnection::usb));
  entries.push_back(entry("V6", address_targets("::1")));
  entries.push_back(entry("V6Refused", address_targets("0:0::1:2")));  // nothing there on loopback
  auto probed = timed_probe(std::move(entries), spawner.function());
  ASSERT_TRUE(probed.result);
  const auto& printers = *probed.result;
  ASSERT_EQ(printers.size(), 6u);
  EXPECT_EQ(printers[0].name, "Attention");
  EXPECT_EQ(printers[5].id, "V6Refused");
  EXPECT_EQ(statuses(printers), (std::vector{PrinterStatus::attention, PrinterStatus::offline, PrinterStatus::busy,
                                             PrinterStatus::ready, PrinterStatus::ready, PrinterStatus::offline}));
  EXPECT_EQ(printers[1].connection, PrinterConnection::network);
  // Five of the six entries have targets and get one thread each; the USB entry is settled without
  // one.
  EXPECT_EQ(spawner.started->load(), 5);
  // Every attempt here either connects or is refused at once, so each of the five threads reports
  // quickly.
  EXPECT_LT(probed.took, 1000ms) << "every thread reported: the wait ends early";
}

TEST_F(ProbePrinters, AnAttemptThatRunsIntoItsTimeOutUsesUpTheWait) {
  // 9100 uses up the wait; the answer from 80, after the 631 attempt timed out too, comes
  // well after the deadline and does not count.
  LoopbackListener dropping("127.0.0.20", 9100, LoopbackListener::Kind::dropping);
  LoopbackListener dropping_631("127.0.0.20", 631, LoopbackListener::Kind::dropping);
  LoopbackListener accepting("127.0.0.20", 80);
  std::vector<PrinterEntry> entries;
  entries.push_back(entry("Dropping", address_targets("127.0.0.20")));
  auto probed = timed_probe(std::move(entries), spawner.function());
  ASSERT_TRUE(probed.result);
  EXPECT_EQ(statuses(*probed.result), std::vector{PrinterStatus::offline});
  // The lower bound shows the prober used up its whole wait; the upper one shows it returned
  // before the answer from 80, which needs two timed-out attempts, about 3 s.
  EXPECT_GE(probed.took, 1400ms);
  EXPECT_LT(probed.took, 2500ms) << "the prober does not wait for the thread";
}

TEST_F(ProbePrinters, TheWaitRunsFromTheLastThreadStarted) {
  // The first printer's answer comes only after its 9100 attempt timed out (≈1.5 s after its
  // own start); the second thread starts 0.8 s later, so the wait still covers it.
  LoopbackListener dropping("127.0.0.21", 9100, LoopbackListener::Kind::dropping);
  LoopbackListener accepting("127.0.0.21", 631);
  LoopbackListener second("127.0.0.22", 9100);
  int calls = 0;
  SpawnDetached slow_second = [&](std::move_only_function<void()> body) {
    // Only the second spawn is delayed, and before its thread starts, so the delay falls between
    // the two thread starts.
    if (++calls == 2) std::this_thread::sleep_for(800ms);
    return platform::spawn_detached_thread(std::move(body));
  };
  std::vector<PrinterEntry> entries;
  entries.push_back(entry("LateAnswer", address_targets("127.0.0.21")));
  entries.push_back(entry("Second", address_targets("127.0.0.22")));
  auto probed = timed_probe(std::move(entries), slow_second);
  ASSERT_TRUE(probed.result);
  EXPECT_EQ(statuses(*probed.result), (std::vector{PrinterStatus::ready, PrinterStatus::ready}));
  EXPECT_GE(probed.took, 1400ms);
  // If the wait is about 1.5 s counted from the last start at 0.8 s, it ends near 2.3 s, after the
  // first printer's answer at about 1.5 s; one second is slack.
  EXPECT_LT(probed.took, 2300ms + 1000ms);
}

TEST_F(ProbePrinters, SharedPrintersAreLookedUpAndTriedOnPort445) {
  // `localhost` resolves to loopback and reaches this listener; the `.invalid` top-level domain is
  // reserved and never resolves, so that printer ends up offline.
  LoopbackListener smb("127.0.0.1", 445);
  std::vector<PrinterEntry> entries;
  entries.push_back(
      entry("\\\\localhost\\Laser", {{"localhost", 445}}, PrinterStatus::ready, PrinterConnection::shared));
  entries.push_back(entry("\\\\printserver.invalid\\Laser", {{"printserver.invalid", 445}}, PrinterStatus::ready,
                          PrinterConnection::shared));
  auto probed = timed_probe(std::move(entries), spawner.function());
  ASSERT_TRUE(probed.result);
  EXPECT_EQ(statuses(*probed.result), (std::vector{PrinterStatus::ready, PrinterStatus::offline}));
}

TEST_F(ProbePrinters, EntriesWithTheSameTargetsAreSettledEachByItsOwnReport) {
  LoopbackListener accepting("127.0.0.30", 9100);
  std::vector<PrinterEntry> entries;
  // The three entries share a name and hence an id, and two share their targets; each still gets
  // its own thread and its own result by position.
  entries.push_back(entry("Same", address_targets("127.0.0.30"), PrinterStatus::busy));
  entries.push_back(entry("Same", address_targets("127.0.0.30"), PrinterStatus::attention));
  entries.push_back(entry("Same", address_targets("127.0.0.31")));
  auto probed = timed_probe(std::move(entries), spawner.function());
  ASSERT_TRUE(probed.result);
  EXPECT_EQ(statuses(*probed.result),
            (std::vector{PrinterStatus::busy, PrinterStatus::attention, PrinterStatus::offline}));
  EXPECT_EQ(spawner.started->load(), 3);
}

TEST_F(ProbePrinters, AThreadThatCannotStartEndsTheProbeAbnormally) {
  LoopbackListener accepting("127.0.0.40", 9100);
  int calls = 0;
  SpawnDetached second_fails = [&](std::move_only_function<void()> body) -> platform::Result<> {
    // Only the second spawn fails, so one thread is already running when the probe gives up.
    if (++calls == 2) return platform::fail("Resource temporarily unavailable");
    return platform::spawn_detached_thread(std::move(body));
  };
  std::vector<PrinterEntry> entries;
  entries.push_back(entry("First", address_targets("127.0.0.40")));
  entries.push_back(entry("Second", address_targets("127.0.0.40")));
  entries.push_back(entry("Third", address_targets("127.0.0.40")));
  auto probed = timed_probe(std::move(entries), second_fails);
  ASSERT_FALSE(probed.result);
  // The spawner's message comes back with a "failed to spawn thread: " prefix.
  EXPECT_EQ(probed.result.error().message, "failed to spawn thread: Resource temporarily unavailable");
  // Exactly two calls: after the failure the third entry is not spawned.
  EXPECT_EQ(calls, 2);
  // The probe returns at once on the failure instead of waiting for the first thread's report.
  EXPECT_LT(probed.took, 200ms);
  std::this_thread::sleep_for(50ms);  // the first thread's report meets a closed channel
}

TEST(ProbePrinterReachable, SendsOneReportAndStopsAtTheFirstConnection) {
  MINRO_REQUIRE_PRIVATE_NETWORK();
  LoopbackListener accepting("127.0.0.50", 80);
  auto [sender, receiver] = platform::report::channel<ProbeReport>();
  // Called directly on the test's thread; 7 is the position the report must carry back, and the
  // connection on 80 comes after 9100 and 631 have refused.
  probe_printer_reachable(std::move(sender), address_targets("127.0.0.50"), 7, platform::tcp_reachable);
  auto first = receiver.receive_until(Clock::now() + 1s);
  ASSERT_TRUE(std::holds_alternative<ProbeReport>(first));
  EXPECT_EQ(std::get<ProbeReport>(first).position, 7u);
  EXPECT_TRUE(std::get<ProbeReport>(first).reachable);
  // A single report, then the sender is gone, so the next receive sees the channel closed instead
  // of timing out.
  EXPECT_TRUE(std::holds_alternative<platform::report::Closed>(receiver.receive_until(Clock::now() + 1s)));
}

TEST(PrinterMonitorProbes, APrinterThatStopsAnsweringFlipsToOfflineAndBack) {
  MINRO_REQUIRE_PRIVATE_NETWORK();
  minro::testing::FakeSpooler spooler;
  // A paused spooler printer whose port names the loopback address; while reachable it is expected
  // to be reported as "attention".
  spooler.printers = {{u"Net", u"IP_127.0.0.60", 0, platform::printer_status_paused, {}}};
  platform::Runtime runtime(1);
  PrintingPlatform platform{spooler, runtime, platform::spawn_detached_thread, platform::tcp_reachable};
  auto listener = std::make_unique<LoopbackListener>("127.0.0.60", 9100);
  std::vector<std::string> statuses_seen;
  int passes = 0;
  // The first callback receives each published payload, a JSON array of printers; the second runs
  // after each publication and ends the monitor when it returns false, so exactly four payloads
  // arrive.
  run_printer_monitor(platform, {[&](std::string payload) -> platform::Result<> {
                                   statuses_seen.push_back(nlohmann::json::parse(payload)[0]["status"]);
                                   return {};
                                 },
                                 [&] {
                                   ++passes;
                                   // Destroying the listener closes port 9100, so the next pass is
                                   // refused and reports offline; pass 2 reopens it and the
                                   // printer returns to attention.
                                   if (passes == 1 || passes == 3) listener.reset();
                                   if (passes == 2) listener = std::make_unique<LoopbackListener>("127.0.0.60", 9100);
                                   return passes < 4;
                                 }});
  EXPECT_EQ(statuses_seen, (std::vector<std::string>{"attention", "offline", "attention", "offline"}));
}

}  // namespace
}  // namespace minro::printing
