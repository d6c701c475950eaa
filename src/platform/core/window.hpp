// A native window with its web view, as the framework drives them. Every operation and
// question is called on the main thread; operations take effect in the order called, so a
// question asked right after an operation answers as if the operation had taken effect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/result.hpp"
#include "platform/print/print_interface.hpp"

namespace minro::platform {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct Monitor {
  std::string name;
  PhysicalRect bounds;
  PhysicalRect work_area;
  double scale_factor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  virtual Result<> set_decorations(bool on) = 0;
  // A monitor, no monitor (nothing), or an error.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<> maximize() = 0;
  virtual Result<> toggle_maximize() = 0;
  virtual Result<> minimize() = 0;
  virtual Result<> unminimize() = 0;
  virtual Result<> show() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<> set_fullscreen(bool on) = 0;
  virtual Result<> set_focus() = 0;
  virtual Result<> close() = 0;
  virtual Result<> start_dragging() = 0;
};

// A channel a page made for one call: its number, and the document the call came from.
// The page's numbers mean nothing to the document after it, which starts with no channels.
struct PageChannel {
  std::uint64_t id = 0;
  std::uint64_t document = 0;
};

class Webview {
 public:
  virtual ~Webview() = default;
  virtual const std::string& label() const = 0;
  virtual const std::string& window_label() const = 0;

  // Main thread only. The document the web view shows, a new number each time one commits:
  // what a page registers (event listeners, channels) belongs to its document and ends with it.
  virtual std::uint64_t document() const = 0;

  // Main thread only. Delivers one event to the page's listeners with these ids, in the
  // order of the calls; `payload_json` is JSON text.
  virtual void deliver_event(std::string_view event, std::string_view payload_json,
                             std::span<const std::uint64_t> listener_ids) = 0;
  // Main thread only. One message to the page's channel of this web view; dropped when the
  // document that made the channel is no longer shown.
  void deliver_channel_message(const PageChannel& channel, std::string_view payload_json);
  // Main thread only. What the print job needs of this web view.
  virtual WebviewPlatformObjects platform_objects() = 0;

 protected:
  // One message to channel `channel_id` of the document shown now.
  virtual void deliver_to_channel(std::uint64_t channel_id, std::string_view payload_json) = 0;
};

}  // namespace minro::platform
