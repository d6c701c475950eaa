#include "platform/plugins/updater/updater_plugin.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "platform/core/app.hpp"
#include "platform/core/log.hpp"
#include "platform/core/private_temp_dir.hpp"
#include "platform/core/unique_fd.hpp"
#include "platform/core/url.hpp"
#include "platform/plugins/updater/https_client.hpp"
#include "platform/plugins/updater/package_installer.hpp"
#include "platform/plugins/updater/update_feed.hpp"
#include "platform/plugins/updater/updater_settings.hpp"

namespace minro::platform {
namespace {

// A feed is a few hundred bytes; anything near this is not a feed, and it comes at once.
constexpr std::size_t max_feed_bytes = 1024 * 1024;
constexpr std::chrono::seconds feed_time_limit{60};

constexpr std::string_view by_package_manager = "this installation is updated by the system's package manager";

// An update the program will not take, and why: answered to the page and logged for the
// user or administrator who wonders why the program stays at its version.
std::unexpected<Error> refused(std::string reason) {
  log::warning("update refused: {}", reason);
  return fail(std::move(reason));
}

std::string seconds_text(std::chrono::milliseconds duration) {
  return fmt::format("{:g}", static_cast<double>(duration.count()) / 1000.0);
}

struct DownloadedPackage {
  PrivateTempDir dir;  // removing it deletes the package
  std::filesystem::path file;
  minisign::Signature signature;
};

// One update that check offered, kept under its handle until it is installed or a later
// check replaces it.
struct PendingUpdate {
  Json metadata;
  FeedPackage package;
  minisign::Signature signature;  // read from the feed, made with the program's key
  bool busy = false;              // a command works on it; guarded by the core's mutex
  std::optional<DownloadedPackage> downloaded;
};

// The package's file name: the last segment of its address when that is a plain name
// (installers are told apart by their extension), else a fixed one.
std::string package_file_name(const std::string& url) {
  constexpr std::string_view fallback = "update-package";
  auto parsed = Url::parse(url);
  if (!parsed) return std::string(fallback);
  std::string_view path = parsed->path();
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  bool plain =
      !name.empty() && name.size() <= 128 && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
      });
  return std::string(plain ? name : fallback);
}

struct CommandArgs {
  std::uint64_t handle = 0;
  std::optional<std::uint64_t> channel;
};

// Handles and channel ids: whole numbers from 0, however the JSON holds them.
std::optional<std::uint64_t> read_id(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

Result<CommandArgs> read_args(std::string_view command, const InvokeBody& payload, bool takes_channel) {
  auto invalid = [&] {
    return fail_invalid(fmt::format("invalid args for command `{}`: expected `handle`{}", command,
                                    takes_channel ? " and an optional `onEvent` channel" : ""));
  };
  const auto* json = std::get_if<Json>(&payload);
  if (json == nullptr || !json->is_object()) return invalid();
  auto handle = json->find("handle");
  auto handle_id = handle == json->end() ? std::nullopt : read_id(*handle);
  if (!handle_id) return invalid();
  CommandArgs args{*handle_id, std::nullopt};
  if (takes_channel) {
    // A page channel travels as {"channel": ID}.
    if (auto channel = json->find("onEvent"); channel != json->end() && !channel->is_null()) {
      auto id = channel->is_object() ? channel->find("channel") : channel->end();
      args.channel = id == channel->end() ? std::nullopt : read_id(*id);
      if (!args.channel) return invalid();
    }
  }
  return args;
}

}  // namespace

struct UpdaterPlugin::Core {
  UpdaterOptions options;
  std::optional<AppHandle> app;
  UpdaterSettings settings;
  HttpsOptions https;
  SemVer current_version;
  std::unique_ptr<PackageInstaller> installer;
  std::optional<Error> installer_error;  // why install cannot work here

  std::mutex mutex;
  // The latest offered update, and older ones only while a command still works on them:
  // a page that checks again and again does not pile up updates and their downloads.
  std::map<std::uint64_t, std::shared_ptr<PendingUpdate>> updates;
  std::uint64_t latest_handle = 0;  // 0: the last check offered nothing
  std::uint64_t next_handle = 1;

  // Marks the update busy for the life of the claim, so that two commands never work on
  // one update at once. An update that a later check replaced goes with its last claim.
  class Claim {
   public:
    Claim(Core& core, std::uint64_t handle, std::shared_ptr<PendingUpdate> update)
        : core_(&core), handle_(handle), update_(std::move(update)) {}
    Claim(Claim&& other) noexcept : core_(other.core_), handle_(other.handle_), update_(std::move(other.update_)) {}
    Claim(const Claim&) = delete;
    ~Claim() {
      if (!update_) return;
      std::lock_guard lock(core_->mutex);
      update_->busy = false;
      // Its download, if any, is deleted when `update_` goes, after the lock.
      if (handle_ != core_->latest_handle) core_->updates.erase(handle_);
    }
    PendingUpdate& operator*() const { return *update_; }
    PendingUpdate* operator->() const { return update_.get(); }

   private:
    Core* core_;
    std::uint64_t handle_;
    std::shared_ptr<PendingUpdate> update_;
  };

  Result<Claim> claim(std::uint64_t handle) {
    std::lock_guard lock(mutex);
    auto it = updates.find(handle);
    if (it == updates.end()) return fail_not_found(fmt::format("unknown update handle {}", handle));
    if (it->second->busy) return fail("another command is already working on this update");
    it->second->busy = true;
    return Claim(*this, handle, it->second);
  }

  // Makes `update` (or nothing) the latest offer; the idle offers before it are dropped.
  void replace_offers(std::uint64_t handle, std::shared_ptr<PendingUpdate> update) {
    std::vector<std::shared_ptr<PendingUpdate>> dropped;  // deleted after the lock
    std::lock_guard lock(mutex);
    for (auto it = updates.begin(); it != updates.end();) {
      if (it->second->busy) {
        ++it;
        continue;
      }
      dropped.push_back(std::move(it->second));
      it = updates.erase(it);
    }
    latest_handle = handle;
    if (update) updates.emplace(handle, std::move(update));
  }

  // Why this installation takes no update from the program itself; nothing when it does.
  Result<> updates_allowed() const {
    if (options.updates_by_package_manager) return refused(std::string(by_package_manager));
    if (installer) {
      if (auto replaceable = installer->check_replaceable(); !replaceable) {
        return refused(fmt::format("{} ({})", by_package_manager, replaceable.error().message));
      }
    }
    return {};
  }

  Result<Json> check() {
    std::optional<Error> last_error;
    for (const auto& endpoint : settings.endpoints) {
      auto body = https_get(endpoint, https, max_feed_bytes, feed_time_limit);
      if (!body) {
        last_error = body.error();
        continue;
      }
      auto feed = parse_update_feed(*body);
      if (!feed) {
        last_error = feed.error();
        continue;
      }
      if (!(feed->version > current_version)) {
        replace_offers(0, nullptr);
        return Json(nullptr);
      }
      auto package = select_package(*feed, current_target());
      if (!package) {
        last_error = package.error();
        continue;
      }
      // The feed carries the signature: a package that the program's key cannot have
      // signed is refused now, before any byte of it is fetched.
      auto signature = minisign::decode_signature(package->signature);
      if (!signature)
        return refused(fmt::format("the update's signature cannot be read: {}", signature.error().message));
      if (auto key = minisign::check_key_id(settings.pubkey, *signature); !key) return refused(key.error().message);

      auto update = std::make_shared<PendingUpdate>();
      update->package = std::move(*package);
      update->signature = std::move(*signature);
      std::uint64_t handle = 0;
      {
        std::lock_guard lock(mutex);
        handle = next_handle++;
      }
      update->metadata = Json{{"handle", handle},
                              {"currentVersion", current_version.to_string()},
                              {"version", feed->version.to_string()},
                              {"date", feed->pub_date ? Json(*feed->pub_date) : Json(nullptr)},
                              {"notes", feed->notes}};
      Json metadata = update->metadata;
      replace_offers(handle, std::move(update));
      return metadata;
    }
    return std::unexpected(last_error.value_or(Error{"no update endpoint is configured"}));
  }

  Result<> download(PendingUpdate& update, const DownloadObserver& observer) {
    const bool legacy = update.signature.algorithm == minisign::SignatureAlgorithm::legacy;
    DownloadLimits limits{options.max_package_bytes, options.download_time_limit};
    // What the legacy algorithm cannot verify is not worth fetching.
    const bool legacy_limit = legacy && minisign::max_legacy_package_bytes < limits.max_bytes;
    if (legacy_limit) limits.max_bytes = minisign::max_legacy_package_bytes;

    auto dir = PrivateTempDir::create("minro-update-");
    if (!dir) return std::unexpected(dir.error());
    auto file = dir->path() / package_file_name(update.package.url);
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return fail_errno("cannot create the download file", errno);
    // Every early return below drops `dir`, which deletes what was downloaded.
    if (auto fetched = https_download(update.package.url, https, fd.get(), observer, limits); !fetched) {
      return download_refusal(fetched.error(), limits, legacy_limit);
    }
    if (auto verified = minisign::verify_file(settings.pubkey, update.signature, fd.get()); !verified) {
      return refused(fmt::format("the update package was refused: {}", verified.error().message));
    }
    if (fd.close() != 0) return fail_errno("cannot write the download file", errno);
    update.downloaded = DownloadedPackage{std::move(*dir), std::move(file), update.signature};
    return {};
  }

  static std::unexpected<Error> download_refusal(const DownloadError& error, const DownloadLimits& limits,
                                                 bool legacy_limit) {
    using Kind = DownloadError::Kind;
    if (error.kind == Kind::transfer) return std::unexpected(error.error);
    if (error.kind == Kind::too_slow) {
      return refused(fmt::format("the update package download took longer than the {} s allowed",
                                 seconds_text(limits.time_limit)));
    }
    std::string_view which = legacy_limit ? " for a package signed with the legacy algorithm" : "";
    if (error.announced_length) {
      return refused(fmt::format("the update package is {} bytes, more than the {} bytes allowed{}",
                                 *error.announced_length, limits.max_bytes, which));
    }
    return refused(fmt::format("the update package is longer than the {} bytes allowed{}", limits.max_bytes, which));
  }

  Result<> install(std::uint64_t handle, PendingUpdate& update) {
    if (!update.downloaded) return fail("the update has not been downloaded");
    if (installer_error) return std::unexpected(*installer_error);
    bool was_refused = false;
    const auto& package = *update.downloaded;
    auto installed = installer->install(package.file, [&](int fd) -> Result<> {
      auto verified = minisign::verify_file(settings.pubkey, package.signature, fd);
      if (verified) return {};
      was_refused = true;
      return refused(fmt::format("the update package was refused: {}", verified.error().message));
    });
    // A package that no longer verifies is not kept for another try.
    if (was_refused) update.downloaded.reset();
    if (!installed) return installed;
    update.downloaded.reset();
    std::lock_guard lock(mutex);
    updates.erase(handle);
    if (latest_handle == handle) latest_handle = 0;
    return {};
  }

  // Progress for the page's channel, delivered on the main thread to the calling web view only.
  DownloadObserver observer_for(const std::shared_ptr<Webview>& webview, std::optional<std::uint64_t> channel) {
    if (!channel) return {};
    // The channel belongs to the document that called; the next one never sees its messages.
    const PageChannel target_channel{*channel, webview->document()};
    auto send = [app = *app, weak = std::weak_ptr<Webview>(webview), target_channel](Json message) {
      auto target = weak.lock();
      if (!target) return;
      app.run_on_webview(target, [weak, target_channel, payload = message.dump()](WebviewPlatformObjects) {
        if (auto live = weak.lock()) live->deliver_channel_message(target_channel, payload);
      });
    };
    DownloadObserver observer;
    observer.started = [send](std::optional<std::uint64_t> length) {
      send(Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
    };
    observer.chunk = [send](std::size_t length) {
      send(Json{{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
    };
    observer.finished = [send] { send(Json{{"event", "Finished"}}); };
    return observer;
  }
};

namespace {

// Runs `job` on the blocking pool and answers the page with its result.
template <class Job>
asio::awaitable<void> answer_from_pool(Runtime& runtime, InvokeResponder responder, Job job) {
  auto result = co_await runtime.spawn_blocking(std::move(job));
  if (!result) {
    responder.reject_text("the update command ended abnormally");
  } else if (!*result) {
    // Refusals are warned about where they are made; this says the platform's code as well.
    log::debug("an update command failed: {}", result->error().describe());
    responder.reject_text(result->error().message);
  } else {
    responder.resolve(**result);
  }
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(UpdaterOptions options) : core_(std::make_shared<Core>()) {
  core_->options = std::move(options);
}

UpdaterPlugin::~UpdaterPlugin() = default;

Result<> UpdaterPlugin::setup(AppHandle& app, const OrderedJson* settings) {
  auto read = read_updater_settings(settings);
  if (!read) return std::unexpected(read.error());
  Core& core = *core_;
  core.app.emplace(app);
  core.settings = std::move(*read);
  core.current_version = app.package_identity().version;
  core.https.user_agent = core.options.user_agent.empty()
                              ? fmt::format("{}/{}", app.package_identity().name, core.current_version.to_string())
                              : core.options.user_agent;
  core.https.ca_file = core.options.ca_file;
  auto installer = make_package_installer({core.options.executable, core.settings.windows_install_mode});
  if (installer) core.installer = std::move(*installer);
  else core.installer_error = installer.error();
  init_https_client();
  return {};
}

bool UpdaterPlugin::invoke(std::string_view command, Invocation&& invocation) {
  auto core = core_;
  Runtime& runtime = core->app->runtime();
  if (command == "check") {
    auto job = [core]() -> Result<Json> {
      if (auto allowed = core->updates_allowed(); !allowed) return std::unexpected(allowed.error());
      return core->check();
    };
    runtime.spawn(answer_from_pool(runtime, std::move(invocation.responder), std::move(job)));
    return true;
  }
  bool download = command == "download";
  bool install = command == "install";
  bool both = command == "download_and_install";
  if (!download && !install && !both) return false;

  auto args = read_args(command, invocation.message.payload, !install);
  if (!args) {
    invocation.responder.reject_text(args.error().message);
    return true;
  }
  auto observer = core->observer_for(invocation.message.caller.webview, args->channel);
  auto job = [core, handle = args->handle, observer = std::move(observer), download, install, both]() -> Result<Json> {
    if (auto allowed = core->updates_allowed(); !allowed) return std::unexpected(allowed.error());
    auto update = core->claim(handle);
    if (!update) return std::unexpected(update.error());
    if (download || both) {
      if (auto fetched = core->download(**update, observer); !fetched) return std::unexpected(fetched.error());
    }
    if (install || both) {
      if (auto installed = core->install(handle, **update); !installed) return std::unexpected(installed.error());
    }
    return Json(nullptr);
  };
  runtime.spawn(answer_from_pool(runtime, std::move(invocation.responder), std::move(job)));
  return true;
}

}  // namespace minro::platform
