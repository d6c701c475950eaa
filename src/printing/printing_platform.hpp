// What the printing code runs on, handed in so that tests can give fakes: the spooler, the
// asynchronous run time of the command tasks, and the start of a probe thread.
#pragma once

#include <functional>

#include "platform/core/result.hpp"
#include "platform/core/runtime.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::printing {

struct PrintingPlatform {
  platform::Spooler& spooler;
  platform::Runtime& runtime;
  // Starts a detached thread with the default stack and no name; the error carries the
  // system's reason.
  std::function<platform::Result<>(std::move_only_function<void()>)> spawn_detached;
};

}  // namespace minro::printing
