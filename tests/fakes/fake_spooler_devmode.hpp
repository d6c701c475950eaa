// The device-mode side of a fake printer: its device modes, its driver's paper list and the
// failures a test scripts for those calls (levels 8 and 9, SetPrinter, DocumentProperties,
// DeviceCapabilities).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/spooler.hpp"

namespace minro::testing {

struct FakePaper {
  std::uint16_t id = 0;
  platform::PaperSizePoint size{};  // tenths of a millimetre
  std::u16string name;              // up to paper_name_units units
};

using FakeDevMode = std::vector<std::byte>;

// A whole device mode of the fake driver: public fields, then `driver_extra` bytes, each
// set to `extra_fill`.
FakeDevMode make_fake_devmode(std::uint16_t paper_id, std::int16_t orientation = platform::dmorient_portrait,
                              std::u16string_view form_name = u"", std::uint16_t driver_extra = 16,
                              std::byte extra_fill = std::byte{0x5a});

struct FakeDevModeSide {
  std::vector<FakePaper> papers;
  // Appended to `papers` right after the next DC_PAPERS count query, so that the driver's
  // list grows between the count and the fill calls.
  std::vector<FakePaper> papers_added_after_count;
  std::optional<FakeDevMode> user_devmode;    // level 9
  std::optional<FakeDevMode> global_devmode;  // level 8
  std::uint16_t driver_extra = 16;            // of the driver's full device mode

  // Failures on demand.
  bool level2_fails = false;
  bool level8_fails = false;
  bool level9_fails = false;
  bool paper_count_fails = false;  // DC_PAPERS without output answers 0
  bool paper_ids_fail = false;
  bool paper_sizes_fail = false;
  bool paper_names_fail = false;
  std::optional<std::int32_t> devmode_size;  // answer of DocumentProperties mode 0
  bool devmode_out_fails = false;
  bool devmode_merge_fails = false;
  std::optional<std::uint16_t> driver_paper;  // the driver settles the merge on this paper
  bool set_fails = false;                     // SetPrinter with a device mode
  bool removal_fails = false;                 // SetPrinter with none

  // What the program did: every level-9 SetPrinter that took effect (nullopt: removal), and
  // the port of every DeviceCapabilities call.
  std::vector<std::optional<FakeDevMode>> level9_writes;
  std::vector<std::u16string> capability_ports;
  std::optional<FakeDevMode> last_merge_request;  // the `in` of the last merge
};

}  // namespace minro::testing
