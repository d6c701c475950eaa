/*
 * Converts between a queue's option list and a device-mode block of cups_devmode_size bytes.
 * devmode_from_options packs every option into the driver-extra bytes after the public fields as
 * NUL-terminated name and value pairs, and fills the paper and orientation fields from "media" and
 * "orientation-requested". options_from_devmode unpacks those pairs over a base list, then lets
 * each public field whose dm_fields bit is set override its option. Both directions resolve media
 * through the caller's lookup, so one queue's paper ids and media names stay consistent.
 */
#include "platform/spooler/cups_devmode_record.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

// Reads pairs until the bytes end or a NUL stands where a name would start, which is where the
// zero padding begins; a name or value without its closing NUL rejects the whole block. Example:
// "media\0a4\0\0\0" yields one option and stops at the third NUL.
std::optional<CupsOptions> decode_options(std::span<const std::byte> extra) {
  CupsOptions options;
  std::string_view text(reinterpret_cast<const char*>(extra.data()), extra.size());
  while (!text.empty() && text.front() != '\0') {
    const auto name_end = text.find('\0');
    if (name_end == std::string_view::npos) return std::nullopt;
    const auto value_end = text.find('\0', name_end + 1);
    if (value_end == std::string_view::npos) return std::nullopt;
    options.push_back(
        {std::string(text.substr(0, name_end)), std::string(text.substr(name_end + 1, value_end - name_end - 1))});
    text.remove_prefix(value_end + 1);
  }
  return options;
}

}  // namespace

std::optional<std::vector<std::byte>> devmode_from_options(const CupsOptions& options,
                                                           const MediaPaperLookup& media_paper) {
  // Zero-filled, so the unused tail of the driver-extra bytes is already the NUL padding that
  // decode_options stops at.
  std::vector<std::byte> bytes(cups_devmode_size);
  std::size_t at = devmode_fields_size;
  for (const auto& option : options) {
    const std::size_t needed = option.name.size() + option.value.size() + 2;
    // Each pair costs both strings plus two NULs. An empty name would read back as the start of
    // the padding, so it is refused, as is any pair that would run past the buffer. Pairs that
    // fill the buffer exactly still read back, because decoding also stops at the end of the
    // bytes.
    if (option.name.empty() || at + needed > bytes.size()) return std::nullopt;
    std::memcpy(bytes.data() + at, option.name.data(), option.name.size());
    at += option.name.size() + 1;
    std::memcpy(bytes.data() + at, option.value.data(), option.value.size());
    at += option.value.size() + 1;
  }

  DevModeView view(bytes.data());
  view.set_dm_size(static_cast<std::uint16_t>(devmode_fields_size));
  view.set_dm_driver_extra(cups_devmode_extra_size);
  std::uint32_t fields = 0;
  // Only a media value the lookup resolves sets the paper fields; width and length are clamped
  // into the int16 range, so an oversize paper is recorded as 32767 tenths.
  if (const std::string* media = find_cups_option(options, "media")) {
    if (auto paper = media_paper(*media)) {
      fields |= dm_field_paper_size | dm_field_paper_length | dm_field_paper_width;
      view.set_dm_paper_size(static_cast<std::int16_t>(paper->id));
      view.set_dm_paper_width(static_cast<std::int16_t>(std::clamp<std::int32_t>(paper->width, 0, 32767)));
      view.set_dm_paper_length(static_cast<std::int16_t>(std::clamp<std::int32_t>(paper->length, 0, 32767)));
      auto form = utf8_to_utf16(paper->name);
      // The name is kept only if it leaves at least one unit free for the terminating zero that
      // the zero-initialised array supplies.
      if (form && form->size() < devmode_form_name_units) {
        std::array<char16_t, devmode_form_name_units> name{};
        std::copy(form->begin(), form->end(), name.begin());
        view.set_dm_form_name(name);
        fields |= dm_field_form_name;
      }
    }
  }
  if (const std::string* orientation = find_cups_option(options, "orientation-requested")) {
    if (*orientation == ipp_portrait || *orientation == ipp_landscape) {
      fields |= dm_field_orientation;
      view.set_dm_orientation(*orientation == ipp_landscape ? dmorient_landscape : dmorient_portrait);
    }
  }
  // dm_fields names exactly the public fields written above, so a reader can ignore the zero
  // values of all the others.
  view.set_dm_fields(fields);
  return bytes;
}

std::optional<CupsOptions> options_from_devmode(const std::byte* devmode, const std::vector<CupsPaper>& papers,
                                                const MediaPaperLookup& media_paper, CupsOptions base) {
  ConstDevModeView view(devmode);
  if (view.dm_size() < devmode_fields_size) return std::nullopt;
  auto extra = decode_options(view.driver_extra());
  if (!extra) return std::nullopt;
  std::optional<CupsOptions> options = std::move(base);
  // Stored options replace base options of the same name in place; names the base lacks are
  // appended in stored order.
  for (auto& option : *extra) set_cups_option(*options, option.name, std::move(option.value));
  const std::uint32_t fields = view.dm_fields();

  // The paper id overrides the stored media only when it is one of this queue's papers and the
  // stored media does not already resolve to it. A stored "A4" that resolves to id 9 therefore
  // stays "A4" and is not rewritten to the paper's media name.
  if ((fields & dm_field_paper_size) != 0) {
    const auto id = static_cast<std::uint16_t>(view.dm_paper_size());
    auto paper = std::find_if(papers.begin(), papers.end(), [id](const CupsPaper& p) { return p.id == id; });
    if (paper != papers.end()) {
      // A media value that already stands for this paper is kept as it was written.
      const std::string* media = find_cups_option(*options, "media");
      std::optional<CupsPaper> current = media ? media_paper(*media) : std::nullopt;
      if (!current || current->id != id) set_cups_option(*options, "media", paper->name);
    }
  }
  if ((fields & dm_field_orientation) != 0) {
    const std::int16_t orientation = view.dm_orientation();
    // Any other orientation value leaves whatever the driver-extra bytes or the base supplied.
    if (orientation == dmorient_portrait || orientation == dmorient_landscape) {
      set_cups_option(*options, "orientation-requested",
                      std::string(orientation == dmorient_landscape ? ipp_landscape : ipp_portrait));
    }
  }
  return options;
}

}  // namespace minro::platform
