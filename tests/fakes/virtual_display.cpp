/*
 * Starts Xvfb, reads the display number it reports over a pipe, points DISPLAY at it and, unless
 * asked not to, starts openbox and polls xprop until a window manager has claimed the root window.
 * Every failure returns early; the half-built display is then destroyed, and its destructor stops
 * whatever was already started, openbox before Xvfb.
 */
#include "fakes/virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "fakes/owned_pipe.hpp"
#include "platform/core/c_ptr.hpp"

extern char** environ;

namespace minro::testing {

using platform::c_ptr;

namespace {

// The child keeps every descriptor that is not close-on-exec (Xvfb's -displayfd pipe).
pid_t spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // initialised ties the file actions to posix_spawn_file_actions_destroy, so they are released on
  // every path out of spawn.
  const c_ptr<posix_spawn_file_actions_t, posix_spawn_file_actions_destroy> initialised(&actions);
  // The child's standard streams go to /dev/null, so nothing the programs print reaches the test's
  // output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // SIGTERM gets 100 checks 20 ms apart, about 2 s, before SIGKILL and a blocking reap.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool poll_until(const char* shell_test, int seconds) {
  // seconds * 20 attempts with 50 ms pauses: 20 seconds gives 400 runs of the shell test, plus the
  // time each run itself takes.
  for (int i = 0; i < seconds * 20; ++i) {
    if (std::system(shell_test) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

platform::Result<std::unique_ptr<VirtualDisplay>> VirtualDisplay::start(WindowManager manager) {
  std::unique_ptr<VirtualDisplay> display(new VirtualDisplay());
  auto pipe = owned_pipe();
  if (!pipe) return platform::fail("pipe failed");
  // Xvfb writes the display number it chose to the descriptor, once it is ready. Without
  // -noreset it resets whenever its last client leaves (an xprop before openbox connects),
  // and a client connecting during the reset loses its connection.
  display->xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe->write_end.get()), "-screen", "0", "1920x1080x24",
                          "-nolisten", "tcp", "-noreset"});
  // Closed here so only Xvfb holds the write end; if Xvfb dies without reporting, poll and read
  // see end of file instead of waiting.
  pipe->write_end.close();
  if (display->xvfb_ < 0) return platform::fail("cannot start Xvfb");
  std::string number;
  // Each byte waits up to 20 s; the number ends at a newline, at end of file or at a timeout.
  pollfd pfd{pipe->read_end.get(), POLLIN, 0};
  char c = 0;
  while (poll(&pfd, 1, 20000) > 0 && read(pipe->read_end.get(), &c, 1) == 1 && c != '\n') number += c;
  pipe->read_end.close();
  if (number.empty()) return platform::fail("Xvfb did not report its display");
  display->name_ = ":" + number;
  setenv("DISPLAY", display->name_.c_str(), 1);
  if (manager == WindowManager::none) return display;
  display->window_manager_ = spawn({"openbox", "--sm-disable"});
  if (display->window_manager_ < 0) return platform::fail("cannot start openbox");
  if (!poll_until("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'", 20)) {
    return platform::fail("openbox did not start");
  }
  return display;
}

VirtualDisplay::~VirtualDisplay() {
  stop(window_manager_);
  stop(xvfb_);
}

}  // namespace minro::testing
