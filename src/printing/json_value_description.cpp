/*
 * Words the JSON value's type, with the value itself for scalars, for decoding messages.
 * Floating-point numbers go through shortest_float_text so that they always show a point or an
 * exponent.
 */
#include "printing/json_value_description.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace minro::printing {

std::string shortest_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buffer{};
  // std::to_chars without a format gives the shortest text that reads back as the same double.
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
  // Whole numbers come back without a point, e.g. 3.0 as "3", which becomes "3.0". "1e+300"
  // already has an exponent and is kept.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string describe_json_value(const platform::Json& value) {
  using Type = platform::Json::value_t;
  switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    // Non-negative integers may be stored as unsigned, so both integer kinds print the same way.
    case Type::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Type::number_float: return fmt::format("floating point `{}`", shortest_float_text(value.get<double>()));
    case Type::string:
      // The text as a JSON string literal: quoted, with backslash escapes.
      return "string " + value.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    case Type::array: return "sequence";
    case Type::object: return "map";
    case Type::binary: return "byte array";
    case Type::discarded: break;
  }
  // The discarded case leaves the switch and falls back to "unit value".
  return "unit value";
}

}  // namespace minro::printing
