/*
 * Gives the framework a window backend that keeps everything in memory. Each window operation
 * appends its name to `calls`, can be failed by name through `failing` and otherwise changes
 * `state`. Queries answer from `answers` before `state`. Web views collect events and channel
 * messages, and pass invokes to the callback given at creation. The backend keeps every window,
 * web view and request in the shared state the test holds.
 */
#include "fakes/headless_window.hpp"

#include "platform/core/main_thread.hpp"

namespace minro::testing {

using namespace platform;

// The name is logged before the failure check, so refused calls appear in `calls` while their
// effect is skipped.
Result<> HeadlessWindow::op(const std::string& name, const std::function<void()>& effect) {
  calls.push_back(name);
  if (failing.contains(name)) return fail(name + " failed");
  effect();
  return {};
}

// A scripted failure wins over a scripted answer, which in turn wins over the value taken from
// `state`.
Result<bool> HeadlessWindow::ask(const std::string& name, bool value) {
  calls.push_back(name);
  if (failing.contains(name)) return fail(name + " failed");
  if (auto it = answers.find(name); it != answers.end()) return it->second;
  return value;
}

Result<> HeadlessWindow::set_decorations(bool on) {
  return op("set_decorations", [&] { state.decorated = on; });
}
Result<std::optional<Monitor>> HeadlessWindow::current_monitor() {
  calls.push_back("current_monitor");
  if (failing.contains("current_monitor")) return fail("current_monitor failed");
  return state.monitor;
}
Result<PhysicalSize> HeadlessWindow::outer_size() {
  calls.push_back("outer_size");
  if (failing.contains("outer_size")) return fail("outer_size failed");
  return state.outer;
}
Result<> HeadlessWindow::maximize() {
  return op("maximize", [&] { state.maximized = true; });
}
Result<> HeadlessWindow::toggle_maximize() {
  return op("toggle_maximize", [&] { state.maximized = !state.maximized; });
}
Result<> HeadlessWindow::minimize() {
  return op("minimize", [&] {
    state.minimized = true;
    // Minimizing also takes focus away, so `is_focused` turns false.
    state.focused = false;
  });
}
Result<> HeadlessWindow::unminimize() {
  return op("unminimize", [&] { state.minimized = false; });
}
Result<> HeadlessWindow::show() {
  return op("show", [&] { state.visible = true; });
}
// A minimized window reports itself as not visible, even with `visible` set.
Result<bool> HeadlessWindow::is_visible() { return ask("is_visible", state.visible && !state.minimized); }
Result<bool> HeadlessWindow::is_minimized() { return ask("is_minimized", state.minimized); }
Result<bool> HeadlessWindow::is_focused() { return ask("is_focused", state.focused); }
Result<bool> HeadlessWindow::is_fullscreen() { return ask("is_fullscreen", state.fullscreen); }
Result<> HeadlessWindow::set_fullscreen(bool on) {
  // The argument is part of the name, so a test can fail only turning fullscreen on or only
  // turning it off.
  return op(on ? "set_fullscreen(true)" : "set_fullscreen(false)", [&] { state.fullscreen = on; });
}
Result<> HeadlessWindow::set_focus() {
  return op("set_focus", [&] { state.focused = true; });
}
Result<> HeadlessWindow::close() {
  return op("close", [&] {
    // The destroy callback is posted rather than called, so it runs on a later turn of the main
    // loop, after `close` has answered.
    if (on_close) main_thread::post(on_close);
  });
}
Result<> HeadlessWindow::start_dragging() {
  return op("start_dragging", [] {});
}

void HeadlessWebview::deliver_event(std::string_view event, std::string_view payload,
                                    std::span<const std::uint64_t> handlers) {
  events.push_back({std::string(event), std::string(payload), {handlers.begin(), handlers.end()}});
}

void HeadlessWebview::deliver_to_channel(std::uint64_t channel_id, std::string_view payload) {
  channel_messages.emplace_back(channel_id, std::string(payload));
}

void HeadlessWebview::invoke_async(std::string command, InvokeBody payload, std::string page_url,
                                   std::function<void(InvokeResponse)> done) {
  // Requests sent this way always come from a page that is not framework-local.
  sink_(InvokeRequest{std::move(command), std::move(payload), {}}, PageOrigin{std::move(page_url), false},
        [done = std::move(done)](InvokeResponse r) { done(std::move(r)); });
}

InvokeResponse HeadlessWebview::invoke(std::string command, InvokeBody payload, std::string page_url,
                                       bool framework_local) {
  std::optional<InvokeResponse> answer;
  sink_(InvokeRequest{std::move(command), std::move(payload), {}}, PageOrigin{std::move(page_url), framework_local},
        [&answer](InvokeResponse r) { answer = std::move(r); });
  // Turns the main loop until the sink has answered, so handlers that reply on a later turn still
  // complete before this returns.
  main_thread::run_until([&] { return answer.has_value(); });
  return *answer;
}

Result<> HeadlessBackend::init() {
  if (shared_->init_error) return std::unexpected(*shared_->init_error);
  return {};
}

Result<CreatedWindow> HeadlessBackend::create_window(WindowCreateRequest request) {
  if (shared_->create_error) return std::unexpected(*shared_->create_error);
  // The outer size comes from the configured width and height.
  auto window = std::make_shared<HeadlessWindow>(request.settings.label);
  window->state.outer = PhysicalSize{static_cast<std::uint32_t>(request.settings.width),
                                     static_cast<std::uint32_t>(request.settings.height)};
  window->state.decorated = request.settings.decorations;
  window->on_close = request.on_destroyed;
  // The test's hook sees the window before its web view exists and before it is stored in the
  // shared lists.
  if (shared_->prepare_window) shared_->prepare_window(*window);
  auto webview = std::make_shared<HeadlessWebview>(request.settings.label, request.settings.label, request.on_invoke);
  shared_->windows.push_back(window);
  shared_->webviews.push_back(webview);
  shared_->requests.push_back(std::move(request));
  return CreatedWindow{window, webview};
}

}  // namespace minro::testing
