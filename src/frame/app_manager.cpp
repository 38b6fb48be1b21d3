/*
 * Connects scene components to the services beneath them. Scene loads are handed to the
 * AppDelegate host, while delayed calls become routines of the component itself, so the two have
 * different lifetimes. What higher layers know arrives through the static Hooks slots, which are
 * tested before use. The label and popup helpers are static, accept a null target, and kill the
 * tweens running on an object before starting their own. Login results end in OnFbLogin or
 * OnFbError, both of which stop the loader.
 */
#include "frame/app_manager.h"

#include <cmath>

#include "frame/app_delegate.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/loader_view.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/device/device_info.h"
#include "platform/device/url_opener.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_const.h"
#include "state/app_helper.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv {

// A function-local static, built on first use and shared by all components, so slots can be filled
// before any AppManager exists. The reference is mutable: assigning a slot affects every later
// call.
AppManagerHooks& AppManager::Hooks() {
  static AppManagerHooks hooks;
  return hooks;
}

// Scenes and delayed calls

void AppManager::LoadSceneHavingName(const std::string& sceneName, std::function<void()> completion) {
  log::Infof("AppManager:LoadSceneHavingName: => {}", sceneName);
  AppDelegate::Host().LoadScene(sceneName, std::move(completion));
}

RoutineId AppManager::CallAfterWait(std::function<void()> callback, double delaySeconds) {
  return StartRoutine(AppHelper::CallbackAfterWait(std::move(callback), delaySeconds));
}

RoutineId AppManager::CallEnumerator(Routine routine) { return StartRoutine(std::move(routine)); }

RoutineId AppManager::CallWhenInternetAvailable(std::function<void()> callback) {
  return StartRoutine(AppHelper::CallOnInternetAvailable(std::move(callback)));
}

// Support and legal pages

std::string AppManager::EscapeURL(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The worst case is three output characters for one input byte, so the loop does not have to
  // grow the buffer.
  out.reserve(text.size() * 3);
  // The unsigned type matters: UTF-8 bytes from 0x80 up would be negative as signed char, and the
  // shift below would then index outside kHex.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first, then low: a space (0x20) becomes %20, and the two bytes C3 A9 become
      // %C3%A9.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string AppManager::SupportMailAddress() {
  // The config pointer can be null; the subject then simply has no app name.
  const std::string appName = GameHelper::AwsConfigData ? GameHelper::AwsConfigData->AppName : std::string();
  const std::string subject = "Feedback - " + appName + " (SupportID: " + GameHelper::PlayerId() + ")";
  const DeviceFacts facts = GameHelper::Hooks().deviceFacts ? GameHelper::Hooks().deviceFacts() : DesktopDeviceFacts();
  // The leading line breaks keep an empty area above the device facts. Escaping turns each of them
  // into %0A.
  const std::string body = "\n\n\n\n\n\n\n\n\n\nModel: " + facts.model + "\nVersion: " + facts.systemVersion +
                           "\nApp Version: " + facts.appVersion;
  // Subject and body are escaped one by one because the separators between them must stay literal.
  // An & inside the app name becomes %26 and so cannot start another field.
  return "mailto:" + DeploymentSettings::Current()->SupportEmail + "?subject=" + EscapeURL(subject) +
         "&body=" + EscapeURL(body);
}

void AppManager::EmailUs() { UrlOpener::Open(SupportMailAddress()); }

void AppManager::ShowPrivacyPolicyPage() { UrlOpener::Open(DeploymentSettings::Current()->PrivacyPolicyUrl); }

void AppManager::ShowTermsOfServicePage() { UrlOpener::Open(DeploymentSettings::Current()->TermsOfServicesUrl); }

void AppManager::ShowNoInternetPopup() {
  if (AlertPopup* alert = AlertPopup::Get()) alert->ShowNoInternetAlert(nullptr);
}

bool AppManager::CanShowDailyBonusPopup() const {
  // Both values must have reached 2, so the first session and level 1 never offer the popup,
  // whatever the hook would answer.
  if (GameHelper::SessionCount() <= 1 || GameHelper::Level() <= 1) return false;
  return Hooks().dailyBonusCollectible && Hooks().dailyBonusCollectible();
}

// Labels

void AppManager::UpdateTotalCoinsLable(Label* label, bool animate) {
  if (!label) return;
  // With thousands separators; a balance too long for any coin bar is abbreviated (12.3M).
  constexpr uint64_t kLongest = 9'999'999;
  const uint64_t coins = GameHelper::TotalCoins();
  // 9,999,999 is still written in full; 10,000,000 is the first balance to be shortened.
  label->SetText(coins > kLongest ? AppHelper::AbbreviateNumber(coins, 1, true)
                                  : AppHelper::GetCurrencyFormatOfValue(coins, false));
  GameObject* go = label->gameObject();
  // A punch cut off halfway leaves the label at an in-between size. Killing it and going back to 1
  // gives each punch the same starting point, so quick updates do not add up. A label designed at
  // another scale is set to 1 as well.
  Tween::Kill(go);
  go->SetLocalScale(1.0f);
  if (animate) DOPunchScale(go, Vec2{0.2f, 0.2f}, 0.5f, 8, 1.0f);
}

void AppManager::UpdateBadgeText(Label* label, int64_t value, bool toggleParent) {
  if (!label) return;
  // 99 is shown as it is, 100 becomes "99+". Zero and negative values are written too; only hiding
  // the parent keeps them off the screen.
  label->SetText(value < 100 ? std::to_string(value) : std::string("99+"));
  if (toggleParent)
    if (GameObject* parent = label->gameObject()->parent()) parent->SetActive(value > 0);
}

// Popup panels

void AppManager::AnimatePopupShow(GameObject* view, std::function<void()> callback, Ease ease, float scale) {
  if (!std::isfinite(scale)) scale = 1;
  // With no view there is nothing to animate, but the callback still runs, before this function
  // returns, so a caller's chain of steps goes on.
  if (!view) {
    if (callback) callback();
    return;
  }
  // AnimatePopupClose ends by hiding the view, so a close still running has to be dropped before
  // the view is shown again.
  Tween::Kill(view);
  view->SetLocalScale(scale);
  view->SetActive(true);
  // From sets the starting value: a scale of 1.5 grows from 0.9 to 1.5.
  DOScale(view, scale, kPopupShowSeconds).From(scale * 0.6f).SetEase(ease).OnComplete(std::move(callback));
}

void AppManager::AnimatePopupClose(GameObject* view, std::function<void()> callback, Ease ease, float scale) {
  if (!std::isfinite(scale)) scale = 1;
  if (!view) {
    if (callback) callback();
    return;
  }
  Tween::Kill(view);
  // The view may be destroyed while the tween runs. The completion then finds a null reference,
  // skips the view and still runs the callback.
  WeakRef<GameObject> weak(view);
  // The target depends on the present scale, not on the argument: a view caught at 0.8 shrinks to
  // 0.32. The argument is what the view is reset to once hidden.
  DOScale(view, view->localScale() * 0.4f, kPopupCloseSeconds)
      .SetEase(ease)
      .OnComplete([weak, scale, cb = std::move(callback)] {
        if (GameObject* v = weak.get()) {
          v->SetActive(false);
          v->SetLocalScale(scale);
        }
        // Runs last, so the callback finds the view already hidden and reset, and may show it
        // again.
        if (cb) cb();
      });
}

// Fitting

float AppManager::ScaleNeededToFit(float child, float parent, float margin, float defaultScale) {
  // The margin counts on both sides: a child of 1000 with margin 50 needs 1100, so a parent of 880
  // gives 0.8. A parent of 1100 or more returns defaultScale as it is. The check below also keeps
  // a zero or negative need out of the division.
  const float needed = child + 2 * margin;
  if (!std::isfinite(needed) || !std::isfinite(parent) || needed <= 0) return defaultScale;
  return parent < needed ? parent / needed : defaultScale;
}

float AppManager::ScaleNeededToFitParentWidth(RectTransform* child, RectTransform* parent, float margin,
                                              float defaultScale) {
  if (!child || !parent) return defaultScale;
  return ScaleNeededToFit(child->rect().w, parent->rect().w, margin, defaultScale);
}

float AppManager::ScaleNeededToFitParentHeight(RectTransform* child, RectTransform* parent, float margin,
                                               float defaultScale) {
  if (!child || !parent) return defaultScale;
  return ScaleNeededToFit(child->rect().h, parent->rect().h, margin, defaultScale);
}

// Canvas sorting

void AppManager::UpdateCanvasSortingLayer(GameObject* obj, const std::string& layerName, int sortingOrder,
                                          bool addRaycaster) {
  if (!obj) return;
  Canvas* canvas = obj->GetComponent<Canvas>();
  // Only a canvas added here gets overrideSorting and the optional raycaster. On an object that
  // already has a canvas, just the layer and order change.
  if (!canvas) {
    canvas = obj->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    if (addRaycaster && !obj->GetComponent<GraphicRaycaster>()) obj->AddComponent<GraphicRaycaster>();
  }
  canvas->sortingLayerName = layerName;
  if (sortingOrder != kKeepSortingOrder) canvas->sortingOrder = sortingOrder;
}

// Removes both components whether or not UpdateCanvasSortingLayer added them, so an object that
// came with its own canvas loses that too.
void AppManager::RemoveCanvasSortingLayer(GameObject* obj) {
  if (!obj) return;
  if (auto* r = obj->GetComponent<GraphicRaycaster>()) GameObject::Destroy(r);
  if (auto* c = obj->GetComponent<Canvas>()) GameObject::Destroy(c);
}

// Cipher

std::string AppManager::EncryptString(std::string_view text) { return StringCipher::EncryptString(text).value(); }

std::string AppManager::DecryptString(std::string_view text) { return StringCipher::DecryptString(text).value(); }

// ---- Social login ---------------------------------------------------------------------------------

void AppManager::LoginFb(std::function<void()> successCB, std::function<void(const std::string&)> errorCB) {
  // The hook takes over both callbacks. Without it errorCB runs at once and successCB is dropped.
  // Neither OnFbLogin nor OnFbError is called from here.
  if (Hooks().loginFacebook) return Hooks().loginFacebook(std::move(successCB), std::move(errorCB));
  if (errorCB) errorCB("social login not available");
}

void AppManager::OnFbLogin() {
  // The sign-in type is stored before the home scene is requested, so components of the reloaded
  // scene can already read it.
  GameHelper::SetSignedAs(std::string(AppConst::LoginTypeFacebook));
  if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
  if (GameHelper::CurrentSceneId != SceneId::SceneIdLaunch) LoadSceneHavingName(std::string(AppConst::SceneHome));
}

void AppManager::OnFbError(const std::string& message) {
  log::Warnf("AppManager:OnFbError => {}", message);
  if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
  if (AlertPopup* a = AlertPopup::Get()) a->ShowFbLoginErrorAlert(nullptr);
}

void AppManager::LogoutFb(std::function<void()> successCB) {
  if (Hooks().logoutFacebook) Hooks().logoutFacebook();
  GameHelper::SetPlayerName(std::string(AppConst::LoginTypeGuest));
  GameHelper::SetSignedAs(std::string(AppConst::LoginTypeGuest));
  GameHelper::SetFbPlayerId("");
  // The guest identity is set without waiting for any result from the hook, and this call comes
  // last, so the callback sees the player as signed out.
  if (successCB) successCB();
}

}  // namespace qv
