// Letter case of ASCII text: only A to Z and a to z change, every other byte (UTF-8 ones
// included) stays as it is, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace minro::platform {

inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

inline std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace minro::platform
