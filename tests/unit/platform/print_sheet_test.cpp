#include "platform/print/print_sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/print/webkit_print_settings.hpp"

namespace minro::platform {
namespace {

PrintSettingsValues page(double w_mm, double h_mm, PrintOrientation o, double margin_mm,
                         PrintMediaSize size = PrintMediaSize::default_size) {
  PrintSettingsValues v;
  v.page_width = w_mm / 25.4;
  v.page_height = h_mm / 25.4;
  v.orientation = o;
  v.margin_top = v.margin_bottom = v.margin_left = v.margin_right = margin_mm / 25.4;
  v.media_size = size;
  return v;
}

const QueueMedia a5{"custom_148.52x209.9mm_148.52x209.9mm_borderless", 148.52, 209.9};

TEST(PrintSheet, TheQueuesDefaultMediaUnlessACustomSizeIsAsked) {
  auto named = print_sheet(page(210, 297, PrintOrientation::portrait, 5), a5);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->media_name, a5.name);
  EXPECT_DOUBLE_EQ(named->width_mm, 148.52);
  EXPECT_DOUBLE_EQ(named->height_mm, 209.9);
  EXPECT_DOUBLE_EQ(named->margin_left_mm, 5);

  auto custom = print_sheet(page(148, 210, PrintOrientation::portrait, 5, PrintMediaSize::custom), a5);
  ASSERT_TRUE(custom.has_value());
  EXPECT_FALSE(custom->media_name.has_value());
  EXPECT_DOUBLE_EQ(custom->width_mm, 148);
  EXPECT_DOUBLE_EQ(custom->height_mm, 210);

  auto no_media = print_sheet(page(210, 297, PrintOrientation::portrait, 10), std::nullopt);
  ASSERT_TRUE(no_media.has_value());
  EXPECT_FALSE(no_media->media_name.has_value());
  EXPECT_DOUBLE_EQ(no_media->width_mm, 210);
}

TEST(PrintSheet, LandscapeIsALongSideByShortSidePortraitSheet) {
  auto turned = print_sheet(page(210, 297, PrintOrientation::landscape, 20), QueueMedia{"iso_a4", 209.9, 297.04});
  ASSERT_TRUE(turned.has_value());
  EXPECT_DOUBLE_EQ(turned->width_mm, 297.04);
  EXPECT_DOUBLE_EQ(turned->height_mm, 209.9);
  EXPECT_FALSE(turned->media_name.has_value());
  auto custom = print_sheet(page(210, 297, PrintOrientation::landscape, 20, PrintMediaSize::custom), std::nullopt);
  EXPECT_DOUBLE_EQ(custom->width_mm, 297);
  EXPECT_DOUBLE_EQ(custom->height_mm, 210);
}

TEST(PrintSheet, MarginsMustLeaveSomethingOfThePage) {
  EXPECT_FALSE(print_sheet(page(100, 200, PrintOrientation::portrait, 50, PrintMediaSize::custom), std::nullopt));
  EXPECT_TRUE(print_sheet(page(100, 200, PrintOrientation::portrait, 49.9, PrintMediaSize::custom), std::nullopt));
  // Turned, the short side is the height.
  EXPECT_FALSE(print_sheet(page(100, 200, PrintOrientation::landscape, 50, PrintMediaSize::custom), std::nullopt));
}

TEST(WebkitPrintSettings, RefusesWhatItCannotPrint) {
  WebkitPrintSettings s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -1.0, nan, inf}) {
    EXPECT_FALSE(s.set_page_width(bad));
    EXPECT_FALSE(s.set_page_height(bad));
  }
  for (double bad : {-0.1, nan, inf}) EXPECT_FALSE(s.set_margin_top(bad));
  EXPECT_TRUE(s.set_margin_top(0));
  EXPECT_FALSE(s.set_should_print_header_and_footer(true));
  EXPECT_TRUE(s.set_should_print_header_and_footer(false));
  EXPECT_FALSE(s.set_orientation(static_cast<PrintOrientation>(5)));
  EXPECT_FALSE(s.set_media_size(static_cast<PrintMediaSize>(5)));
  EXPECT_TRUE(s.set_page_width(8.267716535433072));
  EXPECT_EQ(s.values.page_width, 8.267716535433072);
}

}  // namespace
}  // namespace minro::platform
