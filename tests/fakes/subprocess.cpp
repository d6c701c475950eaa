/*
 * Starts a program with posix_spawnp and owns its pid: the object holding a positive pid kills and
 * reaps it when destroyed, unless wait has already reaped it, and a move leaves the source with
 * -1.
 */
#include "fakes/subprocess.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace minro::testing {
namespace {

pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // No file actions, so the child inherits the standard streams and every descriptor not marked
  // close-on-exec.
  return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : pid_(spawn(argv)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait_status(pid_);
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = wait_status(pid_);
  // Cleared so the destructor never signals a pid that is already reaped and may be reused.
  pid_ = -1;
  return status;
}

}  // namespace minro::testing
