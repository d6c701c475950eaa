/*
 * Validates the updater's plugin settings into UpdaterSettings and fails with the first problem
 * found. It requires a non-empty list of https endpoints with hosts and a `pubkey` that decodes as
 * a minisign public key; the Windows install mode is read only when it is present as text.
 */
#include "platform/plugins/updater/updater_settings.hpp"

#include <fmt/format.h>

#include "platform/core/url.hpp"

namespace minro::platform {

Result<UpdaterSettings> read_updater_settings(const OrderedJson* settings) {
  if (settings == nullptr || !settings->is_object()) return fail("the updater has no settings");
  UpdaterSettings out;

  auto endpoints = settings->find("endpoints");
  if (endpoints == settings->end() || !endpoints->is_array() || endpoints->empty()) {
    return fail("`endpoints` must be a list of https addresses");
  }
  // Any one non-text or non-https endpoint fails the whole setting, and the dump shows it as
  // written, quotes included.
  for (const auto& endpoint : *endpoints) {
    auto url = endpoint.is_string() ? Url::parse(endpoint.get<std::string>()) : std::nullopt;
    if (!url || url->scheme() != "https" || !url->has_host()) {
      return fail(fmt::format("the update endpoint {} is not an https address", endpoint.dump()));
    }
    out.endpoints.push_back(endpoint.get<std::string>());
  }

  auto pubkey = settings->find("pubkey");
  if (pubkey == settings->end() || !pubkey->is_string()) return fail("`pubkey` must be text");
  auto key = minisign::decode_public_key(pubkey->get<std::string>());
  if (!key) return fail(fmt::format("`pubkey`: {}", key.error().message));
  out.pubkey = *key;

  // A missing or mistyped `windows` entry or `installMode` is ignored, leaving the mode empty.
  if (auto windows = settings->find("windows"); windows != settings->end() && windows->is_object()) {
    if (auto mode = windows->find("installMode"); mode != windows->end() && mode->is_string()) {
      out.windows_install_mode = mode->get<std::string>();
    }
  }
  return out;
}

}  // namespace minro::platform
