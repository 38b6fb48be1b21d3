// The popup layer of the whole run: builds popups from their templates and caches them, keeps the
// registry of popups that are showing, the gate for popups that open by themselves, the dimmed
// backdrop behind the top popup, the loader and the interaction blocker.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"
#include "frame/popups/app_popup.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"

namespace qv {

class AlertPopup;
class Canvas;
class GameObject;
class Image;
class InteractionBlocker;
class LoaderView;

class AppPopupsManager : public PersistentSingleton<AppPopupsManager, AppManager> {
 public:
  enum PopupId : int {
    PopupIdNoPopup = 0,
    PopupIdAlert = 1,
    PopupIdLevels = 2,
    PopupIdReward = 3,
    PopupIdPrivacy = 4,
    PopupIdSetting = 5,
    PopupIdBuyPage = 6,
    PopupIdBuyDeal = 7,
    PopupIdBuyResult = 8,
    PopupIdLuckyWheel = 9,
    PopupIdChestStars = 10,
    PopupIdWin = 11,
    PopupIdLose = 12,
    PopupIdPause = 13,
    PopupIdRevoke = 14,
    PopupIdTutorial = 15,
    PopupIdAppUpdate = 16,
    PopupIdPiggyBank = 17,
    PopupIdDailyBonus = 18,
    PopupIdArrearBonus = 19,
    PopupIdThemeSelect = 20,
    PopupIdChapterUnlock = 21,
    PopupIdLanguageSelect = 22,
  };
  static const char* PopupIdName(int id);

  static constexpr const char* kObjectName = "AppPopupsManager";
  static constexpr double kGateSeconds = 0.5;
  // Sorting order of the popup layer's canvas. A clip canvas inside a popup sorted at this order
  // draws in the popup's tree order, so popups opened later still cover it.
  static constexpr int kLayerOrder = 100;

  // The live layer, built on a persistent object of its own (canvas, backdrop, loader, blocker)
  // when there is none yet.
  static AppPopupsManager& Ensure();

  // Getters: the cached popup of the template, else a new one built from "Popups/<name>" (hidden).
  // Nothing (with a log line) when the template is missing or is not a popup of that class.
  template <class T>
  T* GetPopup(const std::string& templateName) {
    AppPopup* p = Cached(templateName);
    if (!p) p = ConstructPopupObject(templateName);
    if (!p) return nullptr;
    T* typed = dynamic_cast<T*>(p);
    if (!typed) {
      log::Errorf("AppPopupManager:GetPopup => '{}' is not the popup class asked for", templateName);
      return nullptr;
    }
    cache_[templateName] = WeakRef<AppPopup>(p);
    return typed;
  }
  AlertPopup* PopupAlert();
  // Hands the popup to `use`; when it cannot be built, `orElse` runs instead, so a flow that waits
  // for the popup (its close action, the caller's completion) goes on. True when the popup was used.
  template <class T>
  bool UsePopup(const std::string& templateName, const std::function<void(T&)>& use,
                const std::function<void()>& orElse) {
    if (T* p = GetPopup<T>(templateName)) {
      if (use) use(*p);
      return true;
    }
    if (orElse) orElse();
    return false;
  }

  // Builds the template under the popup layer, hidden, as its last child; its popup component.
  AppPopup* ConstructPopupObject(const std::string& templateName);

  // Registry
  void UpdateShowingPopups(int popupId, GameObject* obj, bool add);
  bool IsPopupShowing(int popupId);
  bool IsShowingAnyPopup();
  // Ids recorded, in id order (automation, tests).
  std::vector<int> ShowingPopupIds();
  // Forgets every entry of the object (it is being destroyed).
  void ForgetObject(GameObject* obj);

  // Runs the action when no popup is recorded and the gate is open; otherwise tries again in 0.5 s.
  // The gate closes while the action runs and opens 0.5 s later.
  void ShowPopupWhenNoPopupVisible(std::function<void()> action);
  static bool canShowPopup() { return _canShowPopup; }

  // Layer
  Canvas* canvas = nullptr;
  LoaderView* loaderView = nullptr;
  InteractionBlocker* interactionBlocker = nullptr;
  Image* imgBackdrop = nullptr;
  // The root of the popup layer (the canvas object).
  GameObject* popupRoot() const;
  // The visible popups, bottom to top.
  std::vector<AppPopup*> VisiblePopups() const;
  // Puts the backdrop right below the top visible popup (fading it in when it appears), or hides it.
  void RefreshBackdrop();
  // Draws the popup layer through the scene's camera (sorting with the sprites) or over everything.
  void UseSceneCamera(bool on);

  void DestroySelf();

  void Update(float dt) override;
  void OnDestroy() override;

 protected:
  void AwakeSingleton() override;

 private:
  AppPopup* Cached(const std::string& templateName);
  void Prune();

  std::map<int, WeakRef<GameObject>> _showingPopups;
  std::map<std::string, WeakRef<AppPopup>> cache_;
  static inline bool _canShowPopup = true;
  bool backdropShown_ = false;
};

}  // namespace qv
