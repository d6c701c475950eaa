/*
 * Checks how print_sheet places a page onto what a print queue offers. The page's print settings
 * are given in inches. It can go onto a listed medium that is close enough, onto a custom size
 * inside the queue's range, or else onto the queue's default medium with the page laid out at its
 * own size. The page helper builds settings from millimetres, two QueueMediaFacts values describe
 * two queues, and each case compares the returned sheet in millimetres. A last test checks that
 * WebkitPrintSettings setters refuse sizes and margins that cannot be printed.
 */
#include "platform/print/print_sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/print/webkit_print_settings.hpp"

namespace minro::platform {
namespace {

// Settings hold inches, so each millimetre figure is divided by 25.4; 210 mm, for example, becomes
// about 8.2677 in. All four margins get the same value.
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

// A queue like most IPP Everywhere printers: a few media, no custom sizes, Letter by default.
const QueueMedia letter{"na_letter_8.5x11in", 215.9, 279.4};
const QueueMedia a4{"iso_a4_210x297mm", 210, 297};
// The three fields are the media list, the default medium and no custom-size range, so a page
// matching none of the three media falls back to Letter.
const QueueMediaFacts everywhere{{letter, a4, {"iso_dl_110x220mm", 110, 220}}, letter, std::nullopt};
// The PDF writer: its A5 is a little off the standard size, and it takes custom sizes.
const QueueMedia pdf_a5{"custom_148.52x209.9mm_148.52x209.9mm", 148.52, 209.9};
// Custom sizes are allowed here; even so, a 10 x 10 mm page falls below the 12.7 mm lower figures
// and goes to the default.
const QueueMediaFacts pdf_writer{{pdf_a5, a4, letter}, letter, CustomSizeRange{12.7, 12.7, 35277.78, 35277.78}};

TEST(PrintSheet, APageGoesOntoAMediumTheQueueHasOrACustomSizeItTakesElseOntoItsDefault) {
  struct Case {
    const char* what;
    PrintSettingsValues values;
    const QueueMediaFacts* queue;
    std::optional<std::string> media;
    double width, height;  // the page's paper as laid out, portrait
    PrintOrientation orientation;
    bool on_default_media;
  };
  using enum PrintOrientation;
  const auto custom = PrintMediaSize::custom;
  // Worked cases: 210.4 x 297.4 on the first queue is within half a millimetre of A4 and takes its
  // name. 148 x 210 differs from every medium there and, with no custom range, goes onto Letter
  // while width and height stay 148 x 210 and on_default_media is set.
  const Case cases[] = {
      {"the default size: the queue's default medium decides", page(210, 297, portrait, 10), &everywhere, letter.name,
       215.9, 279.4, portrait, false},
      {"A4 landscape stays the queue's A4, turned", page(210, 297, landscape, 10), &pdf_writer, letter.name, 215.9,
       279.4, landscape, false},
      {"a custom A5 on the PDF writer: its own A5", page(148, 210, portrait, 5, custom), &pdf_writer, pdf_a5.name,
       148.52, 209.9, portrait, false},
      {"A4 asked as a custom size on a queue that has A4", page(210.4, 297.4, portrait, 5, custom), &everywhere,
       a4.name, 210, 297, portrait, false},
      {"120 x 250 on the PDF writer: a custom size", page(120, 250, portrait, 5, custom), &pdf_writer,
       "custom_120x250mm_120x250mm", 120, 250, portrait, false},
      {"A5 on a printer without it nor custom sizes: Letter, laid out as A5", page(148, 210, portrait, 5, custom),
       &everywhere, letter.name, 148, 210, portrait, true},
      {"a landscape page the printer lacks", page(120, 250, landscape, 5, custom), &everywhere, letter.name, 120, 250,
       landscape, true},
      {"below the PDF writer's custom range", page(10, 10, portrait, 1, custom), &pdf_writer, letter.name, 10, 10,
       portrait, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto sheet = print_sheet(c.values, *c.queue);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->media, c.media);
    EXPECT_NEAR(sheet->width_mm, c.width, 1e-9);
    EXPECT_NEAR(sheet->height_mm, c.height, 1e-9);
    EXPECT_EQ(sheet->orientation, c.orientation);
    EXPECT_EQ(sheet->on_default_media, c.on_default_media);
    // Margins come back converted to millimetres, so a 5 mm margin stays 5 mm.
    EXPECT_NEAR(sheet->margin_left_mm, c.values.margin_left * 25.4, 1e-9);
  }
}

TEST(PrintSheet, AQueueThatListsNoMediaIsAskedForNone) {
  // An empty QueueMediaFacts has no media and no default, so the sheet names no medium but keeps
  // the page's own size.
  auto sheet = print_sheet(page(148, 210, PrintOrientation::portrait, 5, PrintMediaSize::custom), QueueMediaFacts{});
  ASSERT_TRUE(sheet.has_value());
  EXPECT_FALSE(sheet->media.has_value());
  EXPECT_NEAR(sheet->width_mm, 148, 1e-9);
}

TEST(PrintSheet, MarginsMustLeaveSomethingOfThePage) {
  const QueueMediaFacts none;
  // 100 mm wide minus two 50 mm margins leaves 0 mm, which is refused; 49.9 mm margins leave 0.2
  // mm and are taken.
  EXPECT_FALSE(print_sheet(page(100, 200, PrintOrientation::portrait, 50, PrintMediaSize::custom), none));
  EXPECT_TRUE(print_sheet(page(100, 200, PrintOrientation::portrait, 49.9, PrintMediaSize::custom), none));
  // Turned, the short side is the height.
  EXPECT_FALSE(print_sheet(page(100, 200, PrintOrientation::landscape, 50, PrintMediaSize::custom), none));
  EXPECT_TRUE(print_sheet(page(100, 200, PrintOrientation::landscape, 49.9, PrintMediaSize::custom), none));
}

TEST(WebkitPrintSettings, RefusesWhatItCannotPrint) {
  WebkitPrintSettings s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, negative, NaN and infinite sizes each make the setter return false.
  for (double bad : {0.0, -1.0, nan, inf}) {
    EXPECT_FALSE(s.set_page_width(bad));
    EXPECT_FALSE(s.set_page_height(bad));
  }
  // Margins, unlike sizes, may be zero; negative and non-finite ones are refused.
  for (double bad : {-0.1, nan, inf}) EXPECT_FALSE(s.set_margin_top(bad));
  EXPECT_TRUE(s.set_margin_top(0));
  // Printing a header and footer can only be switched off.
  EXPECT_FALSE(s.set_should_print_header_and_footer(true));
  EXPECT_TRUE(s.set_should_print_header_and_footer(false));
  // A cast of 5 gives a value outside the enums' named members, which the setters refuse.
  EXPECT_FALSE(s.set_orientation(static_cast<PrintOrientation>(5)));
  EXPECT_FALSE(s.set_media_size(static_cast<PrintMediaSize>(5)));
  // An accepted value is stored unchanged in values; this is 210 mm in inches.
  EXPECT_TRUE(s.set_page_width(8.267716535433072));
  EXPECT_EQ(s.values.page_width, 8.267716535433072);
}

}  // namespace
}  // namespace minro::platform
