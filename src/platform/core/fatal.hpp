#pragma once

#include <string_view>

namespace minro::platform {

// The exit status of every fatal failure.
inline constexpr int fatal_exit_status = 101;

// Writes the message to standard error and ends the process with status 101 at once.
[[noreturn]] void fatal(std::string_view message);

}  // namespace minro::platform
