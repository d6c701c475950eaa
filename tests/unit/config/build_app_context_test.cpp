// The built-in application context: the values the framework is given, read against the
// build-time settings rather than written out here.
#include "fakes/program_context.hpp"

#include <gtest/gtest.h>

#include "fakes/headless_app.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/app.hpp"

namespace minro::config {
namespace {

using namespace platform;

// Every expected URL and user agent below is built from this origin, so a change to the app_host
// setting flows through without editing the tests.
const std::string origin = "https://" + std::string(build_settings::app_host);

// Records a failure without aborting when building fails, and returns a default AppContext so the
// calling test still runs and fails on its own checks.
AppContext context() {
  auto built = testing::program_context();
  EXPECT_TRUE(built.has_value());
  return built.has_value() ? std::move(*built) : AppContext{};
}

TEST(BuildAppContext, GivesSettingsToTheUpdaterAlone) {
  const auto settings = context().config.plugin_settings;
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_TRUE(settings.contains("updater"));
  // Members in insertion order: endpoints, pubkey, windows.
  OrderedJson expected;
  expected["endpoints"] = OrderedJson::array({origin + "/downloads/update.json"});
  expected["pubkey"] = build_settings::updater_pubkey;
  expected["windows"] = OrderedJson{{"installMode", "passive"}};
  // Comparing dump() strings rather than JSON values makes member order part of the check, so
  // reordering the three keys fails the test.
  EXPECT_EQ(settings.at("updater").dump(), expected.dump());
  EXPECT_EQ(build_settings::updater_pubkey.size(), 152u);
}

TEST(BuildAppContext, AddressesAndUserAgentDeriveFromTheWebApplicationsOrigin) {
  const auto built = context();
  EXPECT_EQ(built.config.frontend_url.str(), origin + "/");
  ASSERT_EQ(built.config.windows.size(), 1u);
  EXPECT_EQ(built.config.windows[0].user_agent, "Mozilla/5.0 TolvDesktop/0.6.0 (+" + origin + ")");
}

TEST(BuildAppContext, TheWindowEntryDiffersFromTheDefaultsOnlyInTheProgramsChoices) {
  const auto built = context();
  ASSERT_EQ(built.config.windows.size(), 1u);
  WindowSettings expected;  // the framework's defaults
  expected.label = "main";
  expected.create = false;
  expected.url = "index.html";
  expected.user_agent = "Mozilla/5.0 TolvDesktop/0.6.0 (+" + origin + ")";
  expected.title = "minro";
  expected.center = true;
  expected.width = 1280;
  expected.height = 800;
  expected.min_width = 900;
  expected.min_height = 600;
  expected.title_bar_style = TitleBarStyle::overlay;
  expected.hidden_title = true;
  // Comparing the whole WindowSettings means that any field changed beyond those set above fails
  // the test.
  EXPECT_EQ(built.config.windows[0], expected);
}

// The window entry is not created by the framework: the setup hook builds "main" itself,
// with its navigation handlers. The same entry marked `create` does open before the hook.
TEST(BuildAppContext, WithThisConfigurationAloneNoWindowOpens) {
  // The pass with create forced true shows that the empty list in the other pass comes from the
  // flag, not from a backend that never records windows.
  for (bool create : {false, true}) {
    SCOPED_TRACE(create ? "entry marked create" : "the program's entry");
    testing::HeadlessApp headless;
    auto built = context();
    if (create) built.config.windows[0].create = true;
    // The "not run" seed means that a setup hook which never fires leaves a non-empty list, so the
    // comparison fails in both passes.
    std::vector<std::string> windows_when_ready{"not run"};
    AppBuilder builder;
    builder.setup([&](AppHandle& app) {
      windows_when_ready.clear();
      // Captures the labels of the windows the headless backend was asked to create before the
      // hook ran; exit(0) then ends run() so the loop does not block.
      for (const auto& request : headless.backend->requests) windows_when_ready.push_back(request.settings.label);
      app.exit(0);
      return Result<>{};
    });
    ASSERT_TRUE(headless.build(builder, std::move(built)));
    EXPECT_EQ(headless.app->run(), 0);
    EXPECT_EQ(windows_when_ready, create ? std::vector<std::string>{"main"} : std::vector<std::string>{});
  }
}

TEST(BuildAppContext, TheAssetTableFindsNothing) {
  const auto built = context();
  // Tries the page with and without a leading slash, an empty path and an icon path, showing the
  // table holds nothing rather than merely being keyed differently.
  for (std::string path : {"index.html", "/index.html", "", "icons/icon.ico"}) {
    EXPECT_EQ(built.embedded_assets.get(path), nullptr) << path;
    EXPECT_EQ(built.embedded_assets.csp_hashes(path), nullptr) << path;
  }
  EXPECT_TRUE(built.embedded_assets.global_hashes.empty());
}

TEST(BuildAppContext, IdentitySecurityAndPackagerSettings) {
  const auto built = context();
  const ShellConfig& config = built.config;
  EXPECT_EQ(config.product_name, "minro");
  EXPECT_EQ(config.version, "0.6.0");
  EXPECT_EQ(config.identifier, "app.tolv.desktop");
  EXPECT_EQ(config.security, SecuritySettings{});
  EXPECT_TRUE(config.with_global_api);
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  const PackageIdentity& package = built.package_identity;
  EXPECT_EQ(package.name, "minro");
  EXPECT_EQ(package.version, (SemVer{0, 6, 0, {}, {}}));
  // Checks the empty pre-release and build parts directly, in addition to the whole-value
  // comparison above.
  EXPECT_TRUE(package.version.pre.empty() && package.version.build.empty());
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, build_settings::package_description);
  EXPECT_EQ(package.package_name, "tolv-desktop");
  EXPECT_FALSE(built.icon_bytes.has_value());
  EXPECT_EQ(built.global_api_scripts.size(), 4u);
}

}  // namespace
}  // namespace minro::config
