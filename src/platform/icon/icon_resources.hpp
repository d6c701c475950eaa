// The program's own icon resource, read the way a windowing system hands icons out: an
// icon loaded at a size, made of a colour bitmap and a mask bitmap, each read as 32-bit
// pixels (blue, green, red, alpha), rows top to bottom.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace minro::platform {

enum class IconMetric { icon_width, icon_height };

struct IconId {
  std::uint64_t value = 0;
};
struct BitmapId {
  std::uint64_t value = 0;
};

struct IconInfo {
  std::optional<BitmapId> colour;  // absent for monochrome icons
  std::optional<BitmapId> mask;
};

class IconResources {
 public:
  virtual ~IconResources() = default;
  // The system's large-icon size; 0 or less when it has none.
  virtual int system_metric(IconMetric metric) = 0;
  // The executable's icon group `resource_id` at width x height; nothing when it is missing
  // or cannot be made.
  virtual std::optional<IconId> load_icon(std::uint32_t resource_id, int width, int height) = 0;
  virtual std::optional<IconInfo> icon_info(IconId icon) = 0;
  // Copies `height` rows of `width` 32-bit pixels, top row first, into `out` (at least
  // width * height * 4 bytes); answers the number of rows copied.
  virtual int read_bitmap(BitmapId bitmap, int width, int height, std::span<std::uint8_t> out) = 0;
  // The failure code of the last failed call, 0 when there is none.
  virtual std::uint32_t last_error() = 0;
  virtual void release_bitmap(BitmapId bitmap) = 0;
  virtual void release_icon(IconId icon) = 0;
};

// The icon group identifier of the program's icon.
inline constexpr std::uint32_t app_icon_resource_id = 32512;

}  // namespace minro::platform
