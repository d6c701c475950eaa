// The paper a page asks print_page for: sizes and the one margin of all four sides, in
// millimetres, passed on unchecked (zero, negative and huge values included).
#pragma once

namespace minro::printing {

struct Paper {
  double widthMm = 0;
  double heightMm = 0;
  double marginMm = 0;
  friend bool operator==(const Paper&, const Paper&) = default;
};

}  // namespace minro::printing
