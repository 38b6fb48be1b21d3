/*
 * Builds the pause popup, reacts to its buttons and decides where the player goes next.
 * RegisterTemplate hands the builder to the template registry, and Get asks the popup manager for
 * the popup by the same name. ShowPopup connects the buttons once and refreshes the two switches
 * at each showing. The switches and the social button leave the popup open, while the others go
 * through Resume or Leave. Both of these pass their follow-up to ClosePopup, which runs it after
 * the popup's own closing work.
 */
#include "board/pause_popup.h"

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "frame/app_delegate.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/sound/sound_manager.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "state/deployment_settings.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 900, kPanelH = 960;
constexpr const char* kMusicOn = "Images/UI/btn_music_on";
constexpr const char* kMusicOff = "Images/UI/btn_music_off";
constexpr const char* kSoundOn = "Images/UI/btn_sound_on";
constexpr const char* kSoundOff = "Images/UI/btn_sound_off";

// The button and its caption share the column `x`. Only the button is returned, because the
// caption needs no later access.
Button* Switch(GameObject* view, const std::string& name, const char* picture, float x, const std::string& key) {
  Button* b = BoardPopupSkin::IconButton(name, view, picture, {x, 170}, 160);
  BoardPopupSkin::KeyText("txtCaption", view, key, {x, 60}, {200, 60}, 40);
  return b;
}

// The component is added before the panel, which needs it, and its button pointers are filled in
// as the view is built. ShowPopup uses most of them without a null test, so each button it wires
// must be created here.
GameObject* BuildPause(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(PausePopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<PausePopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "popup_pause_title");
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kPanelW / 2 - 40, kPanelH / 2 - 30}, 120);
  popup->btnMusic = Switch(view, "btnMusic", kMusicOn, -300, "generic_music");
  popup->btnSound = Switch(view, "btnSound", kSoundOn, -100, "generic_sound");
  popup->btnTheme = Switch(view, "btnTheme", "Images/UI/btn_theme", 100, "generic_themes");
  popup->btnFbLike = Switch(view, "btnFbLike", "Images/UI/btn_like", 300, "generic_like_us");
  popup->btnContinue = BoardPopupSkin::KeyButton("btnContinue", view, "Images/UI/btn_primary", {0, -110}, {620, 170},
                                                 "generic_btn_continue", 66);
  popup->btnRestart = BoardPopupSkin::KeyButton("btnRestart", view, "Images/UI/btn_orange", {-170, -320}, {330, 150},
                                                "generic_btn_retry", 56);
  popup->btnHome = BoardPopupSkin::KeyButton("btnHome", view, "Images/UI/btn_secondary", {170, -320}, {330, 150},
                                             "generic_btn_home", 56);
  return root;
}

}  // namespace

void PausePopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildPause); }

PausePopup* PausePopup::Get() { return AppPopupsManager::Ensure().GetPopup<PausePopup>(kTemplateName); }

int PausePopup::popupId() const { return AppPopupsManager::PopupIdPause; }

void PausePopup::ShowPopup(std::function<void()> completion) {
  // The same popup object may be shown more than once; `wired_` keeps the listeners from being
  // added again.
  if (!wired_) {
    wired_ = true;
    AddOnceListener(btnClose, [this] {
      GameHelper::PlaySound("btn_tap_close");
      Resume(false);
    });
    AddOnceListener(btnContinue, [this] {
      GameHelper::PlaySound("btn_tap");
      Resume(false);
    });
    AddOnceListener(btnTheme, [this] {
      GameHelper::PlaySound("btn_tap");
      Resume(true);
    });
    AddOnceListener(btnRestart, [this] { Leave(false); });
    AddOnceListener(btnHome, [this] { Leave(true); });
    // The status is read again after the flip, so the branch follows the new setting: music starts
    // when it was just switched on and stops when it was just switched off.
    btnMusic->AddListener([this] {
      GameHelper::PlaySound("btn_tap");
      GameHelper::SetMusicStatus(!GameHelper::MusicStatus());
      UpdateSwitches();
      if (GameHelper::MusicStatus()) GameHelper::PlayBgMusic();
      else SoundManager::Ensure().StopMusic();
    });
    // The setting is flipped before the tap sound is requested, so the request is made under the
    // new setting. The music switch can play its tap first, as it does not change the sound
    // setting.
    btnSound->AddListener([this] {
      GameHelper::SetSoundStatus(!GameHelper::SoundStatus());
      GameHelper::PlaySound("btn_tap");
      UpdateSwitches();
    });
    btnFbLike->AddListener([] {
      GameHelper::PlaySound("btn_tap");
      const std::string page = GameHelper::AwsConfigData ? GameHelper::AwsConfigData->FbPageId : std::string();
      // The page id comes from the downloaded configuration: escaped, it stays one path segment.
      const std::string address = DeploymentSettings::Current()->SocialPageUrl + AppManager::EscapeURL(page);
      if (!UrlOpener::Open(address)) log::Warnf("PausePopup:FbLike => cannot open {}", address);
    });
  }
  // Done at each showing, because the template starts with both "on" pictures and the settings may
  // have changed since the last time.
  UpdateSwitches();
  GameHelper::PlaySound("popup_appear");
  // The callback may run after the popup is gone, so it holds a weak reference. The caller's
  // completion runs either way.
  WeakRef<PausePopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (PausePopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

void PausePopup::UpdateSwitches() {
  if (btnMusic)
    UiSkin::SetPicture(btnMusic->gameObject()->GetComponent<Image>(), GameHelper::MusicStatus() ? kMusicOn : kMusicOff);
  if (btnSound)
    UiSkin::SetPicture(btnSound->gameObject()->GetComponent<Image>(), GameHelper::SoundStatus() ? kSoundOn : kSoundOff);
}

// The game state returns to Playing only in the close callback, and before the theme popup is
// opened. The callback captures the flag and not `this`, because the popup's closing work has
// already run by then.
void PausePopup::Resume(bool theme) {
  ClosePopup([theme] {
    GameHelper::gameState = GameState::Playing;
    if (!theme) return;
    if (const auto& show = BoardServices::Get().showThemePopup) show();
    else log::Info("PausePopup:Theme => the theme popup is not available");
  });
}

// Going home drops a manual level choice, while a retry leaves it as it is. The scene name is
// captured by value because it is used after the popup has closed, and after a further 2 s when an
// ad is shown.
void PausePopup::Leave(bool home) {
  GameHelper::PlaySound("btn_tap");
  if (home) GameHelper::IsLevelSelectedManually = false;
  const std::string scene = home ? "HomeScene" : GameBoardManager::kSceneName;
  ClosePopup([scene] {
    AppDelegate& host = AppDelegate::Host();
    if (!BoardServices::InterstitialReady()) {
      host.LoadSceneHavingName(scene);
      return;
    }
    // An ad break first: the loader for 2 s on the lifecycle object, then the interstitial.
    if (LoaderView* loader = LoaderView::Instance())
      loader->StartLoader(LoaderView::LoaderTypeSkip, Localization::Get().GetText("loader_ad_break"));
    // The wait runs on the host because this popup is closing for good. A missing loader does not
    // stop the ad break.
    host.CallAfterWait([scene] {
      BoardServices::ShowInterstitial();
      // The loader is looked up again instead of being captured, as it may have gone during the
      // wait.
      if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
      AppDelegate::Host().LoadSceneHavingName(scene);
    }, 2);
  });
}

// The popup's own closing work comes before the follow-up, so a follow-up must not rely on the
// popup still being there.
void PausePopup::ClosePopup(std::function<void()> completion) {
  WeakRef<PausePopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (PausePopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void PausePopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
