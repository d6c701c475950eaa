// The main thread is the thread that runs the GLib main loop. Work handed over from other
// threads runs there, one function at a time, in the order it was posted.
#pragma once

#include <functional>

namespace minro::platform::main_thread {

// Records the calling thread as the main thread (done once, before the loop runs).
void bind_current_thread();
bool is_current();

// Queues `fn` to run on the main thread's loop. Safe from any thread, the main thread
// included (it then runs on a later turn of the loop, never inside the caller).
void post(std::move_only_function<void()> fn);

// Runs queued functions and other due loop work until `done` holds; for code that waits
// on the main thread without a running loop (tests, start-up).
void run_until(const std::function<bool()>& done);
// Runs what is due on the main loop now, without waiting.
void run_pending();

}  // namespace minro::platform::main_thread
