// A program a test starts and stops later, or waits for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace minro::testing {

// `argv` (looked up on PATH) started with this process's standard streams, killed and
// reaped when the object goes.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Waits for the end and answers the exit status (-1 when it did not end normally).
  int wait();

 private:
  pid_t pid_ = -1;
};

}  // namespace minro::testing
