// The sheet a web-view print goes onto, from the print settings and the queue's default
// media. Through CUPS a landscape page setup prints blank pages, so a landscape page is
// always sent as a portrait sheet of its long side by its short side.
#pragma once

#include <optional>
#include <string>

#include "platform/core/result.hpp"
#include "platform/print/print_interface.hpp"

namespace minro::platform {

// What the print settings hold (inches), with the web view's usual defaults.
struct PrintSettingsValues {
  double page_width = 8.5;
  double page_height = 11;
  PrintOrientation orientation = PrintOrientation::portrait;
  double margin_top = 1, margin_bottom = 1, margin_left = 1, margin_right = 1;
  bool backgrounds = false;
  bool header_and_footer = false;
  PrintMediaSize media_size = PrintMediaSize::default_size;
  std::string printer_name;
};

// One of the queue's media, portrait as the queue lists it.
struct QueueMedia {
  std::string name;
  double width_mm = 0;
  double length_mm = 0;
};

struct PrintSheet {
  double width_mm = 0;
  double height_mm = 0;
  // The queue's media to ask for by name; none: a custom size.
  std::optional<std::string> media_name;
  double margin_top_mm = 0, margin_bottom_mm = 0, margin_left_mm = 0, margin_right_mm = 0;
};

// With the media size left at its default the queue's default media decides the paper (the
// page size is then only the fallback when the queue names none); a custom media size
// prints on the page size. An error when the margins leave nothing of the sheet.
Result<PrintSheet> print_sheet(const PrintSettingsValues& values, const std::optional<QueueMedia>& default_media);

}  // namespace minro::platform
