// The real opener on a desktop where no program is set for a scheme (private, empty XDG
// directories): the link stays refused, and the log says that nothing could open it and
// GIO's reason, without the address itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fakes/log_capture.hpp"
#include "fakes/scratch_dir.hpp"
#include "main/navigation_policy.hpp"
#include "platform/shell/url_opener.hpp"

namespace minro {
namespace {

namespace fs = std::filesystem;
using platform::NewWindowResponse;
using platform::Url;

TEST(NoUrlHandler, ARefusedLinkNoProgramCanOpenIsLoggedWithoutItsAddress) {
  testing::ScratchDir root("no-url-handler");
  for (const char* dir : {"data", "config", "system"}) fs::create_directories(root.path() / dir);
  // GLib reads these once, at its first lookup: this is set before any.
  setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root.path() / "system").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root.path() / "system").c_str(), 1);

  testing::LogCapture log;
  auto opener = platform::make_desktop_url_opener();
  EXPECT_FALSE(navigation_handler(opener)(*Url::parse("tel:+4930123456")));
  EXPECT_EQ(new_window_handler(opener)(*Url::parse("mailto:someone@example.org?subject=secret"), {}),
            NewWindowResponse::deny);

  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"no program could open", "tel:", "x-scheme-handler/tel"}));
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"no program could open", "mailto:", "x-scheme-handler/mailto"}));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.message.find("4930123456"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("someone"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
  }
}

}  // namespace
}  // namespace minro
