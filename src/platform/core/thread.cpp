/*
 * Starts operating-system threads through pthreads, with an optional name and stack size.
 * start_thread builds the thread attributes, moves the name and body into a heap-allocated Start
 * and passes it to run, which takes ownership of it, names the thread and runs the body.
 * spawn_thread wraps the resulting pthread_t in a JoinableThread, whose destructor and move
 * assignment join it. spawn_detached_thread detaches the thread instead, so nothing waits for it.
 */
#include "platform/core/thread.hpp"

#include <pthread.h>

#include <system_error>

#include "platform/core/c_ptr.hpp"

namespace minro::platform {

struct JoinableThread::Handle {
  pthread_t thread{};
};

namespace {

struct Start {
  std::string name;
  std::move_only_function<void()> body;
};

void* run(void* arg) {
  // Takes ownership of the Start that start_thread released, so it is freed when run returns.
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  // The name is cut to its first 15 bytes, the most a thread name holds on Linux.
  if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

// The system's words alone: callers say what the thread was for.
std::unexpected<Error> thread_failure(int code) {
  return fail_platform(std::system_category().message(code), errno_cause(code));
}

Result<pthread_t> start_thread(ThreadOptions options, std::move_only_function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return thread_failure(rc);
  // Only the destroy call is owned: the attributes live on this stack.
  const c_ptr<pthread_attr_t, pthread_attr_destroy> initialised(&attr);
  if (options.stack_size != 0) {
    if (int rc = pthread_attr_setstacksize(&attr, options.stack_size); rc != 0) return thread_failure(rc);
  }
  auto start = std::make_unique<Start>(Start{std::move(options.name), std::move(body)});
  pthread_t thread{};
  if (int rc = pthread_create(&thread, &attr, run, start.get()); rc != 0) return thread_failure(rc);
  // Release happens only after pthread_create succeeds; on failure the unique_ptr still owns Start
  // and frees it, because no thread received it.
  start.release();  // the thread owns it now
  return thread;
}

}  // namespace

JoinableThread::JoinableThread(JoinableThread&&) noexcept = default;
JoinableThread& JoinableThread::operator=(JoinableThread&& other) noexcept {
  if (this != &other) {
    // The thread this object held is joined before it takes the other's handle, so that thread is
    // not left running with no owner.
    join();
    handle_ = std::move(other.handle_);
  }
  return *this;
}
JoinableThread::~JoinableThread() { join(); }

void JoinableThread::join() {
  if (handle_) {
    pthread_join(handle_->thread, nullptr);
    // Clearing the handle makes a later join or the destructor do nothing.
    handle_.reset();
  }
}

Result<JoinableThread> spawn_thread(ThreadOptions options, std::move_only_function<void()> body) {
  auto thread = start_thread(std::move(options), std::move(body));
  if (!thread) return std::unexpected(thread.error());
  JoinableThread joinable;
  joinable.handle_ = std::make_unique<JoinableThread::Handle>(JoinableThread::Handle{*thread});
  return joinable;
}

Result<> spawn_detached_thread(std::move_only_function<void()> body) {
  auto thread = start_thread(ThreadOptions{}, std::move(body));
  if (!thread) return std::unexpected(thread.error());
  pthread_detach(*thread);
  return {};
}

}  // namespace minro::platform
