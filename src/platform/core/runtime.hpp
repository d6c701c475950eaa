// The asynchronous run time: worker threads that run command tasks written as C++20
// coroutines, and a separate blocking pool whose jobs a task awaits without holding a
// worker.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/blocking_pool.hpp"

namespace minro::platform {

// Why a blocking job gave no result.
enum class JoinError {
  panicked,   // the job ended abnormally (threw)
  cancelled,  // the run time could not run it (no thread could be started, or shutting down)
};

template <class T>
using JoinResult = std::expected<T, JoinError>;

class Runtime {
 public:
  explicit Runtime(unsigned worker_threads = 0, std::unique_ptr<BlockingPool> blocking = nullptr);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The program's run time, made on first use by any caller and kept for the process.
  static Runtime& global();

  asio::any_io_executor executor() { return io_.get_executor(); }
  BlockingPool& blocking_pool() { return *blocking_; }

  // Starts a task detached: nobody waits for it or reads its result.
  void spawn(asio::awaitable<void> task) { asio::co_spawn(io_, std::move(task), asio::detached); }

  // Runs `job` on the blocking pool; the awaiting task resumes on its own executor with the
  // job's value, or the reason there is none. (Not itself a coroutine: g++ 12 mishandles
  // temporaries inside co_await expressions.)
  //
  // g++ 12 destroys a temporary inside a co_await expression twice: name the job first,
  //   auto job = [captures] { ... };
  //   auto result = co_await runtime.spawn_blocking(std::move(job));
  template <class F>
  auto spawn_blocking(F job) -> asio::awaitable<JoinResult<std::invoke_result_t<F&>>> {
    using R = std::invoke_result_t<F&>;
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(JoinResult<R>)>(
        BlockingInitiation<R>{this}, asio::use_awaitable, std::move(job));
  }

 private:
  template <class R>
  struct BlockingInitiation {
    Runtime* runtime;
    template <class Handler, class F>
    void operator()(Handler handler, F job) const {
      auto executor = asio::get_associated_executor(handler, runtime->io_.get_executor());
      auto work = asio::make_work_guard(executor);
      auto shared = std::make_shared<Handler>(std::move(handler));
      auto finish = std::make_shared<std::move_only_function<void(JoinResult<R>)>>(
          [shared, work = std::move(work)](JoinResult<R> result) mutable {
            auto ex = work.get_executor();
            asio::post(ex, [shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); });
            work.reset();
          });
      bool queued =
          runtime->blocking_->submit([job = std::move(job), finish]() mutable { (*finish)(run_caught<R>(job)); });
      if (!queued) (*finish)(std::unexpected(JoinError::cancelled));
    }
  };

  template <class R, class F>
  static JoinResult<R> run_caught(F& job) {
    try {
      if constexpr (std::is_void_v<R>) {
        job();
        return {};
      } else {
        return job();
      }
    } catch (...) {
      return std::unexpected(JoinError::panicked);
    }
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  std::unique_ptr<BlockingPool> blocking_;
  std::vector<std::thread> workers_;
};

}  // namespace minro::platform
