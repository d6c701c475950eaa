// Operating-system threads with a chosen stack reservation and name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/result.hpp"

namespace minro::platform {

struct ThreadOptions {
  std::string name;            // empty: unnamed (Linux keeps at most 15 bytes)
  std::size_t stack_size = 0;  // 0: the platform's default; else reserved, not committed
};

class JoinableThread {
 public:
  JoinableThread() = default;
  JoinableThread(JoinableThread&&) noexcept;
  JoinableThread& operator=(JoinableThread&&) noexcept;
  ~JoinableThread();  // joins when still joinable
  void join();

 private:
  friend Result<JoinableThread> spawn_thread(ThreadOptions, std::move_only_function<void()>);
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Starts `body` on a new thread; the error carries the system's description.
Result<JoinableThread> spawn_thread(ThreadOptions options, std::move_only_function<void()> body);
// Starts `body` on a new thread with the default stack and no name, and detaches it.
Result<> spawn_detached_thread(std::move_only_function<void()> body);

}  // namespace minro::platform
