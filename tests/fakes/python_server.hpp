// Starting one of the tests' small Python servers (tests/fakes/*.py), which listen on a
// loopback port of their choosing and write it to a file once they listen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/subprocess.hpp"
#include "platform/core/json.hpp"

namespace minro::testing {

struct PythonServer {
  ChildProcess process;
  std::uint16_t port = 0;  // 0: it did not come up within 10 s
};

// Runs `script` (a file name under tests/fakes) with `arguments`, one of which names
// `port_file`, and waits for the port.
PythonServer start_python_server(const std::string& script, std::vector<std::string> arguments,
                                 const std::filesystem::path& port_file);

// What such a server logged: one JSON object a line; a line cut short is skipped.
std::vector<platform::Json> read_json_lines(const std::filesystem::path& log);

}  // namespace minro::testing
