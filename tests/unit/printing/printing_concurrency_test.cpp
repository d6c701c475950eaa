// Listings that overlap: printers commands at once and the monitor on its own thread, all
// over one spooler, with probe threads on loopback.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <thread>

#include "fakes/fake_spooler.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"
#include "printing/printer_monitor.hpp"
#include "printing/printers_command.hpp"

namespace minro::printing {
namespace {

// Six printers commands on a two-thread runtime overlap with the monitor running on its own
// thread, all over one spooler.
TEST(PrintingConcurrency, OverlappingListingsShareNothingButTheSpooler) {
  minro::testing::FakeSpooler spooler;
  spooler.printers = {{u"Usb", u"USB001", 0, 0, {}},
                      {u"Loopback", u"IP_127.0.0.1", 0, 0, {}},
                      {u"\\\\localhost\\Shared", u"x", 0, 0, {}},
                      {u"Virtual", u"nul:", 0, platform::printer_status_printing, {}}};
  spooler.default_printer = u"Virtual";
  platform::Runtime runtime(2);
  PrintingPlatform platform{spooler, runtime, platform::spawn_detached_thread, platform::tcp_reachable};

  std::vector<std::string> monitor_payloads;
  std::thread monitor([&] {
    int passes = 0;
    run_printer_monitor(platform, {[&](std::string payload) -> platform::Result<> {
                                     monitor_payloads.push_back(std::move(payload));
                                     return {};
                                   },
                                   [&] { return ++passes < 3; }});
  });

  std::vector<std::future<platform::InvokeResponse>> answers;
  for (int i = 0; i < 6; ++i) {
    auto answer = std::make_shared<std::promise<platform::InvokeResponse>>();
    answers.push_back(answer->get_future());
    runtime.spawn(
        printers(platform::InvokeResponder("printers", [answer](platform::InvokeResponse r) { answer->set_value(r); }),
                 platform));
  }
  for (auto& answer : answers) {
    auto response = answer.get();
    ASSERT_TRUE(response.ok);
    auto list = nlohmann::json::parse(response.json);
    ASSERT_EQ(list.size(), 4u);
    // Virtual is listed last and is both busy and the default in every answer.
    EXPECT_EQ(list[3]["status"], "busy");
    EXPECT_EQ(list[3]["default"], true);
  }
  // Joined before monitor_payloads is read, because the emit hook writes to it on the monitor
  // thread.
  monitor.join();
  ASSERT_FALSE(monitor_payloads.empty());
  // The monitor's first list also has all four printers.
  EXPECT_EQ(nlohmann::json::parse(monitor_payloads.front()).size(), 4u);
}

}  // namespace
}  // namespace minro::printing
