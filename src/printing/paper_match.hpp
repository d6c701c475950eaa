// Matching a requested paper against a driver's paper list, and naming the A sizes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/spooler/spooler.hpp"

namespace minro::printing {

// The paper whose width is within 2.0 mm of the requested short side and whose height is
// within 2.0 mm of the long side (tenths of a millimetre, bounds inclusive), with the
// smallest summed difference; the earliest on a tie. None without a candidate.
std::optional<std::size_t> match_printer_paper(std::span<const platform::PaperSizePoint> sizes, double widthMm,
                                               double heightMm);

// "A4", "A5" or "A6" when the sides, rounded to whole millimetres, are that size in either
// orientation.
std::optional<std::string_view> paper_size_name(double widthMm, double heightMm);

}  // namespace minro::printing
