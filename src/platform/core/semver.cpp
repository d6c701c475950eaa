/*
 * Parses, prints and orders semantic versions of the form MAJOR.MINOR.PATCH, with optional "-"
 * prerelease and "+" build identifiers. parse cuts off the build part first, then the prerelease
 * part, then reads three numbers. The ordering compares the numbers, then the prerelease
 * identifiers, and never looks at build.
 */
#include "platform/core/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace minro::platform {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> numeric(std::string_view s) {
  // "0" passes but "01" does not. from_chars reports an error for values above 2^64-1, so those
  // are refused too.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool valid_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  // An empty part, as in "a..b" or a trailing dot, fails valid_identifier and rejects the whole
  // list.
  for (;;) {
    auto dot = s.find('.');
    auto part = s.substr(0, dot);
    if (!valid_identifier(part)) return std::nullopt;
    // Only prerelease identifiers forbid leading zeros on numbers, so "rc.01" fails while a build
    // of "01" passes.
    if (numeric_rule && is_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  // '+' is cut first, so a '-' inside the build ("1.0.0+x-y") stays in the build.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // The first '-' starts the prerelease, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto value = numeric(text.substr(0, dot));
    if (!value) return std::nullopt;
    *fields[i] = *value;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  for (std::size_t i = 0; i < build.size(); ++i) s += (i == 0 ? "+" : ".") + build[i];
  return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A version without a prerelease ranks above one with it: 1.0.0 > 1.0.0-rc, since true > false.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    const auto& x = a.pre[i];
    const auto& y = b.pre[i];
    bool xn = is_digits(x), yn = is_digits(y);
    if (xn && yn) {
      // With leading zeros excluded, the shorter number is smaller and equal lengths compare as
      // text, so "9" < "10" without converting.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      // Numeric identifiers rank below alphanumeric ones.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, the longer list ranks higher: "alpha" < "alpha.1".
  return a.pre.size() <=> b.pre.size();
}

}  // namespace minro::platform
