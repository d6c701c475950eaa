#include "platform/core/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace minro::platform {

void fatal(std::string_view message) {
  std::fprintf(stderr, "fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  // Other threads may still run; end without running static destructors under them.
  std::_Exit(fatal_exit_status);
}

}  // namespace minro::platform
