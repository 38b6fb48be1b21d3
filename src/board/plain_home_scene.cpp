/*
 * Provides a simple home scene when no other has been registered. Build creates the canvas,
 * background, logo, level text and Play button from scratch each time the scene is entered, and
 * the button leads to the board scene.
 */
#include "board/plain_home_scene.h"

#include "board/board_popup_skin.h"
#include "board/game_board_manager.h"
#include "frame/app_delegate.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/image_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {

void PlainHomeScene::RegisterIfMissing() {
  // The first registration wins here, so call this after the layers that may bring their own home
  // scene.
  if (Engine::Get().scenes().Has(kSceneName)) return;
  Engine::Get().scenes().Register(kSceneName, Build);
}

void PlainHomeScene::Build() {
  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  Engine::Get().renderer().camera().background = Color::FromRGBA(0x27476eff);
  const Engine& e = Engine::Get();
  // The limit is 9:16 with a small tolerance for rounding: 1080 x 1920 gives 0.5625 and is not
  // wide, while 1536 x 2048 gives 0.75 and is.
  const bool wide = static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) > 0.5625f + 1e-4f;
  Canvas* canvas = Canvas::CreateRoot("HomeCanvas", nullptr, wide ? 1.f : 0.f, 0);
  GameObject* root = canvas->gameObject();
  Image* bg = UiSkin::Picture("imgBg", UiSkin::Stretched("goBg", root)->gameObject(), "Images/Themes/fruits/bg", {0, 0},
                              {1080, 1920});
  if (auto* rt = bg->gameObject()->GetComponent<RectTransform>()) rt->Stretch();
  Image* logo = UiSkin::Picture("imgLogo", root, "Images/Common/logo", {0, 420}, {860, 300});
  logo->preserveAspect = true;
  Label* level = BoardPopupSkin::KeyText("txtLevel", root, "generic_level", {0, 60}, {700, 120}, 80, true);
  // The number is an argument of the localized text, not part of it, so it has to be set on the
  // LocalizedText component.
  if (auto* t = level->gameObject()->GetComponent<LocalizedText>())
    t->SetArguments({std::to_string(GameBoardManager::ChooseLevel())});
  Button* play = BoardPopupSkin::KeyButton("btnPlay", root, "Images/UI/btn_play", {0, -240}, {572, 192}, "generic_btn_play", 80);
  play->AddListener([] {
    GameHelper::PlaySound("btn_tap");
    // Cleared before the scene is loaded, so the board does not start with an earlier manual
    // choice still flagged.
    GameHelper::IsLevelSelectedManually = false;
    AppDelegate::Host().LoadSceneHavingName(GameBoardManager::kSceneName);
  });
}

}  // namespace qv
