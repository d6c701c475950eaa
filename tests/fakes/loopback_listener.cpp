/*
 * Builds a TCP listener on a literal address and throws std::runtime_error, carrying the system's
 * reason, when a step fails. An accepting listener gets a backlog of 128, so the kernel completes
 * handshakes without accept() being called. A dropping listener gets a backlog of 0 and is then
 * connected to itself once through filler_. That one unaccepted connection fills its queue, so
 * later connection attempts find it full.
 */
#include "fakes/loopback_listener.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/net/tcp_connect.hpp"

namespace minro::testing {

namespace {

// Reads errno, so it must be called right after the failing system call, before anything else can
// change errno.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

LoopbackListener::LoopbackListener(const std::string& address, std::uint16_t port, Kind kind) {
  auto resolved = platform::resolve_stream_addresses(address, port);
  // The lookup only turns the literal into a socket address, and only the first result is bound.
  if (!resolved || resolved->empty()) throw std::runtime_error("not a literal address: " + address);
  platform::SocketAddress bind_to = resolved->front();
  listener_ = platform::UniqueFd(socket(bind_to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_) fail("socket");
  int one = 1;
  // SO_REUSEADDR lets a fixed port be bound again while an earlier socket on it is still in
  // TIME_WAIT. Its result is not checked.
  setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(listener_.get(), reinterpret_cast<const sockaddr*>(&bind_to.storage), bind_to.length) != 0)
    fail("bind " + address);
  if (listen(listener_.get(), kind == Kind::dropping ? 0 : 128) != 0) fail("listen");
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Reading back the bound address gives the real port when `port` was 0.
  getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  if (kind == Kind::dropping) {
    // The address is resolved again because bind_to still holds the requested port, which may be
    // 0. The filler's connection is never accepted and stays queued for as long as filler_ lives.
    auto self = platform::resolve_stream_addresses(address, port_);
    filler_ = platform::UniqueFd(socket(bind_to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!filler_ ||
        connect(filler_.get(), reinterpret_cast<const sockaddr*>(&self->front().storage), self->front().length) != 0) {
      fail("filling the accept queue");
    }
  }
}

}  // namespace minro::testing
