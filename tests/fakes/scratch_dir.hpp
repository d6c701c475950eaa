// A fresh directory of a test's own (tests run as parallel processes), removed with its
// content when the object goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace minro::testing {

class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name);
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& part) const { return path_ / part; }

 private:
  std::filesystem::path path_;
};

}  // namespace minro::testing
