/*
 * Holds all shortcut state on the main thread. Each public call parses its text on the calling
 * thread, so a bad text fails without a thread hop. It then runs the real work through
 * on_main_thread, which blocks a caller on another thread until the work is done. start links the
 * grabber's key reports to deliver, which forwards only registered shortcuts to the handler. An
 * invariant holds throughout: registered_ gains an entry only after grabber_ has grabbed it, so a
 * non-empty registered_ implies grabber_ is set.
 */
#include "platform/plugins/global_shortcut/global_shortcut_service.hpp"

#include <fmt/format.h>

#include <future>

#include "platform/core/main_thread.hpp"

namespace minro::platform::global_shortcut {

GlobalShortcutService::GlobalShortcutService(AppHandle app, ShortcutHandler handler)
    : app_(std::move(app)), handler_(std::move(handler)) {}

void GlobalShortcutService::start(const KeyGrabberFactory& make_grabber) {
  // The sink holds a weak pointer: the service owns the grabber, so a strong one would form a
  // cycle, and reports arriving after the service is gone are dropped. This only works if the
  // service is already owned by a shared_ptr.
  std::weak_ptr<GlobalShortcutService> weak = weak_from_this();
  auto made = make_grabber([weak](const Shortcut& shortcut, ShortcutState state) {
    if (auto self = weak.lock()) self->deliver(shortcut, state);
  });
  if (made) {
    grabber_ = std::move(*made);
  } else {
    unavailable_ = made.error();
  }
}

template <class T>
Result<T> GlobalShortcutService::on_main_thread(std::move_only_function<Result<T>()> task) {
  // When already on the main thread the task runs directly, because waiting for a queued task from
  // here would block forever.
  if (main_thread::is_current()) return task();
  // Answers exactly once: with the task's result, or with an error when the task is
  // dropped unrun.
  struct Reply {
    std::promise<Result<T>> promise;
    bool sent = false;
    void send(Result<T> result) {
      promise.set_value(std::move(result));
      sent = true;
    }
    ~Reply() {
      if (!sent) promise.set_value(fail("the shortcut task did not run on the main thread"));
    }
  };
  // The Reply lives on the heap and moves into the queued closure, so its destructor runs whenever
  // the closure is destroyed. A dropped task therefore still fulfils the promise instead of
  // leaving answer.get() waiting forever. The captured self keeps the service alive until the task
  // has run.
  auto reply = std::make_unique<Reply>();
  auto answer = reply->promise.get_future();
  if (!app_.run_on_main_thread([self = shared_from_this(), reply = std::move(reply), task = std::move(task)]() mutable {
        reply->send(task());
      })) {
    return fail("the application has ended");
  }
  return answer.get();
}

Result<> GlobalShortcutService::register_shortcut(std::string_view accelerator) {
  auto shortcut = parse_accelerator(accelerator);
  if (!shortcut) return std::unexpected(shortcut.error());
  return on_main_thread<void>([this, shortcut = *shortcut]() -> Result<> {
    // Reaching this point with no grabber means start failed and stored its reason in
    // unavailable_.
    if (!grabber_) return std::unexpected(*unavailable_);
    if (registered_.contains(shortcut)) return fail(fmt::format("{} is already registered", shortcut.text()));
    // The grab is attempted before the insert, so a refused grab leaves registered_ unchanged.
    if (auto grabbed = grabber_->grab(shortcut); !grabbed) return grabbed;
    registered_.insert(shortcut);
    return {};
  });
}

Result<> GlobalShortcutService::unregister(std::string_view accelerator) {
  auto shortcut = parse_accelerator(accelerator);
  if (!shortcut) return std::unexpected(shortcut.error());
  return on_main_thread<void>([this, shortcut = *shortcut]() -> Result<> {
    // Only a shortcut that was actually erased is ungrabbed. By the invariant, grabber_ is set
    // whenever erase finds one.
    if (registered_.erase(shortcut) != 0) grabber_->ungrab(shortcut);
    return {};
  });
}

Result<> GlobalShortcutService::unregister_all() {
  return on_main_thread<void>([this]() -> Result<> {
    for (const Shortcut& shortcut : registered_) grabber_->ungrab(shortcut);
    registered_.clear();
    return {};
  });
}

Result<bool> GlobalShortcutService::is_registered(std::string_view accelerator) {
  auto shortcut = parse_accelerator(accelerator);
  if (!shortcut) return std::unexpected(shortcut.error());
  return on_main_thread<bool>(
      [this, shortcut = *shortcut]() -> Result<bool> { return registered_.contains(shortcut); });
}

// Called by the grabber on the main thread. For example, Control+Shift+space gets id (1|4) << 16 |
// 0x20 = 0x50020.
void GlobalShortcutService::deliver(const Shortcut& shortcut, ShortcutState state) {
  if (!registered_.contains(shortcut) || !handler_) return;
  handler_(app_, shortcut, ShortcutEvent{shortcut.id(), state});
}

}  // namespace minro::platform::global_shortcut
