// The device mode of a CUPS queue: the public fields the program edits (paper, orientation,
// form name), read from and turned back into the queue's options, and every option itself
// in the driver-extra bytes, so that options a device mode does not model survive a round
// trip unchanged.
//
// Driver-extra bytes: the options as "name" NUL "value" NUL pairs, then NUL padding up to
// cups_devmode_extra_size bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/spooler/cups_options.hpp"
#include "platform/spooler/cups_papers.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::platform {

// Every device mode of a CUPS queue has room for this many driver-extra bytes.
inline constexpr std::uint16_t cups_devmode_extra_size = 2048;
inline constexpr std::size_t cups_devmode_size = devmode_fields_size + cups_devmode_extra_size;

// How "orientation-requested" reads.
inline constexpr std::string_view ipp_portrait = "3";
inline constexpr std::string_view ipp_landscape = "4";

// The device mode that `options` describe on a queue with `papers`: "media" (when it
// stands for one of the papers) gives the paper id, its size and, below 32 units, its form
// name; "orientation-requested" portrait or landscape gives the orientation. Nullopt when
// the options do not fit into the driver-extra bytes. `media_paper` finds the paper a
// media value stands for.
using MediaPaperLookup = std::function<std::optional<CupsPaper>(std::string_view media)>;
std::optional<std::vector<std::byte>> devmode_from_options(const CupsOptions& options,
                                                           const MediaPaperLookup& media_paper);

// The options a device mode stands for: `base` overlaid with its driver-extra options, then
// "media" and "orientation-requested" following the public fields where these are set (a
// paper id the queue does not have leaves "media" as it is). Nullopt for bytes that are no
// device mode of ours (public fields shorter than ours, driver-extra bytes that are not
// option pairs).
std::optional<CupsOptions> options_from_devmode(const std::byte* devmode, const std::vector<CupsPaper>& papers,
                                                const MediaPaperLookup& media_paper, CupsOptions base = {});

}  // namespace minro::platform
