/*
 * Implements the web view's print settings by writing each accepted value into the public values
 * struct. Every setter validates first and leaves its field unchanged when it refuses. Sizes and
 * margins share two range checks, and the two enum setters reject values outside their declared
 * enumerators. The print call later reads values as a whole.
 */
#include "platform/print/webkit_print_settings.hpp"

#include <cmath>

namespace minro::platform {

namespace {

Result<> set_size(double& field, double inches) {
  // Rejects NaN, infinities, zero and negatives, because a page needs an extent.
  if (!std::isfinite(inches) || inches <= 0) return fail_invalid("a page size must be a positive number of inches");
  field = inches;
  return {};
}

Result<> set_margin(double& field, double inches) {
  // Unlike a size, zero is accepted here.
  if (!std::isfinite(inches) || inches < 0) return fail_invalid("a margin must be zero or a positive number of inches");
  field = inches;
  return {};
}

}  // namespace

Result<> WebkitPrintSettings::set_page_width(double inches) { return set_size(values.page_width, inches); }
Result<> WebkitPrintSettings::set_page_height(double inches) { return set_size(values.page_height, inches); }

Result<> WebkitPrintSettings::set_orientation(PrintOrientation orientation) {
  // A cast integer such as static_cast<PrintOrientation>(2) is refused here.
  if (orientation != PrintOrientation::portrait && orientation != PrintOrientation::landscape) {
    return fail("unknown orientation");
  }
  values.orientation = orientation;
  return {};
}

Result<> WebkitPrintSettings::set_margin_top(double inches) { return set_margin(values.margin_top, inches); }
Result<> WebkitPrintSettings::set_margin_bottom(double inches) { return set_margin(values.margin_bottom, inches); }
Result<> WebkitPrintSettings::set_margin_left(double inches) { return set_margin(values.margin_left, inches); }
Result<> WebkitPrintSettings::set_margin_right(double inches) { return set_margin(values.margin_right, inches); }

Result<> WebkitPrintSettings::set_should_print_backgrounds(bool on) {
  values.backgrounds = on;
  return {};
}

Result<> WebkitPrintSettings::set_should_print_header_and_footer(bool on) {
  // Only false is stored, so header_and_footer stays false.
  if (on) return fail("this web view prints no header or footer");
  values.header_and_footer = false;
  return {};
}

Result<> WebkitPrintSettings::set_media_size(PrintMediaSize size) {
  if (size != PrintMediaSize::default_size && size != PrintMediaSize::custom) return fail("unknown media size");
  values.media_size = size;
  return {};
}

Result<> WebkitPrintSettings::set_printer_name(std::string_view name) {
  // The characters are copied because the view may not outlive the call. Any name is accepted
  // here, the empty one included; print later completes as printer_unavailable when no queue is
  // found for it.
  values.printer_name = std::string(name);
  return {};
}

}  // namespace minro::platform
