/*
 * Tests the coroutine Runtime, its BlockingPool and two channels. Tasks are asio awaitables handed
 * to Runtime::spawn. spawn_blocking moves a callable onto the blocking pool and resumes the
 * awaiting task with a JoinResult holding the value or a JoinError. The run helper bridges a test
 * thread to the runtime through a promise. oneshot carries one value, and report carries many
 * until every sender is gone.
 */
#include "platform/core/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>

#include "platform/core/oneshot_channel.hpp"
#include "platform/core/report_channel.hpp"

namespace minro::platform {
namespace {

using namespace std::chrono_literals;

// Coroutines take what they use as parameters: a lambda's captures would not outlive the
// first suspension.
template <class T>
asio::awaitable<void> deliver(std::promise<T>* result, std::function<asio::awaitable<T>()> task) {
  // result is a raw pointer, so the promise must outlive the task; run keeps it alive by waiting
  // on its future.
  result->set_value(co_await task());
}

// Runs `task` on the run time and waits for the value it produces.
template <class T>
T run(Runtime& runtime, std::function<asio::awaitable<T>()> task) {
  std::promise<T> result;
  auto future = result.get_future();
  runtime.spawn(deliver<T>(&result, std::move(task)));
  // Blocks the calling thread until the value is set; called from a runtime worker it would hold
  // that worker meanwhile.
  return future.get();
}

asio::awaitable<void> meet_in_blocking_job(Runtime* runtime, std::latch* both_blocking, std::latch* done,
                                           std::atomic<int>* sum, int value) {
  // The job copies its captures, so it needs nothing from this frame while it blocks.
  auto r = co_await runtime->spawn_blocking([=] {
    // The latch opens only once both jobs run at the same time, which needs two blocking threads
    // and a worker free to start the second task.
    both_blocking->arrive_and_wait();
    return value;
  });
  *sum += *r;
  done->count_down();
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
  // An exception escaping the job comes back as panicked rather than being rethrown.
  EXPECT_EQ(thrown, std::unexpected(JoinError::panicked));

  auto nothing = run<JoinResult<void>>(
      runtime, [&]() -> asio::awaitable<JoinResult<void>> { co_return co_await runtime.spawn_blocking([] {}); });
  EXPECT_TRUE(nothing.has_value());
}

TEST(Runtime, ABlockingJobWithNoThreadToRunItIsCancelled) {
  // A thread starter that always fails, so the pool can start no thread for the job.
  auto never = [](std::move_only_function<void()>) { return false; };
  Runtime runtime(1, std::make_unique<BlockingPool>(4, 1s, never));
  auto result = run<JoinResult<int>>(runtime, [&]() -> asio::awaitable<JoinResult<int>> {
    co_return co_await runtime.spawn_blocking([] { return 1; });
  });
  EXPECT_EQ(result, std::unexpected(JoinError::cancelled));
}

TEST(Runtime, AwaitingBlockingWorkDoesNotHoldTheWorker) {
  // One worker, two tasks whose blocking jobs wait for each other: this finishes only if
  // the worker is free while the jobs block.
  Runtime runtime(1);
  std::latch both_blocking(2), done(2);
  std::atomic<int> sum{0};
  runtime.spawn(meet_in_blocking_job(&runtime, &both_blocking, &done, &sum, 1));
  runtime.spawn(meet_in_blocking_job(&runtime, &both_blocking, &done, &sum, 2));
  done.wait();
  EXPECT_EQ(sum.load(), 3);
}

TEST(BlockingPool, GrowsForConcurrentJobsUpToItsLimit) {
  BlockingPool pool(3, 1s);
  std::atomic<int> running{0}, peak{0};
  std::promise<void> release;
  auto go = release.get_future().share();
  std::atomic<int> finished{0};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      // Compare-exchange loop: p holds the last seen peak and is reloaded on each failed exchange;
      // the loop ends once peak is at least now.
      int now = ++running;
      for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {
      }
      go.wait();
      --running;
      ++finished;
    }));
  }
  // Gives the pool time to start threads; with a limit of 3 the other three jobs cannot run yet.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peak.load(), 3);
  release.set_value();
  while (finished < 6) std::this_thread::sleep_for(1ms);
}

TEST(OneshotChannel, CarriesOneMessageOrReportsTheSenderGone) {
  Runtime runtime(2);
  {
    auto [tx, rx] = oneshot::channel<std::string>();
    // send reports true here because the receiver still exists.
    std::thread sender([tx = std::move(tx)]() mutable { EXPECT_TRUE(std::move(tx).send("done")); });
    auto got = run<std::optional<std::string>>(runtime, [&rx]() { return rx.receive(); });
    sender.join();
    EXPECT_EQ(got, "done");
  }
  {
    auto [tx, rx] = oneshot::channel<std::string>();
    // Destroying the sender without sending makes receive produce nullopt.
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
    // A copied sender; the channel stays open while any copy lives.
    auto second = first;
    std::thread t([s = second] { s.send(7); });
    t.join();
  }
  auto soon = std::chrono::steady_clock::now() + 50ms;
  auto got = rx.receive_until(soon);
  ASSERT_TRUE(std::holds_alternative<int>(got));
  EXPECT_EQ(std::get<int>(got), 7);
  // first is still alive, so an empty queue gives TimedOut rather than Closed.
  EXPECT_TRUE(std::holds_alternative<report::TimedOut>(rx.receive_until(std::chrono::steady_clock::now() + 20ms)))
      << "a sender is still alive";

  first.send(8);
  { auto last = std::move(first); }
  // After the last sender is gone, the 8 it queued is still delivered first.
  auto queued = rx.receive_until(std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(std::holds_alternative<int>(queued)) << "queued reports come before closed";
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(std::holds_alternative<report::Closed>(rx.receive_until(start + 5s)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "closed is reported at once";
}

}  // namespace
}  // namespace minro::platform

namespace minro::platform {
namespace {

asio::awaitable<void> hold_in_blocking_job(Runtime* runtime, std::shared_ptr<int> token, std::latch* done) {
  // The job holds its own copy of token; use_count counts this frame, the test's copy and any
  // other live jobs.
  auto job = [token] { return token.use_count(); };
  auto seen = co_await runtime->spawn_blocking(std::move(job));
  EXPECT_GE(*seen, 1);
  done->count_down();
}

TEST(Runtime, WhatAJobCapturesIsReleasedExactlyOnce) {
  Runtime runtime(2);
  auto token = std::make_shared<int>(1);
  std::latch done(20);
  for (int i = 0; i < 20; ++i) runtime.spawn(hold_in_blocking_job(&runtime, token, &done));
  done.wait();
  // Jobs and frames are gone once every task has finished; only ours is left.
  for (int i = 0; i < 1000 && token.use_count() != 1; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace minro::platform
