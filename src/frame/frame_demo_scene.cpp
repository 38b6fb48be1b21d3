/*
 * Builds a scene in code that shows the frame's widgets at work. RegisterFrameDemoScene gives the
 * scene manager BuildFrameDemo, which creates one root canvas and places the pictures, clips and
 * buttons below it. FrameDemoManager sits on that root and receives its coin label later in the
 * same build. Button taps look up the alert and the loader when they happen, so the build holds no
 * pointers to them.
 */
#include "frame/frame_demo_scene.h"

#include "frame/anim/skeleton_clip_creator.h"
#include "frame/app_manager.h"
#include "frame/fit/canvas_scaling.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/button_tap_effect.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/l10n/localization.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {
namespace {

// The demo's screen manager: the coin bar follows the balance, the buttons open the widgets.
class FrameDemoManager : public AppManager {
 public:
  // Filled by BuildFrameDemo after the component has been added. While it is null,
  // UpdateTotalCoinsLable does nothing.
  Label* txtTotalCoins = nullptr;

  void Start() override {
    UpdateTotalCoinsLable(txtTotalCoins, false);
    // The alert opens by itself through the gate, as landing popups do.
    CallAfterWait([] {
      // Two steps: the wait ends half a second after Start, then the gate decides when the inner
      // call runs. The alert is fetched only at that point.
      AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([] {
        if (AlertPopup* a = AlertPopup::Get()) a->ShowNoInternetAlert(nullptr);
      });
    }, 0.5);
  }
};

Button* DemoButton(GameObject* parent, const std::string& name, const char* picture, Vec2 pos, const char* key) {
  // The caption starts as a single space because its text comes from the localisation key bound
  // below. If txtCaption is not found, the button stays blank.
  Button* b = UiSkin::CaptionButton(name, parent, picture, pos, {560, 170}, " ", 64);
  if (GameObject* caption = b->gameObject()->Find("txtCaption")) LocalizedText::Bind(*caption, key);
  b->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

void BuildFrameDemo() {
  Engine::Get().renderer().camera().background = Color::FromRGBA(0x27476eff);
  AppPopupsManager::Ensure();

  Canvas* canvas = Canvas::CreateRoot("DemoCanvas");
  // followScreen keeps its default of false, so the match side is chosen once, at start.
  canvas->gameObject()->AddComponent<CanvasScaling>();
  GameObject* root = canvas->gameObject();
  auto* manager = root->AddComponent<FrameDemoManager>();

  UiSkin::SetPicture(UiSkin::Stretched("imgBg", root)->gameObject()->AddComponent<Image>(), "Images/Themes/fruits/bg",
                     Color::FromRGBA(0x3a5a8cff));

  // Top: the coin bar.
  Image* bar = UiSkin::Picture("imgCoinBar", root, "Images/Common/coin_bar", {0, 0}, {420, 132});
  auto* barRt = bar->gameObject()->GetComponent<RectTransform>();
  // Both anchors sit at the top centre, so the -130 below is measured from the top edge and the
  // bar keeps that distance on taller screens. It replaces the {0, 0} passed to Picture.
  barRt->SetAnchors({0.5f, 1}, {0.5f, 1});
  barRt->SetAnchoredPosition({0, -130});
  manager->txtTotalCoins = UiSkin::Text("txtTotalCoins", bar->gameObject(), "0", {40, 4}, {260, 80}, 56,
                                        UiSkin::kTextLight);

  // Below it: the logo and the chest, playing its idle loop.
  Image* logo = UiSkin::Picture("imgLogo", root, "Images/Common/logo", {0, 0}, {503, 173});
  auto* logoRt = logo->gameObject()->GetComponent<RectTransform>();
  // Uses the same anchor as the bar, so the two offsets compare directly: -300 against -130 puts
  // the logo 170 units lower.
  logoRt->SetAnchors({0.5f, 1}, {0.5f, 1});
  logoRt->SetAnchoredPosition({0, -300});
  GameObject* chest = UiSkin::Rect("clipChest", root, {0, 445}, {400, 400})->gameObject();
  auto* clip = chest->AddComponent<SkeletonClipCreator>();
  clip->AssetName = "chest_stars";
  clip->FullPath = "Resources/Animations/";
  clip->SeqName = "idle";
  clip->Scale = {0.6f, 0.6f};
  // In the list set by SetFrameSortingLayers, "UI" comes before "Popup", so a popup on that layer
  // covers the clip.
  clip->SpriteLayerName = "UI";

  // Bottom: buttons that open the widgets.
  DemoButton(root, "btnAlert", "Images/UI/btn_primary", {0, -560}, "generic_btn_play")
      ->AddListener([] {
        GameHelper::PlaySound("btn_tap");
        // The texts are looked up at the tap, not during the build, so they follow the language in
        // use at that moment.
        if (AlertPopup* a = AlertPopup::Get())
          a->ShowWithOkButton(Localization::Get().GetText("popup_alert_not_available_title"),
                              Localization::Get().GetText("popup_alert_not_available_body"), nullptr);
      });
  DemoButton(root, "btnLoader", "Images/UI/btn_orange", {0, -760}, "generic_btn_continue")
      ->AddListener([] {
        GameHelper::PlaySound("btn_tap");
        if (LoaderView* l = LoaderView::Instance()) {
          // The wait is started on the loader, so it ends if the loader goes away. Its lambda
          // captures nothing and asks for the instance again, so no pointer is kept over the three
          // seconds.
          l->StartLoader(LoaderView::LoaderTypeSkip, Localization::Get().GetText("ui_launch_loading"));
          // The demo's loader ends after three seconds; the game's ends when its answer arrives.
          l->CallAfterWait([] { if (LoaderView* v = LoaderView::Instance()) v->StopLoader(); }, 3);
        }
      });

  // The tutorial hand points at the first button, looping.
  GameObject* hand = UiSkin::Rect("clipHand", root, {250, -610}, {10, 10})->gameObject();
  // The hand's {250, -610} belongs to btnAlert: centred on {0, -560} and 560 x 170 in size, that
  // button reaches to 280 on the right and -645 at the bottom, so the point lies in its lower
  // right corner. Move the two together.
  auto* handClip = hand->AddComponent<SkeletonClipCreator>();
  handClip->AssetName = "tutorial_hand";
  handClip->FullPath = "Resources/Animations/";
  handClip->SeqName = "default";
  handClip->Scale = {0.8f, 0.8f};
  handClip->SpriteLayerName = "UI";
}

}  // namespace

// Only stores the builder under the scene's name; the objects are created when BuildFrameDemo is
// called. The engine has to exist before this runs.
void RegisterFrameDemoScene() { Engine::Get().scenes().Register(kFrameDemoScene, BuildFrameDemo); }

}  // namespace qv
