// Where the game layers join the app: their scenes, sorting layers, dump sections and start-up hooks.
#pragma once

#include <string>

namespace qv {
class Engine;
}

namespace qv::app {

// The scene shown until the game registers its own: nothing but the camera's colour.
inline constexpr const char* kEmptyScene = "Empty";

// Registers every scene and start-up hook of the game; returns the name of the scene to start in.
std::string BootGame(Engine& engine);

}  // namespace qv::app
