// One command call from a page: the message, the means of answering it once, and the
// grants of the permission set that admitted it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/core/permissions.hpp"
#include "platform/core/window.hpp"

namespace minro::platform {

// Arguments as the page sent them: a JSON value, or raw bytes.
using InvokeBody = std::variant<Json, std::vector<std::uint8_t>>;

// A web view together with its window.
struct WebviewWindow {
  std::shared_ptr<Window> window;
  std::shared_ptr<Webview> webview;
  // Every web view of the window bears the window's own label.
  bool is_webview_window = false;
};

struct InvokeMessage {
  std::string command;
  InvokeBody payload;
  std::map<std::string, std::string> headers;
  WebviewWindow caller;
};

// The answer as it goes back to the page: JSON text of the value or of the error.
struct InvokeResponse {
  bool ok = false;
  std::string json;
  friend bool operator==(const InvokeResponse&, const InvokeResponse&) = default;
};

// Answers one call exactly once, from any thread. A responder dropped without answering
// rejects the call with "Command NAME ended without an answer", so a page never waits for
// an answer that cannot come.
class InvokeResponder {
 public:
  using Sink = std::move_only_function<void(InvokeResponse)>;

  InvokeResponder() = default;
  InvokeResponder(std::string command, Sink sink);
  InvokeResponder(InvokeResponder&&) noexcept;
  InvokeResponder& operator=(InvokeResponder&&) noexcept;
  ~InvokeResponder();

  const std::string& command() const { return command_; }

  // Success with a value given as JSON text (not checked: callers write valid JSON).
  void resolve_json_text(std::string json);
  void resolve(const Json& value);
  // Failure with an error value; `reject_text` sends a JSON string.
  void reject(const Json& error);
  void reject_text(std::string_view message);

 private:
  void answer(InvokeResponse response);

  std::string command_;
  Sink sink_;
};

struct Invocation {
  InvokeMessage message;
  InvokeResponder responder;
  ResolvedGrants acl;
};

}  // namespace minro::platform
