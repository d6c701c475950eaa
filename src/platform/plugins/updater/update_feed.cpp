/*
 * Turns the feed's JSON text into an UpdateFeed and picks this platform's package from it.
 * parse_update_feed checks only shape: `version` must parse as a semantic version, `notes` and
 * `pub_date` may be absent or null, and every `platforms` entry needs `url` and `signature` texts.
 * select_package then requires an https address with a host, so a feed can parse yet still offer
 * nothing usable.
 */
#include "platform/plugins/updater/update_feed.hpp"

#include <fmt/format.h>

#include "platform/core/json.hpp"
#include "platform/core/url.hpp"

namespace minro::platform {
namespace {

std::unexpected<Error> malformed(std::string_view detail) {
  return fail_invalid(fmt::format("the update feed is malformed: {}", detail));
}

}  // namespace

Result<UpdateFeed> parse_update_feed(std::string_view json_text) {
  // Parsing without exceptions yields a discarded value on bad input, which is tested next, so no
  // JSON exception escapes.
  Json doc = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return malformed("not a JSON document");
  if (!doc.is_object()) return malformed("not a JSON object");

  UpdateFeed feed;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return malformed("`version` is missing or not text");
  auto semver = SemVer::parse(version->get_ref<const std::string&>());
  if (!semver) return malformed(fmt::format("`version` is not a semantic version"));
  feed.version = std::move(*semver);

  // An absent or null `notes` leaves the empty string, and `pub_date` likewise stays unset.
  if (auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
    if (!notes->is_string()) return malformed("`notes` is not text");
    feed.notes = notes->get<std::string>();
  }
  if (auto date = doc.find("pub_date"); date != doc.end() && !date->is_null()) {
    if (!date->is_string()) return malformed("`pub_date` is not text");
    feed.pub_date = date->get<std::string>();
  }

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return malformed("`platforms` is missing or not an object");
  // One bad entry fails the whole feed, even an entry for a target other than this build's.
  for (const auto& [target, entry] : platforms->items()) {
    if (!entry.is_object()) return malformed(fmt::format("the entry for `{}` is not an object", target));
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) {
      return malformed(fmt::format("the entry for `{}` needs `url` and `signature` texts", target));
    }
    feed.platforms.emplace(target, FeedPackage{url->get<std::string>(), signature->get<std::string>()});
  }
  return feed;
}

Result<FeedPackage> select_package(const UpdateFeed& feed, std::string_view target) {
  auto it = feed.platforms.find(target);
  if (it == feed.platforms.end()) {
    return fail(fmt::format("the update feed has no package for `{}`", target));
  }
  auto url = Url::parse(it->second.url);
  if (!url || url->scheme() != "https" || !url->has_host()) {
    return fail(fmt::format("the update package address is not an https address: `{}`", it->second.url));
  }
  return it->second;
}

std::string_view current_target() { return MINRO_UPDATE_FEED_TARGET; }

}  // namespace minro::platform
