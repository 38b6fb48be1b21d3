// Start-up of the services layer: the game-server client in the state store's update slot, the
// launch scene, the application object's life-cycle duties and the dump's "launch" section.
#pragma once

namespace qv {

class Engine;

void BootServices(Engine& engine);

}  // namespace qv
