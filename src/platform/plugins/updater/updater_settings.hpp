// The updater's entry of the configuration's plugin settings:
//   {"endpoints": ["https://.../update.json"], "pubkey": "<base64 of a minisign public-key file>",
//    "windows": {"installMode": "passive"}}
#pragma once

#include <string>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/core/result.hpp"
#include "platform/plugins/updater/minisign.hpp"

namespace minro::platform {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // https addresses of the feed, tried in order
  minisign::PublicKey pubkey;
  std::string windows_install_mode;
};

Result<UpdaterSettings> read_updater_settings(const OrderedJson* settings);

}  // namespace minro::platform
