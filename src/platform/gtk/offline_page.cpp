#include "platform/gtk/offline_page.hpp"

#include <span>

namespace minro::resources {
extern const std::span<const unsigned char> offline_page_html;
}  // namespace minro::resources

namespace minro::platform::gtk {

namespace {

// Text and attribute values alike.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Replaces the first placeholder at or after `from` and answers where the value ends, so
// that the next placeholder is looked for after it: a value cannot bring in a placeholder.
std::size_t fill(std::string& page, std::size_t from, std::string_view placeholder, std::string_view value) {
  const auto at = page.find(placeholder, from);
  if (at == std::string::npos) return from;
  const std::string escaped = escape_html(value);
  page.replace(at, placeholder.size(), escaped);
  return at + escaped.size();
}

}  // namespace

std::string offline_page_html(const LoadFailure& failure, std::string_view retry_address) {
  std::string page(reinterpret_cast<const char*>(resources::offline_page_html.data()),
                   resources::offline_page_html.size());
  std::size_t at = fill(page, 0, "@REASON@", failure.reason);
  at = fill(page, at, "@DETAILS@", failure.details);
  fill(page, at, "@RETRY_ADDRESS@", retry_address);
  return page;
}

}  // namespace minro::platform::gtk
