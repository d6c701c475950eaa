// The answer every spooler gives to get_default_printer, from the default printer's name.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace minro::platform {

// nullopt: the user has no default printer (size 0). Otherwise the name and its NUL when
// `buffer` has room for them, else the units needed.
inline bool answer_default_printer(const std::optional<std::u16string>& name, char16_t* buffer, std::uint32_t& size) {
  if (!name) {
    size = 0;
    return false;
  }
  auto needed = static_cast<std::uint32_t>(name->size() + 1);
  bool fits = buffer != nullptr && size >= needed;
  if (fits) std::memcpy(buffer, name->c_str(), needed * sizeof(char16_t));
  size = needed;
  return fits;
}

}  // namespace minro::platform
