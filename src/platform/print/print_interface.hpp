// What a web view offers the print job: its print controller, which gives the web view's
// print interface (when it has one), and its print environment, which makes print
// settings. Main thread only, like the web view itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/core/result.hpp"

namespace minro::platform {

enum class PrintOrientation { portrait = 0, landscape = 1 };

// default_size: the printer's own default paper decides and the page size is only the
// layout; custom: the page is printed on a paper of the page size.
enum class PrintMediaSize { default_size = 0, custom = 1 };

enum class PrintStatus { succeeded = 0, printer_unavailable = 1, other_error = 2 };

// The code a print completes with: negative values are failures.
using PrintErrorCode = std::int32_t;
inline constexpr PrintErrorCode print_ok = 0;
inline constexpr PrintErrorCode print_failed = -1;

// Print settings measure in inches; the page gives millimetres.
inline constexpr double millimetres_per_inch = 25.4;

// Settings of one print. Every setter may refuse its value (the print is then not started).
class PrintSettings {
 public:
  virtual ~PrintSettings() = default;
  virtual Result<> set_page_width(double inches) = 0;
  virtual Result<> set_page_height(double inches) = 0;
  virtual Result<> set_orientation(PrintOrientation orientation) = 0;
  virtual Result<> set_margin_top(double inches) = 0;
  virtual Result<> set_margin_bottom(double inches) = 0;
  virtual Result<> set_margin_left(double inches) = 0;
  virtual Result<> set_margin_right(double inches) = 0;
  virtual Result<> set_should_print_backgrounds(bool on) = 0;
  virtual Result<> set_should_print_header_and_footer(bool on) = 0;
  virtual Result<> set_media_size(PrintMediaSize size) = 0;
  virtual Result<> set_printer_name(std::string_view name) = 0;
};

// The completion of one print. The print interface calls it on the main thread, normally
// once; the first call runs the callback and any later call does nothing. A handler
// released without a call just drops its callback.
class PrintCompletedHandler {
 public:
  using Callback = std::move_only_function<void(PrintErrorCode, PrintStatus)>;
  explicit PrintCompletedHandler(Callback callback) : callback_(std::move(callback)) {}

  void invoke(PrintErrorCode code, PrintStatus status) {
    Callback callback;
    {
      std::lock_guard lock(mutex_);
      callback = std::exchange(callback_, nullptr);
    }
    if (callback) callback(code, status);
  }

 private:
  std::mutex mutex_;
  Callback callback_;
};

// The web view's print interface: prints its current page without a dialog.
class WebviewPrint {
 public:
  virtual ~WebviewPrint() = default;
  // Starts the print with settings made by this web view's environment; an error when it
  // cannot start. The handler is kept until the print is over.
  virtual Result<> print(PrintSettings& settings, std::shared_ptr<PrintCompletedHandler> handler) = 0;
};

class PrintController {
 public:
  virtual ~PrintController() = default;
  // The web view's print interface; null when the web view has none.
  virtual std::shared_ptr<WebviewPrint> print_interface() = 0;
};

class PrintEnvironment {
 public:
  virtual ~PrintEnvironment() = default;
  virtual Result<std::unique_ptr<PrintSettings>> create_print_settings() = 0;
};

struct WebviewPlatformObjects {
  std::shared_ptr<PrintController> controller;
  std::shared_ptr<PrintEnvironment> environment;
};

}  // namespace minro::platform
