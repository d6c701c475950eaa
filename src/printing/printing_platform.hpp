// What the printing code runs on, handed in so that tests can give fakes: the spooler, the
// asynchronous run time of the command tasks, and the start of a probe thread.
#pragma once

#include <functional>

#include "platform/core/result.hpp"
#include "platform/core/runtime.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::printing {

// Starts a detached thread with the default stack and no name; the error carries the
// system's reason.
using SpawnDetached = std::function<platform::Result<>(std::move_only_function<void()>)>;

struct PrintingPlatform {
  platform::Spooler& spooler;
  platform::Runtime& runtime;
  SpawnDetached spawn_detached;  // probe threads
};

}  // namespace minro::printing
