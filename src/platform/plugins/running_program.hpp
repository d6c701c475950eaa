// What the running program was started as: its executable file and its arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/result.hpp"

namespace minro::platform {

// The executable file of this process (/proc/self/exe). Read it before the file can be
// replaced: afterwards the link names the old, deleted file, and this is an error.
Result<std::filesystem::path> running_executable();

// The arguments this process was started with, the program name first (/proc/self/cmdline).
Result<std::vector<std::string>> running_arguments();

}  // namespace minro::platform
