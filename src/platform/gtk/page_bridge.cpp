#include "platform/gtk/page_bridge.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/json.hpp"
#include "platform/core/url.hpp"

namespace minro::platform::gtk {

namespace {

// A JS string literal: JSON string syntax with every non-ASCII character escaped, so line
// separators and invalid UTF-8 cannot change what the script means.
std::string string_literal(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

Result<InvokeBody> read_body(const Json& call) {
  if (auto bytes = call.find("bytes"); bytes != call.end() && bytes->is_array()) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes->size());
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return fail("invalid bytes payload");
      out.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return InvokeBody(std::move(out));
  }
  auto payload = call.find("payload");
  return InvokeBody(payload == call.end() ? Json::object() : *payload);
}

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view message) {
  const auto line_break = message.find('\n');
  if (line_break == std::string_view::npos) return fail("invalid bridge message");
  Json call = Json::parse(message.substr(line_break + 1), nullptr, false);
  if (call.is_discarded() || !call.is_object()) return fail("invalid invoke message");
  auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string()) return fail("invalid invoke message: no command");

  BridgeCall out;
  out.document_url = std::string(message.substr(0, line_break));
  out.request.command = cmd->get<std::string>();
  auto body = read_body(call);
  if (!body) return std::unexpected(body.error());
  out.request.payload = std::move(*body);
  if (auto headers = call.find("headers"); headers != call.end() && headers->is_object()) {
    for (const auto& [key, value] : headers->items()) {
      if (value.is_string()) out.request.headers.emplace(key, value.get<std::string>());
    }
  }
  return out;
}

Result<PageOrigin> page_origin(std::string_view document_url, std::string_view committed_uri) {
  auto document = Url::parse(document_url);
  auto committed = Url::parse(committed_uri);
  if (!document || !committed) return fail("the calling page has no address the program can check");
  const bool same_origin = document->scheme() == committed->scheme() &&
                           document->has_host() == committed->has_host() &&
                           (!document->has_host() || document->host() == committed->host()) &&
                           document->port_or_default() == committed->port_or_default();
  if (!same_origin) return fail("the calling page is not the page the window shows");
  return PageOrigin{document->str(), false};
}

std::string encode_answer(const InvokeResponse& response) { return (response.ok ? "1" : "0") + response.json; }

std::string event_script(std::string_view event, std::string_view payload_json,
                         std::span<const std::uint64_t> handlers) {
  return fmt::format("globalThis.__minroBridge&&__minroBridge.event({},{},[{}]);", string_literal(event),
                     string_literal(payload_json), fmt::join(handlers, ","));
}

std::string channel_script(std::uint64_t channel_id, std::string_view payload_json) {
  return fmt::format("globalThis.__minroBridge&&__minroBridge.channel({},{});", channel_id,
                     string_literal(payload_json));
}

}  // namespace minro::platform::gtk
