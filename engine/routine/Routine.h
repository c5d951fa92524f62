#pragma once

#include <array>
#include <coroutine>
#include <cstddef>
#include <string_view>
#include <utility>

#include "engine/routine/FramePool.h"
#include "engine/routine/RoutineHandle.h"

namespace engine {

class Component;
class GameObject;
class Object;

// Where a routine's steps after the first run: each frame after the behaviours' Update (and
// the animators), before the tweens; or inside each fixed step after the behaviours'
// FixedUpdate, before the physics step.
enum class RoutineStep : int { Update, FixedUpdate };
constexpr auto EnumNames(RoutineStep) {
  return std::array<std::string_view, 2>{"Update", "FixedUpdate"};
}

// `co_await WaitForSeconds(s)`: resumes once `s` seconds of scaled game time have passed in the
// routine's step (frame time or fixed time). A wait of zero or less still gives up the current
// step, like NextFrame; with a time scale of 0 a positive wait never ends.
struct WaitForSeconds {
  explicit WaitForSeconds(float waitSeconds) : seconds(waitSeconds) {}
  float seconds;
};

// `co_await NextFrame()`: resumes at the routine's next step (the next frame, or the next fixed
// step for a fixed routine).
struct NextFrame {};

// The return type of a timed routine, written as a coroutine:
//
//   engine::Routine Flash(Image& image) {
//     image.color = Color::red();
//     co_await engine::WaitForSeconds(0.5f);
//     image.color = Color::white();
//   }
//   engine::Routines::Start(*this, Flash(image));
//
// Calling the function only creates the suspended routine; Routines::Start hands it to the
// world, which then owns it. A routine that is never started is discarded with its frame.
// Only WaitForSeconds and NextFrame can be awaited (a routine cannot await another routine).
class [[nodiscard]] Routine {
 public:
  class promise_type {
   public:
    // Frames come from the pool, so that starting a routine again reuses an ended one's.
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      FramePool::Release(frame, size);
    }

    Routine get_return_object() noexcept {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Suspended until Start runs the first step.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Kept suspended at the end so that the system, not the coroutine, frees the frame.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // An exception ends the routine with an error in the log; it never reaches the frame loop.
    void unhandled_exception() noexcept;

    std::suspend_always await_transform(WaitForSeconds wait) noexcept {
      // NaN counts as no wait rather than one that never ends.
      waitSeconds_ = wait.seconds > 0 ? wait.seconds : 0;
      return {};
    }
    std::suspend_always await_transform(NextFrame) noexcept {
      waitSeconds_ = 0;
      return {};
    }

   private:
    friend class RoutineSystem;
    float waitSeconds_ = 0;
    const GameObject* owner_ = nullptr;  // named in the error when the routine throws
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Discard();
      frame_ = std::exchange(other.frame_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Discard(); }

  // False once handed to Start (or moved from).
  bool valid() const { return static_cast<bool>(frame_); }

 private:
  friend class RoutineSystem;
  explicit Routine(std::coroutine_handle<promise_type> frame) : frame_(frame) {}

  std::coroutine_handle<promise_type> Release() { return std::exchange(frame_, {}); }
  void Discard() {
    if (frame_) std::exchange(frame_, {}).destroy();
  }

  std::coroutine_handle<promise_type> frame_;
};

// Starting routines.
class Routines {
 public:
  Routines() = delete;

  // Runs the routine's first step at once, up to its first co_await, then hands it to the
  // RoutineSystem of the owner's world. The routine stops, its frame destroyed without resuming,
  // when the owner is destroyed or the owner's game object becomes inactive (at once: switched
  // back on before the next step, it stays stopped). Disabling the owner behaviour leaves it
  // running. An owner that is inactive, being destroyed or not in a world gets an error and the
  // routine is discarded.
  static RoutineHandle Start(const Component& owner, Routine routine,
                             RoutineStep step = RoutineStep::Update);
  // Stops every routine the object owns (a game object: those of all its components); returns
  // how many.
  static int StopAll(const Object& owner);
};

}  // namespace engine
