// The real opener against a recording program installed as the default handler for this
// test only: a private XDG data and config directory with a desktop entry and a
// mimeapps.list, so nothing of the machine's own desktop setup is used or changed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/navigation_policy.hpp"
#include "minro/build_settings.hpp"
#include "platform/shell/url_opener.hpp"

namespace minro {
namespace {

namespace fs = std::filesystem;
using platform::NewWindowResponse;
using platform::Url;

const std::vector<std::string> recorded_types = {
    "x-scheme-handler/https", "x-scheme-handler/http", "x-scheme-handler/mailto", "x-scheme-handler/tel",
    // Also the default for these, so that a leak of such an address would show up.
    "x-scheme-handler/javascript", "x-scheme-handler/data", "text/plain"};

class DesktopUrlOpenerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/minro-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    log_ = root_ / "opened.log";

    const fs::path recorder = root_ / "record";
    // One line per start: the number of arguments, a tab, the first argument.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << log_.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);

    std::ofstream entry(root_ / "data/applications/minro-test-recorder.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" << recorder.string()
          << " %u\nMimeType=";
    for (const auto& type : recorded_types) entry << type << ';';
    entry << '\n';
    entry.close();

    std::ofstream mimeapps(root_ / "config/mimeapps.list");
    mimeapps << "[Default Applications]\n";
    for (const auto& type : recorded_types) mimeapps << type << "=minro-test-recorder.desktop\n";
    mimeapps.close();

    // GLib reads these once, at its first lookup: this is set before any.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }

  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override { fs::remove(log_); }

  // Waits until `count` starts were recorded (the handler runs on its own), then a little
  // longer so that a start that should not have happened has time to show.
  static std::vector<std::string> recorded(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_log().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto lines = read_log();
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static std::vector<std::string> read_log() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static Url url(const std::string& text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*Url::parse("about:blank"));
  }

  static inline fs::path root_;
  static inline fs::path log_;
};

TEST_F(DesktopUrlOpenerTest, RefusedLinksReachTheDefaultHandlerAsOneExactArgument) {
  auto opener = platform::make_desktop_url_opener();
  // Quotes, "$(...)", ";" and "&" would all do something in a shell.
  const Url https = url("https://example.org/a?b=1&c=$(touch%20pwned);'q'\"x\"#frag");
  const Url mailto = url("mailto:someone@example.org?subject=Hello%20there&body=a;b");
  const Url tel = url("tel:+1-555-0100");
  const Url http = url("http://app." + std::string(build_settings::app_domain) + "/x");

  EXPECT_FALSE(allow_navigation(https, *opener));
  EXPECT_EQ(handle_new_window_request(mailto, {}, *opener), NewWindowResponse::deny);
  EXPECT_FALSE(allow_navigation(tel, *opener));
  EXPECT_EQ(handle_new_window_request(http, {}, *opener), NewWindowResponse::deny);

  std::vector<std::string> expected = {"1\t" + https.str(), "1\t" + mailto.str(), "1\t" + tel.str(),
                                       "1\t" + http.str()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorded(expected.size()), expected);
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(DesktopUrlOpenerTest, ScriptAndFileAddressesReachNothing) {
  auto opener = platform::make_desktop_url_opener();
  const fs::path page = root_ / "page.txt";
  std::ofstream(page) << "plain text\n";
  const Url script = url("javascript:alert(document.cookie)");
  const Url file = url("file://" + page.string());
  const Url data = url("data:text/plain,hello");

  // Handed to the opener directly, each of them would start the recorder ...
  ASSERT_TRUE(opener->open(script));
  ASSERT_TRUE(opener->open(file));
  ASSERT_EQ(recorded(2).size(), 2u);
  fs::remove(log_);

  // ... but the policy drops them; only the https link afterwards gets through.
  for (const Url* u : {&script, &file, &data}) {
    EXPECT_FALSE(allow_navigation(*u, *opener));
    EXPECT_EQ(handle_new_window_request(*u, {}, *opener), NewWindowResponse::deny);
  }
  const Url marker = url("https://example.org/after");
  EXPECT_FALSE(allow_navigation(marker, *opener));
  EXPECT_EQ(recorded(1), std::vector<std::string>{"1\t" + marker.str()});
}

TEST_F(DesktopUrlOpenerTest, NoHandlerIsAnError) {
  auto opener = platform::make_desktop_url_opener();
  EXPECT_FALSE(opener->open(url("minro-no-such-scheme:x")));
}

}  // namespace
}  // namespace minro
