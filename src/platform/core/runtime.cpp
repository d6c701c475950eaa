#include "platform/core/runtime.hpp"

#include <algorithm>

namespace minro::platform {

Runtime::Runtime(unsigned worker_threads, std::unique_ptr<BlockingPool> blocking)
    : keep_running_(asio::make_work_guard(io_)),
      blocking_(blocking ? std::move(blocking) : std::make_unique<BlockingPool>()) {
  if (worker_threads == 0) worker_threads = std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(worker_threads);
  for (unsigned i = 0; i < worker_threads; ++i) {
    workers_.emplace_back([this] { io_.run(); });
  }
}

Runtime::~Runtime() {
  keep_running_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  // Tasks that never finished still own resources; destroy them while the pool exists.
  blocking_.reset();
}

Runtime& Runtime::global() {
  // Never destroyed: detached tasks and blocking jobs may still run while the process ends.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace minro::platform
