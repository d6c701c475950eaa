/*
 * Tests config::load_default_window_icon against a FakeIconResources and against the real
 * EmbeddedIconResources. Each test sets the fake's colour and mask pixel generators, its metrics
 * and its failure switches. The fake counts loads, mask reads and live icon and bitmap handles, so
 * a test can check both the RGBA image it gets back and that every handle taken was released. The
 * cases cover alpha kept from the colour pixels, alpha taken from the mask when every colour alpha
 * is zero, non-positive metrics replaced by 32, and each failure path returning no image.
 */
#include "config/default_window_icon.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_icon_resources.hpp"
#include "platform/icon/embedded_icon_resources.hpp"

namespace minro {
namespace {

using testing::FakeIconResources;

// Builds w*h pixels, each repeating the four given bytes in BGRA order; fill(2, 1, {1, 2, 3, 4})
// gives 1,2,3,4,1,2,3,4.
std::vector<std::uint8_t> fill(int w, int h, std::array<std::uint8_t, 4> bgra) {
  std::vector<std::uint8_t> v;
  for (int i = 0; i < w * h; ++i) v.insert(v.end(), bgra.begin(), bgra.end());
  return v;
}

// Both generators return one uniform colour whatever the size, so any single pixel of the output
// stands for all of them.
FakeIconResources icons_with(std::array<std::uint8_t, 4> colour, std::array<std::uint8_t, 4> mask) {
  FakeIconResources icons;
  icons.colour_pixels = [colour](int w, int h) { return fill(w, h, colour); };
  icons.mask_pixels = [mask](int w, int h) { return fill(w, h, mask); };
  return icons;
}

TEST(DefaultWindowIcon, KeepsItsOwnAlphaAndComesOutRedGreenBlueAlpha) {
  auto icons = icons_with({10, 20, 30, 128}, {0xFF, 0xFF, 0xFF, 0xFF});
  auto image = config::load_default_window_icon(icons);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 32u);
  ASSERT_EQ(image->rgba.size(), 32u * 32u * 4u);
  // Input BGRA 10,20,30,128 comes out as 30,20,10,128: blue and red swap places, and alpha 128 is
  // kept because not every alpha is zero.
  EXPECT_EQ((std::array{image->rgba[0], image->rgba[1], image->rgba[2], image->rgba[3]}),
            (std::array<std::uint8_t, 4>{30, 20, 10, 128}));
  EXPECT_EQ(icons.mask_reads, 0) << "the mask is read only when the colour has no alpha";
  EXPECT_EQ(icons.live_icons, 0);
  EXPECT_EQ(icons.live_bitmaps, 0);
}

TEST(DefaultWindowIcon, TakesAlphaFromTheMaskWhenEveryAlphaIsZero) {
  FakeIconResources icons;
  icons.colour_pixels = [](int w, int h) { return fill(w, h, {1, 2, 3, 0}); };
  // Black (opaque) in the first half of the pixels, white (transparent) after.
  icons.mask_pixels = [](int w, int h) {
    auto v = fill(w, h, {0xFF, 0xFF, 0xFF, 0xFF});
    // Zeroes the first half of the bytes, so the first pixel's mask is 0 (alpha 255) and the last
    // pixel's stays 0xFF (alpha 0).
    std::fill(v.begin(), v.begin() + static_cast<long>(v.size() / 2), 0);
    return v;
  };
  auto image = config::load_default_window_icon(icons);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba[3], 255);
  EXPECT_EQ(image->rgba[image->rgba.size() - 1], 0);
  EXPECT_EQ(icons.mask_reads, 1);
}

TEST(DefaultWindowIcon, ZeroMetricsBecome32Pixels) {
  auto icons = icons_with({1, 1, 1, 255}, {0, 0, 0, 0});
  // A width of 0 and a height of -5 both fall back to 32, so the single load is 32x32.
  icons.metric_width = 0;
  icons.metric_height = -5;
  auto image = config::load_default_window_icon(icons);
  ASSERT_TRUE(image);
  EXPECT_EQ(icons.loads, (std::vector<std::pair<int, int>>{{32, 32}}));
  EXPECT_EQ(image->width, 32u);
  // Only the non-positive dimension is replaced: 48 is kept and 0 becomes 32, so the load is
  // 48x32.
  icons.metric_width = 48;
  icons.metric_height = 0;
  EXPECT_EQ(config::load_default_window_icon(icons)->width, 48u);
  EXPECT_EQ(icons.loads.back(), (std::pair<int, int>{48, 32}));
}

TEST(DefaultWindowIcon, EveryFailureGivesNoIconAndReleasesWhatWasTaken) {
  struct Case {
    const char* name;
    std::function<void(FakeIconResources&)> arrange;
  };
  const Case cases[] = {
      {"missing resource", [](auto& i) { i.resource_present = false; }},
      {"no colour bitmap", [](auto& i) { i.has_colour = false; }},
      {"short colour read", [](auto& i) { i.colour_rows_copied = 31; }},
      {"short read with an error code",
       [](auto& i) {
         i.colour_rows_copied = 0;
         i.error_code = 6;
       }},
  };
  // Each case starts from a fresh fake that would otherwise succeed, so the failure comes only
  // from the one switch the case flips. Live counts of zero show that icons and bitmaps taken
  // before the failure were released.
  for (const auto& c : cases) {
    auto icons = icons_with({1, 2, 3, 4}, {0, 0, 0, 0});
    c.arrange(icons);
    EXPECT_FALSE(config::load_default_window_icon(icons)) << c.name;
    EXPECT_EQ(icons.live_icons, 0) << c.name;
    EXPECT_EQ(icons.live_bitmaps, 0) << c.name;
  }
}

TEST(DefaultWindowIcon, TheEmbeddedIconLoadsAtEverySize) {
  platform::EmbeddedIconResources icons;
  auto image = config::load_default_window_icon(icons);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32u);
  // The icon's corners are transparent, its middle opaque.
  EXPECT_EQ(image->rgba[3], 0);
  // Byte offset of pixel (16, 16): (16 * 32 + 16) * 4 = 2112; adding 3 reaches its alpha byte.
  std::size_t middle = (16 * 32 + 16) * 4;
  EXPECT_EQ(image->rgba[middle + 3], 255);
  // Loads the embedded resource at sizes other than 32 and releases each handle.
  for (int size : {16, 24, 40, 64, 256}) {
    auto icon = icons.load_icon(platform::app_icon_resource_id, size, size);
    ASSERT_TRUE(icon) << size;
    icons.release_icon(*icon);
  }
  // Resource id 1 is expected to load nothing.
  EXPECT_FALSE(icons.load_icon(1, 32, 32));
}

}  // namespace
}  // namespace minro
