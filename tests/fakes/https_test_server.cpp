/*
 * Starts the https test server in two steps: openssl makes a self-signed certificate and key in
 * the work directory, then the Python server is launched with the root, certificate, key, port
 * file and request log, and the port it writes is taken. A failure at either step leaves port_ at
 * 0 and a reason in error_, which is what running() reports. requests() reads the server's log
 * again on each call, so it sees every request logged so far.
 */
#include "fakes/https_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fakes/python_server.hpp"
#include "fakes/run_command.hpp"
#include "platform/core/unique_fd.hpp"

namespace minro::testing {

HttpsTestServer::HttpsTestServer(std::filesystem::path root, std::filesystem::path work_dir)
    : root_(std::move(root)), work_dir_(std::move(work_dir)) {
  std::filesystem::create_directories(work_dir_);
  auto cert = work_dir_ / "cert.pem";
  auto key = work_dir_ / "key.pem";
  auto made = run_checked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                           "-keyout", key.string(), "-out", cert.string()});
  // On this path no server is started and port_ stays 0.
  if (!made) {
    error_ = "openssl could not make the test certificate: " + made.error().message;
    return;
  }
  auto port_file = work_dir_ / "port";
  auto server = start_python_server(
      "https_test_server.py",
      {root_.string(), cert.string(), key.string(), port_file.string(), (work_dir_ / "requests.log").string()},
      port_file);
  port_ = server.port;
  server_.push_back(std::move(server.process));
  // start_python_server gives port 0 when no port appeared in the port file; the child is still
  // kept in server_.
  if (port_ == 0) error_ = "the https test server did not start";
}

std::string HttpsTestServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<ServedRequest> HttpsTestServer::requests() const {
  std::vector<ServedRequest> out;
  // read_json_lines drops lines that are not JSON, and a missing field reads as an empty string.
  for (const auto& entry : read_json_lines(work_dir_ / "requests.log")) {
    out.push_back({entry.value("path", ""), entry.value("user_agent", "")});
  }
  return out;
}

// Binding to port 0 makes the kernel pick a free loopback port. The socket never listens and is
// closed when `socket` leaves scope, so nothing listens on the port after the return. The result
// is 0 when bind or getsockname fails.
std::uint16_t closed_loopback_port() {
  const platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  return port;
}

}  // namespace minro::testing
