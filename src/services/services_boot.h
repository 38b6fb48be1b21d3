// Start-up of the services layer: the game-server client in the state store's update slot, the
// launch scene and its popups, the application object's life-cycle duties and the dump sections.
#pragma once

namespace qv {

class Engine;

// Returns nothing; the game starts in "LaunchScene" (AppConst::SceneLaunch).
void BootServices(Engine& engine);
// The dump's "launch" and "services" sections.
void AddServicesDumpSections();

}  // namespace qv
