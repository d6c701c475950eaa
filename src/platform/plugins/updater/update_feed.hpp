// The update feed: one JSON document that names the newest version and, per platform, the
// address of its package and the package's signature.
//   {"version": "0.7.0", "notes": "...", "pub_date": "2026-12-01T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/result.hpp"
#include "platform/core/semver.hpp"

namespace minro::platform {

struct FeedPackage {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct UpdateFeed {
  SemVer version;
  std::string notes;
  std::optional<std::string> pub_date;
  std::map<std::string, FeedPackage, std::less<>> platforms;  // by "<os>-<arch>"
};

// Reads the document's shape; says what is wrong with it otherwise.
Result<UpdateFeed> parse_update_feed(std::string_view json_text);

// The package for `target`, which must be served over https.
Result<FeedPackage> select_package(const UpdateFeed& feed, std::string_view target);

// This build's platform key: "linux-x86_64", "windows-x86_64" and the like (the build names it).
std::string_view current_target();

}  // namespace minro::platform
