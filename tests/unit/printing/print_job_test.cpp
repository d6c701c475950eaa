/*
 * Tests run_print_job, which sets print settings on fake web-view print objects, swaps the
 * printer's device mode when a paper is given, prints, and answers through a oneshot channel once
 * the completion handler runs. The Job fixture owns an io_context, the fake spooler and print
 * objects, and the receiving end. run() starts a coroutine that waits on the receiver, and
 * answer() runs the ready work without blocking. Tests drive completion by invoking the last
 * handler the fake print interface recorded, and they check that the swap is restored and the
 * channel answered exactly once.
 */
#include "printing/print_job.hpp"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_print.hpp"
#include "fakes/fake_spooler.hpp"

namespace minro::printing {
namespace {

using platform::PrintMediaSize;
using platform::PrintOrientation;
using platform::PrintStatus;
using testing::FakeDevMode;
using testing::FakePrinter;
using testing::FakePrintObjects;
using testing::FakeSpooler;

constexpr std::uint16_t a4 = 9, a5 = 11, letter = 1;

// What the receiving end of a result channel holds right now.
struct Received {
  bool answered = false;               // a message, or the channel closed
  std::optional<PrintResult> message;  // nullopt with answered: closed without a message
};

// Suspends until the channel yields a message or closes, then records the outcome; both pointers
// must outlive the io_context's run.
asio::awaitable<void> receive_into(platform::oneshot::Receiver<PrintResult>* receiver, Received* got) {
  got->message = co_await receiver->receive();
  got->answered = true;
}

void start_receiving(asio::io_context& io, platform::oneshot::Receiver<PrintResult>& receiver, Received& got) {
  asio::co_spawn(io, receive_into(&receiver, &got), asio::detached);
}

// For a channel whose answer is already there (sent, or the sender gone).
Received poll(platform::oneshot::Receiver<PrintResult>& receiver) {
  asio::io_context io;
  Received got;
  start_receiving(io, receiver, got);
  // run returns as soon as the single coroutine finishes, which is immediate because the answer is
  // already there.
  io.run();
  return got;
}

struct Job {
  // Declared first, so it outlives the senders that the print objects may still hold.
  asio::io_context io;
  Received got;
  FakeSpooler spooler;
  FakePrintObjects web;
  platform::oneshot::Receiver<PrintResult> receiver;
  // The user's device mode before any swap; swapped_now compares against it.
  FakeDevMode user_before = testing::make_fake_devmode(letter, platform::dmorient_portrait, u"Letter");

  Job() {
    FakePrinter printer;
    printer.name = u"Laser";
    printer.port = u"usb://Maker/Model";
    printer.devmode.papers = {{letter, {2159, 2794}, u"Letter"}, {a4, {2100, 2970}, u"A4"}, {a5, {1480, 2100}, u"A5"}};
    printer.devmode.user_devmode = user_before;
    spooler.printers.push_back(printer);
  }
  testing::FakeDevModeSide& side() { return spooler.printers.front().devmode; }
  // Each run makes a new channel and starts receiving again. The sender goes into the request, so
  // an answer comes only when the job or its handler sends through it or drops it.
  void run(std::optional<Paper> paper, std::string name = "Laser") {
    auto [sender, rx] = platform::oneshot::channel<PrintResult>();
    receiver = std::move(rx);
    start_receiving(io, receiver, got);
    run_print_job(spooler, PrintRequest{paper, std::move(name), std::move(sender)}, web.objects());
  }
  // The answer so far, without waiting.
  const Received& answer() {
    // restart is needed because an io_context that ran out of work stays stopped; poll then runs
    // only what is ready.
    io.restart();
    io.poll();
    return got;
  }
  const testing::FakePrintValues& settings() { return web.environment->created.back()->values; }
  bool swapped_now() { return side().user_devmode != user_before; }
  void complete(platform::PrintErrorCode code, PrintStatus status) {
    // Calls the most recently registered completion handler, as the web view would.
    web.controller->print->handlers.back()->invoke(code, status);
  }
};

// Without a paper no spooler call is made. Settings are in inches: 210/25.4 by 297/25.4, with
// 10/25.4 margins, set in the listed order and with no media size.
TEST(RunPrintJob, WithoutPaperPrintsA4InPortraitWithTenMillimetreMarginsAndLeavesTheSpoolerAlone) {
  Job job;
  job.run(std::nullopt);
  EXPECT_TRUE(job.spooler.calls.empty());
  const auto& v = job.settings();
  EXPECT_EQ(*v.page_width, 8.267716535433072);
  EXPECT_EQ(*v.page_height, 11.692913385826772);
  EXPECT_EQ(*v.orientation, PrintOrientation::portrait);
  for (auto margin : {v.margin_top, v.margin_bottom, v.margin_left, v.margin_right})
    EXPECT_EQ(*margin, 0.3937007874015748);
  EXPECT_EQ(*v.backgrounds, true);
  EXPECT_EQ(*v.header_and_footer, false);
  EXPECT_FALSE(v.media_size.has_value());
  EXPECT_EQ(*v.printer_name, "Laser");
  EXPECT_EQ(
      job.web.environment->created.back()->calls,
      (std::vector<std::string>{"page_width", "page_height", "orientation", "margin_top", "margin_bottom",
                                "margin_left", "margin_right", "backgrounds", "header_and_footer", "printer_name"}));
  EXPECT_FALSE(job.answer().answered);  // waits for the completion
  job.complete(platform::print_ok, PrintStatus::succeeded);
  const auto& got = job.answer();
  ASSERT_TRUE(got.answered && got.message);
  EXPECT_TRUE(got.message->has_value());
}

// The page sides are the shorter and longer side divided by 25.4, and landscape is used only when
// the width is greater. A custom media size is set only without a swap and only when the size is
// not A4 after rounding, so 210.4 x 297.4 counts as A4.
TEST(RunPrintJob, ShortSideByLongSideLandscapeWhenWiderAndTheMediaSizeRule) {
  struct Case {
    Paper paper;
    bool driver_has_paper;  // the swap can match it
    PrintOrientation orientation;
    bool custom_media;
  };
  for (const Case& c : std::vector<Case>{
           {{297, 210, 20}, true, PrintOrientation::landscape, false},   // swap in force
           {{297, 210, 20}, false, PrintOrientation::landscape, false},  // no swap, still A4
           {{210.4, 297.4, 5}, false, PrintOrientation::portrait, false},
           {{148, 210, 5}, false, PrintOrientation::portrait, true},  // A5 without a swap: custom
           {{148, 210, 5}, true, PrintOrientation::portrait, false},  // never with a swap
           {{250, 250, 0}, false, PrintOrientation::portrait, true},  // equal sides: portrait
           {{-5, 0, -1}, false, PrintOrientation::portrait, true},
       }) {
    SCOPED_TRACE(::testing::Message() << c.paper.widthMm << " x " << c.paper.heightMm);
    Job job;
    // Leaving only Letter gives the swap no match, so the job prints without one.
    if (!c.driver_has_paper) job.side().papers = {{letter, {2159, 2794}, u"Letter"}};
    job.run(c.paper);
    EXPECT_EQ(job.swapped_now(), c.driver_has_paper);
    const auto& v = job.settings();
    EXPECT_EQ(*v.page_width, std::min(c.paper.widthMm, c.paper.heightMm) / 25.4);
    EXPECT_EQ(*v.page_height, std::max(c.paper.widthMm, c.paper.heightMm) / 25.4);
    EXPECT_EQ(*v.orientation, c.orientation);
    EXPECT_EQ(*v.margin_left, c.paper.marginMm / 25.4);
    EXPECT_EQ(v.media_size == PrintMediaSize::custom, c.custom_media);
    // Completion restores the swap and closes every handle.
    job.complete(platform::print_ok, PrintStatus::succeeded);
    EXPECT_FALSE(job.swapped_now());
    EXPECT_EQ(job.spooler.open_handles(), 0u);
  }
}

// A non-negative code with succeeded is success, and a negative one is print-failed.
// printer_unavailable is printer-offline whatever the code. Any other status, including a value
// outside the enum, is print-failed.
TEST(RunPrintJob, CompletionOutcomes) {
  struct Case {
    platform::PrintErrorCode code;
    PrintStatus status;
    PrintResult expected;
  };
  for (const Case& c : std::vector<Case>{
           {0, PrintStatus::succeeded, {}},
           {1, PrintStatus::succeeded, {}},
           {-1, PrintStatus::succeeded, std::unexpected(std::string("print-failed"))},
           {0, PrintStatus::printer_unavailable, std::unexpected(std::string("printer-offline"))},
           {-2147467259, PrintStatus::printer_unavailable, std::unexpected(std::string("printer-offline"))},
           {0, PrintStatus::other_error, std::unexpected(std::string("print-failed"))},
           {0, static_cast<PrintStatus>(7), std::unexpected(std::string("print-failed"))},
       }) {
    Job job;
    job.run(Paper{210, 297, 5});
    ASSERT_TRUE(job.swapped_now());
    job.complete(c.code, c.status);
    EXPECT_FALSE(job.swapped_now());
    const auto& got = job.answer();
    ASSERT_TRUE(got.message.has_value());
    EXPECT_EQ(*got.message, c.expected);
    // A second call changes nothing.
    const auto writes = job.side().level9_writes.size();
    // A second invocation writes no further device mode.
    job.complete(0, PrintStatus::succeeded);
    EXPECT_EQ(job.side().level9_writes.size(), writes);
  }
}

// Without a controller or print interface the answer is unsupported. Every other failure before
// printing, including each settings setter, answers print-failed. Each one must first restore the
// swap, which gives two level 9 writes.
TEST(RunPrintJob, EveryFailureBeforeThePrintRestoresThenAnswers) {
  struct Case {
    std::string what;
    std::function<void(Job&)> arrange;
    std::string answer;
  };
  std::vector<Case> cases = {
      {"no print interface", [](Job& j) { j.web.controller->print = nullptr; }, "unsupported"},
      {"no controller", [](Job& j) { j.web.controller = nullptr; }, "unsupported"},
      {"no environment", [](Job& j) { j.web.environment = nullptr; }, "print-failed"},
      {"settings not made", [](Job& j) { j.web.environment->create_fails = true; }, "print-failed"},
      {"print refused", [](Job& j) { j.web.controller->print->print_fails = true; }, "print-failed"},
  };
  // One case per setter, with only that setter failing.
  for (std::string setter : {"page_width", "page_height", "orientation", "margin_top", "margin_bottom", "margin_left",
                             "margin_right", "backgrounds", "header_and_footer", "media_size", "printer_name"}) {
    cases.push_back({setter, [setter](Job& j) { j.web.environment->failing_setters.insert(setter); }, "print-failed"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    c.arrange(job);
    job.run(Paper{210, 297, 5});
    if (c.what == "media_size") {
      // A4 never sets the media size: the print goes ahead.
      EXPECT_FALSE(job.answer().answered);
      continue;
    }
    EXPECT_FALSE(job.swapped_now());
    EXPECT_EQ(job.side().level9_writes.size(), 2u);  // the swap and its restore
    const auto& got = job.answer();
    ASSERT_TRUE(got.message.has_value());
    EXPECT_EQ(*got.message, std::unexpected(c.answer));
    EXPECT_EQ(job.spooler.open_handles(), 0u);
  }
  // An A5 request with no matching paper does set the custom media size, so the setter's refusal
  // fails the job.
  Job custom;  // the media-size setter refusing a custom size (no swap: the driver has no A5)
  custom.side().papers = {{letter, {2159, 2794}, u"Letter"}};
  custom.web.environment->failing_setters.insert("media_size");
  custom.run(Paper{148, 210, 5});
  ASSERT_TRUE(custom.answer().message.has_value());
  EXPECT_EQ(*custom.answer().message, std::unexpected(std::string("print-failed")));
}

// Clearing the handlers destroys the only one; the job then restores the device mode and the
// channel closes without a message.
TEST(RunPrintJob, AJobThatIsNeverCalledBackStillRestoresAndClosesTheChannel) {
  Job job;
  job.run(Paper{210, 297, 5});
  ASSERT_TRUE(job.swapped_now());
  job.web.controller->print->handlers.clear();  // the web view lets go of the handler
  EXPECT_FALSE(job.swapped_now());
  const auto& got = job.answer();
  EXPECT_TRUE(got.answered);
  EXPECT_FALSE(got.message.has_value());
}

// When installing fails, the job prints with the printer's current settings and completion has
// nothing to restore.
TEST(RunPrintJob, ASwapThatFailsStillPrintsWithTheCurrentSettings) {
  Job job;
  job.side().set_fails = true;
  job.run(Paper{210, 297, 5});
  EXPECT_TRUE(job.side().level9_writes.empty());
  ASSERT_EQ(job.web.controller->print->printed.size(), 1u);
  job.complete(0, PrintStatus::succeeded);
  EXPECT_TRUE(job.side().level9_writes.empty());
  EXPECT_TRUE(job.answer().message->has_value());
}

// Delivery sees the device mode already restored. The second call finds the cell empty and neither
// restores nor delivers, so there are two writes: the swap and one restore.
TEST(RestoreAndDeliver, RestoresBeforeDeliveringAndOnlyOnce) {
  Job job;
  auto saved = swap_printer_devmode(job.spooler, "Laser", Paper{148, 210, 5});
  ASSERT_TRUE(saved.has_value());
  SavedDefaultsCell cell(std::move(saved));
  std::vector<bool> restored_at_delivery;
  PrintResultSlot slot([&](PrintResult) { restored_at_delivery.push_back(!job.swapped_now()); });
  restore_and_deliver(job.spooler, cell, slot, {});
  restore_and_deliver(job.spooler, cell, slot, {});
  EXPECT_EQ(restored_at_delivery, std::vector<bool>{true});
  EXPECT_EQ(job.side().level9_writes.size(), 2u);
}

// With the receiver dropped, delivery has no effect; with the receiver alive, the error arrives
// intact.
TEST(DeliverPrintResult, DropsTheResultWhenNobodyListens) {
  auto [sender, receiver] = platform::oneshot::channel<PrintResult>();
  { auto gone = std::move(receiver); }
  deliver_print_result(std::move(sender), {});  // no effect, no failure
  auto [sender2, receiver2] = platform::oneshot::channel<PrintResult>();
  deliver_print_result(std::move(sender2), std::unexpected(std::string("printer-offline")));
  EXPECT_EQ(*poll(receiver2).message, std::unexpected(std::string("printer-offline")));
}

}  // namespace
}  // namespace minro::printing
