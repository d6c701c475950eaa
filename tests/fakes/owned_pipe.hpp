// A pipe whose two ends are owned, for talking to a child process.
#pragma once

#include "platform/core/result.hpp"
#include "platform/core/unique_fd.hpp"

namespace minro::testing {

struct OwnedPipe {
  platform::UniqueFd read_end;
  platform::UniqueFd write_end;
};

// pipe2(2) with `flags` (O_CLOEXEC, ...); the error carries the system's reason.
platform::Result<OwnedPipe> owned_pipe(int flags = 0);

}  // namespace minro::testing
