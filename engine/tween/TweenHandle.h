#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/tween/Ease.h"

namespace engine {

class Object;
class TweenSystem;

// How a tween plays again: from its start each time, or back and forth.
enum class LoopType : int { Restart, Yoyo };
constexpr auto EnumNames(LoopType) {
  return std::array<std::string_view, 2>{"Restart", "Yoyo"};
}

// A small value naming one tween of a TweenSystem. It goes stale when the tween is killed or
// completes (with auto-kill on); every call on a stale or default handle does nothing. A handle
// must not be used after its world is gone.
class TweenHandle {
 public:
  TweenHandle() = default;

  // Alive: created and neither killed nor auto-killed since.
  bool IsActive() const;
  // Alive, not paused and not complete (waiting out its delay counts as playing).
  bool IsPlaying() const;
  // Stops where it is: no jump to the end and no callback.
  void Kill();
  // Jumps to the end value and runs the completion callback.
  void Complete();
  void Pause();
  void Play();
  // From the beginning, delay included; the start value read at the first start is kept.
  void Restart();
  // Seconds into the current play (delay excluded), and the length of one play.
  float Elapsed() const;
  float Duration() const;

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  // `loops` counts plays; -1 plays for ever. 0 counts as 1.
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Runs on unscaled time, so a time scale of 0 does not stop it.
  TweenHandle& SetUnscaled(bool unscaled);
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenHandle& OnUpdate(std::function<void()> callback);
  // On by default: the tween is removed once complete. Off keeps it for Restart.
  TweenHandle& SetAutoKill(bool autoKill);
  // The object the tween belongs to: Tweens::Kill(target) finds it, and the tween stops quietly
  // (no callback) once the target is destroyed.
  TweenHandle& SetTarget(const Object& target);

  friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

 private:
  friend class TweenSystem;
  TweenHandle(TweenSystem* system, std::uint32_t index, std::uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}

  TweenSystem* system_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace engine
