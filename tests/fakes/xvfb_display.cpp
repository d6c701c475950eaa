/*
 * Forks and execs Xvfb with a pipe's write end as its -displayfd, collects what it writes until a
 * newline, and owns the server's pid, sending SIGTERM and reaping it when the owning object goes.
 */
#include "fakes/xvfb_display.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace minro::testing {

platform::Result<XvfbDisplay> XvfbDisplay::start() {
  int fds[2];
  if (pipe(fds) != 0) return platform::fail("pipe failed");
  // Formatted before fork; the pipe is not close-on-exec, so Xvfb inherits the descriptor under
  // this number.
  const std::string fd_text = std::to_string(fds[1]);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return platform::fail("fork failed");
  }
  if (pid == 0) {
    close(fds[0]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
    char buffer[16];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // Built before the check so that, on failure, its destructor still stops the forked Xvfb;
  // without a newline substr keeps the whole text, but the name is then unused.
  XvfbDisplay display(pid, ":" + number.substr(0, number.find('\n')));
  if (number.find('\n') == std::string::npos) return platform::fail("Xvfb did not start");
  return display;
}

XvfbDisplay::XvfbDisplay(XvfbDisplay&& other) noexcept : pid_(other.pid_), name_(std::move(other.name_)) {
  other.pid_ = -1;
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace minro::testing
