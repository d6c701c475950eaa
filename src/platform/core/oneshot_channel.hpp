// A channel with room for exactly one message, one sending end and one receiving end.
// Sending never waits. The receiving task awaits the message, or learns that the sending
// end was dropped without sending.
#pragma once

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace minro::platform::oneshot {

namespace detail {
template <class T>
struct State {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  // Set while the receiver waits; called once with the value or nothing.
  std::move_only_function<void(std::optional<T>)> waiter;

  void wake(std::unique_lock<std::mutex>& lock) {
    if (!waiter) return;
    auto w = std::move(waiter);
    waiter = nullptr;
    auto v = std::move(value);
    value.reset();
    lock.unlock();
    w(std::move(v));
  }
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { close(); }

  // Offers the one message without waiting and gives up the sending end. False when the
  // channel is full or the receiving end is gone: the message is then dropped.
  bool send(T message) && {
    auto state = std::move(state_);
    if (!state) return false;
    std::unique_lock lock(state->mutex);
    state->sender_gone = true;
    if (state->receiver_gone || state->value) {
      return false;
    }
    state->value = std::move(message);
    state->wake(lock);
    return true;
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  void close() {
    if (auto state = std::move(state_)) {
      std::unique_lock lock(state->mutex);
      state->sender_gone = true;
      state->wake(lock);
    }
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      state_->value.reset();
    }
  }

  // The message, or nothing when the sending end was dropped without sending. Once only.
  // (Not itself a coroutine: g++ 12 mishandles temporaries inside co_await expressions.)
  asio::awaitable<std::optional<T>> receive() {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<T>)>(Initiation{state_},
                                                                                        asio::use_awaitable);
  }

 private:
  struct Initiation {
    std::shared_ptr<detail::State<T>> state;
    template <class Handler>
    void operator()(Handler handler) const {
      auto shared = std::make_shared<Handler>(std::move(handler));
      auto resume = [shared](std::optional<T> v) {
        auto ex = asio::get_associated_executor(*shared);
        asio::post(ex, [shared, v = std::move(v)]() mutable { (*shared)(std::move(v)); });
      };
      std::unique_lock lock(state->mutex);
      if (state->value || state->sender_gone) {
        auto v = std::move(state->value);
        state->value.reset();
        lock.unlock();
        resume(std::move(v));
        return;
      }
      state->waiter = std::move(resume);
    }
  };

  std::shared_ptr<detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace minro::platform::oneshot
