// Timed routines: coroutines that pause for some seconds or until the next
// frame. The engine owns each running routine and advances it once per frame;
// a routine ends with the object that started it.
#pragma once
#include <exception>
#include <utility>
#include "platform/core/coro.h"

namespace pf {

class Routine {
 public:
  enum class Wait { None, NextFrame, Seconds };
  struct promise_type {
    Wait wait = Wait::None;
    double seconds = 0;
    Routine get_return_object() {
      return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return bool(h_); }
  bool Done() const { return !h_ || h_.done(); }
  // Runs the routine until its next pause; returns false once it has ended.
  bool Resume() {
    if (Done()) return false;
    h_.promise().wait = Wait::None;
    h_.resume();
    return !h_.done();
  }
  Wait PendingWait() const { return h_ ? h_.promise().wait : Wait::None; }
  double PendingSeconds() const { return h_ ? h_.promise().seconds : 0; }

 private:
  void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
  Handle h_{};
};

// co_await WaitForSeconds(2): resumes in the first frame at least 2 s of game
// time after the pause began.
struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::NextFrame;
  }
  void await_resume() const noexcept {}
};

}  // namespace pf
