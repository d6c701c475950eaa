/*
 * Makes a uniquely named directory under the system's temporary directory with mkdtemp, and
 * removes it with everything inside when the owner is destroyed or assigned over. A moved-from
 * object holds an empty path, so it removes nothing.
 */
#include "platform/core/private_temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace minro::platform {

Result<PrivateTempDir> PrivateTempDir::create(std::string_view prefix) {
  std::error_code error;
  auto root = std::filesystem::temp_directory_path(error);
  if (error) return fail_errno("no temporary directory", error.value());
  std::string pattern = (root / fmt::format("{}XXXXXX", prefix)).string();
  // mkdtemp rewrites the trailing "XXXXXX" in the buffer itself, so pattern then holds the created
  // path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail_errno(fmt::format("cannot create a temporary directory in {}", root.string()), errno);
  }
  return PrivateTempDir(std::filesystem::path(pattern));
}

PrivateTempDir& PrivateTempDir::operator=(PrivateTempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void PrivateTempDir::remove() noexcept {
  if (path_.empty()) return;
  std::error_code ignored;
  // Failures are ignored, because remove() is noexcept and runs from the destructor.
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace minro::platform
