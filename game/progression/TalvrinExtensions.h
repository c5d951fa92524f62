#pragma once

#include <cassert>
#include <functional>
#include <span>
#include <vector>

#include "engine/platform/Random.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace Talvrin::Extensions {

// Random picks on the engine's one generator (lower bound included, upper excluded).
class TalvrinExtensions {
 public:
  template <class T>
  static int GetRandomIndex(std::span<const T> array) {
    return engine::Random::Range(0, static_cast<int>(array.size()));
  }
  template <class T>
  static int GetRandomIndex(const std::vector<T>& array) {
    return GetRandomIndex(std::span<const T>(array));
  }

  // The list must not be empty.
  template <class T>
  static const T& GetRandomItem(const std::vector<T>& list) {
    assert(!list.empty());
    return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
  }

  // The element at itemIndex when it is within the list, else the first (a negative index,
  // which only a damaged save record can hold, also gives the first). The list must not be empty.
  template <class T>
  static const T& GetItemNOrZero(const std::vector<T>& list, int itemIndex) {
    assert(!list.empty());
    bool within = itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < list.size();
    return within ? list[static_cast<std::size_t>(itemIndex)] : list[0];
  }

  // The screens' image motions. Each tween starts at once and is returned.
  // Fades the image's alpha to `alpha` over `seconds`, linear (callers may set another ease).
  static engine::TweenHandle FadeAlpha(engine::Image& image, float alpha, float seconds);
  // Sets the image's alpha and keeps its colour.
  static void SetAlpha(engine::Image& image, float a);
  // Fades the image in from 0 to the alpha it has now, over 0.3 s, linear.
  static engine::TweenHandle ShowObjectAnimation(engine::Image& image);
  // One bounce of the element's scale: from 1 to 1.1 and back, 0.4 s in all.
  static engine::TweenHandle OnceBounceObjectAnimation(engine::RectTransform& element);
  // Fades the image out over 0.3 s, linear, then calls the callback when one is given.
  static engine::TweenHandle HideObjectAnimation(engine::Image& image,
                                                 std::function<void()> onCompleteCallback = {});
};

}  // namespace Talvrin::Extensions
