// Print settings of a WebKitGTK web view: values checked as they are set.
#pragma once

#include "platform/print/print_interface.hpp"
#include "platform/print/print_sheet.hpp"

namespace minro::platform {

class WebkitPrintSettings final : public PrintSettings {
 public:
  PrintSettingsValues values;

  // Page sizes must be finite and positive, margins finite and not negative.
  Result<> set_page_width(double inches) override;
  Result<> set_page_height(double inches) override;
  Result<> set_orientation(PrintOrientation orientation) override;
  Result<> set_margin_top(double inches) override;
  Result<> set_margin_bottom(double inches) override;
  Result<> set_margin_left(double inches) override;
  Result<> set_margin_right(double inches) override;
  Result<> set_should_print_backgrounds(bool on) override;
  // WebKitGTK prints no header or footer: asking for them is refused.
  Result<> set_should_print_header_and_footer(bool on) override;
  Result<> set_media_size(PrintMediaSize size) override;
  Result<> set_printer_name(std::string_view name) override;
};

}  // namespace minro::platform
