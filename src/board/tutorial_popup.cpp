/*
 * Drives the tutorial video popup through the notices of its player. ShowPopup binds the notices
 * and asks the player to prepare; the prepared notice starts playback, and the started notice
 * swaps the still picture for the video and may set a timer that closes the popup. An error closes
 * it right away. The notices and the timer hold a WeakRef, because they can arrive after the popup
 * is gone.
 */
#include "board/tutorial_popup.h"

#include <algorithm>
#include <cmath>

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {

namespace {

GameObject* BuildTutorialPopup(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(TutorialPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<TutorialPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {940, 1200});
  popup->imgOutput = UiSkin::Picture("imgOutput", view, "Images/UI/panel_inner", {0, 60}, {800, 900});
  popup->imgStartFrame = UiSkin::Picture("imgStartFrame", view, "Images/Board/hand", {0, 60}, {300, 300});
  popup->imgStartFrame->preserveAspect = true;
  popup->btnOk = BoardPopupSkin::KeyButton("btnOk", view, "Images/UI/btn_primary", {0, -500}, {400, 150}, "generic_btn_ok");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {430, 560}, 120);
  popup->videoPlayer = std::make_unique<NoVideoPlayer>();
  return root;
}

}  // namespace

void NoVideoPlayer::Prepare() {
  // Reports during the call itself, so the handler must be bound before Prepare; the popup then
  // closes while ShowPopup is still running.
  if (errorReceived) errorReceived("this build plays no video");
}

void TutorialPopup::RegisterTemplate() {
  Templates::Register(std::string("Popups/") + kTemplateName, BuildTutorialPopup);
}

TutorialPopup* TutorialPopup::Get() {
  return dynamic_cast<TutorialPopup*>(AppPopupsManager::Ensure().ConstructPopupObject(kTemplateName));
}

int TutorialPopup::popupId() const { return AppPopupsManager::PopupIdTutorial; }

void TutorialPopup::OnEnable() { Listen(true); }

void TutorialPopup::OnDisable() {
  Listen(false);
  // Notices are unbound first, so nothing the player reports during its release reaches the popup.
  if (videoPlayer) videoPlayer->Release();
}

// Binding assigns each notice instead of adding to it, so a second call with true replaces the
// handlers and never doubles them.
void TutorialPopup::Listen(bool on) {
  if (!videoPlayer) return;
  TutorialVideoPlayer& v = *videoPlayer;
  if (!on) {
    v.started = v.seekCompleted = v.prepareCompleted = v.loopPointReached = nullptr;
    v.errorReceived = nullptr;
    return;
  }
  WeakRef<TutorialPopup> self(this);
  v.prepareCompleted = [self] {
    if (TutorialPopup* p = self.get()) {
      p->_isDone = false;
      p->videoPlayer->Play();
    }
  };
  v.started = [self] {
    TutorialPopup* p = self.get();
    if (!p) return;
    log::Infof("TutorialPopup:VideoStarted:Length: {}", p->LengthSeconds());
    p->_isDone = false;
    if (p->imgStartFrame) p->imgStartFrame->gameObject()->SetActive(false);
    if (p->_isAutoExitOnFinish) {
      // A replayed video reports its start again; stopping the earlier wait keeps a single timer,
      // counted from the latest start. A 10-second video closes the popup after 12 seconds, one of
      // unknown length (0) after 2.
      if (p->autoExit_) p->StopRoutine(p->autoExit_);
      p->autoExit_ = p->CallAfterWait([self] {
        if (TutorialPopup* q = self.get()) q->ClosePopup(nullptr);
      }, p->LengthSeconds() + 2.0);
    }
  };
  v.loopPointReached = [self] {
    if (TutorialPopup* p = self.get()) p->_isDone = true;
  };
  v.seekCompleted = [self] {
    if (TutorialPopup* p = self.get()) p->_isDone = false;
  };
  v.errorReceived = [self](const std::string& message) {
    TutorialPopup* p = self.get();
    if (!p) return;
    log::Infof("TutorialPopup:ErrorReceived: {}", message);
    p->ClosePopup(nullptr);
  };
}

void TutorialPopup::ShowPopup(std::function<void()> completion) {
  // The popup can be shown more than once, but its listeners are added on the first showing only.
  if (!wired_) {
    wired_ = true;
    AddOnceListener(btnClose, [this] {
      GameHelper::PlaySound("btn_tap_close");
      ClosePopup(nullptr);
    });
    AddOnceListener(btnOk, [this] {
      GameHelper::PlaySound("btn_tap_close");
      ClosePopup(nullptr);
    });
  }
  if (btnClose) btnClose->gameObject()->SetActive(false);
  // The OK button comes back in the completion below, once the base popup has finished appearing.
  if (btnOk) btnOk->gameObject()->SetActive(false);
  if (imgStartFrame) imgStartFrame->gameObject()->SetActive(true);
  WeakRef<TutorialPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    TutorialPopup* p = self.get();
    if (!p) return;
    p->RecordShowing();
    if (p->btnOk) p->btnOk->gameObject()->SetActive(true);
    if (completion) completion();
  });
  // OnEnable can run before a player is assigned, and Listen does nothing then; binding again here
  // ensures that Prepare finds its handlers.
  Listen(true);
  if (videoPlayer) videoPlayer->Prepare();
}

void TutorialPopup::PlayWhenPrepared() {
  if (videoPlayer && videoPlayer->IsPrepared()) videoPlayer->Play();
}

void TutorialPopup::Restart() {
  if (!videoPlayer) return;
  videoPlayer->SetTime(0);
  videoPlayer->Play();
}

void TutorialPopup::SeekToFraction(double fraction) {
  // NaN would pass through the clamp unchanged, so non-finite fractions are dropped first.
  if (!videoPlayer || !std::isfinite(fraction)) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  const double rate = videoPlayer->FrameRate();
  // Turns a share of the frames into seconds: 0.5 of 300 frames at 30 per second seeks to 5. A
  // rate of 0 has no time to seek to.
  if (rate > 0) videoPlayer->SetTime(f * videoPlayer->FrameCount() / rate);
}

void TutorialPopup::SetLooping(bool on) {
  if (videoPlayer) videoPlayer->SetLooping(on);
}

void TutorialPopup::Faster() {
  // Steps by whole units within 0 to 10; from the normal speed of 1, one step down already gives
  // 0.
  if (videoPlayer) videoPlayer->SetPlaybackSpeed(std::clamp(videoPlayer->playbackSpeed() + 1.f, 0.f, 10.f));
}

void TutorialPopup::Slower() {
  if (videoPlayer) videoPlayer->SetPlaybackSpeed(std::clamp(videoPlayer->playbackSpeed() - 1.f, 0.f, 10.f));
}

int TutorialPopup::LengthSeconds() const {
  if (!videoPlayer || videoPlayer->FrameRate() <= 0) return 0;
  const double s = videoPlayer->FrameCount() / videoPlayer->FrameRate();
  // Cuts off the fraction, so 100 frames at 30 per second give 3. The upper bound keeps the cast
  // within int, and NaN fails the comparisons and ends as 0.
  return std::isfinite(s) && s > 0 && s < 1e9 ? static_cast<int>(s) : 0;
}

void TutorialPopup::ClosePopup(std::function<void()> completion) {
  // A wait left running would call ClosePopup a second time; 0 stands for no wait pending.
  if (autoExit_) StopRoutine(autoExit_);
  autoExit_ = 0;
  WeakRef<TutorialPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (TutorialPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void TutorialPopup::OnPopupClose() {
  FinishClose(CloseEnd::Destroy);
}

}  // namespace qv
