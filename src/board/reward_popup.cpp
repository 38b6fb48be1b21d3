/*
 * Shows one prize and credits it when the player collects it. ShowPopup stores the kind and amount
 * and fills in the picture and text; the button leads to CollectReward, which credits, clears the
 * stored prize, tells the caller and closes. Closing only hides the popup, so the same object,
 * with its listener, serves the next prize.
 */
#include "board/reward_popup.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "board/board_popup_skin.h"
#include "board/game_board_manager.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {

namespace {

// The coin picture and the empty text are placeholders; ShowPopup replaces both before the popup
// appears.
GameObject* BuildReward(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(RewardPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<RewardPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {860, 820});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_green", 820, "popup_reward_title");
  UiSkin::Picture("imgRays", view, "Images/UI/rays", {0, 40}, {620, 620});
  popup->imgReward = UiSkin::Picture("imgReward", view, "Images/Common/icon_coin", {0, 60}, {260, 260});
  popup->imgReward->preserveAspect = true;
  popup->txtReward = UiSkin::Text("txtReward", view, "", {0, -140}, {600, 120}, 96);
  popup->btnClose = BoardPopupSkin::KeyButton("btnClose", view, "Images/UI/btn_primary", {0, -300}, {460, 160},
                                              "generic_btn_collect");
  return root;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so a char must pass through unsigned
  // char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void RewardPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildReward); }

RewardPopup* RewardPopup::Get() { return AppPopupsManager::Ensure().GetPopup<RewardPopup>(kTemplateName); }

int RewardPopup::popupId() const { return AppPopupsManager::PopupIdReward; }

void RewardPopup::ShowPopup(HelpType rewardType, int64_t rewardValue, std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // Collecting credits once per showing: a double tap or a tap during the close does nothing.
    AddOnceListener(btnClose, [this] {
      log::Infof("RewardPopupManager:ButtonTapAction:=> {}", btnClose->gameObject()->name());
      GameHelper::PlaySound("btn_tap_close");
      CollectReward();
    });
  }
  _rewardType = rewardType;
  // A negative amount becomes 0, so collecting can never take anything away.
  _rewardValue = std::max<int64_t>(0, rewardValue);
  if (txtReward) txtReward->SetText("+" + std::to_string(_rewardValue));
  if (imgReward) {
    // Picture names are in lower case, hence Lower. None borrows the coin picture, and
    // CollectReward credits nothing for it.
    const std::string name = "Images/Common/icon_" + Lower(NameOf(rewardType == HelpType::None ? HelpType::Coin : rewardType));
    UiSkin::SetPicture(imgReward, name);
  }
  GameHelper::PlaySound("popup_appear_reward");
  WeakRef<RewardPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (RewardPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

void RewardPopup::CollectReward() {
  switch (_rewardType) {
    case HelpType::Coin:
      GameHelper::UpdateTotalCoinsBy(_rewardValue);
      break;
    case HelpType::Undo:
    case HelpType::Hint:
    case HelpType::Shuffle:
      // The amount is capped at 2^30 = 1073741824 before it is narrowed: 5000000000 would not fit
      // in 32 bits. The help is credited even when no board is open; an open board is told as
      // well.
      GameHelper::UpdateHelpCountBy(_rewardType, static_cast<int32_t>(std::min<int64_t>(_rewardValue, 1 << 30)));
      if (GameBoardManager* board = GameBoardManager::Current()) board->OnHelpTypeAddSuccessful(_rewardType);
      break;
    case HelpType::None:
      break;
  }
  // Cleared before the callback runs, so a repeated call of this public method finds None and
  // credits nothing.
  _rewardType = HelpType::None;  // credited: nothing more to give in this showing
  _rewardValue = 0;
  // The callback is moved to a local and the member emptied before the call, so it runs at most
  // once and may touch the member without destroying itself while running. The explicit nullptr is
  // needed because a moved-from std::function has an unspecified value.
  if (std::function<void()> credited = std::move(OnRewardCredited)) {
    OnRewardCredited = nullptr;
    credited();
  }
  ClosePopup(nullptr);
}

void RewardPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<RewardPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (RewardPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void RewardPopup::OnPopupClose() {
  // A popup closed without collecting must not leave its callback behind for the next prize.
  OnRewardCredited = nullptr;
  FinishClose(CloseEnd::Hide);
}

}  // namespace qv
