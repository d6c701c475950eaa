// A directory only this user can enter (mode 0700, made by mkdtemp under the system's
// temporary directory), removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/core/result.hpp"

namespace minro::platform {

class PrivateTempDir {
 public:
  static Result<PrivateTempDir> create(std::string_view prefix);

  PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateTempDir& operator=(PrivateTempDir&& other) noexcept;
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  ~PrivateTempDir() { remove(); }

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove() noexcept;
  std::filesystem::path path_;
};

}  // namespace minro::platform
