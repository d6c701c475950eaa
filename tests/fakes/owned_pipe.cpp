/*
 * Wraps pipe2 so that both descriptors are owned by UniqueFd. fds[0] becomes the read end, fds[1]
 * the write end.
 */
#include "fakes/owned_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace minro::testing {

platform::Result<OwnedPipe> owned_pipe(int flags) {
  int fds[2];
  if (::pipe2(fds, flags) != 0) return platform::fail_errno("pipe", errno);
  return OwnedPipe{platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

}  // namespace minro::testing
