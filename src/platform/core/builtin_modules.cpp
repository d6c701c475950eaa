/*
 * Two command modules that answer page calls by name: "event" manages page listeners and emits
 * events, "window" runs window operations and queries. Arguments are read from the call's JSON
 * object payload through small helpers, and every command a module knows ends with exactly one
 * resolve or reject on the call's responder. `invoke` returns false for a command the module does
 * not know and then leaves the responder unanswered. `setup` stores the application handle that
 * `invoke` later uses without checking, so setup must run first. The window module dispatches
 * through one static table that also supplies its list of command names.
 */
#include "platform/core/builtin_modules.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>

#include "platform/core/app.hpp"

namespace minro::platform {
namespace {

// Returns a pointer into the call's own payload, so it is valid only while the invocation lives;
// null when the payload is raw bytes, is not a JSON object, or lacks the key.
const Json* argument(const Invocation& invocation, std::string_view key) {
  const auto* json = std::get_if<Json>(&invocation.message.payload);
  if (json == nullptr || !json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

std::optional<std::string> text_argument(const Invocation& invocation, std::string_view key) {
  const Json* value = argument(invocation, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Only JSON integers count: 5 gives 5, while -1, 5.0 and "5" all give nothing.
std::optional<std::uint64_t> id_argument(const Invocation& invocation, std::string_view key) {
  const Json* value = argument(invocation, key);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // A value stored as unsigned is read as unsigned, so numbers above the signed 64-bit range keep
  // their value; only the signed form can be negative.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  auto signed_value = value->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

class EventModule final : public Plugin {
 public:
  std::string name() const override { return "event"; }

  // The handle is kept for `invoke`, which dereferences `app_` with no check.
  Result<> setup(AppHandle& app, const OrderedJson*) override {
    app_.emplace(app);
    return {};
  }

  bool invoke(std::string_view command, Invocation&& invocation) override {
    if (command == "listen") {
      auto event = text_argument(invocation, "event");
      auto handler = id_argument(invocation, "handler");
      // A missing or non-integer handler, a non-string event, or a name that is_valid_event_name
      // rejects all give the same rejection text.
      if (!event || !is_valid_event_name(*event) || !handler) {
        invocation.responder.reject_text("invalid args for command `listen`: expected `event` and `handler`");
        return true;
      }
      // The listener is tied to the calling web view, and the id resolved here is what the page
      // later sends back as `eventId` to `unlisten`.
      auto id = app_->add_page_listener(*invocation.message.caller.webview, *event, *handler);
      invocation.responder.resolve(id);
      return true;
    }
    if (command == "unlisten") {
      auto event = text_argument(invocation, "event");
      auto id = id_argument(invocation, "eventId");
      if (!event || !id) {
        invocation.responder.reject_text("invalid args for command `unlisten`: expected `event` and `eventId`");
        return true;
      }
      // Removal is keyed by the caller's web view label, the event and the id; the event name is
      // not checked against is_valid_event_name here.
      app_->remove_page_listener(invocation.message.caller.webview->label(), *event, *id);
      invocation.responder.resolve(nullptr);
      return true;
    }
    // Both commands take the same path here: only `event` and `payload` are read.
    if (command == "emit" || command == "emit_to") {
      auto event = text_argument(invocation, "event");
      const Json* payload = argument(invocation, "payload");
      if (!event) {
        invocation.responder.reject_text(fmt::format("invalid args for command `{}`: expected `event`", command));
        return true;
      }
      // A missing payload is sent as the text "null"; a present one is serialized with `dump`.
      auto sent = app_->emit(*event, payload ? payload->dump() : "null");
      if (sent) invocation.responder.resolve(nullptr);
      else invocation.responder.reject_text(sent.error().message);
      return true;
    }
    // No answer is given here; the responder stays with the invocation.
    return false;
  }

 private:
  std::optional<AppHandle> app_;
};

// Window operations act on the window named by the `label` argument, or the caller's own.
class WindowModule final : public Plugin {
 public:
  std::string name() const override { return "window"; }

  // The names come from a std::map, so they are in key order, which is the name order the header
  // promises.
  static std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& [command, op] : operations()) names.push_back(command);
    return names;
  }

  Result<> setup(AppHandle& app, const OrderedJson*) override {
    app_.emplace(app);
    return {};
  }

  // The command is looked up before any argument is read, so an unknown command returns false
  // without touching the `label` argument.
  bool invoke(std::string_view command, Invocation&& invocation) override {
    auto op = operations().find(command);
    if (op == operations().end()) return false;
    std::shared_ptr<Window> window = invocation.message.caller.window;
    // Only a string `label` selects another window; a non-string one such as 3 is ignored and the
    // caller's window is used.
    if (auto label = text_argument(invocation, "label")) {
      auto found = app_->get_webview_window(*label);
      if (!found) {
        invocation.responder.reject_text(fmt::format("window not found: {}", *label));
        return true;
      }
      window = found->window;
    }
    // A successful operation resolves with its JSON value; a failed one rejects with the error's
    // message text.
    auto answer = op->second(*window, invocation);
    if (answer) invocation.responder.resolve(*answer);
    else invocation.responder.reject_text(answer.error().message);
    return true;
  }

 private:
  using Operation = std::function<Result<Json>(Window&, const Invocation&)>;

  // Void results become JSON null and others go through the Json constructor, so is_visible
  // returning true resolves with true.
  template <class R>
  static Result<Json> to_json(Result<R> r) {
    if (!r) return std::unexpected(r.error());
    if constexpr (std::is_void_v<R>) return Json(nullptr);
    else return Json(*r);
  }

  static Result<Json> size_json(Result<PhysicalSize> r) {
    if (!r) return std::unexpected(r.error());
    return Json{{"width", r->width}, {"height", r->height}};
  }

  // No monitor gives null; otherwise the bounds' position and size sit at the top level beside
  // name, scaleFactor and a nested workArea.
  static Result<Json> monitor_json(Result<std::optional<Monitor>> r) {
    if (!r) return std::unexpected(r.error());
    if (!*r) return Json(nullptr);
    const Monitor& m = **r;
    auto rect = [](const PhysicalRect& rc) {
      return Json{{"position", {{"x", rc.position.x}, {"y", rc.position.y}}},
                  {"size", {{"width", rc.size.width}, {"height", rc.size.height}}}};
    };
    // The bounds are built with the same helper as the work area and then split into their two
    // members.
    Json b = rect(m.bounds);
    return Json{{"name", m.name},
                {"position", b["position"]},
                {"size", b["size"]},
                {"workArea", rect(m.work_area)},
                {"scaleFactor", m.scale_factor}};
  }

  // A setter whose argument is the boolean "value".
  static Operation boolean_setter(std::string_view command, Result<> (Window::*set)(bool)) {
    // The captured command view points at a string literal from the table, which lives as long as
    // the program.
    return [command, set](Window& w, const Invocation& inv) -> Result<Json> {
      const Json* value = argument(inv, "value");
      // A string such as "true" is rejected just like a missing value.
      if (value == nullptr || !value->is_boolean()) {
        return fail_invalid(fmt::format("invalid args `value` for command `{}`: expected a boolean", command));
      }
      return to_json((w.*set)(value->get<bool>()));
    };
  }

  // A function-local static, built on the first call; std::less<> lets `find` take a string_view
  // without building a std::string.
  static const std::map<std::string, Operation, std::less<>>& operations() {
    static const std::map<std::string, Operation, std::less<>> table = {
        {"close", [](Window& w, const Invocation&) { return to_json(w.close()); }},
        {"minimize", [](Window& w, const Invocation&) { return to_json(w.minimize()); }},
        {"unminimize", [](Window& w, const Invocation&) { return to_json(w.unminimize()); }},
        {"maximize", [](Window& w, const Invocation&) { return to_json(w.maximize()); }},
        {"toggle_maximize", [](Window& w, const Invocation&) { return to_json(w.toggle_maximize()); }},
        {"show", [](Window& w, const Invocation&) { return to_json(w.show()); }},
        {"set_focus", [](Window& w, const Invocation&) { return to_json(w.set_focus()); }},
        {"start_dragging", [](Window& w, const Invocation&) { return to_json(w.start_dragging()); }},
        {"is_visible", [](Window& w, const Invocation&) { return to_json(w.is_visible()); }},
        {"is_minimized", [](Window& w, const Invocation&) { return to_json(w.is_minimized()); }},
        {"is_focused", [](Window& w, const Invocation&) { return to_json(w.is_focused()); }},
        {"is_fullscreen", [](Window& w, const Invocation&) { return to_json(w.is_fullscreen()); }},
        {"outer_size", [](Window& w, const Invocation&) { return size_json(w.outer_size()); }},
        {"current_monitor", [](Window& w, const Invocation&) { return monitor_json(w.current_monitor()); }},
        {"set_fullscreen", boolean_setter("set_fullscreen", &Window::set_fullscreen)},
        {"set_decorations", boolean_setter("set_decorations", &Window::set_decorations)},
    };
    return table;
  }

  std::optional<AppHandle> app_;
};

}  // namespace

std::unique_ptr<Plugin> make_event_module() { return std::make_unique<EventModule>(); }
std::unique_ptr<Plugin> make_window_module() { return std::make_unique<WindowModule>(); }

// Written out by hand in name order, unlike the window list, which is read from the operation
// table.
std::vector<std::string_view> event_module_commands() { return {"emit", "emit_to", "listen", "unlisten"}; }

std::vector<std::string_view> window_module_commands() { return WindowModule::command_names(); }

}  // namespace minro::platform
