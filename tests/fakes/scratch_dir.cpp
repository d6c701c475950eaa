/*
 * Makes a unique directory under gtest's temporary directory and removes it with all its content
 * when the object is destroyed.
 */
#include "fakes/scratch_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace minro::testing {

ScratchDir::ScratchDir(std::string_view name) {
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / (std::string(name) + "-XXXXXX")).string();
  // mkdtemp fills the six X in place, so path_ takes the name actually created.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace minro::testing
