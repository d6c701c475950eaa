// The shortcut service the global-shortcut plugin offers to the program (found with
// AppHandle::service<GlobalShortcutService>()): registers system-wide shortcuts whose
// presses and releases go to the plugin's one handler.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/core/app.hpp"
#include "platform/core/result.hpp"
#include "platform/plugins/global_shortcut/accelerator.hpp"
#include "platform/plugins/global_shortcut/key_grabber.hpp"
#include "platform/plugins/global_shortcut/shortcut_event.hpp"

namespace minro::platform::global_shortcut {

class GlobalShortcutService : public std::enable_shared_from_this<GlobalShortcutService> {
 public:
  GlobalShortcutService(AppHandle app, ShortcutHandler handler);
  GlobalShortcutService(const GlobalShortcutService&) = delete;
  GlobalShortcutService& operator=(const GlobalShortcutService&) = delete;

  // Main thread, once: makes the key grabber. When it cannot be made (no X11 display),
  // every registration later fails with the reason.
  void start(const KeyGrabberFactory& make_grabber);

  // Each call may come from any thread; the work is done on the main thread, and a call
  // from another thread waits for it.
  // An error for a text that is not a shortcut, one already registered, a combination the
  // system refuses (another program holds it) or a session without global shortcuts.
  Result<> register_shortcut(std::string_view accelerator);
  // Nothing happens for a shortcut that is not registered; an error for a text that is not a shortcut.
  Result<> unregister(std::string_view accelerator);
  Result<> unregister_all();
  Result<bool> is_registered(std::string_view accelerator);

 private:
  template <class T>
  Result<T> on_main_thread(std::move_only_function<Result<T>()> task);
  void deliver(const Shortcut& shortcut, ShortcutState state);

  AppHandle app_;
  ShortcutHandler handler_;
  // Main thread only.
  std::unique_ptr<KeyGrabber> grabber_;
  std::optional<Error> unavailable_;
  std::set<Shortcut> registered_;
};

}  // namespace minro::platform::global_shortcut
