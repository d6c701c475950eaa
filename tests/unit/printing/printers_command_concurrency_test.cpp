/*
 * Tests the printers command by spawning it on a Runtime with a responder that fulfils a promise,
 * so each call is answered through a future. The fixture builds a fresh PrintingPlatform from its
 * current spooler, runtime and spawn on every call, so a test can change any of them first. The
 * tests check the JSON order and fields, an empty array for each failure, and that calls made at
 * the same time each run their own enumeration.
 */
#include "printing/printers_command.hpp"

#include <gtest/gtest.h>

#include <future>

#include "fakes/fake_spooler.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"

namespace minro::printing {
namespace {

using minro::testing::FakeSpooler;
using platform::InvokeResponse;

struct PrintersCommand : ::testing::Test {
  FakeSpooler spooler;
  // Held through a pointer so a test can replace the runtime, as with the custom BlockingPool
  // below.
  std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>(2);
  SpawnDetached spawn = platform::spawn_detached_thread;

  std::future<InvokeResponse> call() {
    // Shared ownership keeps the promise alive inside the responder callback after call returns.
    auto answer = std::make_shared<std::promise<InvokeResponse>>();
    auto future = answer->get_future();
    platform::InvokeResponder responder("printers", [answer](InvokeResponse response) { answer->set_value(response); });
    runtime->spawn(printers(std::move(responder), PrintingPlatform{spooler, *runtime, spawn, platform::tcp_reachable}));
    return future;
  }
  InvokeResponse answer() { return call().get(); }
};

TEST_F(PrintersCommand, AnswersTheListInSpoolerOrderAsJson) {
  // Status printing maps to "busy" and offline to "offline". The UNC name with port "x" is
  // "shared". Default is matched by name, and backslashes are escaped in the JSON.
  spooler.printers = {{u"Zed", u"USB001", 0, platform::printer_status_printing, {}},
                      {u"\\\\srv\\Laser", u"x", 0, platform::printer_status_offline, {}}};
  spooler.default_printer = u"\\\\srv\\Laser";
  EXPECT_EQ(answer(),
            (InvokeResponse{true, R"([{"id":"Zed","name":"Zed","default":false,"status":"busy","connection":"usb"},)"
                                  R"({"id":"\\\\srv\\Laser","name":"\\\\srv\\Laser","default":true,)"
                                  R"("status":"offline","connection":"shared"}])"}));
}

TEST_F(PrintersCommand, NoPrintersOrNoSpoolerAnswersAnEmptyArray) {
  // An empty spooler and a failed enumeration both answer ok with "[]" rather than an error.
  EXPECT_EQ(answer(), (InvokeResponse{true, "[]"}));
  spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  spooler.enum_fill_fails = true;
  EXPECT_EQ(answer(), (InvokeResponse{true, "[]"}));
}

TEST_F(PrintersCommand, AListingThatEndsAbnormallyAnswersAnEmptyArray) {
  spooler.printers = {{u"A", u"USB001", 0, 0, {}}, {u"Net", u"IP_127.0.0.1", 0, 0, {}}};
  // Net needs a probe thread, and none can start, so the whole listing gives "[]", even for the
  // USB printer.
  spawn = [](std::move_only_function<void()>) -> platform::Result<> { return platform::fail("no threads"); };
  EXPECT_EQ(answer(), (InvokeResponse{true, "[]"}));
}

TEST_F(PrintersCommand, ABlockingPoolThatCannotRunTheListingAnswersAnEmptyArray) {
  spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  runtime = std::make_unique<platform::Runtime>(
      1, std::make_unique<platform::BlockingPool>(4, std::chrono::seconds(1), [](auto) { return false; }));
  EXPECT_EQ(answer(), (InvokeResponse{true, "[]"}));
}

TEST_F(PrintersCommand, CallsAtTheSameTimeAreEachAnsweredWithTheirOwnListing) {
  spooler.printers = {{u"A", u"USB001", 0, 0, {}}};
  auto first = call();
  auto second = call();
  const InvokeResponse expected{true, R"([{"id":"A","name":"A","default":false,"status":"ready","connection":"usb"}])"};
  EXPECT_EQ(first.get(), expected);
  EXPECT_EQ(second.get(), expected);
  // Held while reading calls, since listings record into it from other threads.
  auto lock = spooler.lock();
  // Two fill enumerations show that each call listed on its own instead of sharing one result.
  EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), "EnumPrinters(fill)"), 2);
}

}  // namespace
}  // namespace minro::printing
