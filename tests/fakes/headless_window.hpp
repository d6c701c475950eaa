// A window backend without a display, for tests: windows that keep their state in memory,
// record every operation in order, and can be told to fail any question or operation;
// web views through which a test plays the page (invoke a command, receive events).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minro/build_settings.hpp"
#include "platform/core/window_backend.hpp"
#include "platform/print/print_interface.hpp"

namespace minro::testing {

struct HeadlessWindowState {
  bool visible = true;
  bool minimized = false;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
  bool decorated = true;
  platform::PhysicalSize outer{1280, 800};
  // nullopt: no monitor.
  std::optional<platform::Monitor> monitor =
      platform::Monitor{"headless", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1.0};
};

class HeadlessWindow final : public platform::Window {
 public:
  explicit HeadlessWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }

  HeadlessWindowState state;
  std::vector<std::string> calls;  // every operation and question, in order
  std::set<std::string> failing;   // names of operations and questions that answer an error
  // Questions answered with this flag instead of the state's (combinations a real window
  // may report that the state above cannot express).
  std::map<std::string, bool> answers;

  platform::Result<> set_decorations(bool on) override;
  platform::Result<std::optional<platform::Monitor>> current_monitor() override;
  platform::Result<platform::PhysicalSize> outer_size() override;
  platform::Result<> maximize() override;
  platform::Result<> toggle_maximize() override;
  platform::Result<> minimize() override;
  platform::Result<> unminimize() override;
  platform::Result<> show() override;
  platform::Result<bool> is_visible() override;
  platform::Result<bool> is_minimized() override;
  platform::Result<bool> is_focused() override;
  platform::Result<bool> is_fullscreen() override;
  platform::Result<> set_fullscreen(bool on) override;
  platform::Result<> set_focus() override;
  platform::Result<> close() override;
  platform::Result<> start_dragging() override;

  std::function<void()> on_close;

 private:
  platform::Result<> op(const std::string& name, const std::function<void()>& effect);
  platform::Result<bool> ask(const std::string& name, bool value);
  std::string label_;
};

struct DeliveredEvent {
  std::string event;
  std::string payload;
  std::vector<std::uint64_t> handlers;
};

class HeadlessWebview final : public platform::Webview {
 public:
  HeadlessWebview(std::string label, std::string window_label, platform::InvokeSinkFn sink)
      : label_(std::move(label)), window_label_(std::move(window_label)), sink_(std::move(sink)) {}
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  void deliver_event(std::string_view event, std::string_view payload,
                     std::span<const std::uint64_t> handlers) override;
  std::uint64_t document() const override { return document_number; }
  platform::WebviewPlatformObjects platform_objects() override { return objects; }
  // Plays the web view committing a new document (a navigation, a reload).
  void commit_document() { ++document_number; }

  // Plays the page: sends a call as a document at `page_url` would, runs the main loop
  // until the answer comes, and returns it.
  platform::InvokeResponse invoke(std::string command, platform::InvokeBody payload,
                                  std::string page_url = "https://" + std::string(build_settings::app_host) +
                                                         "/index.html",
                                  bool framework_local = false);
  // Sends a call without waiting; `done` receives the answer on the main thread.
  void invoke_async(std::string command, platform::InvokeBody payload, std::string page_url,
                    std::function<void(platform::InvokeResponse)> done);

  std::vector<DeliveredEvent> events;
  std::vector<std::pair<std::uint64_t, std::string>> channel_messages;
  std::uint64_t document_number = 1;
  platform::WebviewPlatformObjects objects;

 protected:
  void deliver_to_channel(std::uint64_t channel_id, std::string_view payload) override;

 private:
  std::string label_, window_label_;
  platform::InvokeSinkFn sink_;
};

class HeadlessBackend final : public platform::WindowBackend {
 public:
  struct Shared {
    std::vector<platform::WindowCreateRequest> requests;  // what each window was made from
    std::vector<std::shared_ptr<HeadlessWindow>> windows;
    std::vector<std::shared_ptr<HeadlessWebview>> webviews;
    std::optional<platform::Error> init_error;
    std::optional<platform::Error> create_error;
    // Applied to each window when made.
    std::function<void(HeadlessWindow&)> prepare_window;
  };

  explicit HeadlessBackend(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  platform::Result<> init() override;
  platform::Result<platform::CreatedWindow> create_window(platform::WindowCreateRequest request) override;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace minro::testing
