/*
 * Tells whether a host accepts TCP connections. resolve_stream_addresses turns an IP literal into
 * one address without a lookup, and otherwise asks getaddrinfo and stamps the port into each
 * result. tcp_reachable tries the addresses in order, each with a non-blocking connect bounded by
 * its own full timeout, and stops at the first that connects.
 */
#include "platform/net/tcp_connect.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include "platform/core/c_ptr.hpp"
#include "platform/core/ip_literal.hpp"
#include "platform/core/unique_fd.hpp"

namespace minro::platform {

namespace {

SocketAddress literal_address(const IpAddress& ip, std::uint16_t port) {
  SocketAddress address;
  if (ip.family == IpAddress::Family::v4) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr, ip.bytes.data(), 4);
    // storage holds either family; length tells connect how much of it is the address.
    std::memcpy(&address.storage, &in, sizeof in);
    address.length = sizeof in;
  } else {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, ip.bytes.data(), 16);
    std::memcpy(&address.storage, &in6, sizeof in6);
    address.length = sizeof in6;
  }
  return address;
}

void set_port(SocketAddress& address, std::uint16_t port) {
  if (address.family() == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
  } else if (address.family() == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
  }
}

}  // namespace

Result<std::vector<SocketAddress>> resolve_stream_addresses(const std::string& host, std::uint16_t port) {
  if (auto ip = parse_ip_literal(host)) return std::vector<SocketAddress>{literal_address(*ip, port)};

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  c_ptr<addrinfo, freeaddrinfo> found;
  // No service is passed, so set_port writes the port into each result afterwards.
  if (int rc = getaddrinfo(host.c_str(), nullptr, &hints, out_ptr(found)); rc != 0) {
    // EAI_SYSTEM leaves its reason in errno.
    if (rc == EAI_SYSTEM) return fail_platform(gai_strerror(rc), errno_cause(errno));
    return fail_platform(gai_strerror(rc), ErrorCause{ErrorCause::Source::resolver, rc, {}, {}});
  }
  std::vector<SocketAddress> addresses;
  for (const addrinfo* info = found.get(); info != nullptr; info = info->ai_next) {
    // An address longer than the storage is skipped, not cut short.
    if (info->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, info->ai_addr, info->ai_addrlen);
    address.length = info->ai_addrlen;
    set_port(address, port);
    addresses.push_back(address);
  }
  return addresses;
}

bool tcp_connect_within(const SocketAddress& address, std::chrono::milliseconds timeout) {
  UniqueFd socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return true;
  // A non-blocking connect that cannot finish at once reports EINPROGRESS; any other error fails
  // at once.
  if (errno != EINPROGRESS) return false;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The remaining time is rounded up, so a wait of under a millisecond still polls instead of
    // timing out early; an interrupted poll retries with whatever time is left.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd waiting{socket.get(), POLLOUT, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the timeout passed without the socket becoming writable.
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says the attempt ended; SO_ERROR tells whether it connected or failed.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
  }
}

bool tcp_reachable(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  auto addresses = resolve_stream_addresses(host, port);
  if (!addresses) return false;
  return std::ranges::any_of(*addresses,
                             [&](const SocketAddress& address) { return tcp_connect_within(address, timeout); });
}

}  // namespace minro::platform
