/*
 * Shows the available locales as a scrolling list of cells and applies the chosen one when OK is
 * tapped. Opening rebuilds the list from the localization service, and a cell's position in that
 * list is the locale index used throughout. A tap on a cell moves the highlight and _selectedIdx
 * and nothing else; the locale changes after the popup has closed through OK, while the close
 * button drops the choice. Both ways out go through ClosePopup, which tears the popup down before
 * it runs the caller's completion.
 */
#include "meta/language_select_popup.h"

#include <string>

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "meta/meta_services.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 900, kPanelH = 1500;
// One row takes kCellH + kCellGap = 136 units. Cell positions, content height and scroll offset
// all use this sum and have to agree.
constexpr float kCellH = 122, kCellGap = 14;

// Makes a cell whose picture, button and component share one object. The caller still has to place
// it, fill in its text and wire its tap.
GameObject* BuildCell(GameObject* content) {
  Image* bg = UiSkin::Picture("LanguageSelectCell", content, "Images/UI/lang_cell_normal", {0, 0}, {612, kCellH});
  auto* cell = bg->gameObject()->AddComponent<LanguageSelectCell>();
  cell->imgBg = bg;
  cell->btnSelect = bg->gameObject()->AddComponent<Button>();
  cell->txtLanguage = UiSkin::Text("txtLanguage", bg->gameObject(), "", {0, 4}, {540, 90}, 52, UiSkin::kTextLight);
  return bg->gameObject();
}

// Template builder that leaves the list empty; ShowPopup creates the cells, since the locales are
// read at each opening.
GameObject* BuildLanguage(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(LanguageSelectPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<LanguageSelectPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "generic_language");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kPanelW / 2 - 60, kPanelH / 2 - 30}, 120);
  UiSkin::Picture("imgListBack", view, "Images/UI/panel_inner", {0, 20}, {720, 1080});
  popup->tblView = ScrollRect::Create<ScrollRect>("tblView", view, true);
  // The 700 by 1050 list shares its centre with the 720 by 1080 panel behind it, which leaves a
  // rim of 10 units at the sides and 15 above and below.
  if (auto* rt = popup->tblView->gameObject()->GetComponent<RectTransform>()) {
    rt->SetAnchoredPosition({0, 20});
    rt->SetSizeDelta({700, 1050});
  }
  popup->btnOk = BoardPopupSkin::KeyButton("btnOk", view, "Images/UI/btn_primary", {0, -kPanelH / 2 + 120}, {420, 150},
                                           "generic_btn_ok", 60);
  return root;
}

}  // namespace

// ---- Cell -------------------------------------------------------------------------------------

void LanguageSelectCell::PopulateData(int idx, const std::string& name) {
  localeIdx = idx;
  if (txtLanguage) txtLanguage->SetText(name);
  if (btnSelect) {
    // Clearing first leaves one listener however often the cell is populated, so a tap is reported
    // once.
    btnSelect->RemoveAllListeners();
    btnSelect->AddListener([this] { ButtonTapAction(btnSelect); });
    btnSelect->disabledTint = Color::White();  // the selected cell keeps its colours
  }
}

void LanguageSelectCell::ToggleSelection(bool selected) {
  if (imgBg) UiSkin::SetPicture(imgBg, selected ? "Images/UI/lang_cell_active" : "Images/UI/lang_cell_normal");
  // The skin's unselected cell is light, so its text is the skin's dark brown rather than white.
  if (txtLanguage) txtLanguage->color = selected ? Color{0, 0, 0, 1} : UiSkin::kTextDark;
  // The highlighted cell takes no taps until another one is chosen.
  if (btnSelect) btnSelect->SetInteractable(!selected);
}

void LanguageSelectCell::ButtonTapAction(Button* /*button*/) {
  if (OnButtonTapAction) OnButtonTapAction(this, localeIdx);
}

// ---- Popup ------------------------------------------------------------------------------------

void LanguageSelectPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildLanguage); }

LanguageSelectPopup* LanguageSelectPopup::Create() {
  return AppPopupsManager::Ensure().GetPopup<LanguageSelectPopup>(kTemplateName);
}

int LanguageSelectPopup::popupId() const { return AppPopupsManager::PopupIdLanguageSelect; }

void LanguageSelectPopup::ShowPopup(std::function<void()> completion) {
  // The two buttons live as long as the popup, so their listeners are added once; a second showing
  // would otherwise make one tap act twice.
  if (!wired_) {
    wired_ = true;
    for (Button* b : {btnClose, btnOk})
      if (b) b->AddListener([this, b] { ButtonTapAction(b); });
  }
  // Starting from the service's index forgets a choice that was highlighted earlier but not
  // confirmed.
  _selectedIdx = MetaServices::SelectedLocaleIdx();
  Localization& l10n = Localization::Get();
  if (!l10n.IsInitialized()) l10n.Initialize();
  _locales.clear();
  for (const LocaleInfo& l : l10n.AvailableLocales()) _locales.push_back(l.name);

  GameObject* content = tblView ? tblView->content()->gameObject() : nullptr;
  // The pointers go before the objects they point to are destroyed, so _allCells does not hold
  // dead cells.
  _allCells.clear();
  if (content) {
    for (size_t i = 0; i < content->childCount(); ++i) GameObject::Destroy(content->child(i));
    for (size_t i = 0; i < _locales.size(); ++i) {
      GameObject* go = BuildCell(content);
      auto* rt = go->GetComponent<RectTransform>();
      // Anchors and pivot sit at the top centre, so y grows more negative down the list: the first
      // three cells lie at -14, -150 and -286.
      rt->SetAnchors({0.5f, 1}, {0.5f, 1});
      rt->SetPivot({0.5f, 1});
      rt->SetAnchoredPosition({0, -kCellGap - static_cast<float>(i) * (kCellH + kCellGap)});
      auto* cell = go->GetComponent<LanguageSelectCell>();
      cell->PopulateData(static_cast<int>(i), _locales[i]);
      go->SetName("lang_" + l10n.AvailableLocales()[i].code);  // scripts tap a language by its code
      // Every cell starts plain; the highlight is set once the popup has been shown.
      cell->ToggleSelection(false);
      cell->OnButtonTapAction = [this](LanguageSelectCell* c, int idx) { OnLanguageSelectTapAction(c, idx); };
      _allCells.push_back(cell);
    }
    // One gap above the first cell, then a full row per locale: 10 locales need 14 + 10 * 136 =
    // 1374 units, more than the 1050 in view.
    tblView->content()->SetSizeDelta({0, kCellGap + static_cast<float>(_locales.size()) * (kCellH + kCellGap)});
    // The selected language in view.
    const float cellTop = static_cast<float>(_selectedIdx) * (kCellH + kCellGap);
    // Keeps some rows visible above the selected one: index 5 has its top at 5 * 136 = 680 and
    // gives an offset of 280.
    tblView->SetScrollOffset({0, cellTop - 400});
  }
  WeakRef<LanguageSelectPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    LanguageSelectPopup* p = self.get();
    if (p) {
      p->RecordShowing();
      // The range check covers an empty list or an index that matches no cell; the popup then
      // opens without a highlight.
      if (p->_selectedIdx >= 0 && p->_selectedIdx < static_cast<int>(p->_allCells.size()))
        p->_allCells[static_cast<size_t>(p->_selectedIdx)]->ToggleSelection(true);
      MetaSkin::ShowBlocker(false);
    }
    if (completion) completion();
  });
}

void LanguageSelectPopup::OnLanguageSelectTapAction(LanguageSelectCell* cell, int localeIdx) {
  log::Infof("LanguageSelectPopup:OnLanguageSelectTapAction: localeIdx => {0} _selectedIdx => {1}", localeIdx, _selectedIdx);
  if (localeIdx == _selectedIdx || isClosing()) return;
  GameHelper::PlaySound("btn_tap");
  // Has to come before _selectedIdx changes, as that index is the only record of which cell is
  // highlighted.
  if (_selectedIdx >= 0 && _selectedIdx < static_cast<int>(_allCells.size()))
    _allCells[static_cast<size_t>(_selectedIdx)]->ToggleSelection(false);
  if (cell) cell->ToggleSelection(true);
  _selectedIdx = localeIdx;
}

void LanguageSelectPopup::ButtonTapAction(Button* button) {
  if (isClosing()) return;
  GameHelper::PlaySound(button == btnClose ? "btn_tap_close" : "btn_tap");
  if (button == btnOk) {
    // The index is copied because the completion runs after OnPopupClose has already sent the
    // popup to be destroyed.
    const int idx = _selectedIdx;
    ClosePopup([idx] { MetaServices::ChangeLocale(idx); });
  } else if (button == btnClose) {
    ClosePopup(nullptr);
  }
}

void LanguageSelectPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<LanguageSelectPopup> self(this);
  // The completion runs even if the popup has gone by then, so the caller is not left waiting.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (LanguageSelectPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void LanguageSelectPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
