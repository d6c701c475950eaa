/*
 * Implements the process plugin's "exit" and "restart" commands. setup stores the app and looks up
 * the running executable, but a lookup failure is only reported later, when restart needs the
 * path. restart reads the current arguments, launches a fresh copy with spawn_program, and exits
 * with code 0 only after the launch has succeeded. spawn_program uses posix_spawn with no PATH
 * search, and the child inherits this process's environment.
 */
#include "platform/plugins/process/process_plugin.hpp"

#include <signal.h>
#include <spawn.h>

#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/core/app.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/plugins/running_program.hpp"

// This is passed to posix_spawn so the new process receives the same environment as this one.
extern char** environ;

namespace minro::platform {
namespace {

// Accepts only JSON integers that fit in an int; floats, strings and other types give nullopt. For
// example, -1 is read as int64 and kept, while 4294967295 is unsigned and above INT_MAX, so it is
// rejected.
std::optional<int> exit_code(const Json& value) {
  constexpr auto max = std::numeric_limits<int>::max();
  constexpr auto min = std::numeric_limits<int>::min();
  if (value.is_number_unsigned()) {
    auto code = value.get<std::uint64_t>();
    if (code <= static_cast<std::uint64_t>(max)) return static_cast<int>(code);
  } else if (value.is_number_integer()) {
    auto code = value.get<std::int64_t>();
    if (code >= min && code <= max) return static_cast<int>(code);
  }
  return std::nullopt;
}

}  // namespace

Result<> spawn_program(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  // The pointers point into the caller's strings, so arguments must outlive the posix_spawn call.
  // The vector ends with a null pointer, as exec requires; with no arguments it holds only that
  // null.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return fail("cannot prepare the new process");
  // Only the destroy calls are owned: both live on this stack.
  const c_ptr<posix_spawn_file_actions_t, posix_spawn_file_actions_destroy> actions_initialised(&actions);
  if (posix_spawnattr_init(&attributes) != 0) return fail("cannot prepare the new process");
  const c_ptr<posix_spawnattr_t, posix_spawnattr_destroy> attributes_initialised(&attributes);
  // The new program starts as if started afresh: no inherited descriptors beyond the
  // standard streams, no blocked or ignored signals.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // Each step runs only if every earlier one succeeded, and the first non-zero error number is the
  // one reported. posix_spawn functions return the error number instead of setting errno.
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  if (error == 0) error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  if (error != 0) return fail_errno(fmt::format("cannot start {}", executable.string()), error);
  return {};
}

Result<> ProcessPlugin::setup(AppHandle& app, const OrderedJson*) {
  app_.emplace(app);
  executable_ = running_executable();
  return {};
}

bool ProcessPlugin::invoke(std::string_view command, Invocation&& invocation) {
  if (command == "exit") {
    int code = 0;
    const auto* args = std::get_if<Json>(&invocation.message.payload);
    if (args != nullptr && args->is_object()) {
      // A missing or null code means exit code 0; a value that is present but invalid is rejected,
      // and the app does not exit.
      if (auto it = args->find("code"); it != args->end() && !it->is_null()) {
        auto given = exit_code(*it);
        if (!given) {
          invocation.responder.reject_text("invalid args for command `exit`: `code` must be an integer");
          return true;
        }
        code = *given;
      }
    }
    // The caller is answered before exit is called, so the answer goes out while the app is still
    // running.
    invocation.responder.resolve(nullptr);
    app_->exit(code);
    return true;
  }
  if (command == "restart") {
    auto arguments = running_arguments();
    // The first failure is reported in order: missing executable, then missing arguments, then the
    // spawn itself. If any of them fails, the command is rejected and the current process keeps
    // running.
    Result<> started = !executable_ ? Result<>(std::unexpected(executable_.error()))
                       : !arguments ? Result<>(std::unexpected(arguments.error()))
                                    : spawn_program(*executable_, *arguments);
    if (!started) {
      invocation.responder.reject_text(started.error().message);
      return true;
    }
    invocation.responder.resolve(nullptr);
    app_->exit(0);
    return true;
  }
  return false;
}

}  // namespace minro::platform
