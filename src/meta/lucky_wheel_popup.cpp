/*
 * Runs a prize wheel whose spins are paid for with a rewarded video or with coins. After the
 * controls have slid in, a tap settles the payment, the prize is drawn by weight, and only then
 * does the wheel turn to the angle of that prize. A reward popup follows, and closing it makes the
 * wheel ready for another spin. One slice index ties together the label, the prize and the weight.
 * Two flags, isWheelSpinning and _isSpinAllowed, decide whether a tap counts.
 */
#include "meta/lucky_wheel_popup.h"

#include <cmath>
#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/reward_popup.h"
#include "frame/anim/animation_clip_creator.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 980, kPanelH = 1420;
constexpr float kWheelSize = 720;
constexpr float kWheelY = 20;
// The frame's art is drawn around a wheel of 800 pixels.
constexpr float kFrameScale = kWheelSize / 800;
// 0.4 * 720 / 2 puts the labels 144 units from the wheel's centre.
constexpr float kLabelRadius = 0.4f * kWheelSize / 2;

GameObject* BuildWheel(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(LuckyWheelPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<LuckyWheelPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH}, -30);
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "popup_wheel_title");

  // The coin balance.
  Image* bar = UiSkin::Picture("goTotalCoins", view, "Images/Common/coin_bar", {0, 520}, {380, 120});
  bar->preserveAspect = true;
  popup->goTotalCoins = bar->gameObject();
  popup->txtTotalCoins = UiSkin::Text("txtTotalCoins", bar->gameObject(), "0", {30, 2}, {240, 80}, 56, UiSkin::kTextLight);

  // The wheel turns under its frame (a ring of bulbs with the pointer), which stays still.
  GameObject* holder = UiSkin::Rect("goWheelContainer", view, {0, kWheelY}, {kWheelSize, kWheelSize})->gameObject();
  Image* wheel = UiSkin::Picture("imgWheel", holder, "Images/Wheel/wheel", {0, 0}, {kWheelSize, kWheelSize});
  popup->wSpin = wheel->gameObject()->AddComponent<WheelSpin>();
  popup->wSpin->animationCurves = WheelSpin::DefaultCurves();
  for (int i = 0; i < LuckyWheelPopup::kSlices; ++i) {
    // Slices are 45 degrees apart, clockwise from the top, which is why x takes the sine and y the
    // cosine: slice 0 lies at (0, 144) and slice 2 at (144, 0).
    const float a = static_cast<float>(i) * 45.0f * 3.14159265f / 180.0f;
    Label* l = UiSkin::Text("txtSlice" + std::to_string(i), wheel->gameObject(), "+1",
                            {kLabelRadius * std::sin(a), kLabelRadius * std::cos(a)}, {130, 70}, 52, UiSkin::kTextLight);
    // Turning by the negative angle keeps the top of each label pointing outwards; slice 2 is
    // turned by -90 degrees. As children of the wheel picture, the labels spin with it.
    l->gameObject()->SetLocalRotation(-static_cast<float>(i) * 45.0f);
    popup->labelWheelValues.push_back(l);
  }
  GameObject* frameGo = UiSkin::Rect("clipWheelAnims", holder, {0, 0}, {10, 10})->gameObject();
  auto* frame = frameGo->AddComponent<SkeletonClipCreator>();
  frame->AssetName = "wheel_frame";
  frame->FullPath = "Resources/Animations/";
  frame->SeqName = "";
  // 720 / 800 = 0.9 on both axes fits the frame to this wheel.
  frame->Scale = {kFrameScale, kFrameScale};
  // Sorted with the popup layer itself: the frame draws over the wheel in tree order and a popup
  // opened over the wheel (the prize) still covers it.
  frame->SpriteLayerName = "Popup";
  frame->SpriteLayerValue = AppPopupsManager::kLayerOrder;
  frame->Loop = true;
  frame->LoadAnimation();
  popup->clipWheelAnims = frame;
  // The frame carries the pointer; a plain one stands in when the frame cannot be loaded.
  Image* pointer = UiSkin::Picture("imgPointer", holder, "Images/Wheel/wheel_pointer", {0, kWheelSize / 2 + 10}, {100, 125});
  pointer->preserveAspect = true;
  pointer->gameObject()->SetActive(frame->GetAnimationClipObj() == nullptr);

  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kPanelW / 2 - 70, kPanelH / 2 - 40}, 120);
  popup->btnSpinWithAd = BoardPopupSkin::KeyButton("btnSpinWithAd", view, "Images/UI/btn_video", {-220, -520},
                                                   {400, 150}, "popup_wheel_free_spin", 50);
  BoardPopupSkin::PlaceVideoCaption(popup->btnSpinWithAd, 6, 90);  // right of the icon its picture draws
  popup->btnSpinWithCoins = BoardPopupSkin::KeyButton("btnSpinWithCoins", view, "Images/UI/btn_primary", {220, -520},
                                                      {400, 150}, "popup_wheel_spin", 50);
  // The caption is narrowed to 170 units and moved 75 to the left, which frees the right half of
  // the button for the price and the coin.
  if (auto* cap = popup->btnSpinWithCoins->gameObject()->Find("txtCaption"))
    if (auto* rt = cap->GetComponent<RectTransform>()) {
      rt->SetAnchoredPosition({-75, 6});
      rt->SetSizeDelta({170, 90});
    }
  // The price and its coin stay inside the button's rounded end.
  popup->txtSpinWithCoins = UiSkin::Text("txtSpinWithCoins", popup->btnSpinWithCoins->gameObject(), "50", {48, 6},
                                         {80, 80}, 50, UiSkin::kTextLight, TextAnchor::MiddleRight);
  Image* coin = UiSkin::Picture("imgCoin", popup->btnSpinWithCoins->gameObject(), "Images/Common/coin", {130, 6}, {56, 56});
  coin->preserveAspect = true;
  return root;
}

}  // namespace

void LuckyWheelPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildWheel); }

LuckyWheelPopup* LuckyWheelPopup::Create() {
  return AppPopupsManager::Ensure().GetPopup<LuckyWheelPopup>(kTemplateName);
}

// The prize of each slice, in the order of the labels around the wheel. ProbabilityW uses the same
// index, so a change of order here has to be made there too.
const std::array<LuckyWheelPopup::Elements, LuckyWheelPopup::kSlices>& LuckyWheelPopup::PhysicalW() {
  static const std::array<Elements, kSlices> w{Elements::Undo1, Elements::Shuffle1, Elements::Coin1, Elements::Undo2,
                                               Elements::Coin2, Elements::Hint1,    Elements::Shuffle2, Elements::Hint2};
  return w;
}

// Relative weights that add up to 550. Slice 2, worth 25 coins, has 150 of them or about 27
// percent; slice 3 has 30, about 5 percent.
const std::array<int, LuckyWheelPopup::kSlices>& LuckyWheelPopup::ProbabilityW() {
  static const std::array<int, kSlices> w{50, 60, 150, 30, 40, 100, 55, 65};
  return w;
}

// The default covers undo, shuffle and hint, so Undo2 pays one piece just as Undo1 does.
int64_t LuckyWheelPopup::PayTable(Elements kind) {
  switch (kind) {
    case Elements::Coin1: return 25;
    case Elements::Coin2: return 50;
    default: return 1;
  }
}

// Two slices lead to each kind of prize; only for coins do they differ in amount, through
// PayTable.
HelpType LuckyWheelPopup::GetResultType(Elements kind) {
  switch (kind) {
    case Elements::Coin1:
    case Elements::Coin2: return HelpType::Coin;
    case Elements::Undo1:
    case Elements::Undo2: return HelpType::Undo;
    case Elements::Hint1:
    case Elements::Hint2: return HelpType::Hint;
    case Elements::Shuffle1:
    case Elements::Shuffle2: return HelpType::Shuffle;
  }
  return HelpType::None;
}

// Turns a drawn number into a slice by weight. An index outside the wheel becomes slice 0, so the
// result can index the tables without another check.
int LuckyWheelPopup::SliceForDraw(int r) {
  const auto& w = ProbabilityW();
  const int idx = AppHelper::FallingIndexOfNumber(std::vector<int>(w.begin(), w.end()), r);
  return idx < 0 || idx >= kSlices ? 0 : idx;
}

int LuckyWheelPopup::popupId() const { return AppPopupsManager::PopupIdLuckyWheel; }

void LuckyWheelPopup::ShowPopup(bool canSpinByAd, std::function<void()> completion) {
  // Labels, price and listeners are set up at the first showing only; adding the listeners again
  // would make one tap pay for two spins.
  if (!wired_) {
    wired_ = true;
    for (size_t i = 0; i < labelWheelValues.size() && i < PhysicalW().size(); ++i)
      labelWheelValues[i]->SetText("+" + std::to_string(PayTable(PhysicalW()[i])));
    if (txtSpinWithCoins) txtSpinWithCoins->SetText(std::to_string(kSpinPrice));
    for (Button* b : {btnSpinWithAd, btnSpinWithCoins, btnClose})
      if (b) b->AddListener([this, b] { ButtonsTapAction(b); });
    coinsListener_ = AppEventsListener::eventTotalCoinsUpdated.AddListener(this, [this](uint64_t, uint64_t) {
      AppManager::UpdateTotalCoinsLable(txtTotalCoins, true);
    });
  }
  // Stays up until OnWheelAppeared, so taps are held back while the controls are hidden or moving.
  MetaSkin::ShowBlocker(true);
  _canSpinByAd = canSpinByAd;
  // Needs both a loaded video and the caller's permission; either one missing leaves the coin spin
  // as the way to play.
  if (btnSpinWithAd) btnSpinWithAd->SetInteractable(BoardServices::RewardVideoLoaded() && _canSpinByAd);
  isWheelSpinning = false;
  _isSpinAllowed = true;
  AppManager::UpdateTotalCoinsLable(txtTotalCoins, false);
  // Hidden while the panel appears; OnPopupShow turns them on and slides them in from outside the
  // screen.
  for (GameObject* go : {goTotalCoins, btnClose ? btnClose->gameObject() : nullptr,
                         btnSpinWithAd ? btnSpinWithAd->gameObject() : nullptr,
                         btnSpinWithCoins ? btnSpinWithCoins->gameObject() : nullptr})
    if (go) go->SetActive(false);
  GameHelper::PlaySound("popup_appear");
  WeakRef<LuckyWheelPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (LuckyWheelPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void LuckyWheelPopup::OnPopupShow() {
  RecordShowing();
  GameObject* moving[4] = {goTotalCoins, btnClose->gameObject(), btnSpinWithAd->gameObject(), btnSpinWithCoins->gameObject()};
  for (GameObject* go : moving) go->SetActive(true);
  // The resting places are measured once, before the first slide moves anything; a later showing
  // could otherwise measure a control in mid-slide. The forced layout makes the positions current.
  if (!laidOutKnown_) {
    Canvas::ForceUpdateCanvases();
    for (size_t i = 0; i < 4; ++i) laidOut_[i] = moving[i]->localPosition();
    laidOutKnown_ = true;
  }
  Canvas* layer = AppPopupsManager::Ensure().canvas;
  // With the fallback of 1080 by 1920, the coin bar and close button start at y = 960 + 200 = 1160
  // and the spin buttons at x = -740 and 740.
  const Vec2 parent = layer ? layer->size() : Vec2{1080, 1920};
  const float h = parent.y, w = parent.x;
  struct Slide {
    GameObject* go;
    Vec3 from;
    float seconds;
    Ease ease;
  };
  const Slide slides[4] = {
      {goTotalCoins, {laidOut_[0].x, h / 2 + 200, laidOut_[0].z}, 0.175f, Ease::OutBounce},
      {btnClose->gameObject(), {laidOut_[1].x, h / 2 + 200, laidOut_[1].z}, 0.35f, Ease::OutBack},
      {btnSpinWithAd->gameObject(), {-(w / 2 + 200), laidOut_[2].y, laidOut_[2].z}, 0.35f, Ease::OutBack},
      {btnSpinWithCoins->gameObject(), {w / 2 + 200, laidOut_[3].y, laidOut_[3].z}, 0.35f, Ease::OutBack},
  };
  for (size_t i = 0; i < 4; ++i) {
    GameObject* go = slides[i].go;
    // A slide left over from an earlier showing would pull the control against the new one.
    Tween::Kill(go);
    go->SetLocalPosition(slides[i].from);
    DOLocalMove(go, laidOut_[i], slides[i].seconds).SetEase(slides[i].ease);
  }
  WeakRef<LuckyWheelPopup> self(this);
  // The wait equals the longest slide, so input opens when the last control reaches its place.
  CallAfterWait([self] {
    if (LuckyWheelPopup* p = self.get()) p->OnWheelAppeared();
  }, 0.35);
}

// Puts the wheel in its ready state. It is reached after the slide-in, after the prize popup
// closes, and straight away if there is no prize popup.
void LuckyWheelPopup::OnWheelAppeared() {
  isWheelSpinning = false;
  _isSpinAllowed = true;
  if (clipWheelAnims) {
    clipWheelAnims->Loop = true;
    clipWheelAnims->PlayClipSeq(AnimationClipCreator::ActionPlayInLoop, "idle", false, nullptr, true, "default");
  }
  MetaSkin::ShowBlocker(false);
}

void LuckyWheelPopup::ButtonsTapAction(Button* button) {
  if (isWheelSpinning || !_isSpinAllowed || isClosing()) return;  // spinning or showing its prize
  GameHelper::PlaySound(button == btnClose ? "btn_tap_close" : "btn_tap");
  if (button == btnSpinWithAd) {
    if (!btnSpinWithAd->interactable()) return;
    _isSpinAllowed = false;  // one video at a time
    WeakRef<LuckyWheelPopup> self(this);
    BoardServices::ShowRewardVideo([self](bool earned) {
      LuckyWheelPopup* p = self.get();
      if (!p) return;
      if (!earned) {
        p->_isSpinAllowed = true;  // no reward: no spin, the cool-down untouched
        return;
      }
      // The cool-down starts when the video is earned, not when the wheel stops. The button is
      // then turned off and stays so until the next ShowPopup decides again.
      GameHelper::SetSecondsSinceWheelSpinByAd(GameHelper::TimeStamp());
      p->btnSpinWithAd->SetInteractable(false);
      p->StartWheelSpin(true);
    });
  } else if (button == btnSpinWithCoins) {
    // A balance equal to the price is enough. A tap that falls short changes no flag, so the
    // buttons keep working afterwards.
    if (GameHelper::TotalCoins() < static_cast<uint64_t>(kSpinPrice)) {
      log::Info("LuckyWheelPopup:ButtonsTapAction => not enough coins for a spin, opening the shop");
      if (const auto& shop = BoardServices::Get().showShopPage) shop();
      else MetaSkin::ShowNotAvailable();
      return;
    }
    // The price is taken before the prize is drawn.
    GameHelper::UpdateTotalCoinsBy(-kSpinPrice);
    StartWheelSpin(false);
  } else if (button == btnClose) {
    // Shuts out further taps while the popup closes.
    _isSpinAllowed = false;
    // Copied because the completion runs after the popup has been sent to be destroyed. It
    // describes the last spin only: a video spin followed by a coin spin counts as a coin spin.
    const bool byAd = _spinByRewardAd;
    ClosePopup([byAd] {
      const AppDefault::AdsConfig* ads = GameHelper::AdsConfigData ? &*GameHelper::AdsConfigData : nullptr;
      // No interstitial follows a spin that was paid for with a video; otherwise the ads config
      // has to allow it and one has to be ready.
      if (!byAd && ads && ads->interstitial.allow_ads_lucky_wheel && BoardServices::InterstitialReady())
        BoardServices::ShowInterstitial();
    });
  }
}

// Both ways of paying end here, with the payment already settled.
void LuckyWheelPopup::StartWheelSpin(bool byRewardAd) {
  _spinByRewardAd = byRewardAd;
  MetaSkin::ShowBlocker(true);
  isWheelSpinning = true;
  _isSpinAllowed = false;
  if (clipWheelAnims) {
    clipWheelAnims->Loop = false;
    clipWheelAnims->PlayClipSeq(0, "spin_tap", false, nullptr, true, "default");
  }
  // Has to run before DoSpin, which reads the stopping angle from the outcome filled in here.
  SetWheelSpinOutput();
  ++_spinCount;
  GameHelper::PlaySound("wheel_spinning");
  WeakRef<LuckyWheelPopup> self(this);
  wSpin->DoSpin(kSpinSeconds, _wheelSpinOutput->stoppingAngle, [self] {
    if (LuckyWheelPopup* p = self.get()) p->OnWheelAnimationComplete();
  });
}

// Decides the prize before the wheel moves, so the animation shows a result and does not produce
// one. The number is drawn against the sum of the weights, 550, and the slice it falls on gives
// both kind and amount.
void LuckyWheelPopup::SetWheelSpinOutput() {
  const auto& w = ProbabilityW();
  const int sum = AppHelper::SumOfProbabilities(std::vector<int>(w.begin(), w.end()));
  const int r = Engine::Get().RandomRange(0, sum);
  const int idx = SliceForDraw(r);
  const Elements kind = PhysicalW()[static_cast<size_t>(idx)];
  _resultType = GetResultType(kind);
  // Replaces the outcome of the previous spin, so the angle and value read later belong to this
  // draw.
  _wheelSpinOutput.emplace(idx, PayTable(kind), -1, kSlices, kTurns);
}

void LuckyWheelPopup::OnWheelAnimationComplete() {
  log::Infof("LuckyWheelPopup:OnWheelAnimationComplete:=> {}", NameOf(_resultType));
  if (clipWheelAnims) {
    clipWheelAnims->Loop = true;
    clipWheelAnims->PlayClipSeq(AnimationClipCreator::ActionPlayInLoop, "win", false, nullptr, true, "default");
  }
  GameHelper::PlaySound("wheel_win");
  WeakRef<LuckyWheelPopup> self(this);
  // The pause lets the win animation play before the prize covers it. isWheelSpinning stays true
  // until OnWheelAppeared, so the wheel's buttons refuse taps all this time.
  CallAfterWait([self] {
    LuckyWheelPopup* p = self.get();
    if (!p) return;
    log::Infof("LuckyWheelPopup:ShowReward => {} {}", NameOf(p->_resultType), p->_wheelSpinOutput->stoppingValue);
    // Lowered so that the prize popup can be tapped.
    MetaSkin::ShowBlocker(false);
    RewardPopup* reward = RewardPopup::Get();
    // With no popup there is no close action to wait for, so the wheel is made ready at once.
    if (!reward) {
      p->OnWheelAppeared();
      return;
    }
    // Set before the prize is shown, so that its closing leads back to the ready state.
    reward->OnCloseAction = [self] {
      if (LuckyWheelPopup* q = self.get()) q->OnWheelAppeared();
    };
    reward->ShowPopup(p->_resultType, p->_wheelSpinOutput->stoppingValue, nullptr);
  }, kPrizeDelaySeconds);
}

void LuckyWheelPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<LuckyWheelPopup> self(this);
  // The popup's own teardown comes first, then the completion, which is where the interstitial is
  // shown.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (LuckyWheelPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void LuckyWheelPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

void LuckyWheelPopup::OnDestroy() {
  // The listener captures this popup by raw pointer, so it must not outlive it. Setting the id to
  // 0 afterwards makes a repeated call skip the removal.
  if (coinsListener_) AppEventsListener::eventTotalCoinsUpdated.RemoveListener(coinsListener_);
  coinsListener_ = 0;
  AppPopup::OnDestroy();
}

}  // namespace qv
