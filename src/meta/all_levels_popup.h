// The level list: 91 chapters of 30 levels on a recycling list (only the visible cells exist), each
// level with its stars or its lock; tapping an unlocked level plays it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "frame/popups/app_popup.h"
#include "platform/ui/recycling_scroll_list.h"
#include "state/app_default.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class LocalizeDynamicText;

// One level button, reused for different levels. It decides nothing about a tap itself but passes
// it to OnButtonTapAction.
class LevelView : public Component {
 public:
  void PopulateData(int lvlIdx);
  void ButtonTapAction(int tag);
  // Empty when the level has no record or the record at its position carries another number. It is
  // independent of locked(): a locked level can still have a record here.
  const std::optional<AppDefault::LevelInfo>& LevelData() const { return _leveldata; }
  // The 1-based level number; 0 until PopulateData has run.
  int level() const { return _level; }
  bool locked() const { return _locked; }

  Image* imgBg = nullptr;
  Label* txtLevel = nullptr;
  Button* btnLevel = nullptr;
  std::array<Image*, 3> listStars{};
  std::function<void(LevelView*, int)> OnButtonTapAction;

 private:
  std::optional<AppDefault::LevelInfo> _leveldata;
  int _level = 0;
  bool _locked = true;
};

class ChapterCell : public Component {
 public:
  // Must stay equal to AllLevelsPopup::levelsPerPage: the cell derives its level numbers from this
  // one, the popup its chapter count from the other.
  static constexpr int kLevelsPerChapter = 30;
  void PopulateData(int chapterIdx);
  int chapterIdx() const { return _chapterIdx; }
  // Stars of the chapter's unlocked levels, 0 to 90, as of the last PopulateData call.
  int starsCollected() const { return _stars; }

  LocalizeDynamicText* txtChapterNo = nullptr;
  Label* txtStarsCollected = nullptr;
  std::vector<LevelView*> levelViews;
  std::function<void(LevelView*, int)> OnLevelTapAction;

 private:
  int _chapterIdx = -1;
  int _stars = 0;
};

class AllLevelsPopup : public AppPopup, public RecyclingListSource {
 public:
  static constexpr const char* kTemplateName = "AllLevelsPopup";
  static constexpr int levelsPerPage = 30;
  // 91 chapters * 30 levels * 3 stars. It is not derived from AppConst::LevelMax, so the two have
  // to change together.
  static constexpr int kTotalStars = 8190;
  // Serves both as the height reported to the list and as the base of the cell's inner layout, so
  // the button rows shift with it.
  static constexpr float kCellLength = 1570;
  static constexpr float kRowMargin = 15;

  static void RegisterTemplate();
  static AllLevelsPopup* Create();
  // The chapter (1-based) of a level: ⌈level / 30⌉.
  static int ChapterOfLevel(int level);

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  void OnLevelTapAction(LevelView* view, int tag);
  void OnBannerAdDisplayStatusUpdated();

  // The list's data source
  int CellCount() override { return _totalChapters; }
  float CellLength() override { return kCellLength; }
  ListMargins Margins() override;
  GameObject* MakeCell(GameObject* content) override;
  void BindCell(GameObject* cell, int index) override;

  int currentChapter() const { return _currentChapter; }

  void Start() override;
  void OnDestroy() override;

  // Wired by the template
  GameObject* goMainContent = nullptr;
  Image* imgProgressFiller = nullptr;
  Label* txtProgressBar = nullptr;
  Image* imgBg = nullptr;
  RecyclingScrollList* tblView = nullptr;
  Button* btnClose = nullptr;

 private:
  void DataInitialization();
  void OnPopupShow();
  void OnPopupClose();

  // DataInitialization recomputes this and the current chapter at each showing; CellCount returns
  // it to the list.
  int _totalChapters = 91;
  int _currentChapter = 1;
  bool wired_ = false;
  // True from an accepted level tap until the next ShowPopup; it blocks further level taps and the
  // close button.
  bool choosing_ = false;
  uint64_t bannerListener_ = 0;
};

}  // namespace qv
