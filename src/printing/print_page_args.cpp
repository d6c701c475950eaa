/*
 * Turns a print_page invocation message into PrintPageArgs, or into one error text in the
 * framework's argument-error wording. decode_print_page_args checks the caller first, then the
 * `printer` key, and then hands the arguments to decode_paper. decode_paper accepts `paper` either
 * as an array or as an object. The array and object paths share as_f64 for reading numbers and
 * not_a_float for the type message. Only the first failure found is returned.
 */
#include "printing/print_page_args.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <variant>

#include "printing/json_value_description.hpp"

namespace minro::printing {

using platform::Json;

namespace {

// These prefixes name the argument at fault. decode_paper's messages come without one, and
// decode_print_page_args prepends paper_prefix to them.
constexpr std::string_view printer_prefix = "invalid args `printer` for command `print_page`: ";
constexpr std::string_view paper_prefix = "invalid args `paper` for command `print_page`: ";

// A JSON number as the 64-bit float it denotes; integers round to the nearest float.
std::optional<double> as_f64(const Json& value) {
  // Booleans, strings and every other kind give none, so `true` is not taken as 1.
  switch (value.type()) {
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    default: return std::nullopt;
  }
}

std::string not_a_float(const Json& value) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), float_type_name);
}

std::string wrong_length(std::size_t length) {
  return fmt::format("invalid length {}, expected struct Paper with 3 elements", length);
}

// The positional form takes width, height and margin in that order, the same order the object form
// builds Paper in.
std::expected<Paper, std::string> paper_from_array(const Json& array) {
  std::array<double, 3> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Elements are checked in order, so a bad type is reported before a short length. [1,2] gives
    // "invalid length 2, expected struct Paper with 3 elements", but [1,"x"] gives the type
    // message for "x".
    if (array.size() == i) return std::unexpected(wrong_length(i));
    auto number = as_f64(array[i]);
    if (!number) return std::unexpected(not_a_float(array[i]));
    fields[i] = *number;
  }
  // Extra elements are noticed only after the first three have decoded: [1,2,3,4] gives "invalid
  // length 4, expected fewer elements in array".
  if (array.size() > fields.size()) {
    return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  }
  return Paper{fields[0], fields[1], fields[2]};
}

// Unknown keys are skipped. A bad value on a known key fails at once, in key order, so if both
// heightMm and widthMm are bad, the heightMm message wins.
std::expected<Paper, std::string> paper_from_object(const Json& object) {
  std::optional<double> width, height, margin;
  // The object's entries come in ascending byte order of their keys.
  for (const auto& [key, value] : object.items()) {
    std::optional<double>* field = key == "widthMm"    ? &width
                                   : key == "heightMm" ? &height
                                   : key == "marginMm" ? &margin
                                                       : nullptr;
    if (field == nullptr) continue;
    auto number = as_f64(value);
    if (!number) return std::unexpected(not_a_float(value));
    *field = *number;
  }
  // Missing fields are reported only after the whole object has been read, and widthMm is checked
  // first.
  if (!width) return std::unexpected(std::string("missing field `widthMm`"));
  if (!height) return std::unexpected(std::string("missing field `heightMm`"));
  if (!margin) return std::unexpected(std::string("missing field `marginMm`"));
  return Paper{*width, *height, *margin};
}

}  // namespace

std::expected<std::optional<Paper>, std::string> decode_paper(const Json& args) {
  // Arguments that are not an object, and a missing or null `paper`, both mean no paper rather
  // than an error.
  if (!args.is_object()) return std::nullopt;
  auto it = args.find("paper");
  if (it == args.end() || it->is_null()) return std::nullopt;
  std::expected<Paper, std::string> paper;
  if (it->is_array()) {
    paper = paper_from_array(*it);
  } else if (it->is_object()) {
    paper = paper_from_object(*it);
  } else {
    return std::unexpected(fmt::format("invalid type: {}, expected struct Paper", describe_json_value(*it)));
  }
  if (!paper) return std::unexpected(std::move(paper.error()));
  return *paper;
}

std::expected<PrintPageArgs, std::string> decode_print_page_args(const platform::InvokeMessage& message) {
  // The window is checked before the payload, so a caller outside a web-view window gets this
  // answer whatever it sent.
  if (!message.caller.is_webview_window) return std::unexpected(std::string(not_a_webview_window_message));

  const Json* args = std::get_if<Json>(&message.payload);
  if (args == nullptr) {
    return std::unexpected(fmt::format(
        "{}command print_page expected a value for key printer but the IPC call used a bytes payload", printer_prefix));
  }
  // find() gives end() for arguments that are not an object, too.
  const auto printer = args->find("printer");
  if (printer == args->end()) {
    return std::unexpected(fmt::format("{}command print_page missing required key printer", printer_prefix));
  }
  // A null printer counts as a present key of the wrong type, unlike a null paper.
  if (!printer->is_string()) {
    return std::unexpected(
        fmt::format("{}invalid type: {}, expected a string", printer_prefix, describe_json_value(*printer)));
  }

  auto paper = decode_paper(*args);
  // Paper is decoded only once printer is valid, so a printer error always takes priority over a
  // paper error.
  if (!paper) return std::unexpected(fmt::format("{}{}", paper_prefix, paper.error()));
  return PrintPageArgs{printer->get<std::string>(), *paper};
}

}  // namespace minro::printing
