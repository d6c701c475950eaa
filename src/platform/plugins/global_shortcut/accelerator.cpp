/*
 * Turns accelerator text such as "Ctrl+Shift+F5" into a Shortcut, and a Shortcut back into
 * readable text. parse_accelerator splits the text on '+', trims each part and lower-cases it.
 * Each part is looked up first as a modifier name, then as a key name, and the modifier bits are
 * OR-ed together. The lookups compare exact lower-case strings, so the two helper tables must hold
 * lower-case names only. Shortcut::text goes the other way, using the X server library's own name
 * for the keysym.
 */
#include "platform/plugins/global_shortcut/accelerator.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "platform/core/ascii_case.hpp"

namespace minro::platform::global_shortcut {
namespace {

// Only spaces and tabs are stripped, from both ends, so "Ctrl + A" gives the tokens "Ctrl" and
// "A".
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Looks for an exact match, so the caller must pass an already lower-cased name. Several aliases
// share one bit, so naming the same modifier twice is harmless.
std::optional<std::uint8_t> modifier_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 13> table = {{
      {"commandorcontrol", modifier::control},
      {"commandorctrl", modifier::control},
      {"cmdorcontrol", modifier::control},
      {"cmdorctrl", modifier::control},
      {"control", modifier::control},
      {"ctrl", modifier::control},
      {"shift", modifier::shift},
      {"alt", modifier::alt},
      {"option", modifier::alt},
      {"super", modifier::super},
      {"meta", modifier::super},
      {"command", modifier::super},
      {"cmd", modifier::super},
  }};
  for (const auto& [n, bit] : table) {
    if (n == name) return bit;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> key_named(std::string_view name) {
  if (name.size() == 1) {
    char c = name.front();
    // This arithmetic relies on XK_a..XK_z and XK_0..XK_9 being consecutive keysyms. Letters
    // always map to the lower-case keysym, for example "q" gives XK_a + 16.
    if (c >= 'a' && c <= 'z') return XK_a + static_cast<std::uint32_t>(c - 'a');
    if (c >= '0' && c <= '9') return XK_0 + static_cast<std::uint32_t>(c - '0');
  }
  // Any 2- or 3-character name starting with 'f' ends here and never reaches the table below. For
  // example, "f12" gives n = 12 and returns XK_F1 + 11, while "f0", "f25" and "fx" are rejected.
  if (name.size() >= 2 && name.size() <= 3 && name.front() == 'f') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 24) return XK_F1 + static_cast<std::uint32_t>(n - 1);
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 37> table = {{
      {"space", XK_space},
      {"enter", XK_Return},
      {"return", XK_Return},
      {"tab", XK_Tab},
      {"escape", XK_Escape},
      {"esc", XK_Escape},
      {"backspace", XK_BackSpace},
      {"delete", XK_Delete},
      {"del", XK_Delete},
      {"insert", XK_Insert},
      {"home", XK_Home},
      {"end", XK_End},
      {"pageup", XK_Page_Up},
      {"pagedown", XK_Page_Down},
      {"up", XK_Up},
      {"arrowup", XK_Up},
      {"down", XK_Down},
      {"arrowdown", XK_Down},
      {"left", XK_Left},
      {"arrowleft", XK_Left},
      {"right", XK_Right},
      {"arrowright", XK_Right},
      {"plus", XK_plus},
      {"-", XK_minus},
      {"minus", XK_minus},
      {"=", XK_equal},
      {"equal", XK_equal},
      {",", XK_comma},
      {"comma", XK_comma},
      {".", XK_period},
      {"period", XK_period},
      {"/", XK_slash},
      {";", XK_semicolon},
      {"'", XK_apostrophe},
      {"[", XK_bracketleft},
      {"]", XK_bracketright},
      {"`", XK_grave},
  }};
  for (const auto& [n, keysym] : table) {
    if (n == name) return keysym;
  }
  if (name == "\\") return XK_backslash;
  return std::nullopt;
}

}  // namespace

// Modifiers always come out in the order Control, Alt, Shift, Super, whatever order they were
// parsed in. For example, control|shift with XK_space gives "Control+Shift+space". A keysym X has
// no name for is printed in hex, such as "0x1234".
std::string Shortcut::text() const {
  std::string out;
  for (auto [bit, name] : {std::pair{modifier::control, "Control"}, std::pair{modifier::alt, "Alt"},
                           std::pair{modifier::shift, "Shift"}, std::pair{modifier::super, "Super"}}) {
    if ((modifiers & bit) != 0) out += std::string(name) + "+";
  }
  const char* key = XKeysymToString(keysym);
  return out + (key != nullptr ? key : fmt::format("0x{:x}", keysym));
}

Result<Shortcut> parse_accelerator(std::string_view text) {
  auto error = [&](std::string_view why) {
    return fail_invalid(fmt::format("couldn't parse shortcut \"{}\": {}", text, why));
  };
  Shortcut shortcut;
  bool have_key = false;
  std::string_view rest = text;
  // Each pass takes the text up to the next '+' as one token. Because the split is only on '+', a
  // trailing, leading or doubled '+' gives an empty token and fails, so the plus key has to be
  // written "plus". Empty input fails the same way.
  while (true) {
    auto plus = rest.find('+');
    std::string_view token = trim(rest.substr(0, plus));
    if (token.empty()) return error("empty part");
    // This is checked before the token is looked up, so anything after the key fails, even a valid
    // modifier, as in "A+Shift".
    if (have_key) return error("the key must come last");
    const std::string name = ascii_lower(token);
    if (auto bit = modifier_named(name)) {
      shortcut.modifiers |= *bit;
    } else if (auto keysym = key_named(name)) {
      shortcut.keysym = *keysym;
      have_key = true;
    } else {
      // The error message quotes the token as typed, not the lower-cased copy.
      return error(fmt::format("unknown key or modifier \"{}\"", token));
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (!have_key) return error("no key");
  return shortcut;
}

}  // namespace minro::platform::global_shortcut
