// Runs a program for a test and collects its output.
#pragma once

#include <string>
#include <vector>

#include "platform/core/result.hpp"

namespace minro::testing {

struct CommandOutput {
  int exit_status = -1;  // -1: ended by a signal
  std::string output;    // standard output and standard error, interleaved
};

// Runs argv[0] (looked up on PATH) with argv, in the current environment, and waits for it.
platform::Result<CommandOutput> run_command(const std::vector<std::string>& argv);

// As run_command, but an exit status other than 0 is an error carrying the output.
platform::Result<std::string> run_checked(const std::vector<std::string>& argv);

}  // namespace minro::testing
