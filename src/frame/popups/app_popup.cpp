/*
 * Runs one popup through its showings. ShowPopup and ClosePopup start panel tweens whose end
 * callbacks check showSerial_, so a callback from a showing that is over does nothing. The
 * closing_ and actionTaken_ flags decide whether a tap may still start an action, and switchedOff_
 * remembers which buttons to give back. FinishClose ends the cycle by clearing the registry record
 * before OnCloseAction runs.
 */
#include "frame/popups/app_popup.h"

#include <utility>

#include <cmath>

#include "frame/popups/app_popups_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace qv {

bool AppPopup::IsVissible() const { return gameObject() && gameObject()->activeSelf(); }

void AppPopup::UpdatePopupScaleIfNeeded() {
  // A NaN compares false with everything, so the test against 0 alone would let it through to the
  // tween.
  if (!std::isfinite(DefaultScale) || DefaultScale <= 0) {
    log::Warnf("AppPopup:UpdatePopupScaleIfNeeded => {} has the default scale {}; 1 is used", gameObject()->name(),
               DefaultScale);
    DefaultScale = 1;
  }
  if (!allowPopupScaling) {
    toScale = DefaultScale;
    return;
  }
  // The fit is kept until isScaleValueCalculated is cleared. It is set only after both transforms
  // were found, so a popup that has no parent yet is measured again at its next show.
  if (!goPopupView || isScaleValueCalculated) return;
  auto* panel = goPopupView->GetComponent<RectTransform>();
  auto* parent = goPopupView->parent() ? goPopupView->parent()->GetComponent<RectTransform>() : nullptr;
  if (!panel || !parent) return;
  toScale = ScaleNeededToFitParentHeight(panel, parent, 30, DefaultScale);
  isScaleValueCalculated = true;
}

void AppPopup::ShowPopup(std::function<void()> completion) {
  if (goPopupView) Tween::Kill(goPopupView);  // a close still running is called off
  closing_ = false;
  actionTaken_ = false;
  GiveButtonsBack();
  // Each show and each close takes a new number. If a show takes 1, its close 2 and the next show
  // 3, the completion that still holds 1 is dropped.
  const int serial = ++showSerial_;
  UpdatePopupScaleIfNeeded();
  gameObject()->SetAsLastSibling();
  gameObject()->SetActive(true);
  if (AppPopupsManager* m = AppPopupsManager::Instance()) m->RefreshBackdrop();
  WeakRef<AppPopup> self(this);
  AnimatePopupShow(goPopupView, [self, serial, completion = std::move(completion)] {
    AppPopup* p = self.get();
    // Closed (or shown again) before the animation ended: this showing is over, record nothing.
    if (!p || p->closing_ || p->showSerial_ != serial || !p->IsVissible()) return;
    if (completion) completion();
  }, Ease::OutBack, toScale);
}

void AppPopup::ClosePopup(std::function<void()> completion) {
  if (closing_) {
    log::Infof("AppPopup:ClosePopup => {} is already closing", gameObject()->name());
    return;
  }
  // Set before anything else, so that TryBeginAction refuses taps and EndAction cannot switch the
  // buttons on again during the shrink.
  closing_ = true;
  ++showSerial_;
  SetButtonsOff();
  if (goPopupView) Tween::Kill(goPopupView);
  if (!IsVissible()) {
    // Nothing on screen to animate: the close is over at once.
    closing_ = false;
    if (goPopupView) goPopupView->SetActive(false);
    if (completion) completion();
    return;
  }
  WeakRef<AppPopup> self(this);
  const int serial = showSerial_;
  AnimatePopupClose(goPopupView, [self, serial, completion = std::move(completion)] {
    AppPopup* p = self.get();
    if (!p) return;
    if (p->showSerial_ != serial) return;  // shown again meanwhile
    p->gameObject()->SetActive(false);
    p->closing_ = false;
    // Comes after the popup is hidden, since RefreshBackdrop looks for the popups that are still
    // active.
    if (AppPopupsManager* m = AppPopupsManager::Instance()) m->RefreshBackdrop();
    if (completion) completion();
  }, Ease::Flash, toScale);
}

void AppPopup::RecordShowing() {
  AppPopupsManager* m = AppPopupsManager::Instance();
  if (!m) return;
  if (!IsVissible() || closing_) {
    log::Infof("AppPopup:RecordShowing => {} is no longer showing; not recorded", gameObject()->name());
    return;
  }
  m->UpdateShowingPopups(popupId(), gameObject(), true);
}

void AppPopup::ForgetShowing() {
  if (AppPopupsManager* m = AppPopupsManager::Instance()) m->UpdateShowingPopups(popupId(), gameObject(), false);
}

void AppPopup::FinishClose(CloseEnd end) {
  ForgetShowing();
  std::function<void()> action = std::exchange(OnCloseAction, nullptr);
  if (end != CloseEnd::Destroy) gameObject()->SetActive(false);
  if (end != CloseEnd::Hide) GameObject::Destroy(gameObject());
  // Runs last, so an action that asks the registry for a free screen no longer finds this popup
  // there.
  if (action) action();
}

// Once-per-showing actions

bool AppPopup::TryBeginAction() {
  if (closing_ || actionTaken_) return false;
  actionTaken_ = true;
  SetButtonsOff();
  return true;
}

void AppPopup::EndAction() {
  if (closing_) return;
  actionTaken_ = false;
  GiveButtonsBack();
}

void AppPopup::AddOnceListener(Button* button, std::function<void()> action) {
  if (!button) return;
  WeakRef<AppPopup> self(this);
  button->AddListener([self, action = std::move(action)] {
    AppPopup* p = self.get();
    if (p && p->TryBeginAction() && action) action();
  });
}

void AppPopup::SetButtonsOff() {
  for (Button* b : gameObject()->GetComponentsInChildren<Button>(true)) {
    // Only buttons that were on are remembered. One that the popup itself had disabled stays
    // disabled after GiveButtonsBack, and a second call adds nothing to the list.
    if (!b->interactable()) continue;
    b->SetInteractable(false);
    switchedOff_.emplace_back(b);
  }
}

void AppPopup::GiveButtonsBack() {
  for (auto& ref : switchedOff_)
    if (Button* b = ref.get()) b->SetInteractable(true);
  switchedOff_.clear();
}

void AppPopup::OnDestroy() {
  // A popup destroyed while recorded must not hold the gate of the deferred popups.
  if (AppPopupsManager* m = AppPopupsManager::Instance()) m->ForgetObject(gameObject());
}

}  // namespace qv
