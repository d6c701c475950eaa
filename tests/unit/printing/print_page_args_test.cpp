/*
 * Checks how print_page arguments are decoded: the table test sends each JSON payload through
 * message_with and compares either the exact error answer or the decoded printer and paper. The
 * smaller tests check three more things. The caller check runs before the payload is read, and a
 * bytes payload is refused. Integers used as paper numbers round to the nearest double, with ties
 * to even. shortest_float_text gives text that strtod reads back to the same value. The table's
 * order follows the order of checks, so a payload with several faults expects only the first one.
 */
#include "printing/print_page_args.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "printing/json_value_description.hpp"

namespace minro::printing {
namespace {

using platform::InvokeMessage;
using platform::Json;

// Each failure answer starts with the prefix that names the failing argument: P for `printer` and
// Q for `paper`.
constexpr std::string_view P = "invalid args `printer` for command `print_page`: ";
constexpr std::string_view Q = "invalid args `paper` for command `print_page`: ";

// The caller defaults to a webview window, so the window check passes and decoding of the payload
// is what gets tested.
InvokeMessage message_with(std::string_view json_text, bool webview_window = true) {
  InvokeMessage message;
  message.command = "print_page";
  message.payload = Json::parse(json_text);
  message.caller.is_webview_window = webview_window;
  return message;
}

// A case with error set must fail with exactly that text. Otherwise it must succeed, and printer
// and paper are compared; paper left at nullopt stands for a paper that is absent or null.
struct Case {
  std::string payload;  // JSON text
  // Either the answer text of a failure, or the decoded arguments.
  std::optional<std::string> error;
  std::string printer = {};
  std::optional<Paper> paper = {};
};

// Joins a prefix and a detail into one expected answer, for example Q plus "missing field
// `widthMm`".
std::string s(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

TEST(PrintPageArgs, DecodesEveryCaseInOrderOfChecks) {
  // The expected type name for paper numbers is read from float_type_name, so the table follows
  // whatever that constant says.
  const std::string f64 = std::string(float_type_name);
  const std::vector<Case> cases = {
      // printer
      {R"(null)", s(P, "command print_page missing required key printer")},
      {R"([])", s(P, "command print_page missing required key printer")},
      {R"({})", s(P, "command print_page missing required key printer")},
      {R"({"Printer":"A"})", s(P, "command print_page missing required key printer")},
      {R"({"printer":null})", s(P, "invalid type: null, expected a string")},
      {R"({"printer":42})", s(P, "invalid type: integer `42`, expected a string")},
      {R"({"printer":-7})", s(P, "invalid type: integer `-7`, expected a string")},
      {R"({"printer":18446744073709551615})", s(P, "invalid type: integer `18446744073709551615`, expected a string")},
      {R"({"printer":2.5})", s(P, "invalid type: floating point `2.5`, expected a string")},
      {R"({"printer":3.0})", s(P, "invalid type: floating point `3.0`, expected a string")},
      {R"({"printer":0.1})", s(P, "invalid type: floating point `0.1`, expected a string")},
      {R"({"printer":1e300})", s(P, "invalid type: floating point `1e+300`, expected a string")},
      {R"({"printer":true})", s(P, "invalid type: boolean `true`, expected a string")},
      {R"({"printer":false})", s(P, "invalid type: boolean `false`, expected a string")},
      {R"({"printer":[1]})", s(P, "invalid type: sequence, expected a string")},
      {R"({"printer":{}})", s(P, "invalid type: map, expected a string")},
      // Only the first failing argument is answered.
      {R"({"printer":1,"paper":true})", s(P, "invalid type: integer `1`, expected a string")},
      // Any text is a printer name, unchanged.
      {R"({"printer":""})", std::nullopt, ""},
      {R"({"printer":"  Laser \u00e4 "})", std::nullopt, "  Laser \xc3\xa4 "},
      // paper: absent or null
      {R"({"printer":"A","paper":null})", std::nullopt, "A"},
      {R"({"printer":"A","Paper":[1,2,3]})", std::nullopt, "A"},
      // paper as an array
      {R"({"printer":"A","paper":[210,297,5]})", std::nullopt, "A", Paper{210, 297, 5}},
      {R"({"printer":"A","paper":[148.5,-2,0]})", std::nullopt, "A", Paper{148.5, -2, 0}},
      {R"({"printer":"A","paper":[]})", s(Q, "invalid length 0, expected struct Paper with 3 elements")},
      {R"({"printer":"A","paper":[210]})", s(Q, "invalid length 1, expected struct Paper with 3 elements")},
      {R"({"printer":"A","paper":[210,297]})", s(Q, "invalid length 2, expected struct Paper with 3 elements")},
      {R"({"printer":"A","paper":[210,297,5,1]})", s(Q, "invalid length 4, expected fewer elements in array")},
      {R"({"printer":"A","paper":[210,297,5,"x",null]})", s(Q, "invalid length 5, expected fewer elements in array")},
      {R"({"printer":"A","paper":[210,true,5]})", s(Q, "invalid type: boolean `true`, expected " + f64)},
      {R"({"printer":"A","paper":["a"]})", s(Q, "invalid type: string \"a\", expected " + f64)},
      // An element is checked before the length that follows it.
      {R"({"printer":"A","paper":[null]})", s(Q, "invalid type: null, expected " + f64)},
      {R"({"printer":"A","paper":[1,2,{}]})", s(Q, "invalid type: map, expected " + f64)},
      {R"({"printer":"A","paper":[1,2,[3]]})", s(Q, "invalid type: sequence, expected " + f64)},
      // paper as an object
      {R"({"printer":"A","paper":{"widthMm":210,"heightMm":297,"marginMm":5}})", std::nullopt, "A", Paper{210, 297, 5}},
      {R"({"printer":"A","paper":{"x":true,"widthMm":1,"heightMm":2,"marginMm":3,"zz":[]}})", std::nullopt, "A",
       Paper{1, 2, 3}},
      {R"({"printer":"A","paper":{}})", s(Q, "missing field `widthMm`")},
      {R"({"printer":"A","paper":{"widthMm":1}})", s(Q, "missing field `heightMm`")},
      {R"({"printer":"A","paper":{"widthMm":1,"heightMm":2}})", s(Q, "missing field `marginMm`")},
      {R"({"printer":"A","paper":{"heightMm":2,"marginMm":3}})", s(Q, "missing field `widthMm`")},
      {R"({"printer":"A","paper":{"widthmm":1,"heightMm":2,"marginMm":3}})", s(Q, "missing field `widthMm`")},
      // Keys are visited in byte order: marginMm before widthMm.
      {R"({"printer":"A","paper":{"widthMm":"w","marginMm":"m"}})",
       s(Q, "invalid type: string \"m\", expected " + f64)},
      {R"({"printer":"A","paper":{"widthMm":"w"}})", s(Q, "invalid type: string \"w\", expected " + f64)},
      {R"({"printer":"A","paper":{"heightMm":null,"widthMm":1}})", s(Q, "invalid type: null, expected " + f64)},
      // any other value
      {R"({"printer":"A","paper":"A4"})", s(Q, "invalid type: string \"A4\", expected struct Paper")},
      {R"({"printer":"A","paper":"a\"b\\c\n"})",
       s(Q, "invalid type: string \"a\\\"b\\\\c\\n\", expected struct Paper")},
      {R"({"printer":"A","paper":42})", s(Q, "invalid type: integer `42`, expected struct Paper")},
      {R"({"printer":"A","paper":-0.5})", s(Q, "invalid type: floating point `-0.5`, expected struct Paper")},
      {R"({"printer":"A","paper":false})", s(Q, "invalid type: boolean `false`, expected struct Paper")},
  };
  // SCOPED_TRACE tags every failure with its payload, because all cases share this one loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    auto decoded = decode_print_page_args(message_with(c.payload));
    if (c.error) {
      // ASSERT, not EXPECT: reading error() or the value of the wrong alternative must not happen
      // once the outcome is already wrong.
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error(), *c.error);
    } else {
      // When a case meant to succeed is rejected, the decoder's own error text is printed so the
      // failing check is visible.
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      EXPECT_EQ(decoded->printer, c.printer);
      EXPECT_EQ(decoded->paper, c.paper);
    }
  }
}

// The payload here would fail at `printer`, yet the answer is the window message, which shows the
// caller is checked before any argument. A bytes payload is refused with the printer prefix,
// because printer is the first key looked up.
TEST(PrintPageArgs, WindowIsCheckedFirstAndBytesPayloadIsRefused) {
  auto not_window = decode_print_page_args(message_with(R"({"printer":1})", false));
  ASSERT_FALSE(not_window.has_value());
  EXPECT_EQ(not_window.error(), not_a_webview_window_message);

  InvokeMessage bytes;
  bytes.caller.is_webview_window = true;
  bytes.payload = std::vector<std::uint8_t>{1, 2, 3};
  auto refused = decode_print_page_args(bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            s(P, "command print_page expected a value for key printer but the IPC call used a bytes payload"));
}

TEST(PrintPageArgs, IntegersBecomeTheNearestDouble) {
  struct Number {
    std::string text;
    double expected;
  };
  const std::vector<Number> numbers = {
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: tie, to even
      {"9007199254740995", 9007199254740996.0},  // 2^53 + 3: tie, to even
      {"-9223372036854775808", -9223372036854775808.0},
      {"9223372036854775807", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551616.0},
      {"18446744073709550591", 18446744073709549568.0},  // just below half-way: down
      {"18446744073709550592", 18446744073709551616.0},  // half-way: to even (up here)
      {"18446744073709548544", 18446744073709547520.0},  // half-way: to even (down here)
      {"0.1", 0.1},
      {"-0", 0.0},
      {"2.5e-3", 0.0025},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    // The number is placed as the first element of a three-element paper array so that it lands in
    // widthMm. decode_paper returns an expected holding an optional, so both layers are checked
    // before the value is read.
    auto decoded = decode_paper(Json::parse("{\"paper\":[" + n.text + ",1,1]}"));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(decoded->has_value());
    EXPECT_EQ((*decoded)->widthMm, n.expected);
  }
}

TEST(PrintPageArgs, FloatTextIsShortestRoundTrip) {
  // The values include the smallest subnormal, the largest finite double and negative zero, the
  // edges where a short text most easily fails to read back exactly.
  for (double v : {0.1, 2.5, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -0.0, 100.0}) {
    auto text = shortest_float_text(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  // Whole numbers keep a trailing ".0" and negative zero keeps its sign; large exponents are
  // written with "e+", the same form as "1e+300" in the table above.
  EXPECT_EQ(shortest_float_text(-0.0), "-0.0");
  EXPECT_EQ(shortest_float_text(100.0), "100.0");
  EXPECT_EQ(shortest_float_text(1e21), "1e+21");
}

}  // namespace
}  // namespace minro::printing
