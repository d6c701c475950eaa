/*
 * Runs a command to completion with its standard output and standard error sent into one pipe,
 * reads that pipe until end of file, then reaps the child; run_checked builds on it and turns an
 * exit status other than 0 into an error.
 */
#include "fakes/run_command.hpp"
#include "fakes/owned_pipe.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace minro::testing {

platform::Result<CommandOutput> run_command(const std::vector<std::string>& argv) {
  if (argv.empty()) return platform::fail("no command");
  std::vector<char*> args;  // built before fork: the child only calls async-signal-safe functions
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  auto pipe = owned_pipe(O_CLOEXEC);
  if (!pipe) return platform::fail(std::strerror(errno));
  pid_t child = fork();
  if (child < 0) return platform::fail(std::strerror(errno));
  if (child == 0) {
    // dup2 clears close-on-exec on descriptors 1 and 2, so they survive execvp while both original
    // pipe ends, opened with O_CLOEXEC, close in the child.
    dup2(pipe->write_end.get(), 1);
    dup2(pipe->write_end.get(), 2);
    execvp(args[0], args.data());
    // Reached only when execvp failed, so run_checked reports such a command as "exited with 127".
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end of file after the child exits.
  pipe->write_end.close();
  CommandOutput result;
  char chunk[4096];
  ssize_t got;
  while ((got = read(pipe->read_end.get(), chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) result.output.append(chunk, static_cast<std::size_t>(got));
  }
  pipe->read_end.close();
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

platform::Result<std::string> run_checked(const std::vector<std::string>& argv) {
  auto result = run_command(argv);
  if (!result) return std::unexpected(result.error());
  if (result->exit_status != 0) {
    return platform::fail(argv[0] + " exited with " + std::to_string(result->exit_status) + ": " + result->output);
  }
  return std::move(result->output);
}

}  // namespace minro::testing
