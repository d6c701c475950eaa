// A local https server for tests (tests/fakes/https_test_server.py) on 127.0.0.1, with a
// certificate made for it at start. Clients trust it through `ca_file()`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/subprocess.hpp"

namespace minro::testing {

struct ServedRequest {
  std::string path;
  std::string user_agent;
};

class HttpsTestServer {
 public:
  // Serves the files under `root`; keeps its certificate, key and log in `work_dir`.
  HttpsTestServer(std::filesystem::path root, std::filesystem::path work_dir);

  // False when the server did not come up (the reason is in `error()`).
  bool running() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:PORT"
  std::string origin() const;
  std::string ca_file() const { return (work_dir_ / "cert.pem").string(); }
  std::vector<ServedRequest> requests() const;

 private:
  std::filesystem::path root_, work_dir_;
  std::uint16_t port_ = 0;
  std::string error_;
  std::vector<ChildProcess> server_;
};

// A loopback port on which nothing listens (bound, then closed).
std::uint16_t closed_loopback_port();

}  // namespace minro::testing
