// The help bar of the board: the three help buttons (locked, stock, coin price, video offer), buying
// a help when the stock is empty, and the idle highlight with its explanation panel.
#include <algorithm>

#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "frame/anim/animation_clip_creator.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/loader_view.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/device/toast.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "state/game_helper.h"

namespace qv {

namespace {
// The help types UpdateButtons goes through, in the order of their HelpIndex columns.
constexpr HelpType kHelpTypes[] = {HelpType::Undo, HelpType::Hint, HelpType::Shuffle};
}

// The column of a help in the per-button arrays: clips, sequence names, badges, price texts and
// unlock texts. They must all be filled in this order.
int GameBoardManager::HelpIndex(HelpType type) const {
  switch (type) {
    case HelpType::Hint: return 1;
    case HelpType::Shuffle: return 2;
    default: return 0;  // any other type maps to the Undo column
  }
}

Button* GameBoardManager::ButtonForHelpType(HelpType type) const {
  switch (HelpIndex(type)) {
    case 1: return btnHint;
    case 2: return btnShuffle;
    default: return btnUndo;
  }
}

// The first level on which the help can be used: Hint is locked on level 2 and open on level 3.
// Types other than Undo and Hint get Shuffle's level, unlike in HelpIndex, where they fall to
// Undo.
int GameBoardManager::UnlockLevelForHelpType(HelpType type) {
  switch (type) {
    case HelpType::Undo: return 2;
    case HelpType::Hint: return 3;
    default: return 4;
  }
}

// The first match wins: locked, then stock, then coins, then the video offer. No stock, unlocked,
// affordable and highlighted gives "coins_highlight"; a locked button is "locked" however many
// helps are stored.
std::string GameBoardManager::AnimSequanceNameForHelpType(int helpLeft, bool locked, bool canBuyWithCoins,
                                                          bool highlighted) {
  std::string name = locked ? "locked" : helpLeft > 0 ? "normal" : canBuyWithCoins ? "coins" : "ad";
  if (highlighted) name += "_highlight";
  return name;
}

std::string GameBoardManager::HelpButtonSequence(HelpType type) const { return sequence_[static_cast<size_t>(HelpIndex(type))]; }

void GameBoardManager::UpdateButtons() {
  for (HelpType t : kHelpTypes) UpdateHelpButton(t);
}

// Redraws one button from the stored stock, the coins and the level. It uses the plain sequence,
// so it also ends a highlight, and PlayHighllightAnimation calls it for that when its clip
// finishes.
void GameBoardManager::UpdateHelpButton(HelpType type) {
  const size_t i = static_cast<size_t>(HelpIndex(type));
  const int left = GameHelper::GetHelpCount(type);
  // 100 coins are enough and 99 are not. AddHelpType compares with kHelpPrice instead, so a change
  // of price has to be made here too.
  const bool canBuy = left < 1 && GameHelper::TotalCoins() > 99;
  const bool locked = levelPlaying_ < UnlockLevelForHelpType(type);
  if (Button* b = ButtonForHelpType(type)) b->SetInteractable(!locked);
  Label* coinText = txtBuyWithCoins[i];
  Label* unlockText = txtUnlockLevel[i];
  // Both texts are emptied first because the branches below fill at most one of them. In the video
  // state both stay empty.
  if (coinText) coinText->SetText("");
  if (unlockText) unlockText->SetText("");
  sequence_[i] = AnimSequanceNameForHelpType(left, locked, canBuy, false);
  if (AnimationClipCreator* clip = clipBtn[i]) {
    clip->Loop = false;
    clip->PlayClipSeq(0, sequence_[i], false, nullptr, true, "default");
    // The first time, the two texts move onto the animation's boxes so they follow the button.
    if (coinText && unlockText && canvas && coinText->gameObject()->parent() == canvas->gameObject()) {
      clip->AttacheToBoundingBoxes({coinText->gameObject(), unlockText->gameObject()}, nullptr, 0);
      coinText->gameObject()->SetLocalPosition({0, 0, 0});
      unlockText->gameObject()->SetLocalPosition({0, 0, 0});
    }
  }
  Label* badge = txtNotif[i];
  // The badge's parent is switched, not just the number, so its background disappears along with
  // it.
  if (badge && badge->gameObject()->parent()) badge->gameObject()->parent()->SetActive(!locked && left > 0);
  if (locked) {
    if (unlockText)
      unlockText->SetText(Localization::Get().GetText("ui_board_help_locked", {std::to_string(UnlockLevelForHelpType(type))}));
  } else if (left > 0) {
    if (badge) UpdateBadgeText(badge, left, false);
  } else if (canBuy) {
    if (coinText) coinText->SetText(std::to_string(kHelpPrice));
  }
}

// ---- Buying a help ---------------------------------------------------------------------------------------

void GameBoardManager::AddHelpType(HelpType type) {
  // Coins are tried first, and a player who can pay is never offered the video. Exactly kHelpPrice
  // coins is enough.
  if (GameHelper::TotalCoins() >= static_cast<uint64_t>(kHelpPrice)) {
    CreditHelpType(type, true);
    return;
  }
  if (!BoardServices::RewardVideoLoaded()) {
    Toast::Show(Localization::Get().GetText("toast_ad_not_available"));
    return;
  }
  // One video at a time: a second tap while the loader or the video runs buys nothing more.
  if (helpVideoPending_) return;
  helpVideoPending_ = true;
  if (LoaderView* loader = LoaderView::Instance()) loader->StartLoader(LoaderView::LoaderTypeSkip, "");
  WeakRef<GameBoardManager> self(this);
  // The loader stays up for a short wait before the video is asked for. If the video is no longer
  // loaded by then, ShowRewardVideo answers false at once, so the pending flag is still cleared
  // and the player can try again.
  CallAfterWait([self, type] {
    if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
    BoardServices::ShowRewardVideo([self, type](bool earned) {
      GameBoardManager* m = self.get();
      if (!m) return;
      m->helpVideoPending_ = false;
      if (earned) m->CreditHelpType(type, false);
    });
  }, 1);
}

// Adds one help, takes the price if it was bought, and then uses the help. A stored stock of -2 is
// first set to 0 and then raised to 1; without that reset it would become -1 and count as not
// stored.
void GameBoardManager::CreditHelpType(HelpType type, bool withCoins) {
  if (withCoins && GameHelper::TotalCoins() < static_cast<uint64_t>(kHelpPrice)) return;  // never below 0
  // A stored stock below zero counts as none, so the bought help is really there.
  if (GameHelper::GetHelpCount(type) < 0) GameHelper::SetHelpCount(type, 0);
  // The help is stored before the coins are taken: a kill between the two writes never costs coins
  // without the help.
  GameHelper::UpdateHelpCountBy(type, +1);
  if (GameHelper::GetHelpCount(type) < 1) {
    // Not stored (no player record): nothing is taken, and the tap is not repeated into a new offer.
    log::Errorf("GameBoardManager:CreditHelpType => the {} was not stored; nothing taken", NameOf(type));
    return;
  }
  if (withCoins) GameHelper::UpdateTotalCoinsBy(-kHelpPrice);
  log::Infof("GameBoardManager:CreditHelpType => {} {}", NameOf(type), withCoins ? "for coins" : "for a video");
  // The button is redrawn before the repeated tap, so the tap starts from a button that already
  // shows the new stock and coins.
  UpdateHelpButton(type);
  RepeatHelpTap(type);
}

// The tap is repeated: it now finds one help in stock and uses it (an undo with nothing to undo stays).
void GameBoardManager::RepeatHelpTap(HelpType type) {
  switch (type) {
    case HelpType::Hint: DoHint(); break;
    case HelpType::Shuffle: DoShuffle(); break;
    default: DoUndo(); break;
  }
}

// ---- Idle highlight ---------------------------------------------------------------------------------------

bool GameBoardManager::isHighlightPanelVisible() const { return goHighlightHelpPanel && goHighlightHelpPanel->activeSelf(); }

// Chooses how to draw attention to the helps after idling: the explanation panel or just the
// button animation. The idle time and the permission are cleared first, so each early return
// leaves highlighting off.
void GameBoardManager::CheckForHighlighhtingHelpItem() {
  _canHighlightHelpItem = false;
  _idleTime = 0;
  if (!_levelManager) return;
  const bool coins = GameHelper::TotalCoins() >= static_cast<uint64_t>(kHelpPrice);
  // A hint must be possible on the board as well as paid for or in stock, while a shuffle only
  // needs coins or stock. A video offer alone does not count for either.
  const bool hint = _levelManager->IsHintAvaiable() && (coins || GameHelper::GetHelpCount(HelpType::Hint) > 0);
  const bool shuffle = coins || GameHelper::GetHelpCount(HelpType::Shuffle) > 0;
  if (!hint && !shuffle) return;  // off until the panel is next closed
  // The panel is for levels divisible by 3 up to 25, so 24 is the last one, and only while it has
  // not been shown yet. Otherwise the buttons just animate.
  if (_highlightHelpPanelShowCount == 0 && levelPlaying_ <= 25 && levelPlaying_ % 3 == 0) {
    if (hint) LiftHelpButton(HelpType::Hint, true);
    if (shuffle) LiftHelpButton(HelpType::Shuffle, true);
    const char* entry = hint && shuffle ? "help_highlight_hint_shuffle" : hint ? "help_highlight_hint" : "help_highlight_shuffle";
    if (txtHighlightHelpItem) GameHelper::SetLocalizationData(*txtHighlightHelpItem->gameObject(), entry, "Texts");
    ToggleHighlightHelpItemPanel(true);
    return;
  }
  if (hint) PlayHighllightAnimation(HelpType::Hint);
  if (shuffle) PlayHighllightAnimation(HelpType::Shuffle);
  // The animation alone leaves highlighting allowed, so it can come again. The panel branch
  // returns earlier and keeps it off until the panel closes.
  _canHighlightHelpItem = true;
}

// Moves a help button with its price text and badge onto the popup layer, above the dimmed
// background, or back to the UI layer. The clip is moved separately because it has its own layer
// setting.
void GameBoardManager::LiftHelpButton(HelpType type, bool lift) {
  const size_t i = static_cast<size_t>(HelpIndex(type));
  const char* layer = lift ? "Popup" : "UI";
  if (AnimationClipCreator* clip = clipBtn[i]) clip->ChangeAnimationLayer(layer);
  GameObject* objs[] = {ButtonForHelpType(type) ? ButtonForHelpType(type)->gameObject() : nullptr,
                        txtBuyWithCoins[i] ? txtBuyWithCoins[i]->gameObject() : nullptr,
                        txtNotif[i] && txtNotif[i]->gameObject()->parent() ? txtNotif[i]->gameObject()->parent() : nullptr};
  for (GameObject* go : objs) {
    if (!go) continue;
    // Lifting applies to each object found, while lowering only touches those that have a Canvas
    // and leaves the others as they are.
    if (lift) UpdateCanvasSortingLayer(go, layer, kKeepSortingOrder, true);
    else if (go->GetComponent<Canvas>()) UpdateCanvasSortingLayer(go, layer, kKeepSortingOrder, true);
  }
  lifted_[i] = lift;
}

// Pausing, resuming and counting happen only when visibility really changes, so a repeated call
// does not count a second showing or resume the game. Closing lowers both buttons, even if only
// one was lifted. The permission to highlight is set on every call: off when showing, on when
// hiding.
void GameBoardManager::ToggleHighlightHelpItemPanel(bool show) {
  if (show && !isHighlightPanelVisible()) {
    GameHelper::gameState = GameState::Pause;
    if (goDimBgPanel) goDimBgPanel->SetActive(true);
    if (goHighlightHelpPanel) goHighlightHelpPanel->SetActive(true);
    ++_highlightHelpPanelShowCount;
  } else if (!show && isHighlightPanelVisible()) {
    GameHelper::gameState = GameState::Playing;
    if (goHighlightHelpPanel) goHighlightHelpPanel->SetActive(false);
    if (goDimBgPanel) goDimBgPanel->SetActive(false);
    LiftHelpButton(HelpType::Hint, false);
    LiftHelpButton(HelpType::Shuffle, false);
  }
  _canHighlightHelpItem = !show;
}

void GameBoardManager::PlayHighllightAnimation(HelpType type) {
  const size_t i = static_cast<size_t>(HelpIndex(type));
  AnimationClipCreator* clip = clipBtn[i];
  const bool locked = levelPlaying_ < UnlockLevelForHelpType(type);
  // The name is recorded even when there is no clip to play, so HelpButtonSequence reports the
  // highlighted state either way.
  sequence_[i] = AnimSequanceNameForHelpType(GameHelper::GetHelpCount(type), locked,
                                             GameHelper::TotalCoins() >= static_cast<uint64_t>(kHelpPrice), true);
  if (!clip) return;
  clip->Loop = false;
  WeakRef<GameBoardManager> self(this);
  // When the highlight ends, the button is redrawn from current values, so a stock or coin change
  // during the animation shows up then. The weak reference covers a board that is gone by that
  // time.
  clip->PlayClipSeq(0, sequence_[i], false, [self, type] {
    if (GameBoardManager* m = self.get()) m->UpdateHelpButton(type);
  }, true, "default");
}

}  // namespace qv
