// The win popup: counts the stars of a won level, fills the chest of stars (opening it at 15),
// offers the level's coins for a rewarded video and leads to the next level or home.
#pragma once

#include <array>
#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class AnimationClipCreator;
class Button;
class GameObject;
class Image;
class Label;

class WinPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "WinPopup";
  static constexpr int kChestCoins = 50;
  static void RegisterTemplate();
  static WinPopup* Get();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;

  int levelWon() const { return _levelWon; }
  int earnedStars() const { return _earnedStars; }
  int earnedCoins() const { return _earnedCoins; }
  int starsAnimated() const { return _starsAnimated; }
  bool canOpenChestBox() const { return _canOpenChestBox; }

  // Wired by the template
  GameObject* goButtonsContainer = nullptr;
  Image* imgChestProgressFiller = nullptr;
  Image* imgChestBox = nullptr;
  Button *btnHome = nullptr, *btnContinue = nullptr, *btnAd = nullptr;
  Label* txtTitle = nullptr;
  Label *txtWinInfo = nullptr, *txtAdCoinsReward = nullptr, *txtChestProgress = nullptr;
  AnimationClipCreator *clipFireworks = nullptr, *clipConfetti = nullptr;
  std::array<Image*, 3> listStars{};

 private:
  void DataInitialization();
  void OnPopupShow();
  void ShowNextStar();
  void AnimateStar(Image* star, std::function<void()> next);
  void AnimateButton(Button* button, bool fromBelow, float fromX, std::function<void()> completion);
  void ButtonsEntrance();
  void OpenChestBox();
  void OnHome(bool home);
  void OnVideo();
  void ShowChestLabel(int stars);
  void OnPopupClose();

  int _levelWon = 0, _earnedStars = 0, _earnedCoins = 0, _starsAnimated = 0, _oldChestStars = 0;
  bool _canOpenChestBox = false;
  bool wired_ = false;
  bool videoTaken_ = false;
};

}  // namespace qv
