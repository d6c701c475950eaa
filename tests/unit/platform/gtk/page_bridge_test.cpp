#include "platform/gtk/page_bridge.hpp"

#include <gtest/gtest.h>

#include <array>

namespace minro::platform::gtk {
namespace {

std::string message(const std::string& url, const Json& call) { return url + "\n" + call.dump(); }

TEST(PageBridge, ReadsTheCallTheBridgePosted) {
  auto call = parse_bridge_message(message(
      "https://app.tolvhq.io/index.html",
      {{"id", 3}, {"cmd", "print_page"}, {"payload", {{"printer", "P"}}}, {"headers", {{"X-A", "1"}, {"n", 2}}}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->document_url, "https://app.tolvhq.io/index.html");
  EXPECT_EQ(call->request.command, "print_page");
  EXPECT_EQ(std::get<Json>(call->request.payload), (Json{{"printer", "P"}}));
  EXPECT_EQ(call->request.headers, (std::map<std::string, std::string>{{"X-A", "1"}})) << "text headers only";

  auto bytes = parse_bridge_message(message("https://a.b/", {{"cmd", "c"}, {"bytes", {0, 255, 7}}}));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->request.payload), (std::vector<std::uint8_t>{0, 255, 7}));

  // Only the bridge's first line is the location, whatever the page's text holds.
  auto forged = parse_bridge_message("https://staging.tolvhq.io/\n{\"cmd\":\"c\",\"x\":\"\\nhttps://app.tolvhq.io/\"}");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->document_url, "https://staging.tolvhq.io/");

  auto no_payload = parse_bridge_message(message("https://a.b/", {{"cmd", "c"}}));
  ASSERT_TRUE(no_payload);
  EXPECT_EQ(std::get<Json>(no_payload->request.payload), Json::object());
}

TEST(PageBridge, RefusesMessagesThatAreNotCalls) {
  for (std::string text : {std::string("no line break"), std::string("https://a.b/\n[]"),
                           std::string(R"({"cmd":"c"})"), std::string("https://a.b/\n{broken"),
                           message("https://a.b/", {{"cmd", 5}}),
                           message("https://a.b/", {{"cmd", "c"}, {"bytes", {256}}})}) {
    EXPECT_FALSE(parse_bridge_message(text)) << text;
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
  EXPECT_NE(channel_script(1, "\"\xFF\"").find("\\ufffd"), std::string::npos) << "invalid UTF-8 is replaced, never thrown";
}

TEST(PageBridge, AnswersKeepTheErrorValueAsItIs) {
  EXPECT_EQ(encode_answer({true, "null"}), "1null");
  EXPECT_EQ(encode_answer({false, "\"printer-not-found\""}), "0\"printer-not-found\"");
}

}  // namespace
}  // namespace minro::platform::gtk
