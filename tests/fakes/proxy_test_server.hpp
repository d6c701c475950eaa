// A forwarding proxy for tests (tests/fakes/proxy_test_server.py) on 127.0.0.1: HTTP
// CONNECT, SOCKS5 and SOCKS4/4a on one port, recording every tunnel it opens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/subprocess.hpp"

namespace minro::testing {

struct ProxiedConnection {
  std::string kind;    // "http", "socks5" or "socks4"
  std::string target;  // "HOST:PORT"
};

class ProxyTestServer {
 public:
  // Keeps its port file and log in `work_dir`.
  explicit ProxyTestServer(std::filesystem::path work_dir);

  bool running() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  std::vector<ProxiedConnection> connections() const;

 private:
  std::filesystem::path work_dir_;
  std::uint16_t port_ = 0;
  std::vector<ChildProcess> server_;
};

}  // namespace minro::testing
