/*
 * Checks the conversions between UTF-8 and UTF-16, which return nullopt for malformed input in
 * either direction, and until_nul, which reads a NUL-terminated UTF-16 string.
 */
#include "platform/text/utf16.hpp"

#include <gtest/gtest.h>

namespace minro::platform {
namespace {

TEST(Utf16, ConvertsValidTextBothWays) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Laser", "Laser"},
      {u"B\u00fcro", "B\xc3\xbcro"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F5A8 P", "\xf0\x9f\x96\xa8 P"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  // Embedded NULs survive both ways, since the strings carry their lengths.
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
  }
}

TEST(Utf16, RejectsUnpairedSurrogates) {
  // A lone unit of each surrogate kind, a lead unit followed by an ordinary letter, and a trail
  // unit placed before a lead.
  const std::u16string bad[] = {
      std::u16string(1, u'\xD800'),
      std::u16string(1, u'\xDC00'),
      u"A" + std::u16string(1, u'\xD83D') + u"B",
      std::u16string(1, u'\xDE00') + std::u16string(1, u'\xD83D'),
  };
  for (const auto& text : bad) EXPECT_EQ(utf16_to_utf8(text), std::nullopt);
}

TEST(Utf16, RejectsInvalidUtf8) {
  const std::string bad[] = {"\x80",     "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                             "\xe2\x82", "\xff"};
  for (const auto& text : bad) EXPECT_EQ(utf8_to_utf16(text), std::nullopt) << text;
}

TEST(Utf16, UntilNulStopsAtTheFirstNulAndTakesNull) {
  const char16_t text[] = u"ab\0cd";
  // The characters after the NUL in the array are not read.
  EXPECT_EQ(until_nul(text), u"ab");
  EXPECT_EQ(until_nul(nullptr), u"");
}

}  // namespace
}  // namespace minro::platform
