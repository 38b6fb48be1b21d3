// "HomeScene" until the home screen lands: the logo, the player's level and a Play button that
// enters the board. Registered only when no other layer has registered a home scene.
#pragma once

namespace qv {

class PlainHomeScene {
 public:
  static constexpr const char* kSceneName = "HomeScene";
  // Registers the scene unless one of that name exists already.
  static void RegisterIfMissing();
  static void Build();
};

}  // namespace qv
