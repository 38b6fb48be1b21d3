/*
 * Shows the piggy bank's coins and sells the pack that breaks it open. ShowPopup resets the
 * visuals to a blank start, and OnPopupShow then plays the entrance and unlocks the buttons at its
 * end. Buying leaves the popup open and hands over to ShopPacks; the popup closes by its close
 * button or when another caller, such as the crediting code, asks. The object is reused between
 * showings, so positions and listeners are recorded once while the animated state is reset each
 * time.
 */
#include "services/shop/piggy_bank_popup.h"

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_target.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "services/shop/shop_packs.h"
#include "services/shop/shop_skin.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kW = 900, kH = 1240;
// Lets Existing() find the popup without building it; weak, so it may yield null.
WeakRef<PiggyBankPopup> g_existing;

// Builds the static layout and wires the fields; coin counts and price are written by ShowPopup,
// since they can differ between showings.
GameObject* BuildPiggy(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(PiggyBankPopup::kTemplateName, parent)->gameObject();
  auto* p = root->AddComponent<PiggyBankPopup>();
  GameObject* view = BoardPopupSkin::Panel(*p, root, {kW, kH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kH, "popup_piggy_bank_title");
  p->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kW / 2 - 40, kH / 2 - 40}, 110);

  UiSkin::Picture("imgRays", view, "Images/UI/rays", {0, 270}, {520, 520});
  p->imgLogo = UiSkin::Picture("imgLogo", view, "Images/Common/piggy_bank", {0, 260}, {360, 360});
  p->imgLogo->preserveAspect = true;
  // The callout above the bar with the bank's coins; authored at half size, it grows to 2.
  Image* callout = UiSkin::Picture("goCoinsCallout", view, "Images/UI/callout", {0, 20}, {170, 85});
  p->goCoinsCallout = callout->gameObject();
  // A child of the callout, so it scales along with it: at scale 2 the 34-unit text appears as 68.
  p->txtBankCoinCurrent = UiSkin::Text("txtBankCoinCurrent", p->goCoinsCallout, "", {0, 6}, {140, 60}, 34);

  UiSkin::Picture("imgProgressBack", view, "Images/UI/progress_back", {0, -90}, {720, 64});
  p->imgProgressFiller = UiSkin::Picture("imgProgressFiller", view, "Images/UI/progress_fill_pink", {0, -90}, {700, 48});
  // The filled type makes SetFillAmount reveal a share of the bar's width instead of resizing the
  // picture.
  p->imgProgressFiller->type = ImageType::Filled;
  p->imgProgressFiller->fillMethod = FillMethod::Horizontal;
  p->imgProgressFiller->fillOrigin = 0;
  p->txtBankCoinMin = UiSkin::Text("txtBankCoinMin", view, "", {-300, -150}, {200, 60}, 42);
  p->txtBankCoinMax = UiSkin::Text("txtBankCoinMax", view, "", {300, -150}, {200, 60}, 42);

  Label* body = BoardPopupSkin::KeyText("txtBody", view, "popup_piggy_bank_body", {0, -230}, {780, 100}, 42);
  body->SetWrap(true);
  // Yellow text needs a dark ground.
  Image* band = UiSkin::Rect("goDiscount", view, {0, -325}, {780, 80})->gameObject()->AddComponent<Image>();
  band->color = Color{0.42f, 0.22f, 0.45f, 1};
  p->txtCoinsDiscount = UiSkin::Text("txtCoinsDiscount", band->gameObject(), "", {0, 0}, {740, 70}, 42, UiSkin::kTextLight);
  // The text has an argument, the minimum number of coins, which ShowPopup supplies.
  LocalizedText::Bind(*p->txtCoinsDiscount->gameObject(), "popup_piggy_bank_info");

  p->btnBuy = BoardPopupSkin::KeyButton("btnBuy", view, "Images/UI/btn_primary", {0, -480}, {520, 170}, "");
  // Relies on the button builder naming its label txtCaption; the price is written into that label
  // at each showing.
  p->txtBuyPrice = p->btnBuy->gameObject()->FindDeep("txtCaption")->GetComponent<Label>();
  return root;
}

}  // namespace

void PiggyBankPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildPiggy); }

PiggyBankPopup* PiggyBankPopup::Get() {
  PiggyBankPopup* p = AppPopupsManager::Ensure().GetPopup<PiggyBankPopup>(kTemplateName);
  g_existing = p;
  return p;
}

PiggyBankPopup* PiggyBankPopup::Existing() { return g_existing.get(); }

int PiggyBankPopup::popupId() const { return AppPopupsManager::PopupIdPiggyBank; }

// Prepares the blank start state, then lets the base class show the popup; the entrance begins in
// its callback.
void PiggyBankPopup::ShowPopup(std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // The resting places are read once, before any entrance has moved the logo or the button.
    // Reading them on a later showing could pick up a position from the middle of a drop and make
    // it the new target.
    logoPos_ = imgLogo->gameObject()->GetComponent<RectTransform>()->anchoredPosition();
    buyPos_ = btnBuy->gameObject()->GetComponent<RectTransform>()->anchoredPosition();
    AddOnceListener(btnBuy, [this] { ButtonTapAction(btnBuy); });
    AddOnceListener(btnClose, [this] { ButtonTapAction(btnClose); });
  }
  // Stops a scale animation left from an earlier showing, which would otherwise work against the
  // reset to 0 below.
  Tween::Kill(goCoinsCallout);
  // Neither button is available until the entrance ends: the close button is hidden, and the buy
  // button is hidden and also locked, as it becomes visible earlier than it may be tapped.
  btnClose->gameObject()->SetActive(false);
  btnBuy->gameObject()->SetActive(false);
  btnBuy->SetInteractable(false);
  imgLogo->color.a = 0;
  goCoinsCallout->SetLocalScale(0.f);
  imgProgressFiller->SetFillAmount(0);
  txtBankCoinMin->SetText(std::to_string(AppConst::PiggyCoinsMin));
  txtBankCoinMax->SetText(std::to_string(AppConst::PiggyCoinsMax));
  txtBankCoinCurrent->SetText(std::to_string(GameHelper::PiggyBankCoins()));
  // The pack may not be found in the catalogue; the price then stays blank.
  const auto pack = ShopPacks::FindPack(ShopPacks::IdOfKind(PackKind::PiggyBank));
  txtBuyPrice->SetText(pack ? ShopSkin::PriceText(pack->price) : "");
  GameHelper::PlaySound("popup_appear");
  WeakRef<PiggyBankPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (PiggyBankPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
  // Puts the minimum into the localized sentence, coloured yellow by a rich text tag.
  if (auto* t = txtCoinsDiscount->gameObject()->GetComponent<LocalizedText>())
    t->SetArguments({"<color=#ffff00ff>" + std::to_string(AppConst::PiggyCoinsMin) + "</color>"});
}

void PiggyBankPopup::OnPopupShow() {
  RecordShowing();
  // The count is capped before dividing, so the share stays within 0 to 1. With the header's
  // maximum of 2000, 1500 coins fill 0.75 of the bar and 2500 would still fill 1. The casts avoid
  // an integer division, which would give 0 for anything below the maximum.
  const float share = static_cast<float>(std::min<uint64_t>(GameHelper::PiggyBankCoins(), AppConst::PiggyCoinsMax)) /
                      static_cast<float>(AppConst::PiggyCoinsMax);
  DOFillAmount(imgProgressFiller, share, 0.3f).SetEase(Ease::OutQuad);
  btnBuy->gameObject()->SetActive(true);
  RectTransform* logo = imgLogo->gameObject()->GetComponent<RectTransform>();
  RectTransform* buy = btnBuy->gameObject()->GetComponent<RectTransform>();
  const float logoH = logo->sizeDelta().y, buyH = buy->sizeDelta().y;
  // Both start above their resting places and drop into them. With the built sizes the logo starts
  // 2 * 360 = 720 higher, at 980 instead of 260, and the button 1.5 * 170 = 255 higher, at -225
  // instead of -480.
  logo->SetAnchoredPosition({logoPos_.x, logoPos_.y + 2 * logoH});
  buy->SetAnchoredPosition({buyPos_.x, buyPos_.y + 1.5f * buyH});
  WeakRef<PiggyBankPopup> self(this);
  // All the tweens start together and the longest end at 0.5 s; the callback at 0.7 s unlocks the
  // buttons after a short rest. The link ties the sequence to this popup's object.
  Sequence::Create()
      .Insert(0, DOScale(goCoinsCallout, 2.f, 0.5f).SetEase(Ease::OutBounce))
      .Insert(0, DOAnchorPos(logo, logoPos_, 0.5f).SetEase(Ease::OutBounce))
      .Insert(0, DOAnchorPos(buy, buyPos_, 0.5f).SetEase(Ease::OutBounce))
      .Insert(0, DOFade(imgLogo, 1.f, 0.25f))
      .InsertCallback(0.7f, [self] {
        PiggyBankPopup* p = self.get();
        // The popup may be closing or gone by now, in which case its buttons must stay as they
        // are.
        if (!p || p->isClosing()) return;
        p->btnClose->gameObject()->SetActive(true);
        // Below the minimum the price stays visible but cannot be tapped: with a minimum of 1000,
        // 999 coins keep it locked and 1000 unlock it.
        p->btnBuy->SetInteractable(GameHelper::PiggyBankCoins() >= static_cast<uint64_t>(AppConst::PiggyCoinsMin));
      })
      .SetLink(TweenTarget(gameObject()));
}

void PiggyBankPopup::ButtonTapAction(Button* btn) {
  log::Infof("PiggyBankPopup:ButtonTapAction => {}", btn ? btn->gameObject()->name() : "");
  if (btn == btnBuy) {
    GameHelper::PlaySound("btn_tap");
    EndAction();  // a cancelled purchase leaves the popup usable
    // The popup stays open during the purchase; ShopCrediting closes it once the payment succeeds.
    ShopPacks::ChoosePack(ShopPacks::IdOfKind(PackKind::PiggyBank));
    return;
  }
  GameHelper::PlaySound("btn_tap_close");
  ClosePopup(nullptr);
}

// The logo fades by itself over 0.1 s while the base class closes the rest.
void PiggyBankPopup::ClosePopup(std::function<void()> completion) {
  if (imgLogo) DOFade(imgLogo, 0.f, 0.1f);
  WeakRef<PiggyBankPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (PiggyBankPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

// Gives the board back to the player, then hides the popup before calling the close action, so
// that the action finds it hidden. The action is cleared first and thus serves one showing. A
// completion passed to ClosePopup runs after it, which is how the coin reward follows the board's
// own callback.
void PiggyBankPopup::OnPopupClose() {
  ForgetShowing();
  GameHelper::gameState = GameState::Playing;
  std::function<void()> action = std::exchange(OnCloseAction, nullptr);
  gameObject()->SetActive(false);
  if (action) action();
}

}  // namespace qv
