// The "global-shortcut" plugin: system-wide shortcuts, all served by the one handler the
// plugin is built with. Its set-up makes the key grabber on the main thread and offers
// the GlobalShortcutService; its commands (register, unregister, unregister_all,
// is_registered) reach that service.
#pragma once

#include <memory>

#include "platform/core/plugin.hpp"
#include "platform/plugins/global_shortcut/global_shortcut_service.hpp"
#include "platform/plugins/global_shortcut/key_grabber.hpp"
#include "platform/plugins/global_shortcut/shortcut_event.hpp"

namespace minro::platform::global_shortcut {

inline constexpr std::string_view plugin_name = "global-shortcut";

// No shortcuts are registered in advance; the program registers them through the service.
std::unique_ptr<Plugin> make_global_shortcut_plugin(ShortcutHandler handler,
                                                    KeyGrabberFactory make_grabber = make_x11_key_grabber);

}  // namespace minro::platform::global_shortcut
