#include "platform/plugins/updater/desktop_proxy.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace minro::platform {
namespace {

// GIO's answers as its resolvers give them: the GNOME settings' (a SOCKS host becomes
// three entries) and libproxy's (from the environment: "socks://", userinfo kept).
TEST(DesktopProxy, GiosAnswerBecomesTheProxyLibcurlTakes) {
  struct Case {
    std::vector<std::string> answers;
    std::string curl;
  };
  const Case cases[] = {
      {{"direct://"}, ""},
      {{"http://127.0.0.1:3128"}, "http://127.0.0.1:3128"},
      {{"https://user:secret@proxy.corp.example:443"}, "https://user:secret@proxy.corp.example:443"},
      {{"socks5://127.0.0.1:1080", "socks4a://127.0.0.1:1080", "socks4://127.0.0.1:1080"}, "socks5h://127.0.0.1:1080"},
      {{"socks://proxy.corp.example:1080"}, "socks5h://proxy.corp.example:1080"},
      {{"socks4a://127.0.0.1:1080", "socks4://127.0.0.1:1080"}, "socks4a://127.0.0.1:1080"},
      {{"socks4://[::1]:1080"}, "socks4://[::1]:1080"},
      {{"ftp://proxy.corp.example:21", "http://proxy.corp.example:8080", "direct://"},
       "http://proxy.corp.example:8080"},
  };
  for (const auto& c : cases) {
    auto proxy = curl_proxy_from(c.answers);
    ASSERT_TRUE(proxy) << c.answers.front() << ": " << proxy.error().message;
    EXPECT_EQ(*proxy, c.curl) << c.answers.front();
  }
}

TEST(DesktopProxy, AnAnswerWithNoUsableProxyIsAnErrorThatKeepsPasswordsOut) {
  for (const std::vector<std::string>& answers :
       {std::vector<std::string>{"ftp://user:secret@proxy.corp.example:21"}, std::vector<std::string>{}}) {
    auto proxy = curl_proxy_from(answers);
    ASSERT_FALSE(proxy);
    EXPECT_NE(proxy.error().message.find("the desktop's proxy settings name no proxy that can be used"),
              std::string::npos);
    EXPECT_EQ(proxy.error().message.find("secret"), std::string::npos) << proxy.error().message;
  }
}

}  // namespace
}  // namespace minro::platform
