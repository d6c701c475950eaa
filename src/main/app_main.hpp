// The program's main function: configures the application builder, builds the context on
// a large-stack thread, builds the application and hands the main thread to its loop.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/app.hpp"
#include "platform/core/thread.hpp"

namespace minro {

// What app_main puts together. The program passes the real parts (program_parts());
// tests pass parts of their own to reach the fatal paths.
struct ProgramParts {
  std::function<std::unique_ptr<platform::Plugin>()> updater_plugin;
  std::function<std::unique_ptr<platform::Plugin>()> process_plugin;
  platform::SetupHook setup_hook;
  platform::CommandHandler command_handler;
  std::function<platform::Result<platform::AppContext>(platform::EmbeddedAssets)> build_context;
  std::function<std::unique_ptr<platform::WindowBackend>()> window_backend;
  std::function<platform::Result<platform::JoinableThread>(platform::ThreadOptions, std::move_only_function<void()>)>
      spawn_thread = platform::spawn_thread;
};

ProgramParts program_parts();

// The context thread's body: builds the application context from the asset table.
platform::Result<platform::AppContext> run_context_thread(
    const std::function<platform::Result<platform::AppContext>(platform::EmbeddedAssets)>& build_context,
    platform::EmbeddedAssets assets);

// Never returns: the process ends with the event loop, or with status 101 on a fatal failure.
[[noreturn]] void app_main(ProgramParts parts);

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;

}  // namespace minro
