/*
 * Builds the star chest popup in code and runs it from entrance to payout. ShowChestStars stores
 * the reward, resets the state and flies a still picture of the chest to the centre, where the
 * animated chest replaces it and waits for a tap. OpenChest then plays the opening and reveals the
 * amounts, and CollectReward books the reward as pending, closes this popup and opens the arrear
 * bonus popup. Two flags make opening and collecting happen once per showing. Delayed steps hold
 * weak references, because the popup destroys its own object when it closes.
 */
#include "board/chest_stars_popup.h"

#include "board/arrear_bonus_popup.h"
#include "board/board_popup_skin.h"
#include "frame/anim/skeleton_bounding_box_attacher.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kChestScale = 0.9f;

GameObject* BuildChest(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(ChestStarsPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<ChestStarsPopup>();
  // No panel of its own: the chest is the popup. The view holds the title, the chest and the buttons.
  GameObject* view = UiSkin::Rect("goPopupView", root, {0, 0}, {1000, 1500})->gameObject();
  popup->goPopupView = view;
  Image* ribbon = UiSkin::Picture("goTitle", view, "Images/UI/ribbon_blue", {0, 560}, {820, 170});
  BoardPopupSkin::KeyText("txtTitle", ribbon->gameObject(), "generic_star_chest", {0, 12}, {600, 100}, 66, true);

  popup->goChestHolder = UiSkin::Rect("clipChestStar", view, {0, 40}, {760, 900})->gameObject();
  auto* clip = popup->goChestHolder->AddComponent<SkeletonClipCreator>();
  clip->AssetName = "chest_stars";
  clip->FullPath = "Resources/Animations/";
  clip->SeqName = "";
  clip->Scale = {kChestScale, kChestScale};
  clip->SpriteLayerName = "Popup";
  clip->SpriteLayerValue = 110;  // above the popup layer's own canvas (100)
  popup->clipChestStar = clip;
  // Four attachers, as many as the reward labels that SetupBoundingBoxes hands to the clip.
  for (int i = 0; i < 4; ++i) popup->goChestHolder->AddComponent<SkeletonBoundingBoxAttacher>();
  // The open tap lands on the chest itself.
  popup->btnChestBoxOpen = popup->goChestHolder->AddComponent<Button>();
  popup->btnChestBoxOpen->pressEffect = false;
  // The button needs something a tap can hit. This image is fully transparent, so it takes the
  // raycast without covering the chest.
  Image* hit = popup->goChestHolder->AddComponent<Image>();
  hit->color = Color::Clear();
  hit->raycastTarget = true;

  // The labels start as children of the view with no text. SetupBoundingBoxes takes that parent as
  // the sign that they are not yet attached to the chest.
  auto amount = [&](const char* name) {
    Label* l = UiSkin::Text(name, view, "", {0, 0}, {220, 90}, 64, UiSkin::kTextLight);
    return l;
  };
  popup->txtChestRewardCoin = amount("txtChestRewardCoin");
  popup->txtChestRewardUndo = amount("txtChestRewardUndo");
  popup->txtChestRewardHint = amount("txtChestRewardHint");
  popup->txtChestRewardShuffle = amount("txtChestRewardShuffle");

  popup->txtTapToOpen = BoardPopupSkin::KeyText("txtTapToOpen", view, "popup_chest_tap_to_open", {0, -470},
                                                {900, 100}, 56, true);
  popup->btnChestBoxRewardCollect = BoardPopupSkin::KeyButton(
      "btnChestBoxRewardCollect", view, "Images/UI/btn_primary", {0, -560}, {460, 160}, "generic_btn_collect");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {420, 560}, 120);

  // A child of the root rather than of the view, so it is shown and moved apart from the view's
  // contents. It stays hidden until the flight starts.
  popup->imgChestStarBox = UiSkin::Picture("imgChestStarBox", root, "Images/Common/chest_closed", {0, 0}, {360, 330});
  popup->imgChestStarBox->preserveAspect = true;
  popup->imgChestStarBox->gameObject()->SetActive(false);
  return root;
}

}  // namespace

void ChestStarsPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildChest); }

// The name is passed without the "Popups/" prefix used at registration. The cast turns a missing
// object or one of another type into nullptr, so callers must check the result.
ChestStarsPopup* ChestStarsPopup::Create() {
  return dynamic_cast<ChestStarsPopup*>(AppPopupsManager::Ensure().ConstructPopupObject(kTemplateName));
}

int ChestStarsPopup::popupId() const { return AppPopupsManager::PopupIdChestStars; }

// Control returns while the chest is still flying; `completion` runs on arrival, and not at all if
// the popup is gone by then. Without the chest picture the arrival happens at once, inside this
// call. A null `fromTrans` only skips the start position and size.
void ChestStarsPopup::ShowChestStars(const AppDefault::RewardsData& rData, GameObject* fromTrans,
                                     std::function<void()> completion) {
  _rewardData = rData;
  opened_ = collected_ = false;
  // The open button is passed over because it sits on the chest holder, which is hidden separately
  // below. It is only made non-interactable here.
  for (Button* b : {btnClose, btnChestBoxOpen, btnChestBoxRewardCollect})
    if (b && b != btnChestBoxOpen) b->gameObject()->SetActive(false);
  if (btnChestBoxOpen) btnChestBoxOpen->SetInteractable(false);
  for (Label* l : {txtChestRewardCoin, txtChestRewardUndo, txtChestRewardHint, txtChestRewardShuffle})
    if (l) l->SetText("");
  if (txtTapToOpen) txtTapToOpen->gameObject()->SetActive(false);
  if (btnChestBoxOpen) {
    // Old listeners go first, so showing the same popup again does not make one tap run a handler
    // twice.
    btnChestBoxOpen->RemoveAllListeners();
    btnChestBoxOpen->AddListener([this] { OpenChest(); });
  }
  if (btnChestBoxRewardCollect) {
    btnChestBoxRewardCollect->RemoveAllListeners();
    AddOnceListener(btnChestBoxRewardCollect, [this] {
      GameHelper::PlaySound("btn_tap");
      CollectReward();
    });
  }
  if (btnClose) {
    btnClose->RemoveAllListeners();
    btnClose->AddListener([] { GameHelper::PlaySound("btn_tap_close"); });
  }

  // Visible without the panel's scale-in: the chest picture makes the entrance.
  gameObject()->SetAsLastSibling();
  gameObject()->SetActive(true);
  if (goPopupView) goPopupView->SetActive(true);
  if (goChestHolder) goChestHolder->SetActive(false);
  if (AppPopupsManager* m = AppPopupsManager::Instance()) m->RefreshBackdrop();
  GameObject* chest = imgChestStarBox ? imgChestStarBox->gameObject() : nullptr;
  WeakRef<ChestStarsPopup> self(this);
  // Swaps the flying picture for the animated chest. The holder is switched on before its clip
  // plays, and the open tap is enabled before `completion` runs.
  auto arrive = [self, completion = std::move(completion)] {
    ChestStarsPopup* p = self.get();
    if (!p) return;
    if (p->imgChestStarBox) p->imgChestStarBox->gameObject()->SetActive(false);
    if (p->goChestHolder) p->goChestHolder->SetActive(true);
    if (p->clipChestStar) {
      p->clipChestStar->Loop = true;
      p->clipChestStar->PlayClipSeq(AnimationClipCreator::ActionPlayInLoop, "idle", false, nullptr, true, "default");
    }
    p->OnPopupShow();
    if (completion) completion();
    p->SetupBoundingBoxes();
  };
  if (!chest) {
    arrive();
    return;
  }
  auto* chestRt = chest->GetComponent<RectTransform>();
  auto* rootRt = gameObject()->GetComponent<RectTransform>();
  auto* fromRt = fromTrans ? fromTrans->GetComponent<RectTransform>() : nullptr;
  if (chestRt && rootRt && fromRt) {
    // Both sit on the popup layer: the start is the opener's centre in this popup's units.
    const Rect from = fromRt->screenRect(), whole = rootRt->screenRect();
    const Rect units = rootRt->rect();
    // Converts screen lengths into this popup's units. With a root 540 wide on screen and 1080 in
    // units, k is 2. A root without width falls back to 1 instead of dividing by zero.
    const float k = whole.w > 0 ? units.w / whole.w : 1;
    // The offset between the two centres, scaled by k. With k = 2, an opener 100 to the right and
    // 50 further along screen y starts the chest at (200, -100); y is negated because the two axes
    // run in opposite directions.
    chestRt->SetAnchoredPosition({(from.x + from.w / 2 - (whole.x + whole.w / 2)) * k,
                                  -(from.y + from.h / 2 - (whole.y + whole.h / 2)) * k});
    const Vec2 size = chestRt->sizeDelta();
    // Makes the chest start as wide as the opener. An opener 90 wide on screen with k = 2 and a
    // chest of 360 units gives 90 * 2 / 360 = 0.5.
    const float s0 = size.x > 0 ? from.w * k / size.x : 1;
    chest->SetLocalScale(s0);
  }
  chest->SetActive(true);
  // Move and growth both start at 0 and run side by side, and the arrival fires as they end. The
  // link ends the sequence if the chest picture is destroyed in flight.
  Sequence s = Sequence::Create();
  if (chestRt) s.Insert(0, DOAnchorPos(chestRt, {0, 0}, kFlightSeconds));
  s.Insert(0, DOScale(chest, 1.f, kFlightSeconds));
  s.InsertCallback(kFlightSeconds, std::move(arrive));
  s.SetLink(chest);
}

// Records the popup as showing, which OnPopupClose undoes. Only from here on does OpenChest accept
// a tap, since it checks that the button is interactable.
void ChestStarsPopup::OnPopupShow() {
  RecordShowing();
  if (btnChestBoxOpen) btnChestBoxOpen->SetInteractable(true);
  if (txtTapToOpen) txtTapToOpen->gameObject()->SetActive(true);
}

// Works only while the coin label is still a direct child of the view, so labels that already
// moved onto the chest's boxes are not attached again.
void ChestStarsPopup::SetupBoundingBoxes() {
  if (!txtChestRewardCoin || !clipChestStar || txtChestRewardCoin->gameObject()->parent() != goPopupView) return;
  std::vector<GameObject*> texts;
  for (Label* l : {txtChestRewardCoin, txtChestRewardUndo, txtChestRewardHint, txtChestRewardShuffle}) {
    l->gameObject()->SetLocalPosition({0, 0, 0});
    texts.push_back(l->gameObject());
  }
  clipChestStar->AttacheToBoundingBoxes(texts, nullptr, 0);
}

// Ignores taps before the chest has landed and any tap after the first.
void ChestStarsPopup::OpenChest() {
  if (opened_ || !btnChestBoxOpen || !btnChestBoxOpen->interactable()) return;
  opened_ = true;
  btnChestBoxOpen->SetInteractable(false);
  if (txtTapToOpen) txtTapToOpen->gameObject()->SetActive(false);
  // The idle animation was started with Loop on; the opening has to play once and end, because its
  // end brings up the collect button.
  if (clipChestStar) clipChestStar->Loop = false;
  WeakRef<ChestStarsPopup> self(this);
  // The amounts are held back for a moment so they appear while the chest is opening. A reward of
  // zero is written as "0".
  CallAfterWait([self] {
    ChestStarsPopup* p = self.get();
    if (!p) return;
    const AppDefault::RewardsData& r = p->_rewardData;
    if (p->txtChestRewardCoin) p->txtChestRewardCoin->SetText(std::to_string(r.coins));
    if (p->txtChestRewardUndo) p->txtChestRewardUndo->SetText(std::to_string(r.undo_count));
    if (p->txtChestRewardHint) p->txtChestRewardHint->SetText(std::to_string(r.hint_count));
    if (p->txtChestRewardShuffle) p->txtChestRewardShuffle->SetText(std::to_string(r.shuffle_count));
  }, 0.5);
  GameHelper::PlaySound("chest_stars_open");
  auto showCollect = [self] {
    if (ChestStarsPopup* p = self.get(); p && p->btnChestBoxRewardCollect)
      p->btnChestBoxRewardCollect->gameObject()->SetActive(true);
  };
  // The collect button appears when the opening ends. Without a clip it appears at once, so the
  // reward can still be collected.
  if (clipChestStar) clipChestStar->PlayClipSeq(0, "open", false, showCollect, true, "default");
  else showCollect();
}

// The flag is set before anything else, since a second pass would add the same reward to the
// pending bonus again.
void ChestStarsPopup::CollectReward() {
  if (collected_) return;
  collected_ = true;
  if (btnChestBoxRewardCollect) btnChestBoxRewardCollect->gameObject()->SetActive(false);
  // Added to what is pending, so a server gift waiting in the same slot is kept.
  ArrearBonusPopup::AddToArrearBonus(_rewardData);
  // Reward and callback are copied because they are used after closing, when this popup has
  // already asked for its own destruction.
  const AppDefault::RewardsData reward = _rewardData;
  auto onCollect = OnChestStarsRewardCollect;
  // The order matters: this popup closes, then the arrear bonus popup opens, and the opener's
  // callback runs from that popup's completion.
  ClosePopup([reward, onCollect] {
    ArrearBonusPopup::ShowArrearBonus("Rewards", [reward, onCollect] {
      if (onCollect) onCollect(reward);
    });
  });
}

// OnPopupClose runs before `completion`, so this popup is no longer recorded as showing when the
// caller opens the next one.
void ChestStarsPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<ChestStarsPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (ChestStarsPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void ChestStarsPopup::OnPopupClose() {
  ForgetShowing();
  GameObject::Destroy(gameObject());
}

}  // namespace qv
