/*
 * Launches the Python proxy with a port file and a tunnel log in the work directory, and keeps the
 * child process; port 0 means that no port was ever reported. connections() reads the log again on
 * each call, skipping lines that are not JSON.
 */
#include "fakes/proxy_test_server.hpp"

#include "fakes/python_server.hpp"

namespace minro::testing {

ProxyTestServer::ProxyTestServer(std::filesystem::path work_dir) : work_dir_(std::move(work_dir)) {
  std::filesystem::create_directories(work_dir_);
  auto port_file = work_dir_ / "port";
  auto server = start_python_server("proxy_test_server.py", {port_file.string(), (work_dir_ / "tunnels.log").string()},
                                    port_file);
  port_ = server.port;
  server_.push_back(std::move(server.process));
}

std::vector<ProxiedConnection> ProxyTestServer::connections() const {
  std::vector<ProxiedConnection> out;
  for (const auto& entry : read_json_lines(work_dir_ / "tunnels.log")) {
    out.push_back({entry.value("kind", ""), entry.value("target", "")});
  }
  return out;
}

}  // namespace minro::testing
