#include "engine/ui/UiLayoutSystem.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
  auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
}

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* up = t.parent(); up; up = up->parent()) ++depth;
  return depth;
}

}  // namespace

UiLayoutSystem& UiLayoutSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<UiLayoutSystem>()) return *existing;
  return world.AddSystem(std::make_unique<UiLayoutSystem>());
}

void UiLayoutSystem::Register(RectTransform& rect) {
  if (rect.layout_) return;
  rect.layout_ = this;
  ++rects_;
  // Every rectangle may change in one frame: room for all of them, made as they wake.
  if (dirty_.capacity() < rects_) {
    dirty_.reserve(2 * rects_);
    pending_.reserve(2 * rects_);
  }
  if (rect.dirty_) Queue(rect);
}

void UiLayoutSystem::Unregister(RectTransform& rect) {
  if (rect.layout_ != this) return;
  if (rect.queued_) EraseOne(dirty_, &rect);
  rect.queued_ = false;
  rect.layout_ = nullptr;
  --rects_;
}

void UiLayoutSystem::Queue(RectTransform& rect) {
  rect.queued_ = true;
  dirty_.push_back(&rect);
}

void UiLayoutSystem::Register(Canvas& canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
    canvases_.push_back(&canvas);
  }
}

void UiLayoutSystem::Unregister(Canvas& canvas) {
  EraseOne(canvases_, &canvas);
}

void UiLayoutSystem::UpdateCanvasRoots(World& world) {
  const Screen& screen = world.screen;
  for (Canvas* canvas : canvases_) {
    const bool overlay = canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    // A world-space canvas (the many labels in a level) that was never a root has nothing to
    // place and nothing to give back.
    if (!overlay && !canvas->layoutRoot_) continue;
    auto* rect = canvas->GetComponent<RectTransform>();
    if (!rect) continue;
    const bool root = overlay && !canvas->NestedAsLastSeen();
    canvas->layoutRoot_ = root;
    if (rect->drivenByCanvas_ != root) {
      rect->drivenByCanvas_ = root;
      rect->MarkDirty();
    }
    if (!root) continue;

    float factor = 1;
    if (auto* scaler = canvas->GetComponent<CanvasScaler>()) factor = scaler->scaleFactor(screen);
    if (!(factor > 0)) factor = 1;
    const Vector2 pixels{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    const Vector2 canvasSize = pixels / factor;
    const Vector3 centre{pixels.x * 0.5f, pixels.y * 0.5f, 0};
    const Vector3 scale{factor, factor, factor};

    Transform& t = canvas->transform();
    Canvas::Placed& placed = canvas->placed_;
    const std::uint64_t version = t.hierarchyVersion();
    if (!placed.valid || placed.version != version || placed.centre != centre ||
        placed.factor != factor) {
      // Compared with a tolerance: under a parent, position() comes back through a matrix.
      bool moved = false;
      if (Distance(t.position(), centre) > 1e-3f) {
        t.SetPosition(centre);
        moved = true;
      }
      if (!ExactlyEqual(t.rotation(), Quaternion::identity())) {
        t.SetRotation(Quaternion::identity());
        moved = true;
      }
      if (t.localScale() != scale) {
        t.SetLocalScale(scale);
        moved = true;
      }
      // Kept only when nothing had to move: a placement just written is checked again next
      // frame, as before.
      placed = {version, centre, factor, !moved};
    }
    if (rect->sizeDelta_ != canvasSize || rect->pivot_ != Vector2{0.5f, 0.5f} ||
        rect->anchorMin_ != Vector2{} || rect->anchorMax_ != Vector2{}) {
      rect->sizeDelta_ = canvasSize;
      rect->pivot_ = {0.5f, 0.5f};
      rect->anchorMin_ = {};
      rect->anchorMax_ = {};
      rect->MarkDirty();
    }
  }
}

void UiLayoutSystem::LateUpdate(World& world) {
  UpdateCanvasRoots(world);
  pending_.clear();
  for (RectTransform* rect : dirty_) {
    rect->queued_ = false;
    // One laid out early (ForceLayout) is no longer dirty.
    if (rect->dirty_) pending_.emplace_back(Depth(rect->transform()), rect);
  }
  dirty_.clear();
  if (pending_.empty()) return;
  // Parents before children, otherwise in order. An insertion sort: the list is short and a
  // stable sort would allocate a buffer every frame.
  for (std::size_t i = 1; i < pending_.size(); ++i) {
    auto item = pending_[i];
    std::size_t j = i;
    for (; j > 0 && pending_[j - 1].first > item.first; --j) pending_[j] = pending_[j - 1];
    pending_[j] = item;
  }
  // A parent's layout lays out its children too; they are no longer dirty when their turn comes.
  for (const auto& [depth, rect] : pending_) {
    if (rect->dirty_) rect->ApplyLayout(false);
  }
}

}  // namespace engine
