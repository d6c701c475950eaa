/*
 * Runs print_page end to end against a fake spooler, fake print objects and a headless app with
 * one page. Each call goes from the page through the invoke handler, which spawns print_page on
 * the runtime with fresh parts. The test then drives the main thread until exactly one answer
 * arrives. The cases cover argument errors, the caller check, exact-name lookup, offline detection
 * with and without a network probe, failed or starved lookups, each outcome of the print job, and
 * whether the device mode is restored. The fixture's flags and fake fields are changed between
 * calls inside a test to steer the next call.
 */
#include "printing/print_page_command.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "fakes/fake_print.hpp"
#include "fakes/fake_spooler.hpp"
#include "fakes/headless_app.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"
#include "printing/print_page_args.hpp"

namespace minro::printing {
namespace {

using platform::InvokeResponse;
using platform::Json;
using platform::PrintStatus;
using testing::FakePrinter;

// Paper codes of the fake printer's paper table. The paper entries are ten times the millimetre
// figures, so paper [148,210,5] matches the 1480 by 2100 entry and selects a5.
constexpr std::uint16_t a4 = 9, a5 = 11;

// The text is dumped as JSON, so an expected failure answer is a quoted string such as
// "\"printer-offline\"".
InvokeResponse error(std::string_view text) { return {false, Json(text).dump()}; }
const InvokeResponse success{true, "null"};

FakePrinter printer(std::u16string name, std::u16string port = u"usb://Maker/Model", std::uint32_t status = 0) {
  FakePrinter p;
  p.name = std::move(name);
  p.port = std::move(port);
  p.status = status;
  p.devmode.papers = {{a4, {2100, 2970}, u"A4"}, {a5, {1480, 2100}, u"A5"}};
  return p;
}

struct PrintPageCommand : ::testing::Test {
  // Held by pointer so that the starved-pool test can build a second Runtime while this one still
  // serves the spawn calls.
  std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>(2);
  testing::FakeSpooler spooler;
  testing::FakePrintObjects web;
  // Counts detached threads started for network probes, which lets tests tell whether a probe ran.
  std::atomic<int> threads_started{0};
  // When this is set, the hand-over to the webview answers false without running the job, so the
  // job never reaches the print fake.
  bool refuse_hand_over = false;
  testing::HeadlessApp headless;
  std::shared_ptr<testing::HeadlessWebview> page;

  void SetUp() override {
    spooler.printers.push_back(printer(u"Laser"));
    web.controller->print->complete_with = {{platform::print_ok, PrintStatus::succeeded}};
    platform::AppBuilder builder;
    builder.invoke_handler([this](platform::Invocation&& invocation) {
      if (invocation.message.command != "print_page") return false;
      // Only print_page invocations are taken; each one gets its own parts, so fixture flags
      // changed between calls apply to the next call.
      runtime->spawn(print_page(std::move(invocation), parts()));
      return true;
    });
    ASSERT_TRUE(headless.build(builder));
    page = headless.open_window("main");
    page->objects = web.objects();
  }

  // A blocking runtime passed in replaces the fixture runtime only for the lookup side; the thread
  // spawner counts each start before delegating.
  PrintPageParts parts(platform::Runtime* blocking = nullptr) {
    PrintingPlatform platform{spooler, blocking ? *blocking : *runtime,
                              [this](std::move_only_function<void()> body) {
                                ++threads_started;
                                return platform::spawn_detached_thread(std::move(body));
                              },
                              platform::tcp_reachable};
    auto app = headless.handle();
    return {platform, [this, app](const std::shared_ptr<platform::Webview>& webview, auto fn) {
              return !refuse_hand_over && app.run_on_webview(webview, std::move(fn));
            }};
  }

  // Plays the page, and checks that the call is answered exactly once.
  InvokeResponse call(Json args) {
    std::vector<InvokeResponse> answers;
    page->invoke_async("print_page", std::move(args), "https://app.tolvhq.io/index.html",
                       [&answers](InvokeResponse r) { answers.push_back(std::move(r)); });
    // Answers arrive on the main thread, so it is pumped until the first answer is there.
    platform::main_thread::run_until([&] { return !answers.empty(); });
    // Anything still queued runs; a second answer would show here.
    platform::main_thread::post([] {});
    platform::main_thread::run_until([] { return true; });
    EXPECT_EQ(answers.size(), 1u);
    return answers.front();
  }
  testing::FakeDevModeSide& side(std::size_t i = 0) { return spooler.printers[i].devmode; }
  std::size_t prints() const { return web.controller->print->printed.size(); }
};

TEST_F(PrintPageCommand, PrintsOnTheNamedPrinterAndAnswersNull) {
  EXPECT_EQ(call(Json{{"printer", "Laser"}}), success);
  ASSERT_EQ(prints(), 1u);
  EXPECT_EQ(*web.controller->print->printed[0].printer_name, "Laser");
  EXPECT_EQ(*web.controller->print->printed[0].page_width, 210 / 25.4);

  EXPECT_EQ(call(Json{{"printer", "Laser"}, {"paper", {148, 210, 5}}}), success);
  ASSERT_EQ(prints(), 2u);
  EXPECT_EQ(*web.controller->print->printed[1].margin_top, 5 / 25.4);
  // The paper was swapped in for the job and put back before the answer.
  ASSERT_EQ(side().level9_writes.size(), 2u);
  EXPECT_EQ(platform::ConstDevModeView(side().level9_writes[0]->data()).dm_paper_size(), a5);
  EXPECT_FALSE(side().level9_writes[1].has_value());
  EXPECT_FALSE(side().user_devmode.has_value());
  EXPECT_EQ(spooler.open_handles(), 0u);
}

TEST_F(PrintPageCommand, ArgumentErrorsAreAnsweredBeforeAnyLookup) {
  EXPECT_EQ(call(Json::object()),
            error("invalid args `printer` for command `print_page`: command print_page missing required key printer"));
  EXPECT_EQ(call(Json{{"printer", 42}, {"paper", "A4"}}),
            error("invalid args `printer` for command `print_page`: invalid type: integer `42`, expected a string"));
  EXPECT_EQ(call(Json{{"printer", "Laser"}, {"paper", {210, 297, 5, 1}}}),
            error("invalid args `paper` for command `print_page`: invalid length 4, expected fewer elements in array"));
  // The spooler's call log is read under its lock, because the lookups touch it from pool threads.
  auto lock = spooler.lock();
  EXPECT_TRUE(spooler.calls.empty());
}

TEST_F(PrintPageCommand, ACallerThatIsNotAWebviewWindowIsRefused) {
  // A default caller is not a webview window; the answer is caught by a promise because this
  // invocation does not go through the page.
  std::promise<InvokeResponse> answer;
  platform::Invocation invocation;
  invocation.message.command = "print_page";
  invocation.message.payload = Json{{"printer", "Laser"}};
  invocation.responder = platform::InvokeResponder("print_page", [&answer](InvokeResponse r) { answer.set_value(r); });
  runtime->spawn(print_page(std::move(invocation), parts()));
  EXPECT_EQ(answer.get_future().get(), error(not_a_webview_window_message));
}

TEST_F(PrintPageCommand, OnlyTheExactNameIsFound) {
  // The name must match exactly: case, spaces and prefixes all count, and the empty name finds
  // nothing.
  for (const char* name : {"laser", " Laser", "Laser ", "", "Las"}) {
    EXPECT_EQ(call(Json{{"printer", name}}), error("printer-not-found")) << name;
  }
  spooler.printers.push_back(printer(u"laser"));
  EXPECT_EQ(call(Json{{"printer", "laser"}}), success);
  EXPECT_EQ(prints(), 1u);
}

TEST_F(PrintPageCommand, OfflinePrintersAreRefusedAndOnlyTheRequestedOneIsProbed) {
  spooler.printers.push_back(printer(u"Paused", u"usb://x", platform::printer_status_offline));
  // Nothing listens on 127.0.0.2: every probe attempt is refused at once.
  spooler.printers.push_back(printer(u"Gone", u"IP_127.0.0.2"));
  spooler.printers.push_back(printer(u"Other", u"IP_127.0.0.3"));
  EXPECT_EQ(call(Json{{"printer", "Paused"}}), error("printer-offline"));
  // Paused has a non-IP port and an offline status from the spooler, so no probe is started. Gone
  // has an IP_ port, so one probe thread runs and is refused. Laser, on a usb port, starts no
  // thread.
  EXPECT_EQ(threads_started, 0);  // the spooler said so: no probe
  EXPECT_EQ(call(Json{{"printer", "Gone"}}), error("printer-offline"));
  EXPECT_EQ(threads_started, 1);
  EXPECT_EQ(call(Json{{"printer", "Laser"}}), success);
  EXPECT_EQ(threads_started, 1);
  EXPECT_EQ(prints(), 1u);
}

TEST_F(PrintPageCommand, OfTwoEntriesWithTheNameTheLaterDecides) {
  spooler.printers.push_back(printer(u"Twin", u"usb://1", platform::printer_status_offline));
  spooler.printers.push_back(printer(u"Twin", u"usb://2", platform::printer_status_paused));
  // With two entries of the same name, the later one decides: first the paused entry, which still
  // prints, then, after the swap, the offline one.
  EXPECT_EQ(call(Json{{"printer", "Twin"}}), success);  // attention still prints
  std::swap(spooler.printers[1], spooler.printers[2]);
  EXPECT_EQ(call(Json{{"printer", "Twin"}}), error("printer-offline"));
}

TEST_F(PrintPageCommand, ALookupThatEndsAbnormallyOrCannotRun) {
  spooler.printers.push_back(printer(u"Net", u"IP_127.0.0.2"));
  PrintPageParts no_threads = parts();
  no_threads.platform.spawn_detached = [](std::move_only_function<void()>) -> platform::Result<> {
    return platform::fail("no threads");
  };
  std::promise<InvokeResponse> answer;
  auto make_call = [&](PrintPageParts p) {
    platform::Invocation invocation;
    invocation.message.command = "print_page";
    invocation.message.payload = Json{{"printer", "Net"}};
    // The caller is the real main window, so these calls get past the window check and reach the
    // lookup.
    invocation.message.caller = *headless.handle().get_webview_window("main");
    // A promise can be set only once, so a fresh one is made for each call.
    answer = {};
    invocation.responder =
        platform::InvokeResponder("print_page", [&answer](InvokeResponse r) { answer.set_value(r); });
    runtime->spawn(print_page(std::move(invocation), std::move(p)));
    return answer.get_future().get();
  };
  // When the probe thread for the IP port cannot start, the lookup gives printer-not-found.
  EXPECT_EQ(make_call(no_threads), error("printer-not-found"));

  // A blocking pool that cannot start a thread for the lookup: the run time cancels it.
  platform::Runtime starved(
      1, std::make_unique<platform::BlockingPool>(4, std::chrono::seconds(1), [](auto) { return false; }));
  EXPECT_EQ(make_call(parts(&starved)), error("printer-not-found"));
  EXPECT_EQ(prints(), 0u);
}

TEST_F(PrintPageCommand, AnswersOfThePrintJob) {
  refuse_hand_over = true;
  // The webview refused the job, so no print ran and no paper was written, and the answer is
  // print-failed.
  EXPECT_EQ(call(Json{{"printer", "Laser"}, {"paper", {210, 297, 5}}}), error("print-failed"));
  EXPECT_EQ(prints(), 0u);
  EXPECT_TRUE(side().level9_writes.empty());  // no job ran
  refuse_hand_over = false;

  // A failed print with printer_unavailable is answered printer-offline, while a print that
  // finished with other_error is answered print-failed.
  web.controller->print->complete_with = {{platform::print_failed, PrintStatus::printer_unavailable}};
  EXPECT_EQ(call(Json{{"printer", "Laser"}}), error("printer-offline"));
  web.controller->print->complete_with = {{platform::print_ok, PrintStatus::other_error}};
  EXPECT_EQ(call(Json{{"printer", "Laser"}}), error("print-failed"));

  // The print lets go of its handler: the channel closes; the device mode is still restored.
  web.controller->print->drop_handler = true;
  EXPECT_EQ(call(Json{{"printer", "Laser"}, {"paper", {210, 297, 5}}}), error("print-failed"));
  EXPECT_FALSE(side().user_devmode.has_value());
  web.controller->print->drop_handler = false;

  web.environment->create_fails = true;
  EXPECT_EQ(call(Json{{"printer", "Laser"}}), error("print-failed"));
  // Without a print object the answer is unsupported, and the paper that was asked for is still
  // put back afterwards.
  web.controller->print = nullptr;
  EXPECT_EQ(call(Json{{"printer", "Laser"}, {"paper", {148, 210, 5}}}), error("unsupported"));
  EXPECT_FALSE(side().user_devmode.has_value());
  EXPECT_EQ(spooler.open_handles(), 0u);
}

}  // namespace
}  // namespace minro::printing
