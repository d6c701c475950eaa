// Icon resources scripted by a test: any metric, a missing resource, an icon without a
// colour bitmap, bitmaps with any pixels, short reads; records what was loaded and released.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/icon/icon_resources.hpp"

namespace minro::testing {

class FakeIconResources final : public platform::IconResources {
 public:
  int metric_width = 32;
  int metric_height = 32;
  bool resource_present = true;
  bool has_colour = true;
  // Pixels (BGRA) the colour and mask bitmaps give for any size: filled by the test.
  std::function<std::vector<std::uint8_t>(int width, int height)> colour_pixels;
  std::function<std::vector<std::uint8_t>(int width, int height)> mask_pixels;
  std::optional<int> colour_rows_copied;  // a short read when set
  std::uint32_t error_code = 0;

  std::vector<std::pair<int, int>> loads;  // sizes asked for
  int colour_reads = 0, mask_reads = 0;
  int live_icons = 0, live_bitmaps = 0;

  int system_metric(platform::IconMetric m) override {
    return m == platform::IconMetric::icon_width ? metric_width : metric_height;
  }
  std::optional<platform::IconId> load_icon(std::uint32_t id, int w, int h) override {
    loads.emplace_back(w, h);
    if (!resource_present || id != platform::app_icon_resource_id) return std::nullopt;
    ++live_icons;
    return platform::IconId{1};
  }
  std::optional<platform::IconInfo> icon_info(platform::IconId) override {
    platform::IconInfo info;
    if (has_colour) {
      info.colour = platform::BitmapId{10};
      ++live_bitmaps;
    }
    info.mask = platform::BitmapId{20};
    ++live_bitmaps;
    return info;
  }
  int read_bitmap(platform::BitmapId b, int w, int h, std::span<std::uint8_t> out) override {
    bool colour = b.value == 10;
    (colour ? colour_reads : mask_reads)++;
    auto pixels = colour ? colour_pixels(w, h) : mask_pixels(w, h);
    std::copy_n(pixels.begin(), std::min(pixels.size(), out.size()), out.begin());
    if (colour && colour_rows_copied) return *colour_rows_copied;
    return h;
  }
  std::uint32_t last_error() override { return error_code; }
  void release_bitmap(platform::BitmapId) override { --live_bitmaps; }
  void release_icon(platform::IconId) override { --live_icons; }
};

}  // namespace minro::testing
