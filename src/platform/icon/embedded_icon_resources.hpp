// The icon compiled into the executable (icons/icon.ico), served through IconResources.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/icon/icon_resources.hpp"

namespace minro::platform {

class EmbeddedIconResources final : public IconResources {
 public:
  // `ico` is the bytes of a Windows .ico file; the program passes its embedded icon.
  explicit EmbeddedIconResources(std::span<const unsigned char> ico);
  EmbeddedIconResources();

  int system_metric(IconMetric metric) override;
  std::optional<IconId> load_icon(std::uint32_t resource_id, int width, int height) override;
  std::optional<IconInfo> icon_info(IconId icon) override;
  int read_bitmap(BitmapId bitmap, int width, int height, std::span<std::uint8_t> out) override;
  std::uint32_t last_error() override { return last_error_; }
  void release_bitmap(BitmapId bitmap) override;
  void release_icon(IconId icon) override;

 private:
  struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;  // top-down
  };
  struct Icon {
    Bitmap colour, mask;
  };

  std::span<const unsigned char> ico_;
  std::map<std::uint64_t, Icon> icons_;
  std::map<std::uint64_t, Bitmap> bitmaps_;
  std::uint64_t next_id_ = 1;
  std::uint32_t last_error_ = 0;
};

}  // namespace minro::platform
