// Options of a CUPS queue at two levels: the user's own defaults for it (their lpoptions
// file, ~/.cups/lpoptions under HOME, as lp and lpoptions use it), and the queue's
// server-side defaults (its *-default attributes).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace minro::platform {

struct CupsOption {
  std::string name;
  std::string value;
  friend bool operator==(const CupsOption&, const CupsOption&) = default;
};
using CupsOptions = std::vector<CupsOption>;

// The value of `name` in `options`, if present.
const std::string* find_cups_option(const CupsOptions& options, std::string_view name);
// Sets `name` (replacing an earlier value, else appending).
void set_cups_option(CupsOptions& options, std::string_view name, std::string value);

// The user's own options for `queue` (its line in their lpoptions file, instances aside);
// nullopt when the user has no line for it.
std::optional<CupsOptions> cups_user_options(const std::string& queue);

// Makes `options` the user's own options for `queue`; nullopt removes them. The rest of the
// user's file keeps its meaning (CUPS leaves out options equal to the server's values).
// False when the file cannot be written.
bool set_cups_user_options(const std::string& queue, const std::optional<CupsOptions>& options);

// The queue's server-side defaults, named like job options ("media", "sides", ...);
// nullopt when the server does not answer for the queue. The queue's printer-uri-supported,
// when known, spares the request that would look it up.
std::optional<CupsOptions> cups_server_defaults(const std::string& queue, const std::string& printer_uri = {});

}  // namespace minro::platform
