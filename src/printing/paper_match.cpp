/*
 * Matches a requested size against driver paper sizes kept in tenths of a millimetre, ignoring
 * orientation, and names A4, A5 and A6.
 */
#include "printing/paper_match.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "printing/round_saturating.hpp"

namespace minro::printing {

std::optional<std::size_t> match_printer_paper(std::span<const platform::PaperSizePoint> sizes, double widthMm,
                                               double heightMm) {
  const double s = std::min(widthMm, heightMm);
  const double l = std::max(widthMm, heightMm);
  // For example, a 297 x 210 request gives short side 2100 and long side 2970. A driver size of
  // 2100 x 2970 then scores 0, and one of 2095 x 2975 scores 10.
  const std::int64_t short_tenths = round_saturating<std::int32_t>(s * 10);
  const std::int64_t long_tenths = round_saturating<std::int32_t>(l * 10);
  std::optional<std::size_t> best;
  std::int64_t best_sum = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::int64_t dx = std::llabs(sizes[i].x - short_tenths);
    const std::int64_t dy = std::llabs(sizes[i].y - long_tenths);
    // A difference of exactly 20 tenths on a side is still accepted; 21 rejects the candidate.
    if (dx > 20 || dy > 20) continue;
    // The strict less-than keeps the earliest index when two candidates have the same sum.
    if (!best || dx + dy < best_sum) {
      best = i;
      best_sum = dx + dy;
    }
  }
  return best;
}

std::optional<std::string_view> paper_size_name(double widthMm, double heightMm) {
  // For example, 210.3 x 296.8 rounds to 210 and 297, which is A4. A landscape request names the
  // same size because the shorter side is taken first.
  const auto s = round_saturating<std::int64_t>(std::min(widthMm, heightMm));
  const auto l = round_saturating<std::int64_t>(std::max(widthMm, heightMm));
  if (s == 105 && l == 148) return "A6";
  if (s == 148 && l == 210) return "A5";
  if (s == 210 && l == 297) return "A4";
  return std::nullopt;
}

}  // namespace minro::printing
