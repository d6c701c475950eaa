// TCP listeners on loopback addresses for reachability tests: one that completes every
// handshake (nobody needs to accept), and one whose accept queue is full so that the kernel
// drops every further connection attempt silently and the caller runs into its time-out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/unique_fd.hpp"

namespace minro::testing {

class LoopbackListener {
 public:
  enum class Kind { accepting, dropping };
  // Binds `address` (IPv4 or IPv6 literal) on `port` (0: any free port).
  LoopbackListener(const std::string& address, std::uint16_t port, Kind kind = Kind::accepting);
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  platform::UniqueFd listener_;
  platform::UniqueFd filler_;  // the connection that fills a dropping listener's queue
  std::uint16_t port_ = 0;
};

}  // namespace minro::testing
