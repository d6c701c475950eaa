/*
 * Runs blocking jobs on detached worker threads, up to a cap, started on demand and ending after
 * keep_alive idle. submit queues the job and either wakes an idle worker or starts a new one;
 * workers drain the queue under the one mutex. The destructor stops new submissions and waits
 * until every worker has left, after queued jobs have run.
 */
#include "platform/core/blocking_pool.hpp"

#include <system_error>
#include <thread>

namespace minro::platform {

namespace {
bool start_std_thread(std::move_only_function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
}  // namespace

// A cap of zero becomes one; a missing starter falls back to a detached std::thread.
BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive, ThreadStarter start_thread)
    : max_threads_(max_threads == 0 ? 1 : max_threads),
      keep_alive_(keep_alive),
      start_thread_(start_thread ? std::move(start_thread) : ThreadStarter(start_std_thread)) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  // Workers exit only once the queue is empty, so queued jobs still run before this returns.
  all_done_.wait(lock, [this] { return threads_ == 0; });
}

bool BlockingPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  jobs_.push_back(std::move(job));
  // Enough idle workers for every queued job means no new thread is needed.
  if (idle_ >= jobs_.size()) {
    work_ready_.notify_one();
    return true;
  }
  if (threads_ < max_threads_) {
    // Counted before unlocking so concurrent submits cannot start more than the cap.
    ++threads_;
    lock.unlock();
    bool started = start_thread_([this] { worker(); });
    lock.lock();
    // If other workers remain, the job stays queued for them and submit still succeeds.
    if (!started) {
      --threads_;
      if (threads_ == 0) {
        // Nobody will ever run it: hand the failure back to the caller.
        jobs_.pop_back();
        all_done_.notify_all();
        return false;
      }
    }
  }
  return true;
}

void BlockingPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) break;
      ++idle_;
      // Returns false only on timeout with no work, which ends this worker.
      bool woke = work_ready_.wait_for(lock, keep_alive_, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!woke) break;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // release what the job captured before taking the lock again
    lock.lock();
  }
  --threads_;
  if (threads_ == 0) all_done_.notify_all();
}

}  // namespace minro::platform
