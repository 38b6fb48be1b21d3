// Base of every scene component that does more than draw: scene loads, delayed calls, network
// waits, the support mail and legal pages, coin and badge labels, popup scale animations, fitting
// scales, canvas sorting and the cipher shortcuts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/time/routine.h"
#include "platform/tween/ease.h"

namespace qv {

class GameObject;
class Label;
class RectTransform;

// Answers the frame layer needs from higher layers; filled at start-up. Empty slots: as noted.
struct AppManagerHooks {
  // The daily bonus is unlocked and today's reward can be collected. Empty: false.
  std::function<bool()> dailyBonusCollectible;
  // The social login (FBManager.LoginFacebook) and its logout. Empty: the login fails with
  // "social login not available"; the logout only signs the player out here.
  std::function<void(std::function<void()> success, std::function<void(const std::string&)> error)> loginFacebook;
  std::function<void()> logoutFacebook;
};

class AppManager : public Component {
 public:
  static AppManagerHooks& Hooks();

  // Social login: LoginFb hands both actions to the login manager; the shared success signs in
  // as "Facebook", stops the loader and (outside the launch) reloads the home screen; the shared
  // failure stops the loader and shows the login-error alert. LogoutFb signs out to "Guest".
  void LoginFb(std::function<void()> successCB, std::function<void(const std::string&)> errorCB);
  virtual void OnFbLogin();
  virtual void OnFbError(const std::string& message);
  static void LogoutFb(std::function<void()> successCB);

  // Scenes: loads the named scene on the persistent application object, so the load outlives this
  // component; the completion runs once the new scene exists. Completions must not rely on `this`.
  void LoadSceneHavingName(const std::string& sceneName, std::function<void()> completion = nullptr);

  // Delayed calls, run on this component (they end with it).
  RoutineId CallAfterWait(std::function<void()> callback, double delaySeconds);
  RoutineId CallEnumerator(Routine routine);
  // Runs the callback as soon as the device is online, checking every second.
  RoutineId CallWhenInternetAvailable(std::function<void()> callback);

  // Support and legal pages
  void EmailUs();
  void ShowPrivacyPolicyPage();
  void ShowTermsOfServicePage();
  // The no-internet alert, without a completion.
  void ShowNoInternetPopup();
  bool CanShowDailyBonusPopup() const;
  void HandleShareActivity(const std::string& /*result*/) {}

  // The support mail address: "mailto:ADDRESS?subject=…&body=…", escaped.
  static std::string SupportMailAddress();
  // Percent-encoding of the UTF-8 text for a URL; spaces become "%20".
  static std::string EscapeURL(std::string_view text);

  // Labels
  // The total coins with thousands separators; with `animate` the label punches (0.2, 8 swings, 0.5 s).
  static void UpdateTotalCoinsLable(Label* label, bool animate);
  // The value below 100, else "99+"; with `toggleParent` the label's parent shows only above 0.
  static void UpdateBadgeText(Label* label, int64_t value, bool toggleParent);

  // Popup panels: show grows from 60 % of `scale` to `scale` in 0.3 s; close shrinks to 40 % of the
  // current scale in 0.1 s, then hides the view and resets its scale.
  static void AnimatePopupShow(GameObject* view, std::function<void()> callback, Ease ease, float scale);
  static void AnimatePopupClose(GameObject* view, std::function<void()> callback, Ease ease, float scale);
  static constexpr float kPopupShowSeconds = 0.3f;
  static constexpr float kPopupCloseSeconds = 0.1f;

  // Fitting: parent ÷ (child + 2 × margin) when the parent is smaller, else the default scale.
  static float ScaleNeededToFitParentWidth(RectTransform* child, RectTransform* parent, float margin,
                                           float defaultScale);
  static float ScaleNeededToFitParentHeight(RectTransform* child, RectTransform* parent, float margin,
                                            float defaultScale);
  static float ScaleNeededToFit(float child, float parent, float margin, float defaultScale);

  // Canvas sorting: gives the object a canvas of its own on the layer (order kept when -10000).
  static constexpr int kKeepSortingOrder = -10000;
  static void UpdateCanvasSortingLayer(GameObject* obj, const std::string& layerName, int sortingOrder,
                                       bool addRaycaster);
  static void RemoveCanvasSortingLayer(GameObject* obj);

  // The string cipher with the deployment's key; empty text when it fails.
  static std::string EncryptString(std::string_view text);
  static std::string DecryptString(std::string_view text);
};

// Marks an object with a canvas of its own as a touch receiver (the engine's canvases always take
// touches; the marker keeps the pairing of canvas and raycaster visible and removable).
class GraphicRaycaster : public Component {};

}  // namespace qv
