#include "main/command_dispatcher.hpp"

namespace minro {

bool command_dispatcher(platform::Invocation&& invocation, const CommandTasks& tasks, platform::Runtime& runtime) {
  // Exact bytes: no trimming, no case folding.
  const std::string& name = invocation.message.command;
  if (name == "print_page" && tasks.print_page) {
    runtime.spawn(tasks.print_page(std::move(invocation)));
    return true;
  }
  if (name == "printers" && tasks.printers) {
    // The task takes the responder alone; the rest of the call is released unread.
    runtime.spawn(tasks.printers(std::move(invocation.responder)));
    return true;
  }
  return false;
}

}  // namespace minro
