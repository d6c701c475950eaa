/*
 * Turns what the bridge script posts into a checked call, and builds the scripts that carry events
 * and channel messages back to the page. read_bridge_message checks in order of cost: the length,
 * then the line break that splits location from call, then page_origin against the committed URI,
 * then a SAX walk that bounds nesting. Only after all of these does it do a full parse, from which
 * take_body moves the payload. Every string bound for the page goes through string_literal.
 */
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

// Walks the call's JSON without building it: valid JSON nested no deeper than the limit.
// The walk keeps no stack of its own beyond a counter, so a deep text costs nothing.
class DepthCheck final : public nlohmann::json_sax<Json> {
 public:
  enum class Verdict { ok, invalid, too_deep };

  static Verdict run(std::string_view text) {
    DepthCheck check;
    // sax_parse stops and returns false as soon as a callback returns false; too_deep_ tells a
    // refusal by enter() apart from a syntax error reported through parse_error.
    if (Json::sax_parse(text, &check)) return Verdict::ok;
    return check.too_deep_ ? Verdict::too_deep : Verdict::invalid;
  }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) override { return false; }

 private:
  bool enter() {
    // Depth counts containers that are open: with a limit of 64, the 64th nested array is accepted
    // and opening the 65th stops the walk.
    if (++depth_ <= bridge_message_max_depth) return true;
    too_deep_ = true;
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

// Takes the payload out of the call: the page's value is moved, never copied, so no step
// after the parse walks it.
Result<InvokeBody> take_body(Json& call) {
  // A "bytes" array takes precedence over "payload". Every element must be an unsigned integer of
  // at most 255, so [1, 256], [-1] or [1.0] refuses the whole call instead of truncating.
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
  return InvokeBody(payload == call.end() ? Json::object() : std::move(*payload));
}

}  // namespace

Result<BridgeCall> read_bridge_message(std::string_view message, std::string_view committed_uri) {
  if (message.size() > bridge_message_max_bytes) {
    return fail(fmt::format("invalid invoke message: longer than {} bytes", bridge_message_max_bytes));
  }
  // The first line break ends the location; any later ones belong to the JSON text.
  const auto line_break = message.find('\n');
  if (line_break == std::string_view::npos) return fail("invalid bridge message");
  auto origin = page_origin(message.substr(0, line_break), committed_uri);
  if (!origin) return std::unexpected(origin.error());

  const std::string_view text = message.substr(line_break + 1);
  switch (DepthCheck::run(text)) {
    case DepthCheck::Verdict::ok: break;
    case DepthCheck::Verdict::invalid: return fail("invalid invoke message");
    case DepthCheck::Verdict::too_deep:
      return fail(fmt::format("invalid invoke message: nested deeper than {} levels", bridge_message_max_depth));
  }
  // The walk has already accepted the text, so this parse (exceptions off) builds a value within
  // the depth limit; its top level must still be an object.
  Json call = Json::parse(text, nullptr, false);
  if (call.is_discarded() || !call.is_object()) return fail("invalid invoke message");
  auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string()) return fail("invalid invoke message: no command");

  BridgeCall out;
  out.origin = std::move(*origin);
  out.request.command = cmd->get<std::string>();
  auto body = take_body(call);
  if (!body) return std::unexpected(body.error());
  out.request.payload = std::move(*body);
  // Headers are optional; a value that is not a string is dropped on its own without refusing the
  // call.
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
  // Path and query are ignored. Ports are compared through port_or_default, not as written, and a
  // host is compared only when both URLs have one.
  const bool same_origin = document->scheme() == committed->scheme() && document->has_host() == committed->has_host() &&
                           (!document->has_host() || document->host() == committed->host()) &&
                           document->port_or_default() == committed->port_or_default();
  if (!same_origin) return fail("the calling page is not the page the window shows");
  return PageOrigin{document->str(), false};
}

std::string encode_answer(const InvokeResponse& response) { return (response.ok ? "1" : "0") + response.json; }

std::string event_script(std::string_view event, std::string_view payload_json,
                         std::span<const std::uint64_t> handlers) {
  // The event name and the payload JSON both become string literals; handler ids are bare integers
  // joined by commas, so {3, 7} gives [3,7]. The guard makes the script do nothing in a world
  // without __minroBridge.
  return fmt::format("globalThis.__minroBridge&&__minroBridge.event({},{},[{}]);", string_literal(event),
                     string_literal(payload_json), fmt::join(handlers, ","));
}

std::string channel_script(std::uint64_t channel_id, std::string_view payload_json) {
  return fmt::format("globalThis.__minroBridge&&__minroBridge.channel({},{});", channel_id,
                     string_literal(payload_json));
}

}  // namespace minro::platform::gtk
