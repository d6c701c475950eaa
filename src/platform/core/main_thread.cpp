/*
 * Posted functions go into one process-wide queue. At most one idle source is attached to the
 * default GLib context at a time, and when it fires it drains the whole queue as one batch.
 * `bind_current_thread` records which thread `is_current` compares against.
 */
#include "platform/core/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/c_ptr.hpp"

namespace minro::platform::main_thread {
namespace {

std::atomic<std::thread::id> main_id{};

struct Queue {
  std::mutex mutex;
  std::deque<std::move_only_function<void()>> items;
  bool source_pending = false;
};

Queue& queue() {
  static Queue* q = new Queue();  // outlives every thread that may still post
  return *q;
}

gboolean drain(gpointer) {
  Queue& q = queue();
  std::deque<std::move_only_function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    // The batch is taken and the pending flag cleared under the lock, so anything posted while the
    // batch runs attaches a new source and runs on a later turn.
    batch.swap(q.items);
    q.source_pending = false;
  }
  for (auto& fn : batch) {
    fn();
    // Each function is destroyed right after it runs, releasing its captures before the next one
    // starts.
    fn = nullptr;
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void bind_current_thread() { main_id.store(std::this_thread::get_id()); }

bool is_current() { return main_id.load() == std::this_thread::get_id(); }

void post(std::move_only_function<void()> fn) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.items.push_back(std::move(fn));
  // Only one source is attached at a time; further posts just join the queue that source will
  // drain.
  if (!q.source_pending) {
    q.source_pending = true;
    // After attaching, the context holds its own reference, so releasing this one when the scope
    // ends leaves the source attached.
    c_ptr<GSource, g_source_unref> source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), drain, nullptr, nullptr);
    g_source_attach(source.get(), g_main_context_default());
  }
}

// With TRUE each iteration may block until some source is ready, and `done` is checked again after
// each one.
void run_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(g_main_context_default(), TRUE);
}

void run_pending() {
  // With FALSE it never blocks; the loop stops once an iteration dispatches nothing.
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

}  // namespace minro::platform::main_thread
