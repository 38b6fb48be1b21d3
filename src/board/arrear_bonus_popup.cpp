/*
 * Pays out a pending bundle of coins and helps through a popup. AddToArrearBonus sums gifts into
 * the shared record GameHelper::ArrearBonus; ShowArrearBonus waits until no other popup is
 * showing, creates one and hands over to ShowPopup, which copies the amounts into coins_ and
 * _helpTypesToUpdate. The close button runs Collect, which credits those copies, takes them off
 * the shared record and closes the popup, so the popup pays exactly what it displayed.
 */
#include "board/arrear_bonus_popup.h"

#include <algorithm>
#include <limits>

#include "board/board_popup_skin.h"
#include "board/game_board_manager.h"
#include "frame/app_delegate.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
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

// Distance between the centres of neighbouring lines; a line is 140 tall, which leaves a gap of
// 10.
constexpr float kLineHeight = 150;

// Builds one icon-and-amount line and hands its label back through `amount`. It starts hidden at
// the centre: ShowPopup switches on the lines with something to give, and LayoutLines then places
// them.
GameObject* Line(GameObject* view, const std::string& name, const std::string& icon, Label*& amount) {
  GameObject* line = UiSkin::Rect(name, view, {0, 0}, {560, 140})->gameObject();
  Image* img = UiSkin::Picture("icon", line, icon, {-150, 0}, {130, 130});
  img->preserveAspect = true;
  amount = UiSkin::Text("amount", line, "", {90, 0}, {300, 110}, 78, UiSkin::kTextDark, TextAnchor::MiddleLeft);
  line->SetActive(false);
  return line;
}

GameObject* BuildArrear(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(ArrearBonusPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<ArrearBonusPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {860, 1000});
  // The 1000 repeats the panel height given above; change both together or the ribbon leaves the
  // top edge.
  popup->txtTitle = BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_green", 1000, "popup_arrear_title_rewards");
  popup->goCoins = Line(view, "goCoins", "Images/Common/icon_coin", popup->txtCoins);
  popup->goUndo = Line(view, "goUndo", "Images/Common/icon_undo", popup->txtUndo);
  popup->goHint = Line(view, "goHint", "Images/Common/icon_hint", popup->txtHint);
  popup->goShuffle = Line(view, "goShuffle", "Images/Common/icon_shuffle", popup->txtShuffle);
  popup->btnClose = BoardPopupSkin::KeyButton("btnClose", view, "Images/UI/btn_primary", {0, -380}, {460, 160},
                                              "generic_btn_collect");
  return root;
}

// Negative amounts count as nothing, so a record of -5 coins and no helps is as empty as a missing
// one.
bool IsEmpty(const std::optional<AppDefault::RewardsData>& r) {
  return !r || (r->coins <= 0 && r->undo_count <= 0 && r->hint_count <= 0 && r->shuffle_count <= 0);
}

template <class T>
T AddClamped(T a, T b) {
  T sum{};
  // A sum overflows only when both operands have the same sign, so the sign of `b` tells which
  // limit was passed: with a 32-bit int, 2147483647 + 1 stays 2147483647.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  return sum;
}

}  // namespace

void ArrearBonusPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildArrear); }

// The cast also yields nullptr when the constructed popup is of another type, so callers have one
// check to make.
ArrearBonusPopup* ArrearBonusPopup::Create() {
  AppPopup* p = AppPopupsManager::Ensure().ConstructPopupObject(kTemplateName);
  return dynamic_cast<ArrearBonusPopup*>(p);
}

int ArrearBonusPopup::popupId() const { return AppPopupsManager::PopupIdArrearBonus; }

void ArrearBonusPopup::AddToArrearBonus(const AppDefault::RewardsData& reward) {
  AppDefault::RewardsData sum = GameHelper::ArrearBonus.value_or(AppDefault::RewardsData{});
  sum.coins = AddClamped(sum.coins, reward.coins);
  sum.undo_count = AddClamped(sum.undo_count, reward.undo_count);
  sum.hint_count = AddClamped(sum.hint_count, reward.hint_count);
  sum.shuffle_count = AddClamped(sum.shuffle_count, reward.shuffle_count);
  GameHelper::ArrearBonus = sum;
}

void ArrearBonusPopup::ShowArrearBonus(const std::string& titleStr, std::function<void()> closeAction) {
  if (IsEmpty(GameHelper::ArrearBonus)) {
    log::Info("ArrearBonusPopupManager:ShowArrearBonus => nothing pending");
    return;
  }
  if (AppPopupsManager::Ensure().IsShowingAnyPopup()) {
    // The retry runs the whole function again, so a record emptied during the wait ends here
    // quietly, without running closeAction.
    AppDelegate::Host().CallAfterWait([titleStr, closeAction] { ShowArrearBonus(titleStr, closeAction); }, 1);
    return;
  }
  ArrearBonusPopup* popup = Create();
  if (!popup) return;
  // Set before ShowPopup, which drops the action again if it finds nothing to show.
  popup->OnCloseAction = std::move(closeAction);
  popup->ShowPopup(titleStr, nullptr);
}

void ArrearBonusPopup::ShowPopup(const std::string& titleStr, std::function<void()> completion) {
  if (IsEmpty(GameHelper::ArrearBonus)) {
    log::Info("ArrearBonusPopupManager:Not Showing ArrearBonus as All Rewards Values are 0 or lesser!");
    OnCloseAction = nullptr;
    GameObject::Destroy(gameObject());
    return;
  }
  // A copy, because gifts may be added to the shared record while the popup is open.
  const AppDefault::RewardsData r = *GameHelper::ArrearBonus;
  // titleStr is not displayed itself: it only selects one of two localised titles, by whether it
  // contains "Arrear" (case-sensitive).
  if (txtTitle)
    LocalizedText::Bind(*txtTitle->gameObject(),
                        titleStr.find("Arrear") != std::string::npos ? "popup_arrear_title_arrear"
                                                                     : "popup_arrear_title_rewards");
  coins_ = r.coins;
  _helpTypesToUpdate.clear();
  auto line = [](GameObject* go, Label* txt, int64_t amount) {
    if (txt) txt->SetText(std::to_string(amount));
    if (go) go->SetActive(amount > 0);
  };
  line(goCoins, txtCoins, r.coins);
  line(goUndo, txtUndo, r.undo_count);
  line(goHint, txtHint, r.hint_count);
  line(goShuffle, txtShuffle, r.shuffle_count);
  // Only positive amounts enter the map, so Collect neither credits nor subtracts a zero or
  // negative count.
  if (r.undo_count > 0) _helpTypesToUpdate[HelpType::Undo] = r.undo_count;
  if (r.hint_count > 0) _helpTypesToUpdate[HelpType::Hint] = r.hint_count;
  if (r.shuffle_count > 0) _helpTypesToUpdate[HelpType::Shuffle] = r.shuffle_count;
  // Has to follow the SetActive calls above, since the layout counts the active lines.
  LayoutLines();
  AddOnceListener(btnClose, [this] {
    GameHelper::PlaySound("btn_tap_close");
    Collect();
  });
  // The popup may be gone when the opening finishes; the weak reference then skips RecordShowing,
  // while the caller's completion still runs.
  WeakRef<ArrearBonusPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (ArrearBonusPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

// The shown lines stack in the middle of the panel.
void ArrearBonusPopup::LayoutLines() {
  std::vector<GameObject*> shown;
  for (GameObject* go : {goCoins, goUndo, goHint, goShuffle})
    if (go && go->activeSelf()) shown.push_back(go);
  // Centres the stack around y = 40. Three lines give top = 40 + 150 * 2 / 2 = 190, so they sit at
  // 190, 40 and -110; a single line sits at 40.
  const float top = 40 + kLineHeight * (static_cast<float>(shown.size()) - 1) / 2;
  for (size_t i = 0; i < shown.size(); ++i)
    if (auto* rt = shown[i]->GetComponent<RectTransform>())
      rt->SetAnchoredPosition({0, top - kLineHeight * static_cast<float>(i)});
}

// Credits the amounts remembered by ShowPopup, not the current record, and tells an open board
// about each help type so that it can react to the new count.
void ArrearBonusPopup::Collect() {
  if (coins_ > 0) GameHelper::UpdateTotalCoinsBy(coins_);
  for (const auto& [type, amount] : _helpTypesToUpdate) {
    GameHelper::UpdateHelpCountBy(type, amount);
    if (GameBoardManager* board = GameBoardManager::Current()) board->OnHelpTypeAddSuccessful(type);
  }
  // What was credited leaves the pending record now (anything added meanwhile stays pending).
  if (GameHelper::ArrearBonus) {
    AppDefault::RewardsData& left = *GameHelper::ArrearBonus;
    // Subtracting keeps later gifts: with 100 coins shown and 50 added meanwhile, 150 - 100 leaves
    // 50 pending. A negative amount was never credited, so it is not subtracted either.
    left.coins -= std::max<int64_t>(0, coins_);
    const auto take = [this](HelpType t) {
      const auto it = _helpTypesToUpdate.find(t);
      return it == _helpTypesToUpdate.end() ? 0 : it->second;
    };
    left.undo_count -= take(HelpType::Undo);
    left.hint_count -= take(HelpType::Hint);
    left.shuffle_count -= take(HelpType::Shuffle);
    if (IsEmpty(GameHelper::ArrearBonus)) GameHelper::ArrearBonus.reset();
  }
  // Cleared so that a second call would credit nothing.
  coins_ = 0;
  _helpTypesToUpdate.clear();
  ClosePopup(nullptr);
}

void ArrearBonusPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<ArrearBonusPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (ArrearBonusPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void ArrearBonusPopup::OnPopupClose() {
  FinishClose(CloseEnd::Destroy);
}

}  // namespace qv
