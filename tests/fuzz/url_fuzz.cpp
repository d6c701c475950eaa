// Feeds arbitrary text to the address reader: it must never crash, and what it reads must
// read again the same way from its own serialisation, with an IP host exactly when the host
// text is an address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/ip_literal.hpp"
#include "platform/core/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace minro::platform;
  auto url = Url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!url) return 0;
  auto again = Url::parse(url->str());
  if (!again || again->host() != url->host() || again->host_address().has_value() != url->host_address().has_value()) {
    std::abort();
  }
  if (url->host_address() && !parse_ip_literal(url->host())) std::abort();
  // A name of a scheme with hosts of its own is never address text.
  if (Url::default_port(url->scheme()) && !url->host_address() && parse_ip_literal(url->host())) std::abort();
  return 0;
}
