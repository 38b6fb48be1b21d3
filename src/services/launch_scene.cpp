/*
 * Builds the launch screen's object tree and supplies the popups the launch may show.
 * RegisterLaunchScene hands BuildLaunchScene to the scene manager under the launch scene's name;
 * the builder ends by giving the progress fill to a LaunchManager on the canvas root.
 * InstallLaunchPopups fills LaunchManager's hooks. Each hook takes a continuation and makes it the
 * popup's close action, or settles the matter itself when there is no popup.
 */
#include "services/launch_scene.h"

#include "frame/fit/canvas_scaling.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/app_update_popup.h"
#include "services/launch_manager.h"
#include "services/privacy_popup.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {
namespace {

// Both anchors sit on one point, so the element keeps its size and only its position follows the
// parent: {0.5, 0} with {0, 420} places it 420 units from the middle of the bottom edge.
RectTransform* AnchoredTo(RectTransform* rt, Vec2 anchor, Vec2 pos) {
  rt->SetAnchors(anchor, anchor);
  rt->SetAnchoredPosition(pos);
  return rt;
}

void BuildLaunchScene() {
  Engine::Get().renderer().camera().background = Color::FromRGBA(0x27476eff);
  AppPopupsManager::Ensure();

  Canvas* canvas = Canvas::CreateRoot("LaunchCanvas");
  canvas->gameObject()->AddComponent<CanvasScaling>();
  GameObject* root = canvas->gameObject();

  Image* bg = UiSkin::Stretched("imgBg", root)->gameObject()->AddComponent<Image>();
  UiSkin::SetPicture(bg, "Images/Themes/" + std::string("fruits") + "/bg", Color::FromRGBA(0x3a5a8cff));

  Image* logo = UiSkin::Picture("imgLogo", root, "Images/Common/logo", {0, 0}, {860, 296});
  AnchoredTo(logo->gameObject()->GetComponent<RectTransform>(), {0.5f, 0.5f}, {0, 330});

  // The bar: a track and the fill LaunchManager tweens, low on the screen.
  GameObject* bar = UiSkin::Rect("goProgress", root, {0, 0}, {840, 104})->gameObject();
  AnchoredTo(bar->GetComponent<RectTransform>(), {0.5f, 0}, {0, 420});
  UiSkin::Picture("imgProgressBack", bar, "Images/UI/progress_back", {0, 0}, {840, 104});
  // The fill is 24 units smaller than the track in both directions (840 - 816 and 104 - 80), which
  // leaves a 12-unit rim when it is centred.
  Image* fill = UiSkin::Picture("imgProgress", bar, "Images/UI/progress_fill", {0, 0}, {816, 80},
                                Color{0.98f, 0.75f, 0.2f, 1});
  // A filled image shows part of its picture from the left instead of being resized; it starts at
  // 0, an empty bar.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillOrigin = FillOrigin::Left;
  fill->SetFillAmount(0);

  // The text starts empty because Bind ties the label to a localization key.
  Label* loading = UiSkin::Text("txtLoading", bar, "", {0, 120}, {800, 90}, 58, UiSkin::kTextLight);
  LocalizedText::Bind(*loading->gameObject(), "ui_launch_loading");

  Label* version = UiSkin::Text("txtVersion", root, std::string("v") + QV_VERSION, {0, 0}, {600, 60}, 38,
                                Color{1, 1, 1, 0.8f});
  AnchoredTo(version->gameObject()->GetComponent<RectTransform>(), {0.5f, 0}, {0, 90});

  auto* manager = root->AddComponent<LaunchManager>();
  manager->imgProgress = fill;
}

}  // namespace

void RegisterLaunchScene() {
  Engine::Get().scenes().Register(std::string(AppConst::SceneLaunch), BuildLaunchScene);
}

void InstallLaunchPopups() {
  AppUpdatePopup::RegisterTemplate();
  PrivacyPopup::RegisterTemplate();
  LaunchHooks& hooks = LaunchManager::Hooks();
  hooks.showAppUpdatePopup = [](std::function<void()> onClose) {
    AppUpdatePopup* popup = AppUpdatePopup::Get();
    if (!popup) {
      // Logged by the registry. A mandatory update still stops the launch.
      if (GameHelper::AppConfigData && GameHelper::AppConfigData->mandatory_update) return;
      // For an optional update the launch goes on; the flag is cleared first, so whatever onClose
      // runs already sees it.
      GameHelper::CanUpdateApp = false;
      onClose();
      return;
    }
    // Set before ShowPopup, so the continuation is in place by the time the popup can close.
    popup->OnCloseAction = std::move(onClose);
    popup->ShowPopup(nullptr);
  };
  hooks.showPrivacyPopup = [](std::function<void()> onClose) {
    PrivacyPopup* popup = PrivacyPopup::Get();
    if (!popup) {
      // Without the popup the continuation runs at once, or the launch would wait for a close that
      // cannot come.
      onClose();
      return;
    }
    popup->OnCloseAction = std::move(onClose);
    popup->ShowPopup(nullptr);
  };
}

}  // namespace qv
