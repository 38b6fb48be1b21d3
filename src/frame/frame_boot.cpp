#include "frame/frame_boot.h"

#include "frame/anim/clip_animator.h"
#include "frame/app_delegate.h"
#include "frame/frame_automation.h"
#include "frame/frame_demo_scene.h"
#include "frame/sound/sound_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/localized_text.h"
#include "platform/render/sort_key.h"
#include "state/game_helper.h"

namespace qv {

void SetFrameSortingLayers() {
  // Keep a list a lower layer has already set up.
  if (SortingLayers::All().size() > 1) return;
  SortingLayers::Set({"Default", "UI", "Animation", "Popup", "TutUI"});
}

void RegisterFrameTemplates() {
  AlertPopup::RegisterTemplate();
  ClipAnimator::RegisterComponentType();
}

void BootFrame(Engine& /*engine*/) {
  SetFrameSortingLayers();
  // The persistent application object and the sound player exist before the first scene.
  AppDelegate::Host();
  SoundManager::Ensure();
  SoundManager::InstallHooks();
  // A lower layer's own binding of localised texts is kept.
  if (!GameHelper::Hooks().setLocalizationData) LocalizedText::InstallHook();
  RegisterFrameTemplates();
  RegisterFrameDemoScene();
  InstallFrameAutomation();
}

}  // namespace qv
