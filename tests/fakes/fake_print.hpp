// A scriptable web-view print interface for tests: settings that record every setter call
// and can refuse any of them, a print that can refuse to start and keeps the completion
// handler for the test to call (or drop), and a controller that may have no print interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/print_interface.hpp"

namespace minro::testing {

struct FakePrintValues {
  std::optional<double> page_width, page_height, margin_top, margin_bottom, margin_left, margin_right;
  std::optional<platform::PrintOrientation> orientation;
  std::optional<bool> backgrounds, header_and_footer;
  std::optional<platform::PrintMediaSize> media_size;
  std::optional<std::string> printer_name;
};

// What one settings object was told; outlives the settings.
struct FakePrintRecord {
  FakePrintValues values;
  std::vector<std::string> calls;  // setter names, in order
};

class FakePrintSettings final : public platform::PrintSettings {
 public:
  FakePrintSettings(std::set<std::string> failing, std::shared_ptr<FakePrintRecord> record)
      : record_(std::move(record)), values(record_->values), failing_(std::move(failing)) {}
  std::shared_ptr<FakePrintRecord> record_;
  FakePrintValues& values;

  platform::Result<> set_page_width(double inches) override { return set("page_width", values.page_width, inches); }
  platform::Result<> set_page_height(double inches) override { return set("page_height", values.page_height, inches); }
  platform::Result<> set_orientation(platform::PrintOrientation o) override {
    return set("orientation", values.orientation, o);
  }
  platform::Result<> set_margin_top(double inches) override { return set("margin_top", values.margin_top, inches); }
  platform::Result<> set_margin_bottom(double inches) override {
    return set("margin_bottom", values.margin_bottom, inches);
  }
  platform::Result<> set_margin_left(double inches) override { return set("margin_left", values.margin_left, inches); }
  platform::Result<> set_margin_right(double inches) override {
    return set("margin_right", values.margin_right, inches);
  }
  platform::Result<> set_should_print_backgrounds(bool on) override {
    return set("backgrounds", values.backgrounds, on);
  }
  platform::Result<> set_should_print_header_and_footer(bool on) override {
    return set("header_and_footer", values.header_and_footer, on);
  }
  platform::Result<> set_media_size(platform::PrintMediaSize size) override {
    return set("media_size", values.media_size, size);
  }
  platform::Result<> set_printer_name(std::string_view name) override {
    return set("printer_name", values.printer_name, std::string(name));
  }

 private:
  template <class T, class V>
  platform::Result<> set(const std::string& name, std::optional<T>& field, V value) {
    record_->calls.push_back(name);
    if (failing_.contains(name)) return platform::fail(name + " refused");
    field = std::move(value);
    return {};
  }
  std::set<std::string> failing_;
};

class FakeWebviewPrint final : public platform::WebviewPrint {
 public:
  bool print_fails = false;
  // When set, every started print completes with this outcome on a later turn of the main
  // loop, as a real print does.
  std::optional<std::pair<platform::PrintErrorCode, platform::PrintStatus>> complete_with;
  // The print lets go of its handler without calling it.
  bool drop_handler = false;
  // Runs inside print(), before it answers (e.g. to look at the printer mid-job).
  std::function<void()> during_print;
  // Handlers of the prints that started; the test calls or drops them.
  std::vector<std::shared_ptr<platform::PrintCompletedHandler>> handlers;
  std::vector<FakePrintValues> printed;  // the settings of every started print

  platform::Result<> print(platform::PrintSettings& settings,
                           std::shared_ptr<platform::PrintCompletedHandler> handler) override;
};

class FakePrintController final : public platform::PrintController {
 public:
  std::shared_ptr<FakeWebviewPrint> print = std::make_shared<FakeWebviewPrint>();  // null: none
  std::shared_ptr<platform::WebviewPrint> print_interface() override { return print; }
};

class FakePrintEnvironment final : public platform::PrintEnvironment {
 public:
  bool create_fails = false;
  std::set<std::string> failing_setters;
  std::vector<std::shared_ptr<FakePrintRecord>> created;  // one per settings object made

  platform::Result<std::unique_ptr<platform::PrintSettings>> create_print_settings() override;
};

// Controller and environment of one fake web view.
struct FakePrintObjects {
  std::shared_ptr<FakePrintController> controller = std::make_shared<FakePrintController>();
  std::shared_ptr<FakePrintEnvironment> environment = std::make_shared<FakePrintEnvironment>();
  platform::WebviewPlatformObjects objects() const { return {controller, environment}; }
};

}  // namespace minro::testing
