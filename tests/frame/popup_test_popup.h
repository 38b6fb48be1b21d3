// A plain popup for the framework's tests: a panel with a paying button, kept or destroyed on close.
#pragma once

#include <functional>
#include <string>

#include "frame/popups/app_popup.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qv::frametest {

// Counts its shows, closes and payments so that tests can check a popup's life from outside. Open
// and ClosePopup hand their bookkeeping to the base class as completions, so the counters change
// when the base reports the step done, not when it is asked for. RegisterTestPopup builds the
// popup as a template whose buy button pays and then closes it.
struct TestPopup : AppPopup {
  int id = AppPopupsManager::PopupIdNoPopup;
  bool destroyOnClose = false;
  int shows = 0, closes = 0, paid = 0;
  Button* btnBuy = nullptr;

  int popupId() const override { return id; }
  void Open(std::function<void()> completion = nullptr) {
    ShowPopup([this, completion] {
      RecordShowing();
      ++shows;
      if (completion) completion();
    });
  }
  void ClosePopup(std::function<void()> completion) override {
    AppPopup::ClosePopup([this, completion] {
      ForgetShowing();
      ++closes;
      // Calls a local copy, so the running callback may replace or clear OnCloseAction without
      // destroying itself.
      auto action = OnCloseAction;
      if (action) action();
      if (destroyOnClose) GameObject::Destroy(gameObject());
      if (completion) completion();
    });
  }
};

// Registers "Popups/<name>": a 600 x `panelHeight` panel with btnBuy, which pays once and closes.
inline void RegisterTestPopup(const std::string& name, float panelHeight = 800) {
  // Captures by value because the template is built later, when this function's arguments are
  // gone.
  Templates::Register("Popups/" + name, [name, panelHeight](GameObject* parent) {
    GameObject* root = UiSkin::Stretched(name, parent)->gameObject();
    auto* p = root->AddComponent<TestPopup>();
    Image* panel = UiSkin::Picture("goPopupView", root, "Images/UI/panel", {0, 0}, {600, panelHeight});
    p->goPopupView = panel->gameObject();
    p->btnBuy = UiSkin::CaptionButton("btnBuy", panel->gameObject(), "Images/UI/btn_primary", {0, -200}, {400, 150},
                                      "Buy");
    // A once listener keeps a second tap during the close from paying again.
    p->AddOnceListener(p->btnBuy, [p] {
      ++p->paid;
      p->ClosePopup(nullptr);
    });
    return root;
  });
}

}  // namespace qv::frametest
