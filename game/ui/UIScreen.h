#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"

namespace engine {
class GameObject;
class TweenComponent;
}  // namespace engine

namespace game {

using TweenList = std::vector<engine::Ref<engine::TweenComponent>>;

// The base of every screen: one life cycle driven by the UI manager (set-up when created,
// initialise at every level start, show, hide, reset before a reload) and an optional currency
// label with its "show" and "update" animations.
class UIScreen : public engine::Behaviour {
 public:
  // The creation-time set-up; screens that add to it run the base first.
  void Awake() override;
  virtual void InitializeScreen();
  virtual void ShowScreen() {}
  virtual void HideScreen() { HideCurrency(); }
  virtual void ResetScreen();

  // Shows the text on the currency label and replays its "update" animations, when the label
  // is shown; a text sent while it is hidden is dropped.
  void UpdateCurrencyAmountText(std::string_view text);

  // Sorts the tween components of one object by their ids: an id containing `first` (in any
  // letter case) joins the first list, else one containing `second` joins the second.
  static void SortTweens(const engine::GameObject& object, std::string_view first,
                         std::string_view second, TweenList& firstList, TweenList* secondList);
  static void Restart(const TweenList& list);
  static void Pause(const TweenList& list);
  static void Recreate(const TweenList& list);
  static void Play(const TweenList& list);

  engine::Canvas* canvas() const { return _canvas.get(); }
  engine::TextLabel* currencyLabel() const { return currencyAmountLabel.get(); }

 protected:
  void ShowCurrency();

  engine::Ref<engine::Canvas> _canvas;
  engine::Ref<engine::TextLabel> currencyAmountLabel;
  bool tweenListsInitialized = false;

 private:
  void FindCurrencyAmount();
  void HideCurrency();

  TweenList currencyShowAnimation;
  TweenList currencyUpdateAnimation;
};

}  // namespace game
