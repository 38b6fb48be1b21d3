#include "frame/frame_boot.h"

#include "frame/sound/sound_manager.h"
#include "platform/render/sort_key.h"

namespace qv {

void SetFrameSortingLayers() {
  // Keep a list a lower layer has already set up.
  if (SortingLayers::All().size() > 1) return;
  SortingLayers::Set({"Default", "UI", "Animation", "Popup", "TutUI"});
}

void BootFrame(Engine& /*engine*/) {
  SetFrameSortingLayers();
  SoundManager::InstallHooks();
}

}  // namespace qv
