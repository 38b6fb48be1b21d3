/*
 * Builds the settings popup in code and runs it from the first tap to its destruction. The builder
 * creates the widgets and stores them in the popup's public fields; ShowPopup attaches the
 * listeners once and refreshes the account rows and switches on each show. Taps meet in
 * ButtonTapAction, which changes stored settings directly and hands account work to the
 * MetaServices slots. Login and logout wait for the close to finish, so they run after
 * OnPopupClose.
 */
#include "meta/settings_popup.h"

#include <fmt/format.h>

#include <string>

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/sound/sound_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "meta/localize_dynamic_text.h"
#include "meta/meta_services.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_const.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 920, kPanelH = 1480;

Button* Row(const std::string& name, GameObject* view, const char* picture, float y, const std::string& key) {
  Button* b = BoardPopupSkin::KeyButton(name, view, picture, {0, y}, {620, 130}, key, 46);
  return b;
}

GameObject* BuildSettings(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(SettingsPopup::kTemplateName, parent)->gameObject();
  // The component must exist before the panel is made, because Panel takes the popup by reference.
  auto* popup = root->AddComponent<SettingsPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "generic_settings");
  // Positions are derived from the panel size: 920 / 2 - 60 and 1480 / 2 - 30 put this button at
  // (400, 710).
  popup->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kPanelW / 2 - 60, kPanelH / 2 - 30}, 120);

  // The two switches, side by side, each with its caption.
  popup->btnMusic = BoardPopupSkin::IconButton("btnMusic", view, "Images/UI/btn_music_on", {-160, 480}, 170);
  // The button's own image is kept so that UpdateSwitches can swap between the on and off
  // pictures; the picture given above is only the starting one.
  popup->imgMusic = popup->btnMusic->gameObject()->GetComponent<Image>();
  BoardPopupSkin::KeyText("txtMusic", view, "generic_music", {-160, 360}, {300, 60}, 44);
  popup->btnSound = BoardPopupSkin::IconButton("btnSound", view, "Images/UI/btn_sound_on", {160, 480}, 170);
  popup->imgSound = popup->btnSound->gameObject()->GetComponent<Image>();
  BoardPopupSkin::KeyText("txtSound", view, "generic_sound", {160, 360}, {300, 60}, 44);

  // The player and the account.
  UiSkin::Picture("imgNameBack", view, "Images/UI/panel_inner", {0, 235}, {720, 110});
  // Stays empty until ShowPopup writes the guest caption or the player's name.
  popup->txtFbPlayerName = UiSkin::Text("txtFbPlayerName", view, "", {0, 235}, {660, 80}, 50);
  Label* save = BoardPopupSkin::KeyText("goSaveYourProgress", view, "ui_settings_save_progress", {0, 120}, {760, 100}, 38);
  save->SetWrap(true);
  popup->goSaveYourProgress = save->gameObject();
  // The login and logout rows are 130 high but only 80 apart, so they overlap. That works because
  // ShowPopup activates just one of them, depending on the login state.
  popup->btnFbLogin = Row("btnFbLogin", view, "Images/UI/btn_secondary", -10, "ui_settings_login");
  popup->btnFbLogout = Row("btnFbLogout", view, "Images/UI/btn_secondary", 70, "ui_settings_logout");
  popup->btnRevoke = Row("btnRevoke", view, "Images/UI/btn_red", -70, "ui_settings_delete_account");
  popup->btnFbLike = Row("btnFbLike", view, "Images/UI/btn_primary", -160, "generic_like_us");
  popup->btnContactUs = Row("btnContactUs", view, "Images/UI/btn_orange", -310, "ui_settings_contact_us");

  // Legal links as plain text buttons.
  auto link = [&](const std::string& name, float x, const std::string& key) {
    GameObject* go = UiSkin::Rect(name, view, {x, -470}, {400, 90})->gameObject();
    auto* img = go->AddComponent<Image>();
    img->color = Color::Clear();
    auto* b = go->AddComponent<Button>();
    Label* l = BoardPopupSkin::KeyText("txtCaption", go, key, {0, 0}, {380, 80}, 36);
    l->color = Color{0.15f, 0.35f, 0.75f, 1};
    return b;
  };
  popup->btnPrivacyPolicy = link("btnPrivacyPolicy", -205, "generic_privacy_policy");
  popup->btnTermsOfServices = link("btnTermsOfServices", 205, "generic_terms_of_service");

  Label* version = UiSkin::Text("txtAppVersion", view, "", {0, -kPanelH / 2 + 70}, {760, 60}, 34);
  version->color = Color{0.45f, 0.35f, 0.25f, 1};
  // The version itself is filled in by the first ShowPopup.
  popup->txtAppVersion = LocalizeDynamicText::Attach(*version->gameObject(), "ui_settings_version", {0});
  return root;
}

}  // namespace

void SettingsPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildSettings); }

SettingsPopup* SettingsPopup::Create() { return AppPopupsManager::Ensure().GetPopup<SettingsPopup>(kTemplateName); }

int SettingsPopup::popupId() const { return AppPopupsManager::PopupIdSetting; }

std::string SettingsPopup::VersionText() {
  const std::string memory =
      GameHelper::IsProductionBuild ? std::string() : fmt::format("({})", GameHelper::SystemTotalRamInMB);
  // In production the memory part is empty, so version 1.2.0 with build 45 gives "1.2.0 (45) " and
  // the loop below trims the trailing space. With 4096 as the memory figure the result is "1.2.0
  // (45) (4096)".
  std::string text = fmt::format("{0} ({1}) {2}", GameHelper::AppCurrentInstallVersion(), GameHelper::BuildVersionCode, memory);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Reads the stored settings instead of keeping a copy, so it has to run after a setting has
// changed, not before.
void SettingsPopup::UpdateSwitches() {
  if (imgMusic) UiSkin::SetPicture(imgMusic, GameHelper::MusicStatus() ? "Images/UI/btn_music_on" : "Images/UI/btn_music_off");
  if (imgSound) UiSkin::SetPicture(imgSound, GameHelper::SoundStatus() ? "Images/UI/btn_sound_on" : "Images/UI/btn_sound_off");
}

void SettingsPopup::ShowPopup(std::function<void()> completion) {
  // Listeners are added once per instance. If a second show added them again, one tap on the music
  // button would flip the setting twice and leave it as it was.
  if (!wired_) {
    wired_ = true;
    if (txtAppVersion) txtAppVersion->UpdateValue(VersionText(), 0);
    // A new button needs an entry in this list as well as a branch in ButtonTapAction, or its taps
    // do nothing.
    for (Button* b : {btnClose, btnMusic, btnSound, btnFbLike, btnContactUs, btnFbLogin, btnFbLogout, btnRevoke,
                      btnPrivacyPolicy, btnTermsOfServices})
      if (b) b->AddListener([this, b] { ButtonTapAction(b); });
  }
  // The login state is sampled here, so the account rows do not follow a change made while the
  // popup stays open.
  const bool fb = GameHelper::LoggedAsFb();
  for (Button* b : {btnFbLogout, btnRevoke})
    if (b) b->gameObject()->SetActive(fb);
  if (btnFbLogin) btnFbLogin->gameObject()->SetActive(!fb);
  if (goSaveYourProgress) goSaveYourProgress->SetActive(!fb);
  if (txtFbPlayerName) {
    const std::string name = GameHelper::PlayerName();
    // An empty name and the guest login type are both shown as the localized guest caption.
    if (name.empty() || name == AppConst::LoginTypeGuest) {
      GameHelper::SetLocalizationData(*txtFbPlayerName->gameObject(), "ui_settings_guest", "Texts");
    } else {
      // An earlier show may have tied this label to the guest key, so that tie is removed before
      // the plain name is set.
      LocalizedText::Detach(*txtFbPlayerName->gameObject());
      txtFbPlayerName->SetText(name);
    }
  }
  UpdateSwitches();
  GameHelper::PlaySound("popup_appear");
  // The popup may be destroyed before the show ends. The weak reference then skips RecordShowing,
  // while the caller's completion still runs.
  WeakRef<SettingsPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (SettingsPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

void SettingsPopup::ButtonTapAction(Button* button) {
  // Taps that arrive during the close are ignored, so a second tap cannot start another close or
  // account action.
  if (isClosing()) return;
  // The sound is requested before any switch flips, so a tap on the sound button is played under
  // the old setting.
  GameHelper::PlaySound(button == btnClose ? "btn_tap_close" : "btn_tap");
  const MetaServices& s = MetaServices::Get();
  if (button == btnClose) {
    ClosePopup(nullptr);
  } else if (button == btnMusic) {
    // The new status is stored first, because both the picture and the choice between starting and
    // stopping the music read it back.
    GameHelper::SetMusicStatus(!GameHelper::MusicStatus());
    UpdateSwitches();
    if (GameHelper::MusicStatus()) GameHelper::PlayBgMusic();
    else if (SoundManager* sm = SoundManager::Instance()) sm->StopMusic();
  } else if (button == btnSound) {
    GameHelper::SetSoundStatus(!GameHelper::SoundStatus());
    UpdateSwitches();
  } else if (button == btnFbLike) {
    // Cleared before the branches for login, the social page, mail and the legal pages; nothing in
    // this class sets it back.
    GameHelper::CanShowAppBgFgSwitchAd = false;
    // The configuration may be null, which counts as an empty page id. The page opens only if both
    // parts are present, and they are joined without a separator, so the base address must already
    // end where the id begins.
    const std::string page = GameHelper::AwsConfigData ? GameHelper::AwsConfigData->FbPageId : std::string();
    const auto d = DeploymentSettings::Current();
    if (page.empty() || !d || d->SocialPageUrl.empty()) MetaSkin::ShowNotAvailable();
    else UrlOpener::Open(d->SocialPageUrl + page);
  } else if (button == btnFbLogin) {
    GameHelper::CanShowAppBgFgSwitchAd = false;
    // Checked before closing, so a missing login service leaves the settings open under the alert.
    if (!s.login) {
      MetaSkin::ShowNotAvailable();
      return;
    }
    // Login starts from the close completion, when this popup has already been told to hide and be
    // destroyed. The lambda therefore captures nothing from it and fetches the slot again, which
    // must still be filled: calling an empty std::function throws.
    ClosePopup([] {
      MetaServices::Get().login([] { log::Info("SettingsPopup:Login => signed in"); },
                                [](const std::string& why) { log::Errorf("SettingsPopup:Login => {}", why); });
    });
  } else if (button == btnFbLogout) {
    if (!s.logout) {
      MetaSkin::ShowNotAvailable();
      return;
    }
    // Follows the same order as login; the logout slot receives an empty done callback.
    ClosePopup([] { MetaServices::Get().logout(nullptr); });
  } else if (button == btnRevoke) {
    RevokeButtonTapAction();
  } else if (button == btnContactUs) {
    GameHelper::CanShowAppBgFgSwitchAd = false;
    EmailUs();
  } else if (button == btnPrivacyPolicy) {
    GameHelper::CanShowAppBgFgSwitchAd = false;
    ShowPrivacyPolicyPage();
  } else if (button == btnTermsOfServices) {
    GameHelper::CanShowAppBgFgSwitchAd = false;
    ShowTermsOfServicePage();
  }
}

// Unlike login and logout, this leaves the settings popup open while the confirmation is
// requested.
void SettingsPopup::RevokeButtonTapAction() {
  // The confirmation, the server's revoke and the reset that follows it belong to the account work.
  if (const auto& revoke = MetaServices::Get().showRevokePopup) revoke();
  else MetaSkin::ShowNotAvailable();
}

// The base class closes first, then OnPopupClose finishes the job, and the caller's completion
// comes last. The completion lives in the lambda, not in the popup, so it still runs if the popup
// is already gone; null is accepted.
void SettingsPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<SettingsPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (SettingsPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void SettingsPopup::OnPopupClose() {
  // The instance is not kept for reuse, so nothing should rely on its fields after this call.
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
