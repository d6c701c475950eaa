// A pool of threads for work that blocks (spooler queries, probe waits). It grows when
// every thread is busy, up to a limit, and lets idle threads go after a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace minro::platform {

class BlockingPool {
 public:
  // Starts one detached thread running `body`; false when no thread could be started.
  using ThreadStarter = std::function<bool(std::move_only_function<void()> body)>;

  explicit BlockingPool(std::size_t max_threads = 64, std::chrono::milliseconds keep_alive = std::chrono::seconds(10),
                        ThreadStarter start_thread = {});
  // Runs what is queued, then waits for every thread to end.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues a job. False when the pool has no thread and cannot start one; the job is then
  // dropped unrun.
  [[nodiscard]] bool submit(std::move_only_function<void()> job);

 private:
  void worker();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  const std::size_t max_threads_;
  const std::chrono::milliseconds keep_alive_;
  ThreadStarter start_thread_;
};

}  // namespace minro::platform
