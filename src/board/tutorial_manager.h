// The level tutorial's panel: a dimmed board with an explanation box; only the tutorial tiles (and
// the tray) stand out above it while the player taps them.
#pragma once

#include <map>
#include <string>

#include "frame/app_manager.h"

namespace qv {

class GameObject;
class Label;

class TutorialManager : public AppManager {
 public:
  // Finds the explanation text and gives the box a canvas of its own above the dim ("TutUI", 10).
  void DataInitialization();
  // Binds the text to the level's entry and shows the box and the panel.
  void ShowTutorialLevel(int level);
  void HideTutorial();
  // The panel counts as visible exactly while its own object is active.
  bool IsVisible() const;
  // The entry of a level ("popup_tutorial_1"), empty for a level without one.
  std::string EntryFor(int level) const;

  void Awake() override { DataInitialization(); }

  // Wired by the scene
  GameObject* goTutorialInfo = nullptr;
  // Shown and hidden with the panel: the world-side dim behind the tutorial tiles.
  GameObject* goWorldDim = nullptr;

 private:
  Label* _txtInfo = nullptr;
  std::map<int, std::string> _levelsInfo{
      {1, "popup_tutorial_1"}, {2, "popup_tutorial_2"}, {3, "popup_tutorial_3"}, {4, "popup_tutorial_4"}};
};

}  // namespace qv
