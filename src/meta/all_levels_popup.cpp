/*
 * Builds the level list popup in code and drives it. Two builder functions create the widget
 * trees, and the components fill them from GameHelper's level records. ShowPopup resets the state
 * and hands over to the base class; Start attaches the popup to the recycling list as its data
 * source, and the list then uses MakeCell to get cells and BindCell to fill them with a chapter. A
 * tap travels from LevelView through ChapterCell to the popup, which stores the chosen level in
 * GameHelper and loads the board scene. The show, close and load callbacks hold weak references,
 * because the popup may be gone when they run.
 */
#include "meta/all_levels_popup.h"

#include <algorithm>
#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "meta/localize_dynamic_text.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/app_const.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kTopBar = 420;  // title, close button and the star progress above the list
constexpr Vec2 kLevelSize{150, 150};

// Looks a record up by position, idx 0 being level 1, and returns null when no records are loaded
// or idx lies outside them. The pointer leads into GameHelper's own vector, so use it at once and
// do not keep it; LevelView stores a copy.
const AppDefault::LevelInfo* RecordAt(int idx) {
  if (!GameHelper::LevelsData || idx < 0) return nullptr;
  const auto& all = GameHelper::LevelsData->all_levels;
  return idx < static_cast<int>(all.size()) ? &all[static_cast<size_t>(idx)] : nullptr;
}

// Builds a cell with its 30 level buttons but no chapter; the texts and pictures set here stand
// until ChapterCell::PopulateData binds one. The order of levelViews matters, because a view's
// position in it is the level's offset within the chapter.
GameObject* BuildChapterCell(GameObject* content) {
  GameObject* go = RectTransform::Create("ChapterCell", content)->gameObject();
  auto* cell = go->AddComponent<ChapterCell>();
  GameObject* body = UiSkin::Picture("imgCellBg", go, "Images/UI/panel_inner", {0, 0}, {960, AllLevelsPopup::kCellLength})->gameObject();
  Image* ribbon = UiSkin::Picture("goTitle", body, "Images/UI/ribbon_blue", {0, AllLevelsPopup::kCellLength / 2 - 70},
                                  {700, 150});
  Label* title = UiSkin::Text("txtChapterNo", ribbon->gameObject(), "", {0, 12}, {520, 90}, 60, UiSkin::kTextLight);
  cell->txtChapterNo = LocalizeDynamicText::Attach(*title->gameObject(), "ui_levels_chapter", {1});
  Image* star = UiSkin::Picture("imgStar", body, "Images/Common/star_on", {-90, AllLevelsPopup::kCellLength / 2 - 190},
                                {64, 64});
  star->preserveAspect = true;
  cell->txtStarsCollected = UiSkin::Text("txtStarsCollected", body, "0/90", {50, AllLevelsPopup::kCellLength / 2 - 190},
                                         {200, 64}, 48, UiSkin::kTextDark, TextAnchor::MiddleLeft);
  // The buttons form five columns and six rows. With a cell length of 1570, top is 785 - 340 =
  // 445, so i = 7 lands at x = (2 - 2) * 180 = 0 and y = 445 - 215 = 230. The last row sits at 445
  // - 5 * 215 = -630, above the cell's lower edge at -785.
  const float top = AllLevelsPopup::kCellLength / 2 - 340;
  for (int i = 0; i < ChapterCell::kLevelsPerChapter; ++i) {
    const float x = static_cast<float>(i % 5 - 2) * 180;
    const float y = top - static_cast<float>(i / 5) * 215;
    Image* bg = UiSkin::Picture("level" + std::to_string(i + 1), body, "Images/UI/level_bg_active", {x, y}, kLevelSize);
    auto* view = bg->gameObject()->AddComponent<LevelView>();
    view->imgBg = bg;
    view->btnLevel = bg->gameObject()->AddComponent<Button>();
    view->txtLevel = UiSkin::Text("txtLevel", bg->gameObject(), "", {0, 10}, {130, 80}, 60, UiSkin::kTextLight);
    for (int s = 0; s < 3; ++s) {
      // The three stars stand at x = -46, 0 and 46, the middle one 8 units lower to form an arc.
      Image* st = UiSkin::Picture("star" + std::to_string(s + 1), bg->gameObject(), "Images/Common/star_off",
                                  {static_cast<float>(s - 1) * 46, -70 - (s == 1 ? 8.f : 0.f)}, {50, 50});
      st->preserveAspect = true;
      view->listStars[static_cast<size_t>(s)] = st;
    }
    // Tag 1 is the only one AllLevelsPopup::OnLevelTapAction accepts. The listener is added once,
    // here; binding a chapter only replaces OnButtonTapAction, so a recycled cell does not pile up
    // listeners.
    view->btnLevel->AddListener([view] { view->ButtonTapAction(1); });
    cell->levelViews.push_back(view);
  }
  return go;
}

GameObject* BuildAllLevels(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(AllLevelsPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<AllLevelsPopup>();
  RectTransform* view = UiSkin::Stretched("goPopupView", root);
  popup->goPopupView = view->gameObject();
  popup->imgBg = UiSkin::Picture("imgBg", view->gameObject(), MetaSkin::ThemeBackgroundPath(), {0, 0}, {1080, 1920});
  popup->imgBg->gameObject()->GetComponent<RectTransform>()->Stretch();

  // Top: title, close button and the share of all stars.
  RectTransform* top = RectTransform::Create("goTop", view->gameObject());
  // Anchors and pivot lie on the top edge, so the bar spans the full width and hangs down kTopBar
  // units at any screen height. The list is inset by the same constant, which keeps the two from
  // overlapping.
  top->SetAnchors({0, 1}, {1, 1});
  top->SetPivot({0.5f, 1});
  top->SetSizeDelta({0, kTopBar});
  top->SetAnchoredPosition({0, 0});
  Image* ribbon = UiSkin::Picture("goTitle", top->gameObject(), "Images/UI/ribbon_green", {0, 100}, {760, 170});
  Label* title = UiSkin::Text("txtPageTitle", ribbon->gameObject(), "", {0, 12}, {560, 100}, 70, UiSkin::kTextLight);
  GameHelper::SetLocalizationData(*title->gameObject(), "generic_levels", "Texts");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", top->gameObject(), "Images/UI/btn_close", {440, 100}, 120);
  // Moves the button from its place relative to the centre to one 90 units inside the right edge,
  // so that it follows the edge on wider or narrower screens.
  if (auto* rt = popup->btnClose->gameObject()->GetComponent<RectTransform>()) {
    rt->SetAnchors({1, 0.5f}, {1, 0.5f});
    rt->SetAnchoredPosition({-90, 100});
  }
  Image* panel = UiSkin::Picture("goProgress", top->gameObject(), "Images/UI/panel_inner", {0, -95}, {860, 150});
  BoardPopupSkin::KeyText("txtProgressTitle", panel->gameObject(), "ui_levels_total_stars", {0, 38}, {760, 60}, 44);
  UiSkin::Picture("imgProgressBack", panel->gameObject(), "Images/UI/progress_back", {0, -26}, {720, 54});
  popup->imgProgressFiller = UiSkin::Picture("imgProgressFiller", panel->gameObject(), "Images/UI/progress_fill_gold",
                                             {0, -26}, {708, 42});
  // The filled type makes the fill amount cut the picture from the left; OnPopupShow animates that
  // amount.
  popup->imgProgressFiller->type = ImageType::Filled;
  popup->imgProgressFiller->fillMethod = FillMethod::Horizontal;
  popup->imgProgressFiller->fillOrigin = FillOrigin::Left;
  popup->txtProgressBar = UiSkin::Text("txtProgressBar", panel->gameObject(), "", {0, -26}, {700, 50}, 38, UiSkin::kTextLight);
  Image* star = UiSkin::Picture("imgStar", panel->gameObject(), "Images/Common/star_on", {-380, -26}, {80, 80});
  star->preserveAspect = true;

  // The list fills the rest; its bottom inset leaves room for a banner.
  RectTransform* main = RectTransform::Create("goMainContent", view->gameObject());
  main->Stretch({0, 0}, {0, kTopBar});
  popup->goMainContent = main->gameObject();
  popup->tblView = ScrollRect::Create<RecyclingScrollList>("tblView", main->gameObject(), true);
  popup->tblView->gameObject()->GetComponent<RectTransform>()->Stretch();
  return root;
}

}  // namespace

// ---- Level view -------------------------------------------------------------------------------

void LevelView::PopulateData(int k) {
  // A view is reused for other levels as the list scrolls, so every call must overwrite number,
  // record, lock and pictures. For k = 30 it becomes level 31, unlocked once Level() is at least
  // 31.
  _level = k + 1;
  const AppDefault::LevelInfo* rec = RecordAt(k);
  // A record only counts for its own level; a level up to Level without one (records lost or
  // short) shows as unplayed rather than locking the player out of it.
  const bool matches = rec && rec->level == k + 1;
  if (matches) _leveldata = *rec;
  else _leveldata.reset();
  _locked = k + 1 > GameHelper::Level();
  if (txtLevel) {
    txtLevel->SetText(std::to_string(k + 1));
    txtLevel->gameObject()->SetActive(!_locked);
  }
  if (btnLevel) {
    btnLevel->disabledTint = Color::White();  // the locked picture says it all
    btnLevel->SetInteractable(!_locked);
  }
  if (imgBg) UiSkin::SetPicture(imgBg, _locked ? "Images/UI/level_bg_locked" : "Images/UI/level_bg_active");
  // A locked level shows no stars even if its record has some. With 2 stars, j = 0 and 1 get
  // star_on and j = 2 gets star_off.
  const int stars = _locked || !_leveldata ? 0 : std::clamp(_leveldata->stars, 0, 3);
  for (size_t j = 0; j < listStars.size(); ++j)
    if (listStars[j]) UiSkin::SetPicture(listStars[j], static_cast<int>(j) < stars ? "Images/Common/star_on" : "Images/Common/star_off");
}

void LevelView::ButtonTapAction(int tag) {
  if (OnButtonTapAction) OnButtonTapAction(this, tag);
}

// ---- Chapter cell -----------------------------------------------------------------------------

void ChapterCell::PopulateData(int c) {
  // A recycled cell may still be running the scale tween of its former chapter, so that is stopped
  // and the scale restored before the new binding.
  Tween::Kill(gameObject());
  gameObject()->SetLocalScale(1);
  _chapterIdx = c;
  if (txtChapterNo) txtChapterNo->UpdateValue(static_cast<int64_t>(c + 1), 0);
  const int records = GameHelper::LevelsData ? static_cast<int>(GameHelper::LevelsData->all_levels.size()) : 0;
  const int current = GameHelper::Level();
  _stars = 0;
  WeakRef<ChapterCell> self(this);
  for (size_t i = 0; i < levelViews.size(); ++i) {
    const int lvlIdx = c * kLevelsPerChapter + static_cast<int>(i);
    levelViews[i]->PopulateData(lvlIdx);
    // OnLevelTapAction is looked up at the moment of the tap, which is why BindCell can set it
    // after this method has run.
    levelViews[i]->OnButtonTapAction = [self](LevelView* v, int tag) {
      if (ChapterCell* cell = self.get(); cell && cell->OnLevelTapAction) cell->OnLevelTapAction(v, tag);
    };
    // These are the tests LevelView applies: the record exists, the level is unlocked and the
    // record carries its own number. The comparison with records must come first, since RecordAt
    // returns null past the end and its result is dereferenced here. A complete chapter adds up to
    // 30 * 3 = 90.
    if (lvlIdx < records && lvlIdx < current && RecordAt(lvlIdx)->level == lvlIdx + 1)
      _stars += std::clamp(RecordAt(lvlIdx)->stars, 0, 3);
  }
  if (txtStarsCollected) txtStarsCollected->SetText(std::to_string(_stars) + "/90");
  // Each binding makes the cell grow from 85% to full size, also when it scrolls into view.
  gameObject()->SetLocalScale(0.85f);
  DOScale(gameObject(), 1, 0.25f);
}

// ---- Popup ------------------------------------------------------------------------------------

void AllLevelsPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildAllLevels); }

AllLevelsPopup* AllLevelsPopup::Create() { return AppPopupsManager::Ensure().GetPopup<AllLevelsPopup>(kTemplateName); }

// Level 30 gives 1 + 0 = 1 and level 31 gives 1 + 1 = 2. Level 0 gives 0, which DataInitialization
// raises to 1.
int AllLevelsPopup::ChapterOfLevel(int level) { return level / levelsPerPage + (level % levelsPerPage != 0 ? 1 : 0); }

int AllLevelsPopup::popupId() const { return AppPopupsManager::PopupIdLevels; }

ListMargins AllLevelsPopup::Margins() {
  ListMargins m;
  m.rowBefore = kRowMargin;
  m.rowAfter = kRowMargin;
  return m;
}

GameObject* AllLevelsPopup::MakeCell(GameObject* content) { return BuildChapterCell(content); }

void AllLevelsPopup::BindCell(GameObject* cell, int index) {
  ChapterCell* c = cell->GetComponent<ChapterCell>();
  if (!c) return;
  // The list's index is zero-based, so index 0 shows chapter 1.
  c->PopulateData(index);
  c->OnLevelTapAction = [this](LevelView* v, int tag) { OnLevelTapAction(v, tag); };
}

void AllLevelsPopup::DataInitialization() {
  // A handle of 0 means not registered yet, so showing the same popup again does not add a second
  // listener.
  if (!bannerListener_)
    bannerListener_ = AppEventsListener::eventBannerAdDisplayStatusUpdate.AddListener(this, [this] {
      OnBannerAdDisplayStatusUpdated();
    });
  Tween::Kill(this);
  if (imgProgressFiller) {
    // The old fill tween is stopped before the bar is emptied, as it would otherwise overwrite the
    // 0 on its next step.
    Tween::Kill(imgProgressFiller);
    imgProgressFiller->SetFillAmount(0);
  }
  if (txtProgressBar) txtProgressBar->SetText("");
  // The division drops an incomplete last chapter. LevelMax must be at least levelsPerPage,
  // because std::clamp needs an upper bound no lower than 1. A player past the last chapter is
  // shown the last one.
  _totalChapters = AppConst::LevelMax / levelsPerPage;
  _currentChapter = std::clamp(ChapterOfLevel(GameHelper::Level()), 1, _totalChapters);
  if (imgBg) UiSkin::SetPicture(imgBg, MetaSkin::ThemeBackgroundPath());
}

void AllLevelsPopup::Start() {
  // The inset is applied first so that the list works with its final height. The jump comes after
  // the reload, when the list has its chapters, and the second Refresh brings the cells in line
  // with the new position. JumpToIndex is zero-based, so chapter 4 is index 3.
  OnBannerAdDisplayStatusUpdated();
  if (tblView) {
    tblView->SetDataSource(this);
    tblView->ReloadData();
    tblView->Refresh();
    tblView->JumpToIndex(_currentChapter - 1, false);
    tblView->Refresh();
  }
}

void AllLevelsPopup::OnBannerAdDisplayStatusUpdated() {
  if (!goMainContent) return;
  // Runs at the start and again on each banner event, so the list shrinks or grows while it is
  // open. Only the bottom inset changes: 170 units with a banner, 130 on a tablet, 0 without one.
  const float pad = BoardServices::BannerVisible() ? (AppHelper::IsTablet() ? 130.f : 170.f) : 0.f;
  if (auto* rt = goMainContent->GetComponent<RectTransform>()) rt->Stretch({0, pad}, {0, kTopBar});
}

void AllLevelsPopup::ShowPopup(std::function<void()> completion) {
  // The close button is wired once per instance; a second listener would handle each tap twice.
  if (!wired_) {
    wired_ = true;
    if (btnClose) btnClose->AddListener([this] { ButtonTapAction(btnClose); });
  }
  choosing_ = false;
  DataInitialization();
  WeakRef<AllLevelsPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (AllLevelsPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void AllLevelsPopup::OnPopupShow() {
  RecordShowing();
  // Runs from the base class's show callback, so the bar fills from the 0 that DataInitialization
  // set. With 819 stars the target is 819 / 8190 = 0.1; without the float casts the integer
  // division would give 0 until every star was collected.
  const int s = GameHelper::TotalStarsCollected();
  if (txtProgressBar) txtProgressBar->SetText(std::to_string(s) + "/" + std::to_string(kTotalStars));
  if (imgProgressFiller)
    DOFillAmount(imgProgressFiller, static_cast<float>(s) / static_cast<float>(kTotalStars), 0.3f).SetEase(Ease::OutQuad);
}

void AllLevelsPopup::ButtonTapAction(Button* button) {
  GameHelper::PlaySound(button == btnClose ? "btn_tap_close" : "btn_tap");
  // While a chosen level loads, the close button still sounds but does nothing, because the load
  // callback closes the popup.
  if (button == btnClose && !choosing_) ClosePopup(nullptr);
}

void AllLevelsPopup::OnLevelTapAction(LevelView* view, int tag) {
  GameHelper::PlaySound("btn_tap");
  if (tag != 1 || !view || choosing_ || isClosing()) return;
  // Checks the level against the current progress again, although locked buttons are already
  // disabled. The lower bound rejects a view that was never populated, whose level is 0.
  if (view->level() > GameHelper::Level() || view->level() < 1) return;
  choosing_ = true;  // one level per opening: a second tap while the board loads does nothing
  // Both selection values are set before the load starts, so they are in place when the board
  // scene comes up.
  GameHelper::SelectedLevel = view->level();
  GameHelper::IsLevelSelectedManually = true;
  log::Infof("AllLevelsPopup:OnLevelTapAction => level {}", view->level());
  WeakRef<AllLevelsPopup> self(this);
  AppDelegate::Host().LoadSceneHavingName(GameBoardManager::kSceneName, [self] {
    if (AllLevelsPopup* p = self.get()) {
      // Hidden first, so the popup is not seen over the board while it closes.
      p->gameObject()->SetActive(false);
      p->ClosePopup(nullptr);
    }
  });
}

void AllLevelsPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<AllLevelsPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    // OnPopupClose starts the popup's destruction before the caller's completion runs, so a
    // completion should not use the popup.
    if (AllLevelsPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void AllLevelsPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

void AllLevelsPopup::OnDestroy() {
  // The listener's lambda holds a plain this, so it has to be removed before the popup goes away.
  if (bannerListener_) AppEventsListener::eventBannerAdDisplayStatusUpdate.RemoveListener(bannerListener_);
  bannerListener_ = 0;
  AppPopup::OnDestroy();
}

}  // namespace qv
