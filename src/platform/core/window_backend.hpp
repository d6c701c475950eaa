// What the framework needs of a windowing system: start it, and make windows with one web
// view each. The GTK/WebKitGTK backend serves the program; a headless one serves tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app_context.hpp"
#include "platform/core/invoke.hpp"
#include "platform/core/result.hpp"
#include "platform/core/url.hpp"
#include "platform/core/window.hpp"
#include "platform/core/window_settings.hpp"

namespace minro::platform {

// Answer true to let a navigation go on, false to cancel it.
using NavigationHandler = std::function<bool(const Url&)>;

enum class NewWindowResponse { allow, deny };
// What the web view tells of a requested window; the program's handler reads none of it.
struct NewWindowFeatures {
  std::optional<PhysicalSize> size;
  std::optional<PhysicalPosition> position;
};
using NewWindowHandler = std::function<NewWindowResponse(const Url&, const NewWindowFeatures&)>;

struct InvokeRequest {
  std::string command;
  InvokeBody payload;
  std::map<std::string, std::string> headers;
};

// Where the invoking document is, as the backend itself established it: its URL, and
// whether it is one of the framework's own local pages. The permission check decides on
// this alone, so a backend must take it from the web engine's knowledge of the document
// that sent this very message (not the web view's current address, which can already
// name the next page while the old one still sends), and must never take it from the
// message: not from the command, the payload or the headers, which the page writes.
// When the sender cannot be told, give a URL that grants nothing (the empty text).
struct PageOrigin {
  std::string url;
  bool framework_local = false;  // only for pages the framework serves itself
};

// The backend calls this on the main thread for every call a page makes, with the
// PageOrigin it established for the sending document; the sink is called exactly once,
// on the main thread.
using InvokeSinkFn = std::function<void(InvokeRequest, PageOrigin, InvokeResponder::Sink)>;

struct WindowCreateRequest {
  WindowSettings settings;
  Url url;  // the page, resolved against frontend_url
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  std::vector<std::string_view> init_scripts;  // run at the start of every page
  std::optional<IconImage> icon;
  InvokeSinkFn on_invoke;
  std::function<void()> on_destroyed;  // the window is gone (closed by the user or by close())
};

struct CreatedWindow {
  std::shared_ptr<Window> window;
  std::shared_ptr<Webview> webview;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Called once on the main thread before the event loop runs.
  virtual Result<> init() = 0;
  virtual Result<CreatedWindow> create_window(WindowCreateRequest request) = 0;
};

}  // namespace minro::platform
