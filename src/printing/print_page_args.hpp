// Decoding of the print_page arguments: the calling window, `printer` (required text) and
// `paper` (optional Paper, as an object or as an array of three numbers). Each failure is
// answered with the framework's argument-error wording.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/invoke.hpp"
#include "platform/core/json.hpp"
#include "printing/paper.hpp"

namespace minro::printing {

// The JSON reader's name for a 64-bit float, in "expected f64" of a type message.
inline constexpr std::string_view float_type_name = "f64";

// The answer when the calling web view does not belong to a web-view window.
inline constexpr std::string_view not_a_webview_window_message =
    "invalid args `window` for command `print_page`: the calling web view is not part of a "
    "web-view window";

struct PrintPageArgs {
  std::string printer;
  std::optional<Paper> paper;
};

// `paper` of the argument object: none (no key or null), a Paper, or the decoding message
// (without the "invalid args" prefix).
std::expected<std::optional<Paper>, std::string> decode_paper(const platform::Json& args);

// Every argument, checked in order (window, printer, paper); the first failure gives the
// whole answer text.
std::expected<PrintPageArgs, std::string> decode_print_page_args(const platform::InvokeMessage& message);

}  // namespace minro::printing
