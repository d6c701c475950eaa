// Strict conversion between UTF-16 (the spooler's texts) and UTF-8 (the program's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace minro::platform {

// The units of `text` up to its first NUL; empty for null.
std::u16string_view until_nul(const char16_t* text);

// Strict conversion: nullopt when `text` holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

// Strict conversion: nullopt when `text` is not valid UTF-8 (overlong forms, surrogates and
// values beyond U+10FFFF included).
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

}  // namespace minro::platform
