// A network namespace of the test's own with only the loopback interface up, so that a
// test cannot reach any other address (not even a DNS server: a name lookup that the
// local hosts file cannot answer fails at once), and may bind any port on 127.0.0.0/8.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/core/result.hpp"

namespace minro::testing {

// Moves the calling thread and every thread and process it starts later into a new network
// namespace with loopback up. Call it before the process starts any thread. Needs root.
platform::Result<> enter_private_network();

// Gives the loopback interface of the private network one more IPv4 address (a /32), so
// that a listener on it stands in for another computer: an address outside 127.0.0.0/8 is
// not loopback to the code under test. Call it inside the private network only.
platform::Result<> add_loopback_alias(const std::string& address);

// A test environment that enters the private network before the first test; tests that need
// it call MINRO_REQUIRE_PRIVATE_NETWORK() first, which fails them when it could not be entered
// (and skips them when not run as root, where no namespace can be made).
class PrivateNetworkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
};
bool private_network_entered();
#define MINRO_REQUIRE_PRIVATE_NETWORK()                                                        \
  do {                                                                                         \
    if (!::minro::testing::private_network_entered()) {                                        \
      if (::geteuid() != 0) GTEST_SKIP() << "needs a private network namespace (run as root)"; \
      FAIL() << "could not enter a private network namespace";                                 \
    }                                                                                          \
  } while (0)

}  // namespace minro::testing
