/*
 * Passes handle calls on to the tween slot they name, once TweenSystem::Get has confirmed that the
 * slot is still in use under the handle's generation. Plain settings and the playing flag are
 * written straight into the tween. Killing, completing and restarting go through the system,
 * because they also touch the animated value, the callbacks or the slot lists. The setters return
 * this same handle, stale or not, so a chain of them needs no checks.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/tween/TweenSystem.h"

namespace engine {

bool TweenHandle::IsActive() const {
  return system_ && system_->Get(*this);
}

bool TweenHandle::IsPlaying() const {
  const auto* t = system_ ? system_->Get(*this) : nullptr;
  return t && t->playing && !t->completed;
}

void TweenHandle::Kill() {
  // Release takes a bare index and knows nothing of generations, so without Get a stale handle
  // would free the slot's next tween.
  if (system_ && system_->Get(*this)) system_->Release(index_);
}

void TweenHandle::Complete() {
  if (system_ && system_->Get(*this)) system_->Complete(index_);
}

void TweenHandle::Pause() {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->playing = false;
}

void TweenHandle::Play() {
  // A completed tween is left alone; only Restart clears the completed flag.
  if (auto* t = system_ ? system_->Get(*this) : nullptr; t && !t->completed) t->playing = true;
}

void TweenHandle::Restart() {
  if (system_ && system_->Get(*this)) system_->Restart(index_);
}

float TweenHandle::Elapsed() const {
  const auto* t = system_ ? system_->Get(*this) : nullptr;
  return t ? t->elapsed : 0.0f;
}

float TweenHandle::Duration() const {
  const auto* t = system_ ? system_->Get(*this) : nullptr;
  return t ? t->duration : 0.0f;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->delay = seconds > 0 ? seconds : 0;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) {
    // So -3 becomes -1, 0 becomes 1 and 5 stays 5.
    t->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    t->loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->unscaled = unscaled;
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->onComplete = std::move(callback);
  return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> callback) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->onUpdate = std::move(callback);
  return *this;
}

TweenHandle& TweenHandle::SetAutoKill(bool autoKill) {
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->autoKill = autoKill;
  return *this;
}

TweenHandle& TweenHandle::SetTarget(const Object& target) {
  // Replaces only the target; the owner set at creation still ends the tween when it is destroyed.
  if (auto* t = system_ ? system_->Get(*this) : nullptr) t->target.SetObject(&target);
  return *this;
}

}  // namespace engine
