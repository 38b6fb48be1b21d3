/*
 * Owns the canvas that popups live on and decides what shows there and when. GetPopup looks in the
 * cache and builds from a template on a miss, while a popup enters the registry itself once its
 * show animation is over. The registry and the static gate flag together hold back popups that
 * open by themselves. The backdrop follows the active children of the canvas, not the registry, so
 * it appears as soon as a popup starts to grow.
 */
#include "frame/popups/app_popups_manager.h"

#include <algorithm>

#include "frame/fit/canvas_scaling.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/app_helper.h"

namespace qv {
namespace {
constexpr float kBackdropFadeSeconds = 0.2f;

// Destroying waits for the end of the frame, so an object already marked for it counts as gone
// here and is neither reused nor kept on record.
bool Alive(const GameObject* o) { return o && !o->destroyed() && !o->destroyPending(); }
}  // namespace

const char* AppPopupsManager::PopupIdName(int id) {
  // Indexed by the PopupId value, so the order must match the enum: 1 gives "PopupIdAlert", while
  // -1 and 23 fall outside the 23 names and give "PopupIdUnknown".
  static const char* names[] = {
      "PopupIdNoPopup",     "PopupIdAlert",        "PopupIdLevels",        "PopupIdReward",
      "PopupIdPrivacy",     "PopupIdSetting",      "PopupIdBuyPage",       "PopupIdBuyDeal",
      "PopupIdBuyResult",   "PopupIdLuckyWheel",   "PopupIdChestStars",    "PopupIdWin",
      "PopupIdLose",        "PopupIdPause",        "PopupIdRevoke",        "PopupIdTutorial",
      "PopupIdAppUpdate",   "PopupIdPiggyBank",    "PopupIdDailyBonus",    "PopupIdArrearBonus",
      "PopupIdThemeSelect", "PopupIdChapterUnlock", "PopupIdLanguageSelect"};
  return id >= 0 && id < static_cast<int>(std::size(names)) ? names[id] : "PopupIdUnknown";
}

AppPopupsManager& AppPopupsManager::Ensure() {
  if (AppPopupsManager* m = Instance()) return *m;
  Canvas* layer = Canvas::CreateRoot(kObjectName, nullptr, 0, kLayerOrder);
  layer->sortingLayerName = "Popup";
  GameObject* root = layer->gameObject();
  root->AddComponent<CanvasScaling>()->followScreen = true;
  root->GetComponent<CanvasScaling>()->Apply();
  auto* m = root->AddComponent<AppPopupsManager>();
  m->canvas = layer;

  // Below the popups: the backdrop, moved behind the top popup while any shows.
  RectTransform* dim = UiSkin::Stretched("imgBackdrop", root);
  m->imgBackdrop = dim->gameObject()->AddComponent<Image>();
  m->imgBackdrop->color = UiSkin::kBackdrop;
  dim->gameObject()->SetActive(false);

  m->loaderView = LoaderView::Create(root);
  m->interactionBlocker = InteractionBlocker::Create(root);
  return *m;
}

void AppPopupsManager::AwakeSingleton() { _canShowPopup = true; }

void AppPopupsManager::OnDestroy() {
  // The flag is static and outlives the object, so a closed gate would pass to the next manager.
  // An instance that is not the live one must leave the gate alone.
  if (Instance() == this) _canShowPopup = true;
}

GameObject* AppPopupsManager::popupRoot() const { return canvas ? canvas->gameObject() : gameObject(); }

void AppPopupsManager::DestroySelf() { GameObject::Destroy(gameObject()); }

void AppPopupsManager::UseSceneCamera(bool on) {
  if (canvas) canvas->renderMode = on ? CanvasRenderMode::ScreenSpaceCamera : CanvasRenderMode::ScreenSpaceOverlay;
}

// Building and caching

AppPopup* AppPopupsManager::Cached(const std::string& templateName) {
  auto it = cache_.find(templateName);
  if (it == cache_.end()) return nullptr;
  AppPopup* p = it->second.get();
  // An alert destroys itself after closing, which leaves a dead entry here. Dropping it makes
  // GetPopup build a new popup.
  if (!p || !Alive(p->gameObject())) {
    cache_.erase(it);
    return nullptr;
  }
  return p;
}

AlertPopup* AppPopupsManager::PopupAlert() { return GetPopup<AlertPopup>("AlertPopup"); }

AppPopup* AppPopupsManager::ConstructPopupObject(const std::string& templateName) {
  log::Infof("AppPopupManager:ConstructPopupObject => <color=red>{}</color>", templateName);
  GameObject* go = AppHelper::InstantiateTemplate(AppHelper::PrefabsPath + "Popups/", templateName, popupRoot());
  if (!go) {
    log::Errorf("AppPopupManager:ConstructPopupObject => no popup template '{}'", templateName);
    return nullptr;
  }
  // Hidden at once, so the popup is not drawn, or counted by VisiblePopups, before its own show
  // has filled it.
  go->SetActive(false);
  go->SetAsLastSibling();
  AppPopup* popup = go->GetComponent<AppPopup>();
  if (!popup) popup = go->GetComponentInChildren<AppPopup>(true);
  if (!popup) {
    log::Errorf("AppPopupManager:ConstructPopupObject => template '{}' has no popup component", templateName);
    GameObject::Destroy(go);
    return nullptr;
  }
  return popup;
}

// Registry

void AppPopupsManager::Prune() {
  for (auto it = _showingPopups.begin(); it != _showingPopups.end();) {
    if (!Alive(it->second.get())) {
      log::Warnf("AppPopupManager:UpdateShowingPopups => {} was destroyed while recorded; forgotten",
                 PopupIdName(it->first));
      it = _showingPopups.erase(it);
    } else {
      ++it;
    }
  }
}

void AppPopupsManager::UpdateShowingPopups(int popupId, GameObject* obj, bool add) {
  Prune();
  if (add) {
    // The first object recorded under an id stays; adding the same id again changes nothing.
    if (obj && !_showingPopups.count(popupId)) _showingPopups[popupId] = WeakRef<GameObject>(obj);
  } else {
    _showingPopups.erase(popupId);
  }
}

bool AppPopupsManager::IsPopupShowing(int popupId) {
  Prune();
  return _showingPopups.count(popupId) != 0;
}

bool AppPopupsManager::IsShowingAnyPopup() {
  Prune();
  return !_showingPopups.empty();
}

std::vector<int> AppPopupsManager::ShowingPopupIds() {
  Prune();
  std::vector<int> ids;
  for (const auto& [id, obj] : _showingPopups) ids.push_back(id);
  return ids;
}

void AppPopupsManager::ForgetObject(GameObject* obj) {
  // The pointers are only compared, not followed, so the entry is matched even while its object is
  // being torn down.
  for (auto it = _showingPopups.begin(); it != _showingPopups.end();)
    it = it->second.getUnchecked() == obj ? _showingPopups.erase(it) : std::next(it);
}

// The gate

void AppPopupsManager::ShowPopupWhenNoPopupVisible(std::function<void()> action) {
  // A popup is recorded only when its 0.3 s grow animation ends, so the registry alone would let a
  // second one in meanwhile. The gate covers that span: of two requests made together, the first
  // runs and the second finds the gate closed and asks again after 0.5 s.
  if (IsShowingAnyPopup() || !_canShowPopup) {
    CallAfterWait([this, action] { ShowPopupWhenNoPopupVisible(action); }, kGateSeconds);
    return;
  }
  _canShowPopup = false;
  if (action) action();
  CallAfterWait([] { _canShowPopup = true; }, kGateSeconds);
}

// Drawing

std::vector<AppPopup*> AppPopupsManager::VisiblePopups() const {
  std::vector<AppPopup*> out;
  GameObject* root = popupRoot();
  for (const auto& child : root->children()) {
    if (!child->activeSelf() || child->destroyPending()) continue;
    if (auto* p = child->GetComponent<AppPopup>()) out.push_back(p);
  }
  return out;
}

void AppPopupsManager::RefreshBackdrop() {
  if (!imgBackdrop) return;
  GameObject* dim = imgBackdrop->gameObject();
  const std::vector<AppPopup*> visible = VisiblePopups();
  if (visible.empty()) {
    if (dim->activeSelf()) dim->SetActive(false);
    backdropShown_ = false;
    return;
  }
  const int top = visible.back()->gameObject()->siblingIndex();
  const int at = dim->siblingIndex();
  // Taking the backdrop out from below the popup moves the popup down one place, hence the two
  // targets. With the backdrop at 0 and the popup at 3 it goes to 2; with the backdrop at 3 and
  // the popup at 1 it goes to 1 and pushes the popup to 2.
  if (at != top - 1) dim->SetSiblingIndex(at < top ? top - 1 : top);
  if (!backdropShown_) {
    backdropShown_ = true;
    dim->SetActive(true);
    // The backdrop may have been hidden halfway through an earlier fade. That tween is ended and
    // the full colour restored before the new fade starts from zero.
    Tween::Kill(imgBackdrop);
    imgBackdrop->color = UiSkin::kBackdrop;
    DOFade(imgBackdrop, UiSkin::kBackdrop.a, kBackdropFadeSeconds).From(0.0f);
  }
}

// Repeated each frame to catch popups that are hidden, destroyed or reordered without a call to
// RefreshBackdrop.
void AppPopupsManager::Update(float) { RefreshBackdrop(); }

}  // namespace qv
