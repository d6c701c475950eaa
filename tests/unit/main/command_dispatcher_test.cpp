/*
 * Tests command_dispatcher through a headless application whose invoke handler passes every call
 * to it, together with a set of tasks and the fixture's runtime. echo_tasks supplies coroutine
 * tasks that answer with their own name and, for print_page, the arguments received, so a response
 * shows which task ran with what. start must run before any invoke: it builds the program context,
 * optionally grants extra names, builds the application and opens the "main" page.
 */
#include "main/command_dispatcher.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <latch>
#include <set>

#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"
#include "platform/core/main_thread.hpp"

namespace minro {
namespace {

using namespace platform;

// Tasks that answer with what they received, so the test sees which task ran with what.
CommandTasks echo_tasks(std::shared_ptr<std::latch> both_running = nullptr) {
  CommandTasks tasks;
  tasks.print_page = [both_running](Invocation invocation) -> asio::awaitable<void> {
    // Each print_page task counts down and then blocks until the count reaches zero, so with a
    // latch of 2 no task can answer until a second one has started.
    if (both_running) {
      both_running->count_down();
      both_running->wait();
    }
    invocation.responder.resolve(Json{{"task", "print_page"}, {"args", std::get<Json>(invocation.message.payload)}});
    co_return;
  };
  // Receives only the responder, never the message, so the arguments cannot change its answer.
  tasks.printers = [](InvokeResponder responder) -> asio::awaitable<void> {
    responder.resolve(Json{{"task", "printers"}});
    co_return;
  };
  return tasks;
}

struct Dispatcher : ::testing::Test {
  Runtime runtime{2};
  testing::HeadlessApp headless;
  std::shared_ptr<testing::HeadlessWebview> page;

  void start(CommandTasks tasks, std::initializer_list<const char*> also_granted = {}) {
    auto context = *testing::program_context();
    auto& table = context.permission_set.granted_commands;
    // Each extra name gets the same grants as "printers", so it passes the permission check and
    // only the dispatcher's own name comparison can turn it away; that is why the expected error
    // says "not found" rather than "not allowed by ACL".
    for (const char* name : also_granted) table[name] = table["printers"];
    AppBuilder builder;
    builder.invoke_handler(
        [this, tasks](Invocation&& invocation) { return command_dispatcher(std::move(invocation), tasks, runtime); });
    ASSERT_TRUE(headless.build(builder, std::move(context)));
    page = headless.open_window("main");
  }
};

TEST_F(Dispatcher, NamesAreComparedAsExactBytes) {
  const char* near_misses[] = {"Print_page", "PRINTERS", " printers", "printers ", "print-page", "print_pag"};
  start(echo_tasks(), {"Print_page", "PRINTERS", " printers", "printers ", "print-page", "print_pag"});
  for (const char* name : near_misses) {
    EXPECT_EQ(page->invoke(name, Json::object()),
              (InvokeResponse{false, Json(fmt::format("Command {} not found", name)).dump()}))
        << name;
  }
  EXPECT_EQ(Json::parse(page->invoke("print_page", Json{{"printer", "P"}}).json)["task"], "print_page");
}

TEST_F(Dispatcher, PrintersIgnoresWhateverArgumentsItGets) {
  start(echo_tasks());
  // An empty object, a populated object, JSON null and raw bytes must all give the identical
  // answer.
  for (const InvokeBody& args : {InvokeBody{Json::object()}, InvokeBody{Json{{"printer", 1}, {"x", Json::array()}}},
                                 InvokeBody{Json(nullptr)}, InvokeBody{std::vector<std::uint8_t>{1, 2, 3}}}) {
    EXPECT_EQ(page->invoke("printers", args), (InvokeResponse{true, R"({"task":"printers"})"}));
  }
}

TEST_F(Dispatcher, TwoCallsAtOnceAreTwoIndependentTasks) {
  // Each task waits until the other runs too: only independent tasks get past the latch.
  start(echo_tasks(std::make_shared<std::latch>(2)));
  std::vector<InvokeResponse> answers;
  for (const char* printer : {"A", "B"}) {
    page->invoke_async("print_page", Json{{"printer", printer}}, "https://app.tolvhq.io/",
                       [&answers](InvokeResponse r) { answers.push_back(std::move(r)); });
  }
  // Runs the main thread until both callbacks have fired; a set is compared because the answers
  // may arrive in either order.
  main_thread::run_until([&] { return answers.size() == 2; });
  std::set<std::string> printers;
  for (const auto& a : answers) printers.insert(Json::parse(a.json)["args"]["printer"]);
  EXPECT_EQ(printers, (std::set<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace minro
