// The real parts of the program, as app_main and the setup hook put them together.
#include <asio/awaitable.hpp>

#include "config/build_app_context.hpp"
#include "main/app_main.hpp"
#include "main/command_dispatcher.hpp"
#include "main/setup_app.hpp"
#include "minro/build_settings.hpp"
#include "platform/gtk/gtk_window_backend.hpp"
#include "platform/core/thread.hpp"

namespace minro {

using namespace platform;

SetupParts setup_parts() {
  SetupParts parts;
  parts.spawn_detached = spawn_detached_thread;
  return parts;
}

ProgramParts program_parts() {
  ProgramParts parts;
  parts.setup_hook = [](AppHandle& app) { return setup_app(app, setup_parts()); };
  parts.command_handler = [](Invocation&& invocation) {
    static const CommandTasks tasks{};
    return command_dispatcher(std::move(invocation), tasks, Runtime::global());
  };
  parts.build_context = config::build_app_context;
  parts.window_backend = [] {
    return gtk::make_gtk_window_backend({std::string(build_settings::identifier)});
  };
  return parts;
}

}  // namespace minro
