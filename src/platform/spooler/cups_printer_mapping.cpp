#include "platform/spooler/cups_printer_mapping.hpp"

#include <cups/cups.h>
#include <cups/http.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/ip_literal.hpp"
#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

struct UriParts {
  std::string scheme;
  std::string host;
  int port = 0;  // the URI's port, else the scheme's usual one (ipp and ipps 631), else 0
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
  return {scheme.data(), host.data(), port, resource.data()};
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The machine's own host name, or its mDNS form: names that always lead back here, told
// without a lookup so that listing never waits for a name server.
bool is_this_machines_name(std::string_view host) {
  std::array<char, 256> own{};
  if (gethostname(own.data(), own.size() - 1) != 0 || own[0] == '\0') return false;
  std::string_view name(own.data());
  return equals_ignoring_case(host, name) || (host.size() == name.size() + 6 && host.ends_with(".local") &&
                                              equals_ignoring_case(host.substr(0, name.size()), name));
}

// This machine: a Unix socket path, "localhost" (and names under it), a loopback address, or
// the machine's own name.
bool is_local_host(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.front() == '/' || equals_ignoring_case(host, "localhost") ||
      (host.size() > 10 && equals_ignoring_case(host.substr(host.size() - 10), ".localhost"))) {
    return true;
  }
  if (auto ip = parse_ip_literal(host)) return is_loopback(*ip);
  return is_this_machines_name(host);
}

bool is_ipp_scheme(std::string_view scheme) {
  return scheme == "ipp" || scheme == "ipps" || scheme == "http" || scheme == "https";
}

bool is_network_scheme(std::string_view scheme) {
  return is_ipp_scheme(scheme) || scheme == "socket" || scheme == "lpd";
}

// "host:port" as a URL writes it (an IPv6 address in brackets); without the port when 0.
std::string authority(std::string_view host, int port) {
  std::string text = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
  if (port > 0) text += ":" + std::to_string(port);
  return text;
}

// The value of `key` in the query of a resource ("/net/Model?ip=10.0.0.5&port=1"), or "".
std::string query_value(std::string_view resource, std::string_view key) {
  auto question = resource.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = resource.substr(question + 1);
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
      return std::string(pair.substr(key.size() + 1));
    }
  }
  return {};
}

// How a device URI shows in the spooler's record: the server whose share the queue is (it
// goes into the printer name; empty for a printer of this computer) and the port name.
struct DevicePresentation {
  std::string server;
  std::string port;
};

// A host that can stand in a printer name "\\\\SERVER\\QUEUE": text without a backslash.
bool is_server_name(std::string_view host) {
  return !host.empty() && host.find('\\') == std::string_view::npos &&
         g_utf8_validate(host.data(), static_cast<gssize>(host.size()), nullptr);
}

// smb://[user:password@][workgroup/]server[:port]/printer: the share's server and printer.
DevicePresentation present_smb_share(const UriParts& device) {
  std::string_view path = device.resource;
  path = path.substr(0, path.find('?'));
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string server = device.host;
  if (auto slash = path.find('/'); slash != std::string_view::npos) {  // the host was the workgroup
    server = std::string(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  if (!is_server_name(server)) return {{}, device.host};
  return {server, "smb://" + authority(server, device.port) + "/" + std::string(path)};
}

DevicePresentation present_device(const std::string& uri) {
  if (uri.empty()) return {};
  UriParts device = split_uri(uri);
  const std::string& scheme = device.scheme;
  const std::string rest = uri.substr(std::min(uri.size(), scheme.size()));
  if (scheme == "usb") return {{}, "USB" + rest};
  if (scheme == "hp") {  // HPLIP: hp:/usb/MODEL?serial=..., hp:/net/MODEL?ip=ADDRESS (or zc=, hostname=)
    if (device.resource.starts_with("/usb/")) return {{}, "USB" + rest};
    if (device.resource.starts_with("/net/")) {
      std::string address = query_value(device.resource, "ip");
      if (parse_ip_literal(address)) return {{}, "IP_" + address};
      return {{}, "WSD" + rest};  // found by its mDNS or host name when printing
    }
  }
  if (scheme == "bluetooth" || scheme == "bt") return {{}, "BTH" + rest};
  // Found on the network when printing (cups-browsed's implicit classes pick a member then).
  if (scheme == "dnssd" || scheme == "mdns" || scheme == "implicitclass") return {{}, "WSD" + rest};
  if (scheme == "cups-pdf" || scheme == "pdf" || scheme == "cups-brf") return {{}, "PORTPROMPT:"};
  if (scheme == "file") return {{}, device.resource == "/dev/null" ? "NUL:" : "FILE:"};
  if (scheme == "smb") return present_smb_share(device);
  if (is_ipp_scheme(scheme)) {
    if (is_local_host(device.host)) {
      // IPP on this machine other than its own CUPS server is a local bridge to a USB
      // printer (ipp-usb), which stops serving its port when the printer goes away.
      if (device.port != ippPort()) {
        const bool literal = parse_ip_literal(device.host).has_value();
        return {{}, "USB://" + authority(literal ? device.host : "localhost", device.port) + device.resource};
      }
      return {{}, authority(device.host, device.port)};  // a queue of this machine's own server
    }
    if ((device.resource.starts_with("/printers/") || device.resource.starts_with("/classes/")) &&
        is_server_name(device.host)) {
      return {device.host, scheme + "://" + authority(device.host, device.port) + device.resource};
    }
  }
  if (is_network_scheme(scheme)) {
    if (parse_ip_literal(device.host)) return {{}, "IP_" + device.host};
    if (device.host.ends_with(".local") || device.host.ends_with(".local.")) return {{}, "WSD-" + device.host};
  }
  if (!device.host.empty()) return {{}, device.host};
  return {{}, uri};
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
  std::string server = present_device(queue.device_uri).server;
  if (server.empty()) return queue.name;
  return "\\\\" + server + "\\" + queue.name;
}

std::string presented_port_name(const CupsQueue& queue) { return present_device(queue.device_uri).port; }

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
