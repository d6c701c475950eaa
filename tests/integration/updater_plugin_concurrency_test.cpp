// The updater plugin through the real invoke pipeline, against a local https server with
// its own certificate and packages signed at test time. Its commands run on the run time's
// workers and blocking pool while answers and progress go to the main thread, so these
// tests also run under ThreadSanitizer.
#include "platform/plugins/updater/updater_plugin.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fakes/headless_app.hpp"
#include "fakes/https_test_server.hpp"
#include "fakes/log_capture.hpp"
#include "fakes/minisign_keys.hpp"
#include "fakes/program_context.hpp"
#include "fakes/proxy_test_server.hpp"
#include "fakes/run_command.hpp"
#include "fakes/scratch_dir.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/plugins/updater/minisign.hpp"

namespace minro::platform {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessApp;
using testing::HttpsTestServer;
using testing::MinisignKeys;

// The last request the server sees must carry this exact agent, as the first updater test checks.
constexpr const char* user_agent = "minro-updater-test/1.0";

// Mounts of this process's own (made before any thread starts), so that a test can make a
// folder read-only, as a system folder is to its users, even when the tests run as root.
const bool private_mounts = [] {
  // False when either call fails, for example without the privilege to make mounts; the read-only
  // test then skips. Making "/" recursively private keeps the bind mounts made later from
  // spreading outside this process.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

// A GNOME session whose settings live in this process only (GSettings' memory backend), so
// that a test can set the desktop's proxy as the user does in the settings; until then
// they say "no proxy", as GNOME's defaults do. Set before any thread starts.
const bool gnome_session = [] {
  // Overwrites any values from the caller's environment; false only if `setenv` fails, and the
  // proxy test asserts it is true.
  return ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1) == 0 && ::setenv("GSETTINGS_BACKEND", "memory", 1) == 0;
}();

// The desktop's proxy settings (org.gnome.system.proxy), back to "none" when the object goes.
class DesktopProxySettings {
 public:
  DesktopProxySettings() = default;
  DesktopProxySettings(const DesktopProxySettings&) = delete;
  DesktopProxySettings& operator=(const DesktopProxySettings&) = delete;
  // Only the mode is reset; with mode "none" the hosts and ports that `manual` set have no effect.
  ~DesktopProxySettings() { g_settings_set_string(proxy_.get(), "mode", "none"); }

  // Manual proxies for https and SOCKS (a port of 0 leaves one unset), for every host:
  // the default exceptions include loopback, where the tests' servers are.
  void manual(int https_port, int socks_port) {
    // `g_settings_set_strv` takes a null-terminated array, so this is an empty list of exceptions,
    // which lets loopback traffic go through the proxy too.
    const char* no_exceptions[] = {nullptr};
    g_settings_set_strv(proxy_.get(), "ignore-hosts", no_exceptions);
    // An empty host with port 0 leaves that kind of proxy unset.
    g_settings_set_string(https_.get(), "host", https_port != 0 ? "127.0.0.1" : "");
    g_settings_set_int(https_.get(), "port", https_port);
    g_settings_set_string(socks_.get(), "host", socks_port != 0 ? "127.0.0.1" : "");
    g_settings_set_int(socks_.get(), "port", socks_port);
    // The mode is switched last, after the hosts and ports are in place.
    g_settings_set_string(proxy_.get(), "mode", "manual");
  }

 private:
  // `adopt` takes over the reference `g_settings_new` returns, so the three objects are released
  // with this instance.
  gtk::GObjectPtr<GSettings> proxy_ = gtk::adopt(g_settings_new("org.gnome.system.proxy"));
  gtk::GObjectPtr<GSettings> https_ = gtk::adopt(g_settings_new("org.gnome.system.proxy.https"));
  gtk::GObjectPtr<GSettings> socks_ = gtk::adopt(g_settings_new("org.gnome.system.proxy.socks"));
};

// `dir` read-only for as long as the object lives.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const fs::path& dir) : dir_(dir) {
    // Binding the folder onto itself gives it a mount of its own, which the remount can then flag
    // read-only without touching the file system around it.
    mounted_ = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // A bind mount cannot be made read-only in the call that creates it, so `MS_RDONLY` needs this
    // second `MS_REMOUNT | MS_BIND` call; `read_only_` stays false if either step fails.
    read_only_ = mounted_ && ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  ~ReadOnlyMount() {
    // Unmounts whenever the bind succeeded, even if the remount failed; `MNT_DETACH` detaches the
    // mount even while something still uses it.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool read_only() const { return read_only_; }

 private:
  fs::path dir_;
  bool mounted_ = false, read_only_ = false;
};

void write_file(const fs::path& path, std::string_view content) {
  // Truncates and writes raw bytes; write errors are not reported.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file as bytes; a missing file yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shared by every test: the server, the keys and the signed packages.
struct World {
  // Members are built in declaration order, so the scratch directory exists before `dir` and the
  // paths below are taken from it.
  testing::ScratchDir scratch{"updater_plugin_test"};
  fs::path dir = scratch.path();
  fs::path root = dir / "www";
  fs::path tmp = dir / "tmp";
  MinisignKeys keys, other_keys;
  std::optional<HttpsTestServer> server;
  std::string package;    // a new "executable"
  std::string signature;  // of `package`, prehashed
  std::string legacy_signature;
  std::string other_key_signature;
  std::string other_file_signature;
  std::string unknown_algorithm_signature;  // of `package`, with an algorithm that is not Ed25519

  World() {
    fs::create_directories(root);
    fs::create_directories(tmp);
    // The plugin keeps downloads under the system's temporary directory; here, one we watch.
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Clears environment proxies the caller may have, so connections go directly unless a test
    // sets one itself.
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);
    keys = testing::make_minisign_keys(dir, "signer");
    other_keys = testing::make_minisign_keys(dir, "other");
    package = "#!/bin/sh\necho new\n";
    // 20000 lines of 55 bytes after the 19-byte header make a package of 1100019 bytes.
    for (int i = 0; i < 20000; ++i) package += "# padding so that the download comes in several chunks\n";
    write_file(root / "minro-0.7.0", package);
    signature = testing::minisign_signature(keys, root / "minro-0.7.0");
    // The `true` argument asks for the legacy form; the legacy limit test also keys off this
    // signature.
    legacy_signature = testing::minisign_signature(keys, root / "minro-0.7.0", true);
    other_key_signature = testing::minisign_signature(other_keys, root / "minro-0.7.0");
    std::string tampered = package;
    // Flipping the lowest bit of the middle byte keeps the length but breaks the match with
    // `signature`.
    tampered[tampered.size() / 2] ^= 1;
    write_file(root / "minro-0.7.0-tampered", tampered);
    write_file(root / "other-file", "another file entirely\n");
    other_file_signature = testing::minisign_signature(keys, root / "other-file");
    unknown_algorithm_signature = with_algorithm(signature, "XD");
    // The server starts last, after every file it serves is in `root`.
    server.emplace(root, dir / "server");
  }

  // The signature file in `encoded` with its algorithm bytes replaced.
  static std::string with_algorithm(const std::string& encoded, std::string_view algorithm) {
    // The signature is base64 of a whole file whose second line is itself base64 of the raw
    // signature; the first two raw bytes are replaced, then both layers are encoded again.
    std::string file = testing::unbase64(encoded);
    auto second_line = file.find('\n') + 1;
    std::string raw = testing::unbase64(file.substr(second_line, file.find('\n', second_line) - second_line));
    raw.replace(0, 2, algorithm);
    file.replace(second_line, file.find('\n', second_line) - second_line, testing::base64(raw));
    return testing::base64(file);
  }
};

World& world() {
  // A function-local static: built on the first call, once, and destroyed at exit, so every test
  // shares one server, one pair of keys and one set of packages.
  static World w;
  return w;
}

// A feed with one package, keyed by `target`; the default is the key the plugin must find on this
// machine, and the missing-platform case passes another.
std::string feed(std::string_view version, const std::string& url, const std::string& signature,
                 std::string_view target = "linux-x86_64") {
  Json doc{{"version", version},
           {"notes", "Printing is faster"},
           {"pub_date", "2026-12-01T12:00:00Z"},
           {"platforms", {{target, {{"url", url}, {"signature", signature}}}}}};
  return doc.dump();
}

struct UpdaterPluginTest : ::testing::Test {
  World& w = world();
  fs::path target;
  std::optional<HeadlessApp> headless;
  std::shared_ptr<testing::HeadlessWebview> page, other_page;

  void SetUp() override {
    // The server's error explains why it did not start, which would otherwise fail every command
    // later.
    ASSERT_TRUE(w.server->running()) << w.server->error();
    // An empty signature means signing failed while `World` was built.
    ASSERT_FALSE(w.signature.empty()) << "minisign could not sign";
    auto name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A file per test, named after it, so that no test sees what another one installed.
    target = w.dir / ("installed-" + name);
    write_file(target, "#!/bin/sh\necho old\n");
    fs::permissions(target, fs::perms(0751));
  }

  // Applied to the plugin's options before each start.
  std::function<void(UpdaterOptions&)> adjust_options = [](UpdaterOptions&) {};

  // Can run several times in one test: `emplace` destroys the previous app before building the
  // next one with the new endpoint and key.
  Result<> start(const std::string& endpoint, std::string pubkey = {}) {
    auto context = testing::program_context();
    if (!context) return std::unexpected(context.error());
    auto& settings = context->config.plugin_settings.at("updater");
    // One endpoint only, so every check fetches exactly this address.
    settings["endpoints"] = OrderedJson::array({endpoint});
    // An empty `pubkey` means the signer's key.
    settings["pubkey"] = pubkey.empty() ? w.keys.pubkey_setting() : pubkey;
    UpdaterOptions options;
    options.user_agent = user_agent;
    options.executable = target;
    options.ca_file = w.server->ca_file();
    // Applied after the defaults above, so a test can override any of them.
    adjust_options(options);
    AppBuilder builder;
    builder.plugin(std::make_unique<UpdaterPlugin>(std::move(options)));
    headless.emplace();
    if (auto built = headless->build(builder, std::move(*context)); !built) return built;
    page = headless->open_window("main");
    // A second window, so tests can check that progress goes only to the page that called.
    other_page = headless->open_window("other");
    return {};
  }

  // Serves `content` as this test's feed and starts the program on it.
  void start_with_feed(const std::string& content) {
    // Named after the test, so the feeds of different tests never overwrite each other.
    auto name = std::string("feed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    write_file(w.root / name, content);
    // An ASSERT inside a helper returns only from the helper, not from the test.
    ASSERT_TRUE(start(w.server->origin() + "/" + name));
  }

  InvokeResponse call(const std::string& command, Json args = Json::object()) {
    return page->invoke("plugin:updater|" + command, std::move(args));
  }

  std::uint64_t check_handle() {
    auto answer = call("check");
    EXPECT_TRUE(answer.ok) << answer.json;
    auto parsed = Json::parse(answer.json);
    // Yields 0 when there is no update to offer, since the answer is then `null`, not an object.
    return parsed.is_object() ? parsed.value("handle", std::uint64_t{0}) : 0;
  }

  std::string url(const std::string& path) const { return w.server->origin() + "/" + path; }

  // Whether the server was asked for `path` (without the leading slash) since the last call.
  bool requested(const std::string& path) {
    auto requests = w.server->requests();
    bool found = false;
    // Only requests after the previous call count, and `seen_requests` moves on, so each call
    // covers a fresh window.
    for (std::size_t i = seen_requests; i < requests.size(); ++i) found = found || requests[i].path == "/" + path;
    seen_requests = requests.size();
    return found;
  }
  // Starts at 0, so the first call also counts requests from earlier tests; the package-manager
  // test sets it itself.
  std::size_t seen_requests = 0;

  std::vector<std::string> channel_events() const {
    std::vector<std::string> events;
    for (const auto& [channel, payload] : page->channel_messages) {
      // Events in arrival order; a payload without `event` gives an empty string.
      events.push_back(Json::parse(payload).value("event", ""));
    }
    return events;
  }

  void expect_not_installed() const {
    // Content, mode and the ability to run are all checked, so a partial replacement would also be
    // caught.
    EXPECT_EQ(read_file(target), "#!/bin/sh\necho old\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0751));
    EXPECT_TRUE(testing::run_checked({target.string()})) << "the old executable still runs";
  }

  // The plugin's private directories under TMPDIR, and whether any file is left in them.
  bool download_left_behind() const {
    for (const auto& entry : fs::recursive_directory_iterator(w.tmp)) {
      // Only regular files count; the plugin's empty directories may remain.
      if (entry.is_regular_file()) return true;
    }
    return false;
  }

  void TearDown() override {
    // The app is destroyed before the directory it downloads into is removed; the directory is
    // made again because TMPDIR still names it.
    headless.reset();
    fs::remove_all(w.tmp);
    fs::create_directories(w.tmp);
  }
};

TEST_F(UpdaterPluginTest, CheckOffersOnlyAGreaterVersionAndFetchesNothingBeforeItIsAsked) {
  auto feed_name = "feed-versions.json";
  ASSERT_TRUE(start(url(feed_name)));
  // The feed file does not exist yet; the loop shows starting the program fetched nothing.
  for (const auto& request : w.server->requests()) EXPECT_NE(request.path, std::string("/") + feed_name);

  // With current version 0.6.0: a pre-release of 0.6.0 is lower, build metadata does not make a
  // version greater, and a pre-release of 0.6.1 is greater.
  const std::pair<const char*, bool> cases[] = {
      {"0.6.0", false},  {"0.5.9", false},       {"0.6.0-rc.1", false}, {"0.6.0+build.7", false},
      {"0.1.99", false}, {"0.6.1-beta.1", true}, {"0.7.0", true},       {"1.0.0", true},
  };
  for (const auto& [version, offered] : cases) {
    // The feed is rewritten before each check, so each check fetches it again.
    write_file(w.root / feed_name, feed(version, url("minro-0.7.0"), w.signature));
    auto answer = call("check");
    ASSERT_TRUE(answer.ok) << version << ": " << answer.json;
    if (!offered) {
      // No update to offer is answered with `null`, not an error.
      EXPECT_EQ(answer.json, "null") << version;
      continue;
    }
    auto metadata = Json::parse(answer.json);
    EXPECT_EQ(metadata["currentVersion"], "0.6.0");
    EXPECT_EQ(metadata["version"], version);
    EXPECT_EQ(metadata["date"], "2026-12-01T12:00:00Z");
    EXPECT_EQ(metadata["notes"], "Printing is faster");
    EXPECT_TRUE(metadata["handle"].is_number_unsigned());
  }
  auto requests = w.server->requests();
  ASSERT_FALSE(requests.empty());
  // The last request comes from the last check.
  EXPECT_EQ(requests.back().user_agent, user_agent);
}

TEST_F(UpdaterPluginTest, FeedProblemsAreClearErrors) {
  struct Case {
    std::string name;
    // An empty endpoint makes the loop write this case's content as its feed.
    std::string endpoint;  // empty: this case's feed file
    std::string content;
    std::string error;
  };
  // A loopback port nothing listens on, so connecting is refused.
  const std::uint16_t closed = testing::closed_loopback_port();
  const Case cases[] = {
      {"malformed", "",
       "{\"version\": \"0.7.0\", \"platforms\": ", "the update feed is malformed: not a JSON document"},
      {"no-version", "", R"({"platforms":{}})", "the update feed is malformed: `version` is missing"},
      {"missing-platform", "", feed("0.7.0", url("minro-0.7.0"), w.signature, "windows-x86_64"),
       "the update feed has no package for `linux-x86_64`"},
      {"plain-http", "", feed("0.7.0", "http://127.0.0.1/minro-0.7.0", w.signature),
       "the update package address is not an https address: `http://127.0.0.1/minro-0.7.0`"},
      {"not-found", url("no-such-feed.json"), "", "The requested URL returned error: 404"},
      {"unreachable", "https://127.0.0.1:" + std::to_string(closed) + "/downloads/update.json", "",
       "cannot fetch https://127.0.0.1:" + std::to_string(closed) + "/downloads/update.json"},
  };
  for (const auto& c : cases) {
    std::string endpoint = c.endpoint;
    if (endpoint.empty()) {
      write_file(w.root / ("feed-" + c.name + ".json"), c.content);
      endpoint = url("feed-" + c.name + ".json");
    }
    ASSERT_TRUE(start(endpoint)) << c.name;
    auto answer = call("check");
    EXPECT_FALSE(answer.ok) << c.name;
    // A substring match, since the message may carry more around the expected text.
    EXPECT_NE(answer.json.find(c.error), std::string::npos) << c.name << ": " << answer.json;
  }
}

TEST_F(UpdaterPluginTest, SettingsThatCannotWorkStopTheSetUp) {
  EXPECT_FALSE(start("http://127.0.0.1/downloads/update.json"));
  // A plain http endpoint, and a public key that cannot be read, both make the build fail.
  EXPECT_FALSE(start(url("feed.json"), "bm90IGEga2V5"));
}

TEST_F(UpdaterPluginTest, DownloadReportsProgressToTheCallingPageInOrderThenInstallReplacesTheExecutable) {
  struct Case {
    std::string path;
    bool legacy;
    bool length_known;
  };
  const Case cases[] = {
      {"minro-0.7.0", false, true}, {"unsized/minro-0.7.0", false, false}, {"redirect/minro-0.7.0", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Reset because the previous case installed the package here.
    write_file(target, "#!/bin/sh\necho old\n");
    start_with_feed(feed("0.7.0", url(c.path), c.legacy ? w.legacy_signature : w.signature));
    auto handle = check_handle();
    auto answer = call("download", {{"handle", handle}, {"onEvent", {{"channel", 42}}}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "null");

    // At least a Started event, one Progress and a Finished.
    ASSERT_GE(page->channel_messages.size(), 3u);
    EXPECT_TRUE(other_page->channel_messages.empty()) << "progress goes to the calling page only";
    std::vector<Json> messages;
    for (const auto& [channel, payload] : page->channel_messages) {
      EXPECT_EQ(channel, 42u);
      messages.push_back(Json::parse(payload));
    }
    EXPECT_EQ(messages.front()["event"], "Started");
    // The length is announced only when the server sent one; otherwise it is null.
    EXPECT_EQ(messages.front()["data"]["contentLength"], c.length_known ? Json(w.package.size()) : Json(nullptr));
    EXPECT_EQ(messages.back(), (Json{{"event", "Finished"}}));
    std::size_t total = 0;
    // Every message between the first and the last is Progress, and their chunk lengths must add
    // up to the package's size.
    for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
      EXPECT_EQ(messages[i]["event"], "Progress");
      total += messages[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(total, w.package.size());
    // More than three messages means at least two Progress chunks.
    EXPECT_GT(messages.size(), 3u) << "the package arrives in several chunks";
    EXPECT_EQ(read_file(target), "#!/bin/sh\necho old\n") << "download alone installs nothing";

    answer = call("install", {{"handle", handle}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(read_file(target), w.package);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0751)) << "the old file's mode";
    EXPECT_TRUE(testing::run_checked({target.string()}));
    EXPECT_FALSE(download_left_behind());
    // Installed once, the handle is forgotten, so a second install finds it unknown.
    EXPECT_EQ(call("install", {{"handle", handle}}).json, "\"unknown update handle " + std::to_string(handle) + "\"")
        << "an installed update is spent";
  }
}

TEST_F(UpdaterPluginTest, DownloadAndInstallWithoutAChannel) {
  start_with_feed(feed("0.7.0", url("minro-0.7.0"), w.signature));
  auto answer = call("download_and_install", {{"handle", check_handle()}});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(read_file(target), w.package);
  // Without `onEvent` no message is sent on any channel.
  EXPECT_TRUE(page->channel_messages.empty());
  EXPECT_FALSE(download_left_behind());
}

TEST_F(UpdaterPluginTest, PackagesThatDoNotVerifyAreDeletedAndNothingIsInstalled) {
  struct Case {
    std::string name;
    std::string path;
    std::string signature;
    std::string pubkey;  // empty: the signer's
    std::string error;
  };
  const Case cases[] = {
      {"tampered", "minro-0.7.0-tampered", w.signature, "", "the package signature does not verify"},
      {"signature of another file", "minro-0.7.0", w.other_file_signature, "", "the package signature does not verify"},
      {"truncated download", "truncate/minro-0.7.0", w.signature, "", "cannot fetch"},
      {"package missing", "no-such-package", w.signature, "", "The requested URL returned error: 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(w.root / "feed-refused.json", feed("0.7.0", url(c.path), c.signature));
    ASSERT_TRUE(start(url("feed-refused.json"), c.pubkey));
    auto handle = check_handle();
    // The same handle for both commands: a failed download leaves the handle known but not
    // downloaded, as the check after the loop shows.
    for (const char* command : {"download", "download_and_install"}) {
      auto answer = call(command, {{"handle", handle}, {"onEvent", {{"channel", 1}}}});
      EXPECT_FALSE(answer.ok) << command;
      EXPECT_NE(answer.json.find(c.error), std::string::npos) << command << ": " << answer.json;
      EXPECT_FALSE(download_left_behind()) << command;
      expect_not_installed();
    }
    EXPECT_NE(call("install", {{"handle", handle}}).json.find("has not been downloaded"), std::string::npos);
    expect_not_installed();
  }
}

TEST_F(UpdaterPluginTest, InstallChecksAgainWhatItInstalls) {
  start_with_feed(feed("0.7.0", url("minro-0.7.0"), w.signature));
  auto handle = check_handle();
  ASSERT_TRUE(call("download", {{"handle", handle}}).ok);
  // Change the downloaded package where it waits for install.
  std::vector<fs::path> files;
  // The one downloaded file, wherever the plugin put it under TMPDIR.
  for (const auto& entry : fs::recursive_directory_iterator(w.tmp)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  // `owner_all` is mode 0700: only the owner can reach the waiting package.
  EXPECT_EQ(fs::status(files[0].parent_path()).permissions(), fs::perms::owner_all) << "a private directory";
  std::string changed = w.package;
  changed[10] ^= 1;
  // One bit of byte 10 is flipped after the signature was checked on download.
  write_file(files[0], changed);

  auto answer = call("install", {{"handle", handle}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.json.find("the update package was refused"), std::string::npos) << answer.json;
  expect_not_installed();
  EXPECT_FALSE(download_left_behind()) << "a package that does not verify is deleted";
  // No temporary file with `.update-` in its name is left next to the target.
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find(".update-"), std::string::npos) << entry.path();
  }
}

TEST_F(UpdaterPluginTest, TwoCommandsAtOnceOnOneUpdateAreRefusedNotInterleaved) {
  start_with_feed(feed("0.7.0", url("slow/minro-0.7.0"), w.signature));
  auto handle = check_handle();
  std::vector<InvokeResponse> answers;
  // Three commands on one handle, sent without waiting, against a slow package so that they
  // overlap.
  for (const char* command : {"download", "download", "download_and_install"}) {
    page->invoke_async(std::string("plugin:updater|") + command, Json{{"handle", handle}},
                       "https://app.tolvhq.io/index.html",
                       [&answers](InvokeResponse r) { answers.push_back(std::move(r)); });
  }
  // Answers arrive on the main thread, so it runs until all three are in.
  main_thread::run_until([&] { return answers.size() == 3; });
  int done = 0;
  int refused = 0;
  for (const auto& answer : answers) {
    if (answer.ok) ++done;
    else if (answer.json == "\"another command is already working on this update\"") ++refused;
  }
  EXPECT_EQ(done, 1) << "the update downloads once";
  EXPECT_EQ(refused, 2);
  // Which command wins is not fixed; if a plain download won, the install is still to do.
  if (read_file(target) != w.package) {
    EXPECT_TRUE(call("install", {{"handle", handle}}).ok);
  }
  EXPECT_EQ(read_file(target), w.package);
}

TEST_F(UpdaterPluginTest, TheSignaturesKeyAndAlgorithmAreCheckedWhenTheUpdateIsOfferedBeforeThePackageIsFetched) {
  struct Case {
    std::string name;
    std::string signature;
    std::string pubkey;  // empty: the signer's
    std::string error;
  };
  const Case cases[] = {
      {"signed by another key", w.other_key_signature, "", "the update is signed with another key than this program's"},
      {"configured with another key", w.signature, w.other_keys.pubkey_setting(),
       "the update is signed with another key than this program's"},
      {"algorithm that is not Ed25519", w.unknown_algorithm_signature, "",
       "the update's signature cannot be read: the signature algorithm is not supported"},
      {"unreadable signature", "bm90IGEgc2lnbmF0dXJl", "", "the update's signature cannot be read"},
  };
  // A package large enough that fetching it would cost the user.
  const std::string package = "zeros/" + std::to_string(200u << 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(w.root / "feed-key.json", feed("0.7.0", url(package), c.signature));
    ASSERT_TRUE(start(url("feed-key.json"), c.pubkey));
    // Created after `start`, so only the check's warnings are captured.
    testing::LogCapture log;
    auto answer = call("check");
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find(c.error), std::string::npos) << answer.json;
    EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"update", c.error}));
    // The first `requested` call also counts earlier requests, but this package path is used by
    // this test only.
    EXPECT_FALSE(requested(package)) << "nothing of the package is fetched";
  }
}

TEST_F(UpdaterPluginTest, PackagesLargerThanTheLimitAreRefusedAndDeleted) {
  // 1 << 20 is 1048576 bytes, the limit in the first three cases' messages.
  constexpr std::uint64_t limit = 1u << 20;
  constexpr std::uint64_t legacy_limit = minisign::max_legacy_package_bytes;
  struct Case {
    std::string name;
    std::string path;
    std::string signature;
    std::string error;
    bool announced;  // the length was known before the body: nothing of it is written
  };
  const Case cases[] = {
      {"announced as too long", "zeros/" + std::to_string(limit + 1), w.signature,
       "the update package is 1048577 bytes, more than the 1048576 bytes allowed", true},
      {"running past the limit without a length", "unsized/zeros/" + std::to_string(limit + 1), w.signature,
       "the update package is longer than the 1048576 bytes allowed", false},
      {"exactly the limit", "unsized/zeros/" + std::to_string(limit), w.signature,
       "the package signature does not verify", false},
      {"legacy signature on a package that does not fit in memory", "zeros/" + std::to_string(legacy_limit + 1),
       w.legacy_signature,
       "the update package is 67108865 bytes, more than the 67108864 bytes allowed for a package "
       "signed with the legacy algorithm",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The legacy case under a limit that it alone exceeds.
    const std::uint64_t max_bytes = c.signature == w.legacy_signature ? 2 * legacy_limit : limit;
    // Stored before `start`, which applies it to the plugin's options.
    adjust_options = [max_bytes](UpdaterOptions& options) { options.max_package_bytes = max_bytes; };
    write_file(w.root / "feed-large.json", feed("0.7.0", url(c.path), c.signature));
    ASSERT_TRUE(start(url("feed-large.json")));
    auto handle = check_handle();
    testing::LogCapture log;
    auto answer = call("download", {{"handle", handle}, {"onEvent", {{"channel", 1}}}});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find(c.error), std::string::npos) << answer.json;
    EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"update", c.error}));
    // With a length announced, the refusal comes before Started, so the page gets no event at all.
    if (c.announced) {
      EXPECT_EQ(channel_events(), std::vector<std::string>{}) << "refused before any byte is kept";
    }
    EXPECT_FALSE(download_left_behind());
    expect_not_installed();
  }
}

TEST_F(UpdaterPluginTest, APackageDownloadThatTakesLongerThanTheLimitIsRefused) {
  // 1500 ms, which the error message gives as "1.5 s".
  adjust_options = [](UpdaterOptions& options) { options.download_time_limit = std::chrono::milliseconds(1500); };
  start_with_feed(feed("0.7.0", url("trickle/minro-0.7.0"), w.signature));
  auto handle = check_handle();
  testing::LogCapture log;
  auto answer = call("download_and_install", {{"handle", handle}, {"onEvent", {{"channel", 1}}}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.json.find("the update package download took longer than the 1.5 s allowed"), std::string::npos)
      << answer.json;
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"update", "took longer than the 1.5 s allowed"}));
  EXPECT_FALSE(download_left_behind());
  expect_not_installed();
}

TEST_F(UpdaterPluginTest, ACheckReplacesTheUpdateOfferedBeforeUnlessACommandIsWorkingOnIt) {
  start_with_feed(feed("0.7.0", url("slow/minro-0.7.0"), w.signature));
  auto first = check_handle();
  ASSERT_TRUE(call("download", {{"handle", first}}).ok);
  // The first download is kept under TMPDIR until it is installed or replaced.
  ASSERT_TRUE(download_left_behind());
  std::vector<std::uint64_t> handles{first};
  for (int i = 0; i < 5; ++i) handles.push_back(check_handle());
  // Replacing the first offered update removes its download too.
  EXPECT_FALSE(download_left_behind()) << "the replaced update's download is deleted";
  for (std::size_t i = 0; i + 1 < handles.size(); ++i) {
    // Every handle but the latest is now unknown.
    EXPECT_EQ(call("install", {{"handle", handles[i]}}).json,
              "\"unknown update handle " + std::to_string(handles[i]) + "\"");
  }

  // An update being downloaded is not taken away from its command; once done it gives way.
  auto busy = handles.back();
  std::optional<InvokeResponse> download;
  page->invoke_async("plugin:updater|download", Json{{"handle", busy}, {"onEvent", {{"channel", 7}}}},
                     "https://app.tolvhq.io/index.html", [&](InvokeResponse r) { download = std::move(r); });
  // The first event shows the download is under way, so the check below happens while it runs.
  main_thread::run_until([&] { return !page->channel_messages.empty(); });
  auto latest = check_handle();
  main_thread::run_until([&] { return download.has_value(); });
  EXPECT_TRUE(download->ok) << download->json;
  // The busy update finished its download, then gave way to the newer check: its handle is unknown
  // and its file is gone.
  EXPECT_EQ(call("install", {{"handle", busy}}).json, "\"unknown update handle " + std::to_string(busy) + "\"");
  EXPECT_FALSE(download_left_behind());
  EXPECT_TRUE(call("download_and_install", {{"handle", latest}}).ok);
  EXPECT_EQ(read_file(target), w.package);
}

TEST_F(UpdaterPluginTest, CommandsNeedAHandleThatCheckGave) {
  start_with_feed(feed("0.7.0", url("minro-0.7.0"), w.signature));
  auto handle = check_handle();
  // A fresh handle exists but has nothing downloaded to install.
  EXPECT_EQ(call("install", {{"handle", handle}}).json, "\"the update has not been downloaded\"");
  EXPECT_EQ(call("download", {{"handle", 999}}).json, "\"unknown update handle 999\"");
  EXPECT_EQ(call("download", Json::object()).json,
            "\"invalid args for command `download`: expected `handle` and an optional `onEvent` channel\"");
  // `onEvent` must be a channel object, not a number.
  EXPECT_EQ(call("download", {{"handle", handle}, {"onEvent", 5}}).json,
            "\"invalid args for command `download`: expected `handle` and an optional `onEvent` channel\"");
  // A handle given as a string is refused as invalid arguments.
  EXPECT_EQ(call("install", {{"handle", "1"}}).json, "\"invalid args for command `install`: expected `handle`\"");
  // `rollback` is not in the plugin's ACL, so the pipeline refuses it before the plugin.
  EXPECT_EQ(call("rollback").json, "\"Command plugin:updater|rollback not allowed by ACL\"");
  expect_not_installed();
}

TEST_F(UpdaterPluginTest, CheckAndDownloadGoThroughTheDesktopsProxyAsThePageDoes) {
  ASSERT_TRUE(gnome_session);
  testing::ProxyTestServer proxy(w.dir / "proxy");
  ASSERT_TRUE(proxy.running());
  const std::string server = "127.0.0.1:" + std::to_string(w.server->port());
  struct Case {
    std::string name;
    int https_port, socks_port;
    std::string kind;  // empty: direct
  };
  const Case cases[] = {
      {"an https proxy", proxy.port(), 0, "http"},
      {"a SOCKS proxy", 0, proxy.port(), "socks5"},
      {"no proxy in the desktop's settings, one in the environment", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new settings object per case; its destructor sets the mode back to none at the end of each
    // iteration, even when an ASSERT returns early.
    DesktopProxySettings settings;
    // Only the proxy kinds get manual settings; the direct case keeps mode "none".
    if (!c.kind.empty()) settings.manual(c.https_port, c.socks_port);
    // The desktop's answer counts, not libcurl's reading of the environment: this proxy
    // does not exist.
    ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(testing::closed_loopback_port())).c_str(), 1);
    write_file(target, "#!/bin/sh\necho old\n");
    start_with_feed(feed("0.7.0", url("minro-0.7.0"), w.signature));
    auto before = proxy.connections().size();
    auto answer = call("download_and_install", {{"handle", check_handle()}});
    ::unsetenv("https_proxy");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(read_file(target), w.package);
    auto connections = proxy.connections();
    // Drops the proxy's connections from earlier cases.
    connections.erase(connections.begin(), connections.begin() + static_cast<std::ptrdiff_t>(before));
    if (c.kind.empty()) {
      EXPECT_TRUE(connections.empty()) << "direct";
      continue;
    }
    // One tunnel for the feed and one for the package, both to the test server's address.
    ASSERT_EQ(connections.size(), 2u) << "the feed and the package";
    for (const auto& connection : connections) {
      EXPECT_EQ(connection.kind, c.kind);
      EXPECT_EQ(connection.target, server);
    }
  }
}

TEST_F(UpdaterPluginTest, AnInstallationThatThePackageManagerUpdatesIsNeverReplacedByTheProgram) {
  if (!private_mounts) GTEST_SKIP() << "needs a mount namespace of its own (run as root)";
  const std::string expected = "this installation is updated by the system's package manager";
  for (bool by_build_option : {true, false}) {
    SCOPED_TRACE(by_build_option ? "built for a system package" : "installed in a folder the user cannot write");
    // As a system package is: its folder belongs to the system, not to the user.
    target = w.dir / "system-bin" / "minro";
    fs::create_directories(target.parent_path());
    write_file(target, "#!/bin/sh\necho old\n");
    fs::permissions(target, fs::perms(0751));
    std::optional<ReadOnlyMount> system_folder;
    if (!by_build_option) {
      system_folder.emplace(target.parent_path());
      ASSERT_TRUE(system_folder->read_only());
    }
    // The build option is on in the first case only; in the second the read-only folder alone must
    // stop the update.
    adjust_options = [&](UpdaterOptions& options) { options.updates_by_package_manager = by_build_option; };
    start_with_feed(feed("0.7.0", url("minro-0.7.0"), w.signature));
    // Taken after `start`, so any request after it comes from the commands below.
    seen_requests = w.server->requests().size();
    testing::LogCapture log;
    for (const char* command : {"check", "download", "install", "download_and_install"}) {
      // Handle 1 for every command: the refusal comes before any handle is looked up, even for
      // install.
      auto answer = call(command, {{"handle", 1}});
      EXPECT_FALSE(answer.ok) << command;
      EXPECT_NE(answer.json.find(expected), std::string::npos) << command << ": " << answer.json;
    }
    EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"update", expected}));
    // Not even the feed is fetched.
    EXPECT_TRUE(w.server->requests().size() == seen_requests) << "nothing is fetched";
    expect_not_installed();
  }
}

}  // namespace
}  // namespace minro::platform
