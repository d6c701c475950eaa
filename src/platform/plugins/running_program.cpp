/*
 * Reads what this process was started as from Linux's /proc/self: the file behind the exe link,
 * refused once the link carries the kernel's " (deleted)" suffix, and the NUL-separated argument
 * list, split into strings.
 */
#include "platform/plugins/running_program.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

namespace minro::platform {

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail_errno("cannot find the running executable", error.value());
  if (path.string().ends_with(" (deleted)")) {
    return fail(fmt::format("the running executable {} has been removed or replaced", path.string()));
  }
  return path;
}

Result<std::vector<std::string>> running_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return fail("cannot read the program's arguments");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.empty()) return fail("cannot read the program's arguments");
  std::vector<std::string> arguments;
  // Each argument ends with a NUL byte.
  for (std::size_t start = 0; start < all.size();) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    // For "app\0-v\0" this gives "app" and "-v", then start reaches the size and the loop stops; a
    // last argument without a NUL ends at the string's end.
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return arguments;
}

}  // namespace minro::platform
