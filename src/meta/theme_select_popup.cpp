/*
 * Builds the theme chooser and runs it: a scrolling two-column grid of cells with a close and a
 * confirm button. BuildTheme makes the fixed parts, while ShowPopup fills the grid afresh from
 * Themes() on each show. A tap goes from a cell's button through OnButtonTapAction to the popup,
 * which moves the highlight and keeps the choice in _selectedTheme. Confirming saves that choice,
 * raises the update event and closes; the close button leaves the stored theme as it was.
 */
#include "meta/theme_select_popup.h"

#include <cctype>
#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 940, kPanelH = 1560;
// Cell size and gap set the grid's pitch: columns sit 384 apart (360 + 24) and rows 494 apart (470
// + 24).
constexpr Vec2 kCell{360, 470};
constexpr float kGap = 24;

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, so a char that may be signed goes through
  // unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

GameObject* BuildCell(GameObject* content) {
  Image* bg = UiSkin::Picture("ThemeSelectCell", content, "Images/UI/theme_cell_bg", {0, 0}, kCell);
  auto* cell = bg->gameObject()->AddComponent<ThemeSelectCell>();
  cell->imgCellBg = bg;
  cell->btnSelect = bg->gameObject()->AddComponent<Button>();
  // ToggleSelection disables the button of the chosen cell; a white tint keeps that cell from
  // looking dimmed.
  cell->btnSelect->disabledTint = Color::White();
  cell->imgTheme = UiSkin::Picture("imgTheme", bg->gameObject(), "Images/Popups/ThemeSelect/theme_fruits", {0, 30}, {300, 360});
  cell->imgTheme->preserveAspect = true;
  // Left empty here; PopulateData finds this label by the name "txtTheme" and gives it its text,
  // so both places must use the same name.
  UiSkin::Text("txtTheme", bg->gameObject(), "", {0, -kCell.y / 2 + 42}, {kCell.x - 40, 60}, 42);
  cell->imgTick = UiSkin::Picture("imgTick", bg->gameObject(), "Images/UI/green_tick", {kCell.x / 2 - 40, kCell.y / 2 - 40}, {90, 90});
  cell->imgTick->preserveAspect = true;
  return bg->gameObject();
}

GameObject* BuildTheme(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(ThemeSelectPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<ThemeSelectPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "generic_themes");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kPanelW / 2 - 60, kPanelH / 2 - 30}, 120);
  popup->tblView = ScrollRect::Create<ScrollRect>("tblView", view, true);
  if (auto* rt = popup->tblView->gameObject()->GetComponent<RectTransform>()) {
    rt->SetAnchoredPosition({0, 30});
    // Two columns with a gap at each side and one between: 360 * 2 + 24 * 3 = 792 wide.
    rt->SetSizeDelta({kCell.x * 2 + kGap * 3, 1130});
  }
  popup->btnConfirm = BoardPopupSkin::KeyButton("btnConfirm", view, "Images/UI/btn_primary", {0, -kPanelH / 2 + 120},
                                                {420, 150}, "generic_btn_apply", 60);
  return root;
}

}  // namespace

// ---- Cell -------------------------------------------------------------------------------------

void ThemeSelectCell::PopulateData(ThemeType theme) {
  _themeType = theme;
  // One lower-case name feeds the object name, the picture path and the text key: "Fruits" would
  // give theme_fruits and ui_theme_fruits. A new theme needs a picture and a text under such
  // names.
  const std::string name = Lower(NameOf(theme));
  gameObject()->SetName("theme_" + name);  // scripts tap a theme by its name
  if (imgTheme) UiSkin::SetPicture(imgTheme, "Images/Popups/ThemeSelect/theme_" + name);
  if (GameObject* t = gameObject()->Find("txtTheme")) GameHelper::SetLocalizationData(*t, "ui_theme_" + name, "Texts");
  if (btnSelect) {
    // Clearing first means that filling the same cell twice still reports a tap once.
    btnSelect->RemoveAllListeners();
    btnSelect->AddListener([this] { ButtonTapAction(btnSelect); });
  }
}

// Shows the chosen cell in colour with a tick and the others in grey. The chosen cell also stops
// taking taps, since choosing it again would change nothing.
void ThemeSelectCell::ToggleSelection(bool selected) {
  if (imgTheme) imgTheme->material = selected ? UiMaterial::Default : UiMaterial::GrayScale;
  if (imgCellBg) imgCellBg->material = selected ? UiMaterial::Default : UiMaterial::GrayScale;
  if (imgTick) imgTick->gameObject()->SetActive(selected);
  if (btnSelect) btnSelect->SetInteractable(!selected);
}

void ThemeSelectCell::ButtonTapAction(Button* /*button*/) {
  if (OnButtonTapAction) OnButtonTapAction(this, _themeType);
}

// ---- Popup ------------------------------------------------------------------------------------

void ThemeSelectPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildTheme); }

ThemeSelectPopup* ThemeSelectPopup::Create() { return AppPopupsManager::Ensure().GetPopup<ThemeSelectPopup>(kTemplateName); }

// The order fixes the place of each cell in the grid. It must also follow the enum's values from 0
// up, because OnThemeSelectTapAction uses a theme's value as an index into the cells.
const std::vector<ThemeType>& ThemeSelectPopup::Themes() {
  static const std::vector<ThemeType> themes{ThemeType::Fruits, ThemeType::Chinese, ThemeType::Animals, ThemeType::Beach,
                                             ThemeType::Aqua,   ThemeType::Cars,    ThemeType::Toys,    ThemeType::Fashion};
  return themes;
}

int ThemeSelectPopup::popupId() const { return AppPopupsManager::PopupIdThemeSelect; }

void ThemeSelectPopup::ShowPopup(std::function<void()> completion) {
  // The two buttons outlive a single show, so their listeners are added only the first time; a
  // second set would handle each tap twice.
  if (!wired_) {
    wired_ = true;
    for (Button* b : {btnClose, btnConfirm})
      if (b) b->AddListener([this, b] { ButtonTapAction(b); });
  }
  // Starting from the stored theme drops a choice that an earlier show left unconfirmed.
  _selectedTheme = GameHelper::CurrentTheme();
  GameObject* content = tblView ? tblView->content()->gameObject() : nullptr;
  // Cleared before the old cells are destroyed, so the list keeps no pointers to them.
  _allCells.clear();
  if (content) {
    for (size_t i = 0; i < content->childCount(); ++i) GameObject::Destroy(content->child(i));
    const auto& themes = Themes();
    for (size_t i = 0; i < themes.size(); ++i) {
      GameObject* go = BuildCell(content);
      auto* rt = go->GetComponent<RectTransform>();
      rt->SetAnchors({0.5f, 1}, {0.5f, 1});
      rt->SetPivot({0.5f, 1});
      // Even indexes go left and odd ones right of the top centre anchor. For i = 5, x is +192 and
      // y is -24 - 2 * 494 = -1012, the right cell of the third row.
      const float x = (i % 2 == 0 ? -1.f : 1.f) * (kCell.x + kGap) / 2;
      rt->SetAnchoredPosition({x, -kGap - static_cast<float>(i / 2) * (kCell.y + kGap)});
      auto* cell = go->GetComponent<ThemeSelectCell>();
      cell->PopulateData(themes[i]);
      cell->ToggleSelection(themes[i] == _selectedTheme);
      cell->OnButtonTapAction = [this](ThemeSelectCell* c, ThemeType t) { OnThemeSelectTapAction(c, t); };
      _allCells.push_back(cell);
    }
    // Rows are rounded up, so an odd last cell still gets a full row. Eight themes make 4 rows and
    // a height of 24 + 4 * 494 = 2000.
    tblView->content()->SetSizeDelta({0, kGap + static_cast<float>((themes.size() + 1) / 2) * (kCell.y + kGap)});
  }
  GameHelper::PlaySound("popup_appear");
  // The callback may run after the popup is gone, so it holds a weak reference; the caller's
  // completion runs either way.
  WeakRef<ThemeSelectPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (ThemeSelectPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

void ThemeSelectPopup::OnThemeSelectTapAction(ThemeSelectCell* cell, ThemeType themeType) {
  log::Infof("ThemeSelectPopup:OnThemeSelectTapAction: currentTheme => {0} _selectedTheme => {1}", NameOf(themeType),
             NameOf(_selectedTheme));
  if (themeType == _selectedTheme || isClosing()) return;
  GameHelper::PlaySound("btn_tap");
  // Finds the previously chosen cell by enum value; the bounds check also covers an empty grid, as
  // when there is no scroll view.
  const size_t old = static_cast<size_t>(_selectedTheme);
  if (old < _allCells.size()) _allCells[old]->ToggleSelection(false);
  if (cell) cell->ToggleSelection(true);
  _selectedTheme = themeType;
}

void ThemeSelectPopup::ButtonTapAction(Button* button) {
  if (isClosing()) return;
  GameHelper::PlaySound(button == btnClose ? "btn_tap_close" : "btn_tap");
  if (button == btnConfirm) {
    // Stored before the event is raised, so listeners that read the current theme get the new one.
    GameHelper::SetCurrentTheme(_selectedTheme);
    AppEventsListener::eventThemeUpdated.Raise();
    // The advert waits for the close to finish and needs the config, its themes flag and a ready
    // interstitial. The lambda captures nothing from the popup, which OnPopupClose has finished
    // with by then.
    ClosePopup([] {
      const AppDefault::AdsConfig* ads = GameHelper::AdsConfigData ? &*GameHelper::AdsConfigData : nullptr;
      if (ads && ads->interstitial.allow_ads_themes && BoardServices::InterstitialReady()) BoardServices::ShowInterstitial();
    });
  } else if (button == btnClose) {
    ClosePopup(nullptr);
  }
}

void ThemeSelectPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<ThemeSelectPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    // The popup is finished off before the completion runs, so what the completion opens comes
    // after this popup's own clean-up.
    if (ThemeSelectPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void ThemeSelectPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
