// Feeds arbitrary argument objects to the print_page decoder: it must never crash, throw or
// accept a paper without three numbers, and every refusal must carry the framework's prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/invoke.hpp"
#include "printing/print_page_args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using minro::platform::Json;
  // The first byte picks the caller kind and payload form; the rest is the JSON text.
  const std::uint8_t mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  minro::platform::InvokeMessage message;
  message.command = "print_page";
  message.caller.is_webview_window = (mode & 1) == 0;
  if ((mode & 2) != 0) {
    message.payload = std::vector<std::uint8_t>(data + 1, data + size);
  } else {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return 0;
    message.payload = std::move(parsed);
  }

  auto decoded = minro::printing::decode_print_page_args(message);
  if (!decoded) {
    const std::string& e = decoded.error();
    if (!e.starts_with("invalid args `")) std::abort();
    return 0;
  }
  const Json& args = std::get<Json>(message.payload);
  if (!args.is_object() || !args.at("printer").is_string()) std::abort();
  if (decoded->printer != args.at("printer").get_ref<const std::string&>()) std::abort();
  const auto paper = args.find("paper");
  const bool has_paper = paper != args.end() && !paper->is_null();
  if (decoded->paper.has_value() != has_paper) std::abort();
  if (has_paper && paper->is_array() && paper->size() != 3) std::abort();
  return 0;
}
