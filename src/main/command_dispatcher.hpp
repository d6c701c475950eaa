// The program's command handler: starts "print_page" and "printers" as detached tasks.
#pragma once

#include <asio/awaitable.hpp>

#include <functional>

#include "platform/core/invoke.hpp"
#include "platform/core/runtime.hpp"

namespace minro {

struct CommandTasks {
  std::function<asio::awaitable<void>(platform::Invocation)> print_page;
  std::function<asio::awaitable<void>(platform::InvokeResponder)> printers;
};

// True when a task now owns the call; false, leaving the call untouched, for any other name.
bool command_dispatcher(platform::Invocation&& invocation, const CommandTasks& tasks, platform::Runtime& runtime);

}  // namespace minro
