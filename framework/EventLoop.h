#pragma once
#include <atomic>
#include <functional>

namespace fw {

namespace internal {
// Raised once a slice has passed since the events last ran.
extern std::atomic<bool> yield_due;
// Calls of Yield while the flag was down; every so many the clock is read.
extern std::atomic<unsigned> yield_calls;
// Whether a slice has passed since the events last ran, by the clock.
bool SliceOver();
void RunPendingEvents();
// Runs `fn` on the user-interface thread once no handler is running: not
// while a yield lets the events run, nor inside the event loop of a message
// box or a menu. Callable from any thread; never runs after the runtime ends.
void RunBetweenHandlers(std::function<void()> fn);
// Whether a handler is running below this point: a yield is letting the
// events in, or a message box or a menu runs its own event loop.
bool HandlerRunning();

// A modal loop (a message box, a contextual menu) runs for as long as the
// user takes, while the handler that opened it waits. A service that must not
// hold something that long (the database, a file's read lock) registers here,
// once, what to let go of; every modal loop of the framework calls
// ModalLoopStarting just before it starts, also when a test answers it.
void OnModalLoopStart(std::function<void()> hook);
void ModalLoopStarting();
}  // namespace internal

// Lets the event loop run pending events, at most about once every 5 ms, so
// that long loops stay cheap and the windows stay responsive. Windows are
// painted and answer the window system meanwhile, but the user's input (keys,
// clicks, menu shortcuts) waits until the running handler returns: the user
// cannot start a command in the middle of another one. Timers, posted events
// and activation do run during a yield; a close from the window system waits,
// like the input, for the running handler to return.
// Loops call it once per character, so between slices it is one flag test,
// and a count: a helper thread raises the flag, but on a busy machine it may
// wake tens of milliseconds late, so every 256th call reads the clock too.
inline void Yield() {
  if (internal::yield_due.load(std::memory_order_relaxed)) {
    internal::RunPendingEvents();
    return;
  }
  const unsigned calls = internal::yield_calls.load(std::memory_order_relaxed) + 1;
  internal::yield_calls.store(calls, std::memory_order_relaxed);
  if ((calls & 255u) == 0 && internal::SliceOver()) internal::RunPendingEvents();
}

}  // namespace fw
