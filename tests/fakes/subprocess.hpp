// Running programs from tests: wait for one to end, or start one and stop it later.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace minro::testing {

// Runs `argv` (looked up on PATH) with its output discarded; the exit status, or -1 when
// it could not start or did not end normally.
int run_command(const std::vector<std::string>& argv);

// A started program, killed and reaped when the object goes.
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
