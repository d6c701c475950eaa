/*
 * Wraps a one-shot sink that carries a call's answer back to the page. `answer` moves the sink out
 * before calling it, so only the first answer is delivered and any later one is ignored.
 * Destroying a responder, or assigning over one that still holds a sink, first rejects its own
 * call.
 */
#include "platform/core/invoke.hpp"

#include <fmt/format.h>

namespace minro::platform {

InvokeResponder::InvokeResponder(std::string command, Sink sink)
    : command_(std::move(command)), sink_(std::move(sink)) {}

InvokeResponder::InvokeResponder(InvokeResponder&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::move(other.sink_)) {
  // The moved-from sink is cleared explicitly so that the source's destructor finds no sink and
  // sends no rejection.
  other.sink_ = nullptr;
}

InvokeResponder& InvokeResponder::operator=(InvokeResponder&& other) noexcept {
  if (this != &other) {
    // The call held by this responder gets its rejection before the other's command and sink
    // replace it.
    if (sink_) answer({false, Json(fmt::format("Command {} ended without an answer", command_)).dump()});
    command_ = std::move(other.command_);
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
  }
  return *this;
}

InvokeResponder::~InvokeResponder() {
  if (sink_) answer({false, Json(fmt::format("Command {} ended without an answer", command_)).dump()});
}

void InvokeResponder::answer(InvokeResponse response) {
  if (!sink_) return;
  // The sink is taken out and cleared before it runs, so a second answer, even one made from
  // inside the sink, finds no sink.
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(std::move(response));
}

void InvokeResponder::resolve_json_text(std::string json) { answer({true, std::move(json)}); }

void InvokeResponder::resolve(const Json& value) { answer({true, value.dump()}); }

void InvokeResponder::reject(const Json& error) {
  // The replace handler substitutes invalid UTF-8 in the error rather than letting `dump` throw.
  answer({false, error.dump(-1, ' ', false, Json::error_handler_t::replace)});
}

void InvokeResponder::reject_text(std::string_view message) { reject(Json(std::string(message))); }

}  // namespace minro::platform
