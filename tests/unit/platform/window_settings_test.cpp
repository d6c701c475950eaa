// The reader of a window entry: camelCase and kebab-case keys, the framework's defaults
// for what the entry leaves out, and the title-bar style compared in lower case.
#include "platform/core/window_settings.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace minro::platform {
namespace {

// An empty object sets nothing, so every field must equal a default-constructed WindowSettings.
TEST(WindowSettingsReader, FillsWhatTheEntryLeavesOutWithTheDefaults) {
  auto read = read_window_settings(Json::object());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, WindowSettings{});
}

// Each case pairs an entry with a predicate over only the fields that entry sets; the last case
// reads camelCase keys in the same way.
TEST(WindowSettingsReader, AcceptsKebabCaseKeys) {
  struct Case {
    std::string entry;
    std::function<bool(const WindowSettings&)> holds;
  };
  const std::vector<Case> cases = {
      {R"({"min-width": 900, "min-height": 600})",
       [](const WindowSettings& s) { return s.min_width == 900 && s.min_height == 600; }},
      {R"({"user-agent": "UA"})", [](const WindowSettings& s) { return s.user_agent == "UA"; }},
      {R"({"hidden-title": true})", [](const WindowSettings& s) { return s.hidden_title; }},
      {R"({"title-bar-style": "overlay"})",
       [](const WindowSettings& s) { return s.title_bar_style == TitleBarStyle::overlay; }},
      {R"({"drag-drop-enabled": false})", [](const WindowSettings& s) { return !s.drag_drop_enabled; }},
      {R"({"visible-on-all-workspaces": true})", [](const WindowSettings& s) { return s.visible_on_all_workspaces; }},
      {R"({"limit-navigations-to-app-bound-domains": true})",
       [](const WindowSettings& s) { return s.limit_navigations_to_app_bound_domains; }},
      {R"({"minWidth": 900, "hiddenTitle": true})",
       [](const WindowSettings& s) { return s.min_width == 900 && s.hidden_title; }},
  };
  // SCOPED_TRACE tags any failure with the entry text, since all cases share one assertion.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto read = read_window_settings(Json::parse(c.entry));
    // On failure the reader's error message is streamed into the report, so a refused entry shows
    // why.
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_TRUE(c.holds(*read));
  }
}

TEST(WindowSettingsReader, RefusesAKeyOfTheWrongType) {
  // A string where a number belongs, a number under "create", and an array instead of an object
  // must each give no value rather than a partial result.
  for (std::string entry : {R"({"min-width": "wide"})", R"({"create": 1})", R"([])"}) {
    EXPECT_FALSE(read_window_settings(Json::parse(entry)).has_value()) << entry;
  }
}

TEST(TitleBarStyle, IsComparedInLowerCaseAndFallsBackToVisible) {
  struct Case {
    std::string text;
    TitleBarStyle style;
  };
  // Matching ignores case but does not trim: a leading space, the empty string and "hidden" all
  // fall back to visible.
  for (const auto& c : std::vector<Case>{{"overlay", TitleBarStyle::overlay},
                                         {"OVERLAY", TitleBarStyle::overlay},
                                         {"Transparent", TitleBarStyle::transparent},
                                         {"visible", TitleBarStyle::visible},
                                         {"hidden", TitleBarStyle::visible},
                                         {" overlay", TitleBarStyle::visible},
                                         {"", TitleBarStyle::visible}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_title_bar_style(c.text), c.style);
    // The same text read through the camelCase entry key must give the same style as parsing it
    // directly.
    auto read = read_window_settings(Json{{"titleBarStyle", c.text}});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title_bar_style, c.style);
  }
}

}  // namespace
}  // namespace minro::platform
