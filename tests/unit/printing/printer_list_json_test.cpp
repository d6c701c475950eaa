/*
 * Checks serialize_printer_list, which appends a compact JSON array of printer objects to a
 * caller's string. The tests pin the exact text, the escaping of names byte by byte, the key order
 * and the spelling of each status and connection value, that the input order of printers is kept,
 * and that existing buffer content stays in front.
 */
#include "printing/printer_list_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace minro::printing {
namespace {

PrinterInfo printer(std::string name, bool is_default = false, PrinterStatus status = PrinterStatus::ready,
                    PrinterConnection connection = PrinterConnection::other) {
  // The id and name are both set from the same text, so each escaping case shows up twice in the
  // expected object.
  return {name, name, is_default, status, connection};
}

std::string serialized(const std::vector<PrinterInfo>& printers) {
  std::string out;
  serialize_printer_list(printers, out);
  return out;
}

TEST(SerializePrinterList, WritesTheExactCompactText) {
  EXPECT_EQ(serialized({}), "[]");
  EXPECT_EQ(serialized({printer("\\\\srv\\Laser", true, PrinterStatus::ready, PrinterConnection::shared),
                        printer("Fax", false, PrinterStatus::ready, PrinterConnection::virtual_port)}),
            R"([{"id":"\\\\srv\\Laser","name":"\\\\srv\\Laser","default":true,"status":"ready","connection":"shared"},)"
            R"({"id":"Fax","name":"Fax","default":false,"status":"ready","connection":"virtual"}])");
}

TEST(SerializePrinterList, EscapesNamesAsTheTableSays) {
  struct Case {
    std::string name;
    std::string written;
  };
  const Case cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x1b", R"("\u001b")"},
      {"\x1f", R"("\u001f")"},
      {"\x0b", R"("\u000b")"},
      {"/\x7f", "\"/\x7f\""},
      {"B\xc3\xbcro \xe2\x82\xac", "\"B\xc3\xbcro \xe2\x82\xac\""},
      {"plain text run", R"("plain text run")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serialized({printer(c.name)}), "[{\"id\":" + c.written + ",\"name\":" + c.written +
                                                 ",\"default\":false,\"status\":\"ready\",\"connection\":\"other\"}]")
        << c.name;
  }
}

TEST(SerializePrinterList, WritesEveryStatusAndConnectionAndKeepsOrder) {
  const std::vector<PrinterInfo> printers = {
      printer("a", false, PrinterStatus::ready, PrinterConnection::usb),
      printer("b", true, PrinterStatus::busy, PrinterConnection::network),
      printer("c", false, PrinterStatus::attention, PrinterConnection::shared),
      printer("d", false, PrinterStatus::offline, PrinterConnection::bluetooth),
      printer("e", false, PrinterStatus::ready, PrinterConnection::virtual_port),
      printer("f", false, PrinterStatus::ready, PrinterConnection::other),
  };
  // ordered_json keeps the keys in their written order, which the key-list check below relies on.
  auto json = nlohmann::ordered_json::parse(serialized(printers));
  const char* statuses[] = {"ready", "busy", "attention", "offline", "ready", "ready"};
  const char* connections[] = {"usb", "network", "shared", "bluetooth", "virtual", "other"};
  ASSERT_EQ(json.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    std::vector<std::string> keys;
    for (const auto& item : json[i].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "default", "status", "connection"}));
    EXPECT_EQ(json[i]["name"], printers[i].name);
    EXPECT_TRUE(json[i]["default"].is_boolean());
    // Only the second printer is the default, and each value must be a real JSON boolean, not a
    // string.
    EXPECT_EQ(json[i]["default"], i == 1);
    EXPECT_EQ(json[i]["status"], statuses[i]);
    EXPECT_EQ(json[i]["connection"], connections[i]);
  }
}

TEST(SerializePrinterList, AppendsToWhatTheBufferHolds) {
  // The buffer keeps its "x", and the array is added after it.
  std::string out = "x";
  serialize_printer_list({}, out);
  EXPECT_EQ(out, "x[]");
}

}  // namespace
}  // namespace minro::printing
