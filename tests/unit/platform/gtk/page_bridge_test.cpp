#include "platform/gtk/page_bridge.hpp"

#include <gtest/gtest.h>

#include <array>

namespace minro::platform::gtk {
namespace {

std::string message(const std::string& url, const Json& call) { return url + "\n" + call.dump(); }

constexpr const char* app_page = "https://app.tolvhq.io/index.html";

TEST(PageBridge, ReadsTheCallTheBridgePosted) {
  auto call = read_bridge_message(
      message(
          "https://app.tolvhq.io/index.html?q=1",
          {{"id", 3}, {"cmd", "print_page"}, {"payload", {{"printer", "P"}}}, {"headers", {{"X-A", "1"}, {"n", 2}}}}),
      app_page);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->origin.url, "https://app.tolvhq.io/index.html?q=1") << "the sender's own address is checked";
  EXPECT_FALSE(call->origin.framework_local);
  EXPECT_EQ(call->request.command, "print_page");
  EXPECT_EQ(std::get<Json>(call->request.payload), (Json{{"printer", "P"}}));
  EXPECT_EQ(call->request.headers, (std::map<std::string, std::string>{{"X-A", "1"}})) << "text headers only";

  auto bytes = read_bridge_message(message(app_page, {{"cmd", "c"}, {"bytes", {0, 255, 7}}}), app_page);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->request.payload), (std::vector<std::uint8_t>{0, 255, 7}));

  auto no_payload = read_bridge_message(message(app_page, {{"cmd", "c"}}), app_page);
  ASSERT_TRUE(no_payload);
  EXPECT_EQ(std::get<Json>(no_payload->request.payload), Json::object());

  // As deep and as long as the limits allow is still a call.
  std::string deepest = R"({"cmd":"c","payload":)" + std::string(bridge_message_max_depth - 1, '[') +
                        std::string(bridge_message_max_depth - 1, ']') + "}";
  EXPECT_TRUE(read_bridge_message(std::string(app_page) + "\n" + deepest, app_page));
  std::string longest = std::string(app_page) + "\n" + R"({"cmd":"c","payload":")";
  longest += std::string(bridge_message_max_bytes - longest.size() - 2, 'x') + "\"}";
  ASSERT_EQ(longest.size(), bridge_message_max_bytes);
  EXPECT_TRUE(read_bridge_message(longest, app_page));
}

// What a hostile page can post; each is answered with an error and the program goes on.
TEST(PageBridge, RefusesMessagesThatAreNotCallsBeforeBuildingThem) {
  auto nested = [](std::size_t depth) {
    return std::string(app_page) + "\n" + R"({"cmd":"printers","payload":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
  };
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no line break", "no line break", "invalid bridge message"},
      {"not an object", std::string(app_page) + "\n[]", "invalid invoke message"},
      {"no location", R"({"cmd":"c"})", "invalid bridge message"},
      {"broken JSON", std::string(app_page) + "\n{broken", "invalid invoke message"},
      {"command not a text", message(app_page, {{"cmd", 5}}), "invalid invoke message: no command"},
      {"byte out of range", message(app_page, {{"cmd", "c"}, {"bytes", {256}}}), "invalid bytes payload"},
      // 300 000 levels (600 KB): the page's value is never built, copied or walked.
      {"nested 300000 deep", nested(300000), "invalid invoke message: nested deeper than 64 levels"},
      {"one level too deep", nested(bridge_message_max_depth), "invalid invoke message: nested deeper than 64 levels"},
      {"deep inside an object",
       std::string(app_page) + "\n{\"cmd\":\"c\",\"payload\":" +
           [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "{\"a\":";
             return s + "1" + std::string(100000, '}');
           }() +
           "}",
       "invalid invoke message: nested deeper than 64 levels"},
      {"oversized", message(app_page, {{"cmd", "c"}, {"payload", std::string(bridge_message_max_bytes, 'x')}}),
       "invalid invoke message: longer than 1048576 bytes"},
      // The sender is checked before anything it wrote is read.
      {"other origin, broken call", "https://staging.tolvhq.io/\n{broken",
       "the calling page is not the page the window shows"},
      {"other origin, deep call", "https://staging.tolvhq.io/" + nested(300000).substr(std::string(app_page).size()),
       "the calling page is not the page the window shows"},
      // Only the bridge's first line is the location, whatever the page's text holds.
      {"forged second line", "https://staging.tolvhq.io/\n{\"cmd\":\"c\",\"x\":\"\\nhttps://app.tolvhq.io/\"}",
       "the calling page is not the page the window shows"},
  };
  for (const auto& c : cases) {
    auto call = read_bridge_message(c.text, app_page);
    ASSERT_FALSE(call) << c.name;
    EXPECT_EQ(call.error().message, c.error) << c.name;
  }
}

TEST(PageBridge, AcceptsOnlyTheOriginOfTheCommittedPage) {
  struct Case {
    const char* document;
    const char* committed;
    bool accepted;
  };
  const std::array cases = {
      Case{"https://app.tolvhq.io/index.html#x", "https://app.tolvhq.io/index.html", true},
      Case{"https://app.tolvhq.io/pushed/path?q", "https://app.tolvhq.io/index.html", true},  // same-origin history
      Case{"https://app.tolvhq.io:443/a", "https://app.tolvhq.io/b", true},
      Case{"https://APP.tolvhq.io/a", "https://app.tolvhq.io/b", true},
      Case{"https://app.tolvhq.io/old", "https://staging.tolvhq.io/new", false},  // a page being replaced
      Case{"https://staging.tolvhq.io/", "https://app.tolvhq.io/", false},
      Case{"http://app.tolvhq.io/", "https://app.tolvhq.io/", false},
      Case{"https://app.tolvhq.io:8443/", "https://app.tolvhq.io/", false},
      Case{"https://app.tolvhq.io/", "", false},  // nothing committed yet
      Case{"about:blank", "about:blank", true},
  };
  for (const auto& c : cases) {
    auto origin = page_origin(c.document, c.committed);
    EXPECT_EQ(origin.has_value(), c.accepted) << c.document << " vs " << c.committed;
    if (origin) {
      EXPECT_EQ(origin->url, Url::parse(c.document)->str()) << "the document's own address is checked";
      EXPECT_FALSE(origin->framework_local);
    }
  }
}

TEST(PageBridge, ScriptsCarryThePayloadAsInertText) {
  const std::string payload = "{\"a\":\"q\\\"uote </script> \xE2\x80\xA8 \xC3\xA9\"}";
  const std::array<std::uint64_t, 2> handlers{4, 9};
  const std::string script = event_script("printers", payload, handlers);
  EXPECT_EQ(script,
            "globalThis.__minroBridge&&__minroBridge.event(\"printers\","
            "\"{\\\"a\\\":\\\"q\\\\\\\"uote </script> \\u2028 \\u00e9\\\"}\",[4,9]);");
  // The literal reads back as the payload exactly.
  const auto start = script.find(",\"") + 1;
  const auto end = script.rfind(",[");
  EXPECT_EQ(Json::parse(script.substr(start, end - start)).get<std::string>(), payload);

  EXPECT_EQ(channel_script(12, "[1]"), "globalThis.__minroBridge&&__minroBridge.channel(12,\"[1]\");");
  EXPECT_NE(channel_script(1, "\"\xFF\"").find("\\ufffd"), std::string::npos)
      << "invalid UTF-8 is replaced, never thrown";
}

TEST(PageBridge, AnswersKeepTheErrorValueAsItIs) {
  EXPECT_EQ(encode_answer({true, "null"}), "1null");
  EXPECT_EQ(encode_answer({false, "\"printer-not-found\""}), "0\"printer-not-found\"");
}

}  // namespace
}  // namespace minro::platform::gtk
