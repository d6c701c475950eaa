// What the global-shortcut plugin tells its handler: which shortcut, pressed or released.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/plugins/global_shortcut/accelerator.hpp"

namespace minro::platform {
class AppHandle;
}

namespace minro::platform::global_shortcut {

enum class ShortcutState { pressed, released };

struct ShortcutEvent {
  std::uint32_t id = 0;  // Shortcut::id() of the shortcut that fired
  ShortcutState state = ShortcutState::pressed;
};

// Called on the main thread for every press and release of every registered shortcut.
using ShortcutHandler = std::function<void(const AppHandle&, const Shortcut&, const ShortcutEvent&)>;

}  // namespace minro::platform::global_shortcut
