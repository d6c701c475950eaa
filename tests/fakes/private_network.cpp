/*
 * Moves the process into a new network namespace and brings its loopback interface up, using
 * ioctls on a throwaway datagram socket. Success is recorded in a file-level flag, which the alias
 * helper and the require macro check.
 */
#include "fakes/private_network.hpp"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fakes/run_command.hpp"
#include "platform/core/unique_fd.hpp"

namespace minro::testing {

namespace {
bool entered = false;
}

platform::Result<> enter_private_network() {
  // In a new namespace the loopback interface exists but is down, hence the steps that follow.
  if (unshare(CLONE_NEWNET) != 0) return platform::fail(std::string("unshare: ") + std::strerror(errno));
  const platform::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return platform::fail(std::string("socket: ") + std::strerror(errno));
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first and IFF_UP is ORed in, so that flags already set are kept.
  bool up = ioctl(fd.get(), SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ioctl(fd.get(), SIOCSIFFLAGS, &request) == 0;
  }
  if (!up) return platform::fail(std::string("loopback up: ") + std::strerror(errno));
  // The flag is set only after every step has succeeded, so a partial failure leaves it false.
  entered = true;
  return {};
}

platform::Result<> add_loopback_alias(const std::string& address) {
  if (!entered) return platform::fail("not inside a private network");
  // The ip tool runs as a child of this process, so it works inside the same namespace.
  auto added = run_checked({"ip", "address", "add", address + "/32", "dev", "lo"});
  if (!added) return std::unexpected(added.error());
  return {};
}

void PrivateNetworkEnvironment::SetUp() {
  // A failure is only printed; tests learn of it through private_network_entered() in the require
  // macro.
  if (auto result = enter_private_network(); !result) {
    std::fprintf(stderr, "no private network namespace: %s\n", result.error().message.c_str());
  }
}

bool private_network_entered() { return entered; }

}  // namespace minro::testing
