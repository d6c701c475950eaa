// Several print_page calls in flight at once: each has its own lookup on the blocking pool,
// its own channel and its own job on the main thread, and each is answered once.
#include <gtest/gtest.h>

#include "fakes/fake_print.hpp"
#include "fakes/fake_spooler.hpp"
#include "fakes/headless_app.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/core/thread.hpp"
#include "platform/net/tcp_connect.hpp"
#include "printing/print_page_command.hpp"

namespace minro::printing {
namespace {

using platform::InvokeResponse;
using platform::Json;

TEST(PrintPageConcurrency, CallsInFlightTogetherAreEachAnsweredOnce) {
  platform::Runtime runtime(4);
  testing::FakeSpooler spooler;
  testing::FakePrinter laser;
  laser.name = u"Laser";
  laser.port = u"usb://Maker/Model";
  laser.devmode.papers = {{9, {2100, 2970}, u"A4"}, {11, {1480, 2100}, u"A5"}};
  spooler.printers.push_back(laser);
  testing::FakePrintObjects web;
  web.controller->print->complete_with = {{platform::print_ok, platform::PrintStatus::succeeded}};

  testing::HeadlessApp headless;
  platform::AppBuilder builder;
  builder.invoke_handler([&](platform::Invocation&& invocation) {
    auto app = headless.handle();
    runtime.spawn(print_page(
        std::move(invocation),
        PrintPageParts{PrintingPlatform{spooler, runtime, platform::spawn_detached_thread, platform::tcp_reachable},
                       [app](const std::shared_ptr<platform::Webview>& webview, auto fn) {
                         return app.run_on_webview(webview, std::move(fn));
                       }}));
    return true;
  });
  ASSERT_TRUE(headless.build(builder));
  auto page = headless.open_window("main");
  page->objects = web.objects();

  constexpr int calls = 16;
  std::vector<InvokeResponse> answers;
  for (int i = 0; i < calls; ++i) {
    Json args{{"printer", i % 4 == 3 ? "Missing" : "Laser"}};
    if (i % 2 == 1) args["paper"] = {148, 210, 5};
    page->invoke_async("print_page", args, "https://app.tolvhq.io/index.html",
                       [&answers](InvokeResponse r) { answers.push_back(std::move(r)); });
  }
  platform::main_thread::run_until([&] { return answers.size() == calls; });
  platform::main_thread::post([] {});
  platform::main_thread::run_until([] { return true; });
  ASSERT_EQ(answers.size(), static_cast<std::size_t>(calls));
  const auto missing = std::count(answers.begin(), answers.end(), InvokeResponse{false, R"("printer-not-found")"});
  const auto printed = std::count(answers.begin(), answers.end(), InvokeResponse{true, "null"});
  EXPECT_EQ(missing, calls / 4);
  EXPECT_EQ(printed, calls - calls / 4);
  // Jobs run one at a time on the main thread: each put back what it found.
  EXPECT_FALSE(spooler.printers.front().devmode.user_devmode.has_value());
  EXPECT_EQ(spooler.open_handles(), 0u);
}

}  // namespace
}  // namespace minro::printing
