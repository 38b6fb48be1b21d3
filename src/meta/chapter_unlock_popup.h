// The chapter unlock popup: congratulates on a new chapter and pays its reward (250 coins, 500
// after a video) once per chapter; the chapter counts as paid when the coins are credited.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class Label;
class LocalizeDynamicText;

class ChapterUnlockPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "ChapterUnlockPopup";
  static constexpr int CoinsRewardOnChapterCompletion = 250;

  static void RegisterTemplate();
  static ChapterUnlockPopup* Create();

  // The per-chapter collected flag (preference "QvChapterRewardCollected_<chapter>").
  static bool IsChapterRewardCollected(int chapter);
  static void SetChapterRewardCollected(int chapter);
  // The board's rule: the first level of a chapter from chapter 2 on, while its reward is unpaid.
  static bool CanOfferForLevel(int level);
  // Opens the popup for the chapter of the level (nothing when it was paid).
  static void ShowForLevel(int level);

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  int currentPage() const { return _currentPage; }
  int rewardMultiplier() const { return _rewardMultiplier; }

  // Wired by the template
  Label* txtReward = nullptr;
  Label* txtRewardWithAd = nullptr;
  LocalizeDynamicText* txtChapterName = nullptr;
  Button* btnCollect = nullptr;
  Button* btnCollectWithAd = nullptr;

 private:
  void DataInitialization();
  void CollectChapterCompletionReward();
  void OnPopupClose();

  int _currentPage = 1;
  int _rewardMultiplier = 1;
  bool wired_ = false;
  int forChapter_ = 0;
};

}  // namespace qv
