// What a print_page task hands to the main thread, and how the outcome comes back: one
// PrintResult through a channel with room for one message.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/core/oneshot_channel.hpp"
#include "printing/paper.hpp"

namespace minro::printing {

// Success, or the error text the page receives.
using PrintResult = std::expected<void, std::string>;

struct PrintRequest {
  std::optional<Paper> paper;
  std::string printer_name;  // exactly as the page gave it
  platform::oneshot::Sender<PrintResult> result_sender;
};

// The error texts of print_page.
inline constexpr std::string_view printer_not_found_text = "printer-not-found";
inline constexpr std::string_view printer_offline_text = "printer-offline";
inline constexpr std::string_view print_failed_text = "print-failed";
inline constexpr std::string_view unsupported_text = "unsupported";

}  // namespace minro::printing
