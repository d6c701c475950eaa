// A private cupsd for tests (tests/support/private_cupsd.sh): its own configuration and
// spool under a fresh temporary directory, reached only through its Unix socket, with
// browsing off. While it runs, CUPS_SERVER points the process's CUPS clients (libcups,
// lpadmin, lpoptions) at it and HOME is a fresh directory, so that the user's lpoptions
// are the test's own. Everything is stopped and removed, and the environment restored, when
// it is destroyed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/result.hpp"

namespace minro::testing {

class PrivateCupsd {
 public:
  static platform::Result<std::unique_ptr<PrivateCupsd>> start();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  const std::string& directory() const { return directory_; }
  const std::string& socket() const { return socket_; }
  const std::string& home() const { return home_; }

  // Runs a CUPS client program (lpadmin, lpoptions, cupsdisable, ...) against this cupsd.
  platform::Result<std::string> run(const std::vector<std::string>& argv) const;
  // Adds a queue: lpadmin -p NAME -E -v URI [-m MODEL]. The default model is the PDF
  // writer's driver, which needs no device to be reachable.
  platform::Result<> add_queue(const std::string& name, const std::string& device_uri,
                               const std::string& model = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd") const;
  // Starts an IPP Everywhere printer on localhost:PORT (ippeveprinter, with the private
  // dbus-daemon and avahi-daemon it needs).
  platform::Result<> start_ipp_everywhere_printer(const std::string& name, std::uint16_t port) const;

 private:
  PrivateCupsd() = default;
  std::string script_;
  std::string directory_;
  std::string socket_;
  std::string home_;
  std::optional<std::string> saved_cups_server_;
  std::optional<std::string> saved_home_;
};

// One private cupsd for a whole test program, started before the first test (inside a
// private network namespace when `private_network`, entered first). Tests call
// MINRO_REQUIRE_PRIVATE_CUPSD() and then use private_cupsd(). A cupsd that did not come up
// fails the test: a skip would let every printing test pass without having run.
class PrivateCupsdEnvironment : public ::testing::Environment {
 public:
  explicit PrivateCupsdEnvironment(bool private_network = true) : private_network_(private_network) {}
  void SetUp() override;
  void TearDown() override;

 private:
  bool private_network_;
};
PrivateCupsd* private_cupsd();
const std::string& private_cupsd_failure();

#define MINRO_REQUIRE_PRIVATE_CUPSD()                                              \
  do {                                                                             \
    if (::minro::testing::private_cupsd() == nullptr)                              \
      FAIL() << "no private cupsd: " << ::minro::testing::private_cupsd_failure(); \
  } while (0)

}  // namespace minro::testing
