// The global shortcut's handler: minimizes the main window when the user is looking at it,
// and otherwise brings it back full screen and focused.
#pragma once

#include "platform/core/app.hpp"
#include "platform/plugins/global_shortcut/shortcut_event.hpp"

namespace minro {

inline constexpr std::string_view main_window_label = "main";

// Acts on presses only. Window questions that fail count as false; window operations that
// fail are passed over.
void toggle_main_window(const platform::AppHandle& app, const platform::global_shortcut::Shortcut& shortcut,
                        const platform::global_shortcut::ShortcutEvent& event);

}  // namespace minro
