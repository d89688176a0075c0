#pragma once
// Stepwise routines: C++20 coroutines run on a component. A routine suspends itself with
// `co_await EndOfFrame{}` (resumed once at the end of the frame) or
// `co_await WaitForSeconds{s}` (resumed in the first later frame whose game time has reached
// the wake time, within 10 microseconds; a negative or NaN wait is a wait of 0). Its first
// step runs inside the StartRoutine call that starts it. docs/engine.md has the timing rules.
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/coro.h"

namespace sf {

struct EndOfFrame {};
struct WaitForSeconds {
  float seconds = 0;
};

enum class RoutineWait : uint8_t { None, EndOfFrame, Seconds };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    float seconds = 0;
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    struct Suspend {
      bool await_ready() const noexcept { return false; }
      void await_suspend(coro::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Suspend await_transform(EndOfFrame) noexcept {
      wait = RoutineWait::EndOfFrame;
      return {};
    }
    Suspend await_transform(WaitForSeconds w) noexcept {
      wait = RoutineWait::Seconds;
      seconds = w.seconds;
      return {};
    }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

using RoutineId = uint64_t;

}  // namespace sf
