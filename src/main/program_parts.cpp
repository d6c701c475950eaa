// The real parts of the program, as app_main and the setup hook put them together.
#include <asio/awaitable.hpp>

#include "config/build_app_context.hpp"
#include "main/app_main.hpp"
#include "main/command_dispatcher.hpp"
#include "main/setup_app.hpp"
#include "minro/build_settings.hpp"
#include "platform/gtk/gtk_window_backend.hpp"
#include "platform/core/thread.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "printing/printer_monitor.hpp"
#include "printing/printers_command.hpp"

namespace minro {

using namespace platform;

namespace {

// What the printing code runs on in the program. Never destroyed: the detached monitor and
// probe threads may still use it while the process exits.
const printing::PrintingPlatform& program_printing_platform() {
  static const auto* platform =
      new printing::PrintingPlatform{*new CupsSpooler(), Runtime::global(), spawn_detached_thread};
  return *platform;
}

}  // namespace

SetupParts setup_parts() {
  SetupParts parts;
  parts.printer_monitor = [](AppHandle app) { printing::printer_monitor(std::move(app), program_printing_platform()); };
  parts.spawn_detached = spawn_detached_thread;
  return parts;
}

ProgramParts program_parts() {
  ProgramParts parts;
  parts.setup_hook = [](AppHandle& app) { return setup_app(app, setup_parts()); };
  parts.command_handler = [](Invocation&& invocation) {
    static const CommandTasks tasks{
        .print_page = {},
        .printers = [](InvokeResponder responder) {
          return printing::printers(std::move(responder), program_printing_platform());
        },
    };
    return command_dispatcher(std::move(invocation), tasks, Runtime::global());
  };
  parts.build_context = config::build_app_context;
  parts.window_backend = [] {
    return gtk::make_gtk_window_backend({std::string(build_settings::identifier)});
  };
  return parts;
}

}  // namespace minro
