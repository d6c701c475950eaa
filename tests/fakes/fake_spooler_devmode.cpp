// The fake spooler's device-mode calls: a driver that lists its papers, merges the fields a
// device mode asks for into the current one and keeps the user's and the global copies.
#include <algorithm>
#include <cstring>

#include "fakes/fake_spooler.hpp"

namespace minro::testing {

using platform::ConstDevModeView;
using platform::DevModeView;

namespace {

bool aligned8(const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p) % 8 == 0; }

// First paper with that id, or null when the driver lists none.
const FakePaper* paper_with_id(const FakeDevModeSide& side, std::uint16_t id) {
  auto it = std::find_if(side.papers.begin(), side.papers.end(), [&](const FakePaper& p) { return p.id == id; });
  return it == side.papers.end() ? nullptr : &*it;
}

// The byte count comes from the device mode's own header, so `dev_mode` must hold the whole public
// part plus its driver extra.
FakeDevMode copy_of(const std::byte* dev_mode) {
  ConstDevModeView view(dev_mode);
  return FakeDevMode(dev_mode, dev_mode + view.total_size());
}

// The device mode the driver works from: the user's, else the global one, else its own.
FakeDevMode current_devmode(const FakeDevModeSide& side) {
  if (side.user_devmode) return *side.user_devmode;
  if (side.global_devmode) return *side.global_devmode;
  // With no stored copy the driver starts from a fresh device mode on its first listed paper, or
  // paper 0 when it lists none.
  return make_fake_devmode(side.papers.empty() ? 0 : side.papers.front().id);
}

// `devmode` as a full device mode of this driver (its public fields, its extra size).
FakeDevMode as_full(const FakeDevModeSide& side, const FakeDevMode& devmode) {
  // Copies at most the public-field size and at most this driver's extra size, so a shorter input
  // leaves zeros. Example: an input with 8 extra bytes and a driver with 16 gets its 8 bytes
  // followed by 8 zeros, and both size fields are then set to this driver's values.
  FakeDevMode full(platform::devmode_fields_size + side.driver_extra);
  ConstDevModeView from(devmode.data());
  std::memcpy(full.data(), devmode.data(), std::min<std::size_t>(from.dm_size(), platform::devmode_fields_size));
  auto extra = from.driver_extra();
  std::memcpy(full.data() + platform::devmode_fields_size, extra.data(),
              std::min<std::size_t>(extra.size(), side.driver_extra));
  DevModeView to(full.data());
  to.set_dm_size(platform::devmode_fields_size);
  to.set_dm_driver_extra(side.driver_extra);
  return full;
}

}  // namespace

// The whole buffer starts as `extra_fill`, then the public part is cleared, so only the
// driver-extra bytes keep the fill. Example: with the defaults there are 16 extra bytes, each
// 0x5a.
FakeDevMode make_fake_devmode(std::uint16_t paper_id, std::int16_t orientation, std::u16string_view form_name,
                              std::uint16_t driver_extra, std::byte extra_fill) {
  FakeDevMode bytes(platform::devmode_fields_size + driver_extra, extra_fill);
  std::fill(bytes.begin(), bytes.begin() + platform::devmode_fields_size, std::byte{0});
  DevModeView view(bytes.data());
  view.set_dm_size(platform::devmode_fields_size);
  view.set_dm_driver_extra(driver_extra);
  view.set_dm_fields(platform::dm_field_orientation | platform::dm_field_paper_size | platform::dm_field_form_name);
  view.set_dm_orientation(orientation);
  view.set_dm_paper_size(static_cast<std::int16_t>(paper_id));
  std::array<char16_t, platform::devmode_form_name_units> name{};
  // One unit less than the array is copied, so the form name always keeps a terminating zero.
  std::copy_n(form_name.begin(), std::min(form_name.size(), name.size() - 1), name.begin());
  view.set_dm_form_name(name);
  return bytes;
}

// Only level 9 with command 0 is accepted. The call is logged even when it is refused, but
// `level9_writes` gets an entry only when the stored user copy actually changes.
bool FakeSpooler::set_printer(const platform::PrinterHandle& handle, std::uint32_t level,
                              const platform::PrinterInfo9& info, std::uint32_t command) {
  std::lock_guard guard(mutex_);
  record(info.dev_mode == nullptr ? "SetPrinter(9,none)" : "SetPrinter(9,devmode)");
  FakePrinter* printer = printer_of(handle);
  if (printer == nullptr || level != 9 || command != 0) return false;
  auto& side = printer->devmode;
  if (info.dev_mode == nullptr) {
    if (side.removal_fails) return false;
    side.user_devmode.reset();
    side.level9_writes.emplace_back(std::nullopt);
    return true;
  }
  if (side.set_fails) return false;
  side.user_devmode = copy_of(info.dev_mode);
  side.level9_writes.emplace_back(side.user_devmode);
  return true;
}

// Mode 0 answers the size (a scripted value or public fields plus driver extra). Mode out-only
// copies the current device mode. Mode in-and-out with an input merges that input into it. Other
// modes fail.
std::int32_t FakeSpooler::document_properties(const platform::PrinterHandle& handle, const char16_t*, std::byte* out,
                                              const std::byte* in, std::uint32_t mode) {
  std::lock_guard guard(mutex_);
  record("DocumentProperties(" + std::to_string(mode) + ")");
  FakePrinter* printer = printer_of(handle);
  if (printer == nullptr) return -1;
  const auto& side = printer->devmode;
  const auto full_size = static_cast<std::int32_t>(platform::devmode_fields_size + side.driver_extra);
  if (mode == 0) return side.devmode_size.value_or(full_size);
  if (out == nullptr) return -1;
  // `out` has no size argument, so the full driver size is assumed and checked; the caller must
  // supply at least that many bytes.
  check_buffer("DocumentProperties(" + std::to_string(mode) + ")", out, static_cast<std::uint32_t>(full_size));
  FakeDevMode result = as_full(side, current_devmode(side));
  if (mode == platform::dm_out_buffer) {
    if (side.devmode_out_fails) return -1;
  } else if (mode == (platform::dm_in_buffer | platform::dm_out_buffer) && in != nullptr) {
    if (side.devmode_merge_fails) return -1;
    ConstDevModeView asked(in);
    // Kept only when the merge is attempted, after the scripted merge failure has been passed.
    printer->devmode.last_merge_request = copy_of(in);
    DevModeView merged(result.data());
    const std::uint32_t fields = asked.dm_fields();
    if ((fields & platform::dm_field_orientation) != 0) merged.set_dm_orientation(asked.dm_orientation());
    // A requested paper the driver does not list is ignored. Example: asking for paper 9 from a
    // driver listing 1 and 5 keeps the current paper.
    if ((fields & platform::dm_field_paper_size) != 0 &&
        paper_with_id(side, static_cast<std::uint16_t>(asked.dm_paper_size())) != nullptr) {
      merged.set_dm_paper_size(asked.dm_paper_size());
    }
    if ((fields & platform::dm_field_form_name) != 0) merged.set_dm_form_name(asked.dm_form_name());
    // A scripted driver paper wins over any request, and the width and length below then follow
    // whichever paper remains.
    if (side.driver_paper) merged.set_dm_paper_size(static_cast<std::int16_t>(*side.driver_paper));
    if (auto paper = paper_with_id(side, static_cast<std::uint16_t>(merged.dm_paper_size()))) {
      merged.set_dm_paper_width(static_cast<std::int16_t>(paper->size.x));
      merged.set_dm_paper_length(static_cast<std::int16_t>(paper->size.y));
    }
    // The result claims its own fields plus every field asked for, even a paper size that was
    // refused.
    merged.set_dm_fields(merged.dm_fields() | fields);
  } else {
    return -1;
  }
  // Always writes the full driver size, whatever the caller's input size was.
  std::memcpy(out, result.data(), result.size());
  return 1;
}

std::int32_t FakeSpooler::device_capabilities(const char16_t* device, const char16_t* port, std::uint16_t capability,
                                              std::byte* output, std::uint32_t output_entries, const std::byte*) {
  std::lock_guard guard(mutex_);
  record("DeviceCapabilities(" + std::to_string(capability) + (output == nullptr ? ",count)" : ",fill)"));
  if (device == nullptr) return -1;
  std::u16string wanted(device);
  auto found = std::find_if(printers.begin(), printers.end(), [&](const FakePrinter& p) { return p.name == wanted; });
  if (found == printers.end()) return -1;
  auto& side = found->devmode;
  // A null port is logged as "(null)", so tests can tell it apart from an empty port.
  side.capability_ports.emplace_back(port == nullptr ? u"(null)" : port);
  if (output == nullptr) {
    const auto count = static_cast<std::int32_t>(side.papers.size());
    // Only the DC_PAPERS count grows the list, and the count it returns is taken before that
    // growth. The growth happens even when `paper_count_fails` makes it answer 0.
    if (capability != platform::dc_papers) return count;
    side.papers.insert(side.papers.end(), side.papers_added_after_count.begin(), side.papers_added_after_count.end());
    side.papers_added_after_count.clear();
    return side.paper_count_fails ? 0 : count;
  }
  // Entries beyond `output_entries` are dropped. Example: 3 papers into room for 2 writes and
  // returns 2.
  const std::size_t n = std::min<std::size_t>(side.papers.size(), output_entries);
  switch (capability) {
    case platform::dc_papers:
      if (side.paper_ids_fail) return -1;
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(output + i * sizeof(std::uint16_t), &side.papers[i].id, sizeof(std::uint16_t));
      }
      break;
    case platform::dc_papersize:
      if (side.paper_sizes_fail) return -1;
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(output + i * sizeof(platform::PaperSizePoint), &side.papers[i].size,
                    sizeof(platform::PaperSizePoint));
      }
      break;
    case platform::dc_papernames:
      if (side.paper_names_fail) return -1;
      for (std::size_t i = 0; i < n; ++i) {
        std::array<char16_t, platform::paper_name_units> slot{};
        const auto& name = side.papers[i].name;
        // Names fill fixed slots, and a name as long as the slot gets no terminating zero.
        std::copy_n(name.begin(), std::min(name.size(), slot.size()), slot.begin());
        std::memcpy(output + i * sizeof slot, slot.data(), sizeof slot);
      }
      break;
    default: return -1;
  }
  return static_cast<std::int32_t>(n);
}

bool FakeSpooler::get_printer_devmode_level(FakePrinter& printer, std::uint32_t level, std::byte* buffer,
                                            std::uint32_t buffer_size, std::uint32_t& needed) {
  auto& side = printer.devmode;
  if ((level == 8 && side.level8_fails) || (level == 9 && side.level9_fails) || (level != 8 && level != 9)) {
    needed = 0;
    return false;
  }
  // Level 9 serves the user copy and level 8 serves the global one.
  const auto& devmode = level == 9 ? side.user_devmode : side.global_devmode;
  // `needed` is the record header plus the device-mode bytes. With no stored copy, only the header
  // is needed, and it carries a null pointer.
  needed = static_cast<std::uint32_t>(sizeof(platform::PrinterInfo9) + (devmode ? devmode->size() : 0));
  if (buffer == nullptr || buffer_size < needed) return false;
  check_buffer("GetPrinter(" + std::to_string(level) + ")", buffer, buffer_size);
  if (!aligned8(buffer)) return false;
  platform::PrinterInfo9 record9{nullptr};
  if (devmode) {
    // The device mode is placed right after the header, and the header points into the caller's
    // own buffer.
    record9.dev_mode = buffer + sizeof record9;
    std::memcpy(record9.dev_mode, devmode->data(), devmode->size());
  }
  std::memcpy(buffer, &record9, sizeof record9);
  return true;
}

}  // namespace minro::testing
