// The updater plugin ("updater"): the page checks the update feed, downloads the package
// with progress, and installs it. Nothing is fetched until the page asks. Every package is
// verified against the configured minisign public key before it is kept or installed.
//
// Commands ("plugin:updater|COMMAND"):
//   check                 -> null, or {"handle", "currentVersion", "version", "date", "notes"}
//   download              {"handle", "onEvent"?} -> null once the package is downloaded and verified
//   install               {"handle"} -> null once the downloaded package is installed
//   download_and_install  {"handle", "onEvent"?} -> null once both are done
// `onEvent` is a channel of the calling web view, {"channel": ID}; it receives
//   {"event":"Started","data":{"contentLength":N|null}}, {"event":"Progress","data":{"chunkLength":n}}
//   for each chunk, and {"event":"Finished"} when the transfer is complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "minro/build_settings.hpp"
#include "platform/core/plugin.hpp"

namespace minro::platform {

struct UpdaterOptions {
  // Sent with every request.
  std::string user_agent;
  // The file that install replaces; nothing: the running executable.
  std::optional<std::filesystem::path> executable;
  // A CA bundle trusted instead of the system's store (tests with their own certificate).
  std::optional<std::string> ca_file;
  // A package download is refused when it is longer, or takes longer, than this.
  std::uint64_t max_package_bytes = build_settings::update_max_package_bytes;
  std::chrono::milliseconds download_time_limit =
      std::chrono::seconds(build_settings::update_download_time_limit_seconds);
  // A system package: the package manager replaces the executable, never the program itself.
  bool updates_by_package_manager = build_settings::updates_by_package_manager;
};

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options = {});
  ~UpdaterPlugin() override;

  std::string name() const override { return "updater"; }
  Result<> setup(AppHandle& app, const OrderedJson* settings) override;
  bool invoke(std::string_view command, Invocation&& invocation) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace minro::platform
