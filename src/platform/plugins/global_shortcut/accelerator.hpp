// Shortcuts as the page and the program write them ("CommandOrControl+Shift+Space") and
// as the key grab needs them: a set of modifiers and one key, named by its X keysym.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/result.hpp"

namespace minro::platform::global_shortcut {

namespace modifier {
inline constexpr std::uint8_t control = 1 << 0;
inline constexpr std::uint8_t alt = 1 << 1;
inline constexpr std::uint8_t shift = 1 << 2;
inline constexpr std::uint8_t super = 1 << 3;
}  // namespace modifier

struct Shortcut {
  std::uint8_t modifiers = 0;  // `modifier` bits
  std::uint32_t keysym = 0;    // letters by their lower-case keysym

  // Stable for the same modifiers and key; distinct for different ones.
  std::uint32_t id() const { return static_cast<std::uint32_t>(modifiers) << 16 | keysym; }
  // "Control+Shift+space": the modifiers in a fixed order, then the keysym's X name.
  std::string text() const;

  friend auto operator<=>(const Shortcut&, const Shortcut&) = default;
};

// Modifiers and one key joined by "+", case-insensitive, the key last. "CommandOrControl"
// (and "CmdOrCtrl") is Control here; "Command", "Cmd", "Meta" and "Super" are Super;
// "Option" is Alt. Keys: letters, digits, F1-F24, named keys (Space, Enter, Tab, Escape,
// arrows, ...) and the punctuation keys of a US keyboard.
Result<Shortcut> parse_accelerator(std::string_view text);

}  // namespace minro::platform::global_shortcut
