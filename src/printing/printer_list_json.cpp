/*
 * Appends a printer list to the caller's string as one compact JSON array of objects with the keys
 * id, name, default, status and connection. Ids and names go through write_json_string, which
 * escapes them. Status and connection are written unescaped, because status_text and
 * connection_text give only plain lowercase words.
 */
#include "printing/printer_list_json.hpp"

namespace minro::printing {

namespace {

void write_json_string(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of bytes that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 and up pass through unchanged, so UTF-8 text keeps its bytes. Only control bytes,
    // the quote and the backslash break the pending run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  // Flushes the last run; text with no escapes at all is appended in this one step.
  out.append(text.substr(run));
  out.push_back('"');
}

}  // namespace

void serialize_printer_list(std::span<const PrinterInfo> printers, std::string& out) {
  out.push_back('[');
  bool first = true;
  for (const auto& printer : printers) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"id\":");
    write_json_string(printer.id, out);
    out.append(",\"name\":");
    write_json_string(printer.name, out);
    out.append(",\"default\":");
    out.append(printer.is_default ? "true" : "false");
    out.append(",\"status\":\"");
    out.append(status_text(printer.status));
    out.append("\",\"connection\":\"");
    out.append(connection_text(printer.connection));
    out.append("\"}");
  }
  out.push_back(']');
}

}  // namespace minro::printing
