// Base of every popup: the show and close scale animation of its panel, the fitting to the screen
// height, and the guards that make each paying or crediting action run once per showing.
//
// The contract of a popup class: its own Show…(data, completion) fills the view, plays its sound
// and calls ShowPopup with a chain of its OnPopupShow (which calls RecordShowing) and the caller's
// completion; its ClosePopup override calls the base with a chain of its OnPopupClose (ForgetShowing,
// OnCloseAction, then hide or destroy) and the caller's completion.
#pragma once

#include <functional>
#include <vector>

#include "frame/app_manager.h"
#include "platform/core/handle.h"

namespace qv {

class Button;
class GameObject;

class AppPopup : public AppManager {
 public:
  // Its id in the popup registry (AppPopupsManager::PopupId); 0 for a test popup.
  virtual int popupId() const { return 0; }

  // Base show: fit the scale, draw above every other popup, make it active and grow the panel in
  // (0.3 s, out-back); the completion runs when the animation ends, unless the popup was closed
  // or shown again before that.
  virtual void ShowPopup(std::function<void()> completion);
  // Base close: shrink the panel (0.1 s, flash), then hide the popup and run the completion. The
  // buttons take no clicks from here on; a second close while one runs is ignored.
  virtual void ClosePopup(std::function<void()> completion);
  void UpdatePopupScaleIfNeeded();

  // The popup's own object is active.
  bool IsVissible() const;
  bool isClosing() const { return closing_; }
  // Counts the showings; a completion can tell whether it still belongs to the current one.
  int showingSerial() const { return showSerial_; }

  // Registry: record this popup as showing (only while it is visible and not closing), or forget it.
  void RecordShowing();
  void ForgetShowing();
  // The end of a close: forget the record, hide and/or destroy the popup (destroying waits for the
  // frame's end), then run OnCloseAction, taken first so that it may set a new one.
  enum class CloseEnd { Hide, Destroy, HideAndDestroy };
  void FinishClose(CloseEnd end);

  // Once per showing: the first call returns true and switches every button of the popup off; later
  // calls (a double tap, a tap during the close animation) return false until the next ShowPopup.
  bool TryBeginAction();
  // An action that did not go through (a video that failed) gives the buttons back.
  void EndAction();
  // A click listener that runs through TryBeginAction.
  void AddOnceListener(Button* button, std::function<void()> action);

  void OnDestroy() override;

  // Wired by the template
  bool allowPopupScaling = false;
  float DefaultScale = 1;
  GameObject* goPopupView = nullptr;
  std::function<void()> OnCloseAction;
  float toScale = 1;
  bool isScaleValueCalculated = false;

 private:
  void SetButtonsOff();
  void GiveButtonsBack();

  bool closing_ = false;
  bool actionTaken_ = false;
  int showSerial_ = 0;
  std::vector<WeakRef<Button>> switchedOff_;
};

}  // namespace qv
