// An unbounded channel with many senders and one receiver. The receiver waits until a
// deadline and learns when every sender is gone and nothing is left queued.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

namespace minro::platform::report {

namespace detail {
template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_gone = false;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&&) = delete;
  ~Sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->ready.notify_all();
  }

  // False when the receiver is gone; the message is then dropped.
  bool send(T message) const {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(message));
    state_->ready.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::State<T>> state_;
};

struct TimedOut {};
struct Closed {};

template <class T>
using Received = std::variant<T, TimedOut, Closed>;

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->queue.clear();
  }

  // A queued or arriving message; TimedOut at the deadline; Closed once every sender is
  // gone and the queue is empty.
  Received<T> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    bool ready =
        state_->ready.wait_until(lock, deadline, [this] { return !state_->queue.empty() || state_->senders == 0; });
    if (!state_->queue.empty()) {
      T message = std::move(state_->queue.front());
      state_->queue.pop_front();
      return message;
    }
    if (ready) return Closed{};
    return TimedOut{};
  }

 private:
  std::shared_ptr<detail::State<T>> state_;
};

// The receiver and the first sender.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace minro::platform::report
