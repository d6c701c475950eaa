/*
 * Checks the byte layouts used for spooler records. lay_out_printer_info2 writes an array of
 * PrinterInfo2 records followed by their UTF-16 strings into one caller buffer sized by
 * printer_info2_size. DevModeView and ConstDevModeView write and read fixed fields, with
 * driver-extra bytes after them.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/spooler/printer_info2_layout.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::platform {
namespace {

TEST(SpoolerLayout, PrinterRecordsPointIntoTheirOwnBuffer) {
  const std::vector<PrinterRecord> records = {
      {u"Laser", u"USB001", printer_attribute_work_offline, printer_status_paused},
      {std::nullopt, u"", 0, 0},
      {u"\\\\srv\\Fax", std::nullopt, 0, printer_status_printing},
  };
  std::size_t size = printer_info2_size(records);
  // Each present string takes its length plus a NUL in two-byte units: Laser 6, USB001 7, the
  // empty port 1, the share name 10. A nullopt takes no space and yields a null pointer.
  EXPECT_EQ(size, 3 * sizeof(PrinterInfo2) + (6 + 7 + 1 + 10) * 2);
  // Rounding up to 64-bit words gives a buffer of at least size bytes, aligned for the records.
  std::vector<std::uint64_t> words((size + 7) / 8);
  auto* buffer = reinterpret_cast<std::byte*>(words.data());
  lay_out_printer_info2(records, buffer);

  const auto* info = reinterpret_cast<const PrinterInfo2*>(buffer);
  EXPECT_EQ(std::u16string(info[0].printer_name), u"Laser");
  EXPECT_EQ(std::u16string(info[0].port_name), u"USB001");
  EXPECT_EQ(info[0].attributes, printer_attribute_work_offline);
  EXPECT_EQ(info[0].status, printer_status_paused);
  EXPECT_EQ(info[1].printer_name, nullptr);
  EXPECT_EQ(std::u16string(info[1].port_name), u"");
  EXPECT_EQ(std::u16string(info[2].printer_name), u"\\\\srv\\Fax");
  EXPECT_EQ(info[2].port_name, nullptr);
  for (int i = 0; i < 3; ++i) {
    for (const char16_t* text : {info[i].printer_name, info[i].port_name}) {
      if (text == nullptr) continue;
      auto* at = reinterpret_cast<const std::byte*>(text);
      // Strings must sit after the array of records and inside the computed size.
      EXPECT_GE(at, buffer + 3 * sizeof(PrinterInfo2));
      EXPECT_LT(at, buffer + size);
    }
  }
}

TEST(SpoolerLayout, DevModeFieldsSitAtTheirOffsetsWithDriverExtraAfter) {
  std::array<std::byte, devmode_fields_size + 4> bytes{};
  DevModeView view(bytes.data());
  view.set_dm_size(devmode_fields_size);
  view.set_dm_driver_extra(4);
  view.set_dm_fields(dm_field_orientation | dm_field_form_name);
  view.set_dm_orientation(dmorient_landscape);
  view.set_dm_paper_size(9);
  view.set_dm_paper_length(2970);
  view.set_dm_paper_width(2100);
  std::array<char16_t, devmode_form_name_units> name{u'A', u'4'};
  view.set_dm_form_name(name);
  view.driver_extra()[3] = std::byte{0x5A};

  ConstDevModeView read(bytes.data());
  EXPECT_EQ(read.total_size(), devmode_fields_size + 4);
  // The two flags ORed together are expected to equal 0x10001.
  EXPECT_EQ(read.dm_fields(), 0x10001u);
  EXPECT_EQ(read.dm_orientation(), 2);
  EXPECT_EQ(read.dm_paper_size(), 9);
  EXPECT_EQ(read.dm_paper_length(), 2970);
  EXPECT_EQ(read.dm_paper_width(), 2100);
  EXPECT_EQ(read.dm_form_name(), name);
  // Raw offsets: the paper size's first byte is expected at 10 and the form name's first unit at
  // 16.
  EXPECT_EQ(bytes[10], std::byte{9});
  EXPECT_EQ(bytes[16], std::byte{'A'});
  // Driver-extra bytes start right after devmode_fields_size, and total_size counts them.
  EXPECT_EQ(bytes[devmode_fields_size + 3], std::byte{0x5A});
}

}  // namespace
}  // namespace minro::platform
