// How argument-decoding messages describe a JSON value that has the wrong type:
// "null", "boolean `true`", "integer `42`", "floating point `2.5`", "string \"A4\"",
// "sequence", "map".
#pragma once

#include <string>

#include "platform/core/json.hpp"

namespace minro::printing {

std::string describe_json_value(const platform::Json& value);

// The shortest decimal text that reads back as `value`, always with a decimal point or an
// exponent, so that a fractional number never reads like an integer ("3.0", "2.5", "1e+300").
std::string shortest_float_text(double value);

}  // namespace minro::printing
