/*
 * Converts print settings given in inches into a sheet in millimetres and picks the medium the job
 * will request. The chain of choices is tried in order: the queue's default when the media size is
 * left at default_size, then a listed medium that matches within tolerance, then an in-range
 * custom size, then the default as a fallback. Margins are checked last, against the page as it is
 * turned by orientation.
 */
#include "platform/print/print_sheet.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace minro::platform {

namespace {

// The same tolerance as the paper match of the device mode.
constexpr double same_size_mm = 2.0;

const QueueMedia* media_of_size(const std::vector<QueueMedia>& media, double width, double length) {
  const QueueMedia* best = nullptr;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const auto& m : media) {
    const double dx = std::abs(m.width_mm - width), dy = std::abs(m.length_mm - length);
    if (dx <= same_size_mm && dy <= same_size_mm && dx + dy < best_distance) {
      best = &m;
      best_distance = dx + dy;
    }
  }
  return best;
}

// All bounds are inclusive, and a queue with no range takes no custom size.
bool takes_custom_size(const std::optional<CustomSizeRange>& range, double width, double length) {
  return range && width >= range->min_width_mm && width <= range->max_width_mm && length >= range->min_length_mm &&
         length <= range->max_length_mm;
}

}  // namespace

std::string custom_media_name(double width_mm, double length_mm) {
  // Rounds to hundredths. A page of 215.9 x 279.4 gives "custom_215.9x279.4mm_215.9x279.4mm".
  const std::string size = fmt::format("{}x{}mm", std::round(width_mm * 100) / 100, std::round(length_mm * 100) / 100);
  return fmt::format("custom_{}_{}", size, size);
}

Result<PrintSheet> print_sheet(const PrintSettingsValues& values, const QueueMediaFacts& queue) {
  PrintSheet sheet;
  sheet.orientation = values.orientation;
  // The default 8.5 x 11 inches becomes 215.9 x 279.4 mm.
  sheet.width_mm = values.page_width * millimetres_per_inch;
  sheet.height_mm = values.page_height * millimetres_per_inch;
  // The page size is replaced by the default medium's size. Without a default medium, the size
  // matching below runs instead.
  if (values.media_size == PrintMediaSize::default_size && queue.default_media) {
    sheet.width_mm = queue.default_media->width_mm;
    sheet.height_mm = queue.default_media->length_mm;
    sheet.media = queue.default_media->name;
  } else if (const QueueMedia* own = media_of_size(queue.media, sheet.width_mm, sheet.height_mm)) {
    // The page takes on the medium's exact size, so a page within 2 mm prints at the size the
    // queue lists.
    sheet.width_mm = own->width_mm;
    sheet.height_mm = own->length_mm;
    sheet.media = own->name;
  } else if (takes_custom_size(queue.custom_sizes, sheet.width_mm, sheet.height_mm)) {
    sheet.media = custom_media_name(sheet.width_mm, sheet.height_mm);
  } else if (queue.default_media) {
    // The page keeps its own size; only the medium changes. If no branch applies, media stays
    // empty.
    sheet.media = queue.default_media->name;
    sheet.on_default_media = true;
  }
  sheet.margin_top_mm = values.margin_top * millimetres_per_inch;
  sheet.margin_bottom_mm = values.margin_bottom * millimetres_per_inch;
  sheet.margin_left_mm = values.margin_left * millimetres_per_inch;
  sheet.margin_right_mm = values.margin_right * millimetres_per_inch;
  // In landscape the sheet's length runs across. An A4 sheet with 1-inch margins then leaves 297 −
  // 50.8 mm across and 210 − 50.8 mm down.
  const bool landscape = sheet.orientation == PrintOrientation::landscape;
  const double across = landscape ? sheet.height_mm : sheet.width_mm;
  const double down = landscape ? sheet.width_mm : sheet.height_mm;
  // Margins whose sum equals the dimension are refused too, as is a NaN sum, since the < is
  // negated.
  if (!(sheet.margin_left_mm + sheet.margin_right_mm < across) ||
      !(sheet.margin_top_mm + sheet.margin_bottom_mm < down)) {
    return fail("the margins leave nothing of the page");
  }
  return sheet;
}

}  // namespace minro::platform
