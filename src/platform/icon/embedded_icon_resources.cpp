/*
 * Serves one icon group, the .ico bytes given at construction, through IconResources handles.
 * load_icon reads the directory and picks the entry for the larger requested side. It decodes that
 * entry as PNG through gdk-pixbuf or as a 24 or 32-bit BMP by hand, scales it to the exact size if
 * needed, and stores colour and mask under a new id. icon_info copies both into separately
 * released bitmaps that read_bitmap reads. Icon and bitmap ids share one counter, and each failure
 * sets last_error_.
 */
#include "platform/icon/embedded_icon_resources.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "platform/gtk/gobject_ptr.hpp"

namespace minro::resources {
extern const std::span<const unsigned char> icon_ico;
}

namespace minro::platform {
namespace {

using gtk::adopt;
using gtk::retain;

constexpr std::uint32_t error_resource_not_found = 1813;  // no such icon group
constexpr std::uint32_t error_invalid_data = 13;
constexpr std::uint32_t error_invalid_handle = 6;

std::uint32_t le32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct Entry {
  int size = 0;
  int bits = 0;
  std::span<const unsigned char> data;
};

std::vector<Entry> directory(std::span<const unsigned char> ico) {
  std::vector<Entry> entries;
  // The header must be reserved 0 and type 1, followed by the entry count; anything else gives no
  // entries.
  if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) return entries;
  std::size_t count = le16(ico, 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries are 16 bytes each after the 6-byte header. A count larger than the file allows stops
    // at the last whole entry. An entry whose data falls outside the file is skipped, tested as
    // length > size - offset so the sum cannot overflow.
    std::size_t at = 6 + 16 * i;
    if (at + 16 > ico.size()) break;
    std::uint32_t length = le32(ico, at + 8), offset = le32(ico, at + 12);
    if (offset > ico.size() || length > ico.size() - offset) continue;
    entries.push_back({ico[at] == 0 ? 256 : ico[at], le16(ico, at + 6), ico.subspan(offset, length)});
  }
  return entries;
}

// The entry a request of `size` pixels is served from: the exact size with the most
// colours, else the smallest larger one, else the largest.
std::optional<Entry> choose(const std::vector<Entry>& entries, int size) {
  std::optional<Entry> best;
  // An entry at least as large as the request beats a smaller one. Among fitting entries the
  // smaller wins, among the rest the larger, and equal sizes go to more bits. For a request of 40
  // with 16, 32, 48 and 256, 48 wins; for 300, 256 wins.
  auto better = [size](const Entry& a, const Entry& b) {
    bool a_fits = a.size >= size, b_fits = b.size >= size;
    if (a_fits != b_fits) return a_fits;
    if (a.size != b.size) return a_fits ? a.size < b.size : a.size > b.size;
    return a.bits > b.bits;
  };
  for (const auto& e : entries) {
    if (!best || better(e, *best)) best = e;
  }
  return best;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> colour;  // BGRA, top-down; alpha as stored (0 for 24-bit images)
  std::vector<std::uint8_t> mask;    // BGRA, top-down; 0 = opaque, 0xFF = transparent
};

std::vector<std::uint8_t> mask_from_alpha(const std::vector<std::uint8_t>& bgra) {
  std::vector<std::uint8_t> mask(bgra.size());
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    std::uint8_t m = bgra[i + 3] == 0 ? 0xFF : 0x00;
    std::memset(&mask[i], m, 4);
  }
  return mask;
}

std::optional<Decoded> decode_bmp(std::span<const unsigned char> d) {
  // Pixel rows start right after the header and no palette is read, which is why only 24 and 32
  // bits are accepted.
  if (d.size() < 40 || le32(d, 0) < 40) return std::nullopt;
  auto width = static_cast<std::int32_t>(le32(d, 4));
  auto height = static_cast<std::int32_t>(le32(d, 8)) / 2;  // colour rows, then mask rows
  int bits = le16(d, 14);
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || (bits != 32 && bits != 24)) return std::nullopt;
  std::size_t header = le32(d, 0);
  // Rows are padded to 4 bytes: at width 10, a 24-bit row takes 30 bytes padded to 32, and the
  // 1-bit mask row takes 4.
  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  std::size_t rows = static_cast<std::size_t>(height);
  // Every colour and mask row must be present before any is read, so the loop needs no bounds
  // checks.
  if (d.size() < header + stride * rows + mask_stride * rows) return std::nullopt;
  Decoded out{width, height, std::vector<std::uint8_t>(rows * width * 4), std::vector<std::uint8_t>(rows * width * 4)};
  for (std::size_t y = 0; y < rows; ++y) {
    // Stored rows run bottom-up, so output row y reads stored row rows - 1 - y.
    auto src = d.subspan(header + (rows - 1 - y) * stride, stride);
    auto msk = d.subspan(header + stride * rows + (rows - 1 - y) * mask_stride, mask_stride);
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      std::uint8_t* px = &out.colour[(y * width + x) * 4];
      std::size_t at = x * bits / 8;
      px[0] = src[at];
      px[1] = src[at + 1];
      px[2] = src[at + 2];
      px[3] = bits == 32 ? src[at + 3] : 0;
      // Mask bits are packed most significant first: x = 9 reads byte 1, bit 6.
      bool transparent = (msk[x / 8] >> (7 - x % 8)) & 1;
      std::memset(&out.mask[(y * width + x) * 4], transparent ? 0xFF : 0x00, 4);
    }
  }
  return out;
}

std::optional<Decoded> from_pixbuf(GdkPixbuf* pixbuf) {
  // An image without alpha first gets an alpha channel added, so every pixel is 4 bytes at the
  // pixbuf's own row stride.
  auto rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? retain(pixbuf) : adopt(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  if (!rgba) return std::nullopt;
  int w = gdk_pixbuf_get_width(rgba.get()), h = gdk_pixbuf_get_height(rgba.get());
  int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  Decoded out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4), {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const guint8* s = pixels + y * stride + x * 4;
      std::uint8_t* p = &out.colour[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = s[2];
      p[1] = s[1];
      p[2] = s[0];
      p[3] = s[3];
    }
  }
  // The mask comes from the alpha: only fully transparent pixels are masked.
  out.mask = mask_from_alpha(out.colour);
  return out;
}

std::optional<Decoded> decode_png(std::span<const unsigned char> d) {
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  std::optional<Decoded> out;
  // A pixbuf is taken only when both the write and the close succeed; after a failed write the
  // loader is still closed.
  if (gdk_pixbuf_loader_write(loader.get(), d.data(), d.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) out = from_pixbuf(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
  }
  return out;
}

// Scales an image to the requested size, carrying its alpha (or, without one, the mask).
std::optional<Decoded> scale(const Decoded& in, int width, int height) {
  bool has_alpha = false;
  // Alpha bytes that are all 0, as a 24-bit BMP gives, count as no alpha, so the mask supplies
  // opacity instead.
  for (std::size_t i = 3; i < in.colour.size(); i += 4) has_alpha |= in.colour[i] != 0;
  std::vector<guint8> rgba(in.colour.size());
  for (std::size_t i = 0; i < in.colour.size(); i += 4) {
    rgba[i] = in.colour[i + 2];
    rgba[i + 1] = in.colour[i + 1];
    rgba[i + 2] = in.colour[i];
    rgba[i + 3] = has_alpha ? in.colour[i + 3] : static_cast<guint8>(in.mask[i] == 0 ? 255 : 0);
  }
  // gdk_pixbuf_new_from_data borrows rgba without copying, so rgba must outlive source; the scaled
  // result is read out before both go.
  auto source = adopt(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, in.width, in.height,
                                               in.width * 4, nullptr, nullptr));
  if (!source) return std::nullopt;
  auto scaled = adopt(gdk_pixbuf_scale_simple(source.get(), width, height, GDK_INTERP_BILINEAR));
  if (!scaled) return std::nullopt;
  return from_pixbuf(scaled.get());
}

}  // namespace

EmbeddedIconResources::EmbeddedIconResources(std::span<const unsigned char> ico) : ico_(ico) {}
EmbeddedIconResources::EmbeddedIconResources() : ico_(resources::icon_ico) {}

int EmbeddedIconResources::system_metric(IconMetric) {
  // The size window managers ask of a window's icon first.
  return 32;
}

std::optional<IconId> EmbeddedIconResources::load_icon(std::uint32_t resource_id, int width, int height) {
  if (resource_id != app_icon_resource_id || width <= 0 || height <= 0 || width > 1024 || height > 1024) {
    last_error_ = error_resource_not_found;
    return std::nullopt;
  }
  // The larger side picks the entry: a 16 x 48 request looks for 48.
  auto entry = choose(directory(ico_), std::max(width, height));
  if (!entry) {
    last_error_ = error_resource_not_found;
    return std::nullopt;
  }
  static constexpr unsigned char png_signature[] = {0x89, 'P', 'N', 'G'};
  bool png =
      entry->data.size() >= 4 && std::equal(std::begin(png_signature), std::end(png_signature), entry->data.begin());
  auto decoded = png ? decode_png(entry->data) : decode_bmp(entry->data);
  // Any size mismatch is rescaled; if scaling fails, decoded is empty and the load reports invalid
  // data.
  if (decoded && (decoded->width != width || decoded->height != height)) decoded = scale(*decoded, width, height);
  if (!decoded) {
    last_error_ = error_invalid_data;
    return std::nullopt;
  }
  std::uint64_t id = next_id_++;
  icons_[id] = Icon{{decoded->width, decoded->height, std::move(decoded->colour)},
                    {decoded->width, decoded->height, std::move(decoded->mask)}};
  return IconId{id};
}

std::optional<IconInfo> EmbeddedIconResources::icon_info(IconId icon) {
  auto it = icons_.find(icon.value);
  if (it == icons_.end()) {
    last_error_ = error_invalid_handle;
    return std::nullopt;
  }
  // Each call makes two fresh bitmap copies with new ids, which stay readable after the icon is
  // released.
  std::uint64_t colour = next_id_++, mask = next_id_++;
  bitmaps_[colour] = it->second.colour;
  bitmaps_[mask] = it->second.mask;
  return IconInfo{BitmapId{colour}, BitmapId{mask}};
}

int EmbeddedIconResources::read_bitmap(BitmapId bitmap, int width, int height, std::span<std::uint8_t> out) {
  auto it = bitmaps_.find(bitmap.value);
  // Only the width must match. A smaller height, bitmap or buffer copies fewer rows: at width 8 a
  // 64-byte buffer takes 2 rows.
  if (it == bitmaps_.end() || width != it->second.width || width <= 0 || height <= 0) {
    last_error_ = error_invalid_handle;
    return 0;
  }
  const Bitmap& b = it->second;
  std::size_t row = static_cast<std::size_t>(width) * 4;
  int rows = std::min({height, b.height, static_cast<int>(out.size() / row)});
  std::copy_n(b.bgra.begin(), static_cast<std::size_t>(rows) * row, out.begin());
  return rows;
}

void EmbeddedIconResources::release_bitmap(BitmapId bitmap) { bitmaps_.erase(bitmap.value); }
void EmbeddedIconResources::release_icon(IconId icon) { icons_.erase(icon.value); }

}  // namespace minro::platform
