// The process plugin ("process"): "exit" ends the program with a code (default 0);
// "restart" starts the program anew, from the same executable file with the same
// arguments, then ends this process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/app.hpp"
#include "platform/core/plugin.hpp"

namespace minro::platform {

class ProcessPlugin final : public Plugin {
 public:
  ProcessPlugin() = default;
  std::string name() const override { return "process"; }
  Result<> setup(AppHandle& app, const OrderedJson* settings) override;
  bool invoke(std::string_view command, Invocation&& invocation) override;

 private:
  std::optional<AppHandle> app_;
  // Named at set-up: an update may replace the file later, and the restart must start
  // the new one.
  Result<std::filesystem::path> executable_ = fail("the process plugin is not set up");
};

// Starts `executable` with `arguments` (the program name first) and this process's
// environment, in a new process with default signal handling and only the standard
// streams of this one.
Result<> spawn_program(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

}  // namespace minro::platform
