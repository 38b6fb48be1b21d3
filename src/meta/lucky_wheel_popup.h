// The lucky wheel: eight slices drawn by fixed weights before the wheel moves, 50-coin spins and a
// video spin once every four hours; the prize goes through the reward popup.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frame/popups/app_popup.h"
#include "meta/wheel_spin.h"
#include "state/app_default_enums.h"

namespace qv {

class AnimationClipCreator;
class Button;
class GameObject;
class Label;

class LuckyWheelPopup : public AppPopup {
 public:
  enum class Elements { Coin1 = 1, Coin2 = 2, Undo1 = 3, Undo2 = 4, Hint1 = 5, Hint2 = 6, Shuffle1 = 7, Shuffle2 = 8 };

  static constexpr const char* kTemplateName = "LuckyWheelPopup";
  static constexpr int kSpinPrice = 50;
  static constexpr int kSlices = 8;
  static constexpr int kTurns = 6;
  static constexpr float kSpinSeconds = 3;
  static constexpr float kPrizeDelaySeconds = 2;
  static constexpr int64_t kVideoCooldownSeconds = 14400;

  static void RegisterTemplate();
  // A new popup from the template; nullptr when it cannot be built.
  static LuckyWheelPopup* Create();

  // The wheel, slice by slice.
  static const std::array<Elements, kSlices>& PhysicalW();
  static const std::array<int, kSlices>& ProbabilityW();
  static int64_t PayTable(Elements kind);
  static HelpType GetResultType(Elements kind);
  // The slice of a draw r (0 ≤ r < 550): the first whose running sum of weights exceeds r.
  static int SliceForDraw(int r);

  int popupId() const override;
  void ShowPopup(bool canSpinByAd, std::function<void()> completion);
  void ClosePopup(std::function<void()> completion) override;
  void ButtonsTapAction(Button* button);

  bool isWheelSpinning = false;
  bool spinAllowed() const { return _isSpinAllowed; }
  bool spinByRewardAd() const { return _spinByRewardAd; }
  int spinCount() const { return _spinCount; }
  const std::optional<WheelSpinOutputData>& lastOutput() const { return _wheelSpinOutput; }
  HelpType resultType() const { return _resultType; }

  // Wired by the template
  GameObject* goTotalCoins = nullptr;
  Label* txtTotalCoins = nullptr;
  Label* txtSpinWithCoins = nullptr;
  Button* btnSpinWithAd = nullptr;
  Button* btnSpinWithCoins = nullptr;
  Button* btnClose = nullptr;
  WheelSpin* wSpin = nullptr;
  AnimationClipCreator* clipWheelAnims = nullptr;
  std::vector<Label*> labelWheelValues;

  void OnDestroy() override;

 private:
  using AppPopup::ShowPopup;
  void OnPopupShow();
  void OnWheelAppeared();
  void StartWheelSpin(bool byRewardAd);
  void SetWheelSpinOutput();
  void OnWheelAnimationComplete();
  void OnPopupClose();

  bool _isSpinAllowed = true;
  bool _canSpinByAd = false;
  bool _spinByRewardAd = false;
  bool wired_ = false;
  std::optional<WheelSpinOutputData> _wheelSpinOutput;
  HelpType _resultType = HelpType::None;
  int _spinCount = 0;
  uint64_t coinsListener_ = 0;
  std::array<Vec3, 4> laidOut_{};
  bool laidOutKnown_ = false;
};

}  // namespace qv
