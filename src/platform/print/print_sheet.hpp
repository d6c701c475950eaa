// The sheet a web-view print goes onto and how the page is laid out on it, from the print
// settings and what the queue takes. A job only ever asks a queue for one of its own media
// (by the name it lists) or for a custom size inside the queue's custom-size range: a
// printer refuses a size it does not have, and cupsd then cancels the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

// The smallest and largest custom size a queue takes (portrait, millimetres).
struct CustomSizeRange {
  double min_width_mm = 0, min_length_mm = 0;
  double max_width_mm = 0, max_length_mm = 0;
};

// What a queue takes: its media, the medium its jobs get when they name none (the user's
// own default for the queue, else the queue's), and its custom sizes, if any.
struct QueueMediaFacts {
  std::vector<QueueMedia> media;
  std::optional<QueueMedia> default_media;
  std::optional<CustomSizeRange> custom_sizes;
};

struct PrintSheet {
  // The page as laid out: its paper, portrait, turned by `orientation`.
  double width_mm = 0;
  double height_mm = 0;
  PrintOrientation orientation = PrintOrientation::portrait;
  double margin_top_mm = 0, margin_bottom_mm = 0, margin_left_mm = 0, margin_right_mm = 0;
  // The medium the job asks the queue for; none: the queue's own choice (a queue that
  // lists no media).
  std::optional<std::string> media;
  // No medium of the queue has the page's size: it goes onto `media`, where CUPS centres it
  // at its own size (shrunk to fit when it is larger).
  bool on_default_media = false;
};

// A page is printed on the queue's medium of its size (within 2 mm a side), else on a
// custom size when the queue takes that size, else on the queue's default medium, laid out
// for the page's own size. With the media size left at its default the queue's default
// medium is the paper (the user's device mode decides). An error when the margins leave
// nothing of the page.
Result<PrintSheet> print_sheet(const PrintSettingsValues& values, const QueueMediaFacts& queue);

// The media name of a custom size (PWG self-describing: "custom_120x250mm_120x250mm").
std::string custom_media_name(double width_mm, double length_mm);

}  // namespace minro::platform
