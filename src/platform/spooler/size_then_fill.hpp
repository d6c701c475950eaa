// What the size call of a two-call pair fetched, kept for the fill call that the same thread
// makes next: the pair asks the server once, and the fill finds exactly what was sized. A
// fill that comes without a size call on its thread, or later than a moment after it, is
// answered afresh, so a listing is never older than the listing call itself.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace minro::platform {

template <class T>
class SizeThenFill {
 public:
  static constexpr auto max_age = std::chrono::seconds(1);

  // After a size call: what it fetched, for this thread's next fill call.
  void keep(T value) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Threads that sized and never filled leave nothing behind for long.
    std::erase_if(kept_, [now](const auto& entry) { return now - entry.second.at > max_age; });
    kept_.insert_or_assign(std::this_thread::get_id(), Kept{std::move(value), now});
  }

  // At a fill call: what this thread's last size call kept, when it was a moment ago.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    auto found = kept_.find(std::this_thread::get_id());
    if (found == kept_.end()) return std::nullopt;
    Kept kept = std::move(found->second);
    kept_.erase(found);
    if (std::chrono::steady_clock::now() - kept.at > max_age) return std::nullopt;
    return std::move(kept.value);
  }

 private:
  struct Kept {
    T value;
    std::chrono::steady_clock::time_point at;
  };
  std::mutex mutex_;
  std::map<std::thread::id, Kept> kept_;
};

}  // namespace minro::platform
