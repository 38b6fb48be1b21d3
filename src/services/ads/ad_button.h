// A reward button that shows whether a video can be watched now: interactable with its icon in
// colour, or greyed out.
#pragma once

#include "frame/app_manager.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;

class AdButton : public AppManager {
 public:
  void ToggleUserInteraction(bool isInteractable);
  bool interactable() const { return interactable_; }

  // Wired by the screen
  GameObject* goContent = nullptr;
  Button* btnAd = nullptr;
  Image* imgAdIcon = nullptr;
  Image* imgExtra = nullptr;  // optional
  Label* txtTitle = nullptr;
  Label* txtSubtitle = nullptr;

 private:
  bool interactable_ = true;
};

}  // namespace qv
