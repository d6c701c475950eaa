/*
 * Loads the program's embedded icon at the system icon size and turns it into an RGBA image for
 * the default window icon. load_icon_image reads the system metrics, loads the icon and reads its
 * colour bitmap through read_icon_bitmap. When no pixel carries alpha, it derives alpha from the
 * mask bitmap. IconParts releases the icon and its bitmaps when load_icon_image returns, on
 * whichever path. Every failure becomes an error message, which load_default_window_icon discards.
 */
#include "config/default_window_icon.hpp"

#include <fmt/format.h>

#include <limits>
#include <vector>

#include "platform/core/result.hpp"

namespace minro::config {

using namespace platform;

namespace {

constexpr std::uint32_t e_fail = 0x80004005;
constexpr std::uint32_t hresult_not_supported = 0x80070032;

// Releases what the load obtained, on every path.
class IconParts {
 public:
  // Constructed only after load_icon succeeds, so the destructor always has an icon to release;
  // bitmaps are released only once info() has been filled.
  IconParts(IconResources& icons, IconId icon) : icons_(icons), icon_(icon) {}
  ~IconParts() {
    if (info_.colour) icons_.release_bitmap(*info_.colour);
    if (info_.mask) icons_.release_bitmap(*info_.mask);
    icons_.release_icon(icon_);
  }
  IconParts(const IconParts&) = delete;
  IconParts& operator=(const IconParts&) = delete;
  IconInfo& info() { return info_; }

 private:
  IconResources& icons_;
  IconId icon_;
  IconInfo info_;
};

Result<std::vector<std::uint8_t>> read_icon_bitmap(IconResources& icons, BitmapId bitmap, int width, int height) {
  // The product is formed in long long so two int sizes cannot overflow before the check; 256 by
  // 256 gives 65536 pixels and a buffer of 262144 bytes, four per pixel.
  long long pixels = static_cast<long long>(width) * height;
  if (pixels > std::numeric_limits<std::int32_t>::max()) return fail("icon size overflows");
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(pixels) * 4, 0);
  int lines = icons.read_bitmap(bitmap, width, height, buffer);
  // read_bitmap returns the count of lines read; anything short of the full height fails, and a
  // last error of zero is reported as e_fail so the code is never zero.
  if (lines != height) {
    std::uint32_t code = icons.last_error();
    return fail(fmt::format("HRESULT 0x{:08X}", code == 0 ? e_fail : code));
  }
  return buffer;
}

Result<IconImage> load_icon_image(IconResources& icons) {
  int width = icons.system_metric(IconMetric::icon_width);
  int height = icons.system_metric(IconMetric::icon_height);
  // A non-positive metric falls back to 32 pixels in that dimension.
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;

  auto icon = icons.load_icon(app_icon_resource_id, width, height);
  if (!icon) return fail(fmt::format("the icon resource could not be loaded (error {})", icons.last_error()));
  IconParts parts(icons, *icon);
  auto info = icons.icon_info(*icon);
  if (!info) return fail(fmt::format("the icon's bitmaps could not be read (error {})", icons.last_error()));
  parts.info() = *info;
  // An icon without a colour bitmap is refused with a fixed code, not with last_error.
  if (!info->colour) {
    return fail(fmt::format("HRESULT 0x{:08X}: monochrome icons are not supported", hresult_not_supported));
  }

  auto colour = read_icon_bitmap(icons, *info->colour, width, height);
  if (!colour) return std::unexpected(colour.error());
  bool any_alpha = false;
  // Scans byte 3 of every four-byte pixel; a single non-zero alpha byte means the bitmap has its
  // own alpha and the mask is never read.
  for (std::size_t i = 3; i < colour->size(); i += 4) any_alpha |= (*colour)[i] != 0;
  if (!any_alpha) {
    // No alpha channel: opaque where the mask is black.
    if (!info->mask) return fail(fmt::format("HRESULT 0x{:08X}", e_fail));
    auto mask = read_icon_bitmap(icons, *info->mask, width, height);
    if (!mask) return std::unexpected(mask.error());
    // Both buffers are width times height times four bytes, so the minimum keeps the loop inside
    // each of them.
    std::size_t count = std::min(colour->size(), mask->size()) / 4;
    // Only byte 0 of each mask pixel decides: zero gives alpha 255, any other value gives alpha 0.
    for (std::size_t p = 0; p < count; ++p) (*colour)[p * 4 + 3] = (*mask)[p * 4] == 0 ? 255 : 0;
  }
  // Blue, green, red, alpha becomes red, green, blue, alpha.
  for (std::size_t i = 0; i + 3 < colour->size(); i += 4) std::swap((*colour)[i], (*colour)[i + 2]);
  return IconImage{std::move(*colour), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

std::optional<IconImage> load_default_window_icon(IconResources& icons) {
  auto image = load_icon_image(icons);
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace minro::config
