#include "platform/print/print_sheet.hpp"

namespace minro::platform {

namespace {
constexpr double millimetres_per_inch = 25.4;
}

Result<PrintSheet> print_sheet(const PrintSettingsValues& values, const std::optional<QueueMedia>& default_media) {
  PrintSheet sheet;
  double width = values.page_width * millimetres_per_inch;
  double height = values.page_height * millimetres_per_inch;
  if (values.media_size == PrintMediaSize::default_size && default_media) {
    width = default_media->width_mm;
    height = default_media->length_mm;
    sheet.media_name = default_media->name;
  }
  if (values.orientation == PrintOrientation::landscape) {
    // The paper turned: long side across. A named media would be read portrait again.
    std::swap(width, height);
    sheet.media_name.reset();
  }
  sheet.width_mm = width;
  sheet.height_mm = height;
  sheet.margin_top_mm = values.margin_top * millimetres_per_inch;
  sheet.margin_bottom_mm = values.margin_bottom * millimetres_per_inch;
  sheet.margin_left_mm = values.margin_left * millimetres_per_inch;
  sheet.margin_right_mm = values.margin_right * millimetres_per_inch;
  if (!(sheet.margin_left_mm + sheet.margin_right_mm < width) || !(sheet.margin_top_mm + sheet.margin_bottom_mm < height)) {
    return fail("the margins leave nothing of the page");
  }
  return sheet;
}

}  // namespace minro::platform
