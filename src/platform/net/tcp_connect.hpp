// TCP reachability: turning a host and port into socket addresses, and one connection
// attempt that gives up after a time-out. Nothing is sent over the connection.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/result.hpp"

namespace minro::platform {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

// A literal IPv4/IPv6 host gives exactly that address, without any lookup. Any other host
// is looked up with getaddrinfo (stream sockets, any family), in the order the system gives.
// The error carries the resolver's reason.
Result<std::vector<SocketAddress>> resolve_stream_addresses(const std::string& host, std::uint16_t port);

// Opens a TCP socket of the address's family, tries to connect within `timeout`, closes it.
bool tcp_connect_within(const SocketAddress& address, std::chrono::milliseconds timeout);

// Whether one of the host's addresses accepts a TCP connection on `port`, each tried within
// `timeout` in the order the system gives; a host that cannot be looked up does not answer.
bool tcp_reachable(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace minro::platform
