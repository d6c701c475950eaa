#include "platform/spooler/cups_printer_mapping.hpp"

#include <cups/cups.h>
#include <cups/http.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/net/ip_literal.hpp"
#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

struct UriParts {
  std::string scheme;
  std::string host;
  std::string resource;
};

UriParts split_uri(const std::string& uri) {
  std::array<char, 64> scheme{};
  std::array<char, 256> user{};
  std::array<char, 256> host{};
  std::array<char, 1024> resource{};
  int port = 0;
  UriParts parts;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme.data(), static_cast<int>(scheme.size()), user.data(),
                      static_cast<int>(user.size()), host.data(), static_cast<int>(host.size()), &port, resource.data(),
                      static_cast<int>(resource.size())) < HTTP_URI_STATUS_OK) {
    // Keep what can be told without a full parse: the scheme.
    if (auto colon = uri.find(':'); colon != std::string::npos) parts.scheme = uri.substr(0, colon);
    return parts;
  }
  return {scheme.data(), host.data(), resource.data()};
}

bool is_loopback_host(std::string_view host) {
  if (host.empty() || host.front() == '/' || host == "localhost" || host.ends_with(".localhost")) return true;
  auto ip = parse_ip_literal(host);
  if (!ip) return false;
  if (ip->family == IpAddress::Family::v4) return ip->bytes[0] == 127;
  static constexpr std::array<std::uint8_t, 16> loopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return ip->bytes == loopback6;
}

bool is_network_scheme(std::string_view scheme) {
  return scheme == "socket" || scheme == "ipp" || scheme == "ipps" || scheme == "lpd" || scheme == "http" ||
         scheme == "https";
}

// A reason keyword without its severity suffix.
std::string_view reason_stem(std::string_view reason) {
  for (std::string_view suffix : {"-error", "-warning", "-report"}) {
    if (reason.ends_with(suffix)) return reason.substr(0, reason.size() - suffix.size());
  }
  return reason;
}

constexpr std::pair<std::string_view, std::uint32_t> reason_bits[] = {
    {"offline", printer_status_offline},
    {"shutdown", printer_status_not_available},
    {"paused", printer_status_paused},
    {"media-jam", printer_status_paper_jam},
    {"media-empty", printer_status_paper_out},
    {"media-needed", printer_status_paper_out},
    {"toner-empty", printer_status_no_toner},
    {"marker-supply-empty", printer_status_no_toner},
    {"toner-low", printer_status_toner_low},
    {"marker-supply-low", printer_status_toner_low},
    {"door-open", printer_status_door_open},
    {"cover-open", printer_status_door_open},
    {"interlock-open", printer_status_door_open},
    {"input-tray-missing", printer_status_user_intervention},
    {"output-tray-missing", printer_status_user_intervention},
    {"output-area-full", printer_status_output_bin_full},
    {"other", printer_status_error},
};

}  // namespace

std::string presented_printer_name(const CupsQueue& queue) {
  std::string server;
  if ((queue.printer_type & CUPS_PRINTER_REMOTE) != 0) {
    server = split_uri(queue.printer_uri_supported).host;
  } else if (!queue.device_uri.empty()) {
    UriParts device = split_uri(queue.device_uri);
    bool other_cups_queue = (device.scheme == "ipp" || device.scheme == "ipps" || device.scheme == "http" ||
                             device.scheme == "https") &&
                            (device.resource.starts_with("/printers/") || device.resource.starts_with("/classes/"));
    if (other_cups_queue && !is_loopback_host(device.host)) server = device.host;
  }
  if (server.empty()) return queue.name;
  return "\\\\" + server + "\\" + queue.name;
}

std::string presented_port_name(const CupsQueue& queue) {
  const std::string& uri = queue.device_uri;
  if (uri.empty()) return {};
  UriParts device = split_uri(uri);
  const std::string& scheme = device.scheme;
  std::string rest = uri.substr(std::min(uri.size(), scheme.size()));
  if (scheme == "usb") return "USB" + rest;
  if (scheme == "bluetooth" || scheme == "bt") return "BTH" + rest;
  if (scheme == "dnssd" || scheme == "mdns") return "WSD" + rest;
  if (scheme == "cups-pdf" || scheme == "pdf" || scheme == "cups-brf") return "PORTPROMPT:";
  if (scheme == "file") return device.resource == "/dev/null" ? "NUL:" : "FILE:";
  if (is_network_scheme(scheme)) {
    if (parse_ip_literal(device.host)) return "IP_" + device.host;
    if (device.host.ends_with(".local") || device.host.ends_with(".local.")) return "WSD-" + device.host;
  }
  if (!device.host.empty()) return device.host;
  return uri;
}

std::uint32_t presented_status(const CupsQueue& queue) {
  std::uint32_t status = 0;
  if (queue.state == IPP_PSTATE_PROCESSING) status |= printer_status_printing;
  if (queue.state == IPP_PSTATE_STOPPED) status |= printer_status_paused;
  if (!queue.accepting_jobs) status |= printer_status_not_available;
  for (const auto& reason : queue.reasons) {
    std::string_view stem = reason_stem(reason);
    for (const auto& [keyword, bit] : reason_bits) {
      if (stem == keyword) status |= bit;
    }
  }
  return status;
}

std::uint32_t presented_attributes(const CupsQueue& queue) {
  std::uint32_t attributes = 0;
  for (const auto& reason : queue.reasons) {
    if (reason == "hold-new-jobs") attributes |= printer_attribute_work_offline;
  }
  return attributes;
}

PrinterRecord present_cups_queue(const CupsQueue& queue) {
  PrinterRecord record;
  record.printer_name = utf8_to_utf16(presented_printer_name(queue));
  record.port_name = utf8_to_utf16(presented_port_name(queue));
  record.attributes = presented_attributes(queue);
  record.status = presented_status(queue);
  return record;
}

}  // namespace minro::platform
