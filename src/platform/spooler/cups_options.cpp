/*
 * Reads and rewrites the user's lpoptions file through libcups, and asks the server for a queue's
 * *-default attributes. cupsFileGetConf and cupsParseOptions turn the file into LpoptionsLine
 * records. Changes edit that vector, and write_user_lpoptions rebuilds a destination array from it
 * for cupsSetDests2, so lines for other queues survive each read-modify-write. Options are ordered
 * name and value lists in which find_cups_option and set_cups_option use the first entry of a
 * name.
 */
#include "platform/spooler/cups_options.hpp"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/log.hpp"
#include "platform/spooler/cups_cause.hpp"
#include "platform/spooler/cups_ptr.hpp"

namespace minro::platform {

namespace {

// One "Dest" or "Default" line of an lpoptions file.
struct LpoptionsLine {
  std::string name;
  // The text after the slash of "queue/instance"; empty for the queue's own line.
  std::string instance;
  // Set for a Default line; write_user_lpoptions turns it into the destination's is_default flag.
  bool is_default = false;
  CupsOptions options;
};

// HOME first, then the password entry's home directory. With neither, the result is empty, and
// callers treat that as no file to read or remove.
std::string user_lpoptions_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) {
    const passwd* user = getpwuid(getuid());
    home = user == nullptr ? nullptr : user->pw_dir;
  }
  return home == nullptr ? std::string() : std::string(home) + "/.cups/lpoptions";
}

// Copies libcups's parsed pairs into a CupsOptions in the order parsed.
CupsOptions parse_options(const char* text) {
  CupsOptionArray parsed;
  parsed.count = cupsParseOptions(text, 0, &parsed.options);
  CupsOptions options;
  for (int i = 0; i < parsed.count; ++i) options.push_back({parsed.options[i].name, parsed.options[i].value});
  return options;
}

// The user's lpoptions file, line by line, read with CUPS's own configuration reader.
std::vector<LpoptionsLine> read_user_lpoptions() {
  std::vector<LpoptionsLine> lines;
  const std::string path = user_lpoptions_path();
  if (path.empty()) return lines;
  // A missing or unreadable file reads as no lines, the same as an empty one.
  CupsFilePtr file(cupsFileOpen(path.c_str(), "r"));
  if (!file) return lines;
  std::array<char, 8192> line{};
  char* value = nullptr;
  int number = 0;
  // cupsFileGetConf puts the directive in `line` and points `value` at the rest of the line.
  // Directives other than Dest and Default, and directives with no value, are skipped.
  while (cupsFileGetConf(file.get(), line.data(), line.size(), &value, &number) != nullptr) {
    const bool is_default = strcasecmp(line.data(), "default") == 0;
    if ((!is_default && strcasecmp(line.data(), "dest") != 0) || value == nullptr) continue;
    std::string_view rest(value);
    // The name runs to the first blank, or takes the whole value when there is none. Example:
    // "office/duplex sides=two-sided-long-edge" gives name "office", instance "duplex" and one
    // option.
    const auto name_end = std::min(rest.find_first_of(" \t"), rest.size());
    std::string_view full_name = rest.substr(0, name_end);
    LpoptionsLine entry;
    entry.is_default = is_default;
    const auto slash = full_name.find('/');
    entry.name = std::string(full_name.substr(0, slash));
    if (slash != std::string_view::npos) entry.instance = std::string(full_name.substr(slash + 1));
    entry.options = parse_options(std::string(rest.substr(name_end)).c_str());
    lines.push_back(std::move(entry));
  }
  return lines;
}

// The empty instance of a queue's own line is passed to libcups as null.
const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

bool write_user_lpoptions(const std::vector<LpoptionsLine>& lines) {
  // CUPS writes no file for no destinations: nothing left is no file.
  if (lines.empty()) {
    const std::string path = user_lpoptions_path();
    if (path.empty()) {
      log::warning("The user's CUPS options cannot be removed: the user has no home directory");
      return false;
    }
    // A file that is already gone counts as removed.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
    log::warning(errno_error(fmt::format("The user's CUPS options file {} cannot be removed", path), errno).describe());
    return false;
  }
  // The whole file is rewritten from this array alone, built only from the lines just read and
  // edited.
  CupsDestList list;
  for (const auto& line : lines)
    list.count = cupsAddDest(line.name.c_str(), or_null(line.instance), list.count, &list.dests);
  // Options only once every destination is in: adding may move the array.
  for (const auto& line : lines) {
    cups_dest_t* dest = cupsGetDest(line.name.c_str(), or_null(line.instance), list.count, list.dests);
    // A failed lookup returns false before anything is written.
    if (dest == nullptr) return false;
    // Drops any options the destination already holds, so the line's options replace them instead
    // of merging with them.
    cupsFreeOptions(dest->num_options, dest->options);
    dest->num_options = 0;
    dest->options = nullptr;
    for (const auto& option : line.options) {
      dest->num_options = cupsAddOption(option.name.c_str(), option.value.c_str(), dest->num_options, &dest->options);
    }
    dest->is_default = line.is_default ? 1 : 0;
  }
  // cupsSetDests2 returns 0 on success; any other result is logged with the thread's last CUPS
  // status.
  if (cupsSetDests2(CUPS_HTTP_DEFAULT, list.count, list.dests) == 0) return true;
  log::warning("The user's CUPS options cannot be written: {} ({})", cupsLastErrorString(),
               cups_last_cause().describe());
  return false;
}

}  // namespace

// Linear search in which the first entry of a name wins, so a later duplicate is never returned.
const std::string* find_cups_option(const CupsOptions& options, std::string_view name) {
  auto it = std::find_if(options.begin(), options.end(), [&](const CupsOption& o) { return o.name == name; });
  return it == options.end() ? nullptr : &it->value;
}

// Keeps the first entry's position when replacing; new names go to the end.
void set_cups_option(CupsOptions& options, std::string_view name, std::string value) {
  auto it = std::find_if(options.begin(), options.end(), [&](const CupsOption& o) { return o.name == name; });
  if (it != options.end()) {
    it->value = std::move(value);
  } else {
    options.push_back({std::string(name), std::move(value)});
  }
}

// Each call rereads the file. Only the first line for the queue without an instance counts, so
// instance lines never answer.
std::optional<CupsOptions> cups_user_options(const std::string& queue) {
  for (auto& line : read_user_lpoptions()) {
    if (line.name == queue && line.instance.empty()) return std::move(line.options);
  }
  return std::nullopt;
}

// The whole file is read, edited and written back. Only the queue's own line changes, and a queue
// with no line and nothing to remove causes no write at all.
bool set_cups_user_options(const std::string& queue, const std::optional<CupsOptions>& options) {
  auto lines = read_user_lpoptions();
  auto own = std::find_if(lines.begin(), lines.end(),
                          [&](const LpoptionsLine& line) { return line.name == queue && line.instance.empty(); });
  if (!options) {
    if (own == lines.end()) return true;  // nothing of the user's to remove
    if (own->is_default) {
      own->options.clear();  // still the user's default printer
    } else {
      lines.erase(own);
    }
  } else if (own != lines.end()) {
    own->options = *options;
  } else {
    // A newly added line never makes the queue the user's default.
    lines.push_back({queue, "", false, *options});
  }
  return write_user_lpoptions(lines);
}

// Without a URI, the named destination is looked up for its printer-uri-supported; no destination,
// or no such option, gives nullopt.
std::optional<CupsOptions> cups_server_defaults(const std::string& queue, const std::string& printer_uri) {
  DestPtr dest;
  const char* uri = printer_uri.empty() ? nullptr : printer_uri.c_str();
  if (uri == nullptr) {
    dest.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr));
    if (!dest) return std::nullopt;
    uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  }
  if (uri == nullptr) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));  // takes the request
  // Any status up to successful-ok-conflicting-attributes counts as an answer; a worse status or
  // no response gives nullopt.
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return std::nullopt;

  constexpr std::string_view suffix = "-default";
  CupsOptions defaults;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* raw_name = ippGetName(attribute);
    if (raw_name == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) continue;
    std::string_view name(raw_name);
    // Keeps names that end in "-default" with something before the suffix, and drops the suffix,
    // so "sides-default" becomes "sides".
    if (!name.ends_with(suffix) || name.size() == suffix.size()) continue;
    // Defaults of the request rather than of the job are no job options.
    if (name == "document-format-default" || name.starts_with("notify-")) continue;
    // Collections (media-col-default, ...) are left out: their plain forms carry the same.
    const ipp_tag_t tag = ippGetValueTag(attribute);
    if (tag == IPP_TAG_BEGIN_COLLECTION || tag == IPP_TAG_NOVALUE || tag == IPP_TAG_NOTSETTABLE ||
        tag == IPP_TAG_DELETEATTR || tag == IPP_TAG_UNKNOWN || tag == IPP_TAG_UNSUPPORTED_VALUE) {
      continue;
    }
    // ippAttributeString writes the attribute's values as text, several separated by commas, cut
    // to fit the 1024-byte buffer with its NUL.
    std::array<char, 1024> value{};
    ippAttributeString(attribute, value.data(), value.size());
    defaults.push_back({std::string(name.substr(0, name.size() - suffix.size())), value.data()});
  }
  return defaults;
}

}  // namespace minro::platform
