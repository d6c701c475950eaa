/*
 * Launches a Python test script from the source tree and polls the port file the script writes to
 * learn its port. read_json_lines reads a log that holds one JSON value per line.
 */
#include "fakes/python_server.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace minro::testing {

PythonServer start_python_server(const std::string& script, std::vector<std::string> arguments,
                                 const std::filesystem::path& port_file) {
  // The old port file is removed so that a port left by an earlier run is not taken for this one.
  std::filesystem::remove(port_file);
  std::vector<std::string> argv{"python3", std::string(MINRO_SOURCE_DIR "/tests/fakes/") + script};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  PythonServer server{ChildProcess(argv), 0};
  // Polls up to 200 times at 50 ms, about ten seconds in all; when no port appears, the server is
  // returned with port 0.
  for (int i = 0; i < 200 && server.port == 0; ++i) {
    std::ifstream in(port_file);
    int port = 0;
    // An empty or partly written file fails to parse and is tried again after the pause.
    if (in >> port && port > 0) server.port = static_cast<std::uint16_t>(port);
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return server;
}

std::vector<platform::Json> read_json_lines(const std::filesystem::path& log) {
  std::vector<platform::Json> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // Parsing with exceptions off turns an invalid line into a discarded value, which is skipped.
    auto entry = platform::Json::parse(line, nullptr, false);
    if (!entry.is_discarded()) out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace minro::testing
