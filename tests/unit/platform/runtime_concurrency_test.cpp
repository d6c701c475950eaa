#include "platform/core/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "platform/core/oneshot_channel.hpp"
#include "platform/core/report_channel.hpp"

namespace minro::platform {
namespace {

using namespace std::chrono_literals;

// Runs `task` on the run time and waits for the value it produces.
template <class T>
T run(Runtime& runtime, std::function<asio::awaitable<T>()> task) {
  std::promise<T> result;
  auto future = result.get_future();
  runtime.spawn([&result, task]() -> asio::awaitable<void> { result.set_value(co_await task()); }());
  return future.get();
}

TEST(Runtime, BlockingJobsGiveTheirValueOrTheReasonThereIsNone) {
  Runtime runtime(2);
  auto value = run<JoinResult<int>>(runtime, [&]() -> asio::awaitable<JoinResult<int>> {
    co_return co_await runtime.spawn_blocking([] { return 42; });
  });
  EXPECT_EQ(value, 42);

  auto thrown = run<JoinResult<int>>(runtime, [&]() -> asio::awaitable<JoinResult<int>> {
    co_return co_await runtime.spawn_blocking([]() -> int { throw std::runtime_error("boom"); });
  });
  EXPECT_EQ(thrown, std::unexpected(JoinError::panicked));

  auto nothing = run<JoinResult<void>>(runtime, [&]() -> asio::awaitable<JoinResult<void>> {
    co_return co_await runtime.spawn_blocking([] {});
  });
  EXPECT_TRUE(nothing.has_value());
}

TEST(Runtime, ABlockingJobWithNoThreadToRunItIsCancelled) {
  auto never = [](std::move_only_function<void()>) { return false; };
  Runtime runtime(1, std::make_unique<BlockingPool>(4, 1s, never));
  auto result = run<JoinResult<int>>(runtime, [&]() -> asio::awaitable<JoinResult<int>> {
    co_return co_await runtime.spawn_blocking([] { return 1; });
  });
  EXPECT_EQ(result, std::unexpected(JoinError::cancelled));
}

TEST(Runtime, AwaitingBlockingWorkDoesNotHoldTheWorker) {
  // One worker, two tasks each waiting on a blocking job that waits for the other's:
  // this finishes only if the worker is free while the jobs block.
  Runtime runtime(1);
  std::promise<void> first_started, second_started;
  auto a = first_started.get_future().share();
  auto b = second_started.get_future().share();
  std::promise<int> done_a, done_b;
  runtime.spawn([&]() -> asio::awaitable<void> {
    auto r = co_await runtime.spawn_blocking([&] { first_started.set_value(); b.wait(); return 1; });
    done_a.set_value(*r);
  }());
  runtime.spawn([&]() -> asio::awaitable<void> {
    auto r = co_await runtime.spawn_blocking([&] { second_started.set_value(); a.wait(); return 2; });
    done_b.set_value(*r);
  }());
  auto fa = done_a.get_future();
  auto fb = done_b.get_future();
  ASSERT_EQ(fa.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(fb.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(fa.get() + fb.get(), 3);
}

TEST(BlockingPool, GrowsForConcurrentJobsUpToItsLimit) {
  BlockingPool pool(3, 1s);
  std::atomic<int> running{0}, peak{0};
  std::promise<void> release;
  auto go = release.get_future().share();
  std::atomic<int> finished{0};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      int now = ++running;
      for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {}
      go.wait();
      --running;
      ++finished;
    }));
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peak.load(), 3);
  release.set_value();
  while (finished < 6) std::this_thread::sleep_for(1ms);
}

TEST(OneshotChannel, CarriesOneMessageOrReportsTheSenderGone) {
  Runtime runtime(2);
  {
    auto [tx, rx] = oneshot::channel<std::string>();
    std::thread sender([tx = std::move(tx)]() mutable { EXPECT_TRUE(std::move(tx).send("done")); });
    auto got = run<std::optional<std::string>>(runtime, [&rx]() { return rx.receive(); });
    sender.join();
    EXPECT_EQ(got, "done");
  }
  {
    auto [tx, rx] = oneshot::channel<std::string>();
    std::thread dropper([tx = std::move(tx)]() mutable { auto gone = std::move(tx); });
    auto got = run<std::optional<std::string>>(runtime, [&rx]() { return rx.receive(); });
    dropper.join();
    EXPECT_EQ(got, std::nullopt);
  }
  {
    auto [tx, rx] = oneshot::channel<int>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(std::move(tx).send(1)) << "nobody receives: the message is dropped";
  }
}

TEST(ReportChannel, DeadlineQueuedReportsAndClosedDetection) {
  auto [first, rx] = report::channel<int>();
  {
    auto second = first;
    std::thread t([s = second] { s.send(7); });
    t.join();
  }
  auto soon = std::chrono::steady_clock::now() + 50ms;
  auto got = rx.receive_until(soon);
  ASSERT_TRUE(std::holds_alternative<int>(got));
  EXPECT_EQ(std::get<int>(got), 7);
  EXPECT_TRUE(std::holds_alternative<report::TimedOut>(rx.receive_until(std::chrono::steady_clock::now() + 20ms)))
      << "a sender is still alive";

  first.send(8);
  { auto last = std::move(first); }
  auto queued = rx.receive_until(std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(std::holds_alternative<int>(queued)) << "queued reports come before closed";
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(std::holds_alternative<report::Closed>(rx.receive_until(start + 5s)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "closed is reported at once";
}

}  // namespace
}  // namespace minro::platform
