// The lose popup: one revive per attempt for 300 coins or a rewarded video, else the failure panel
// with retry and home; the failure is recorded for the adaptive difficulty.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Label;

class LosePopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "LosePopup";
  static void RegisterTemplate();
  static LosePopup* Get();

  int popupId() const override;
  void ShowPopup(bool reviveDone, std::function<void()> completion);
  void ClosePopup(std::function<void()> completion) override;
  bool failureRecorded() const { return failureRecorded_; }

  // Wired by the template
  GameObject *goOutOfBox = nullptr, *goLevelFail = nullptr;
  Label* txtCoinsToRevive = nullptr;
  Button *btnContinueAd = nullptr, *btnContinueWithCoin = nullptr, *btnCloseOutOfBox = nullptr;
  Button *btnHome = nullptr, *btnRestart = nullptr;

 private:
  using AppPopup::ShowPopup;
  void ReviveWithCoins();
  void ReviveWithVideo();
  void GiveUp();
  void RecordFailure();
  void Leave(bool home);
  void OnPopupClose();

  bool _isReviveAlreadyDone = false;
  bool failureRecorded_ = false;
  bool gaveUp_ = false;
  bool wired_ = false;
};

}  // namespace qv
