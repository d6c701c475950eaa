// What the printing code runs on, handed in so that tests can give fakes: the spooler, the
// asynchronous run time of the command tasks, the start of a probe thread and the network
// check a probe makes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/result.hpp"
#include "platform/core/runtime.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::printing {

// Starts a detached thread with the default stack and no name; the error carries the
// system's reason.
using SpawnDetached = std::function<platform::Result<>(std::move_only_function<void()>)>;

// Whether host:port accepts a TCP connection within the time-out (nothing is sent); called on
// probe threads.
using TcpReachable = std::function<bool(const std::string& host, std::uint16_t port, std::chrono::milliseconds)>;

struct PrintingPlatform {
  platform::Spooler& spooler;
  platform::Runtime& runtime;
  SpawnDetached spawn_detached;  // probe threads
  TcpReachable reachable;        // what a probe thread asks
};

}  // namespace minro::printing
