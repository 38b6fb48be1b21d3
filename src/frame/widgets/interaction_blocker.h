// A full-screen picture that swallows every touch while an operation must not be interrupted.
#pragma once

#include "platform/core/component.h"

namespace qv {

class GameObject;
class Image;

class InteractionBlocker : public Component {
 public:
  static constexpr float kDimAlpha = 210.0f / 255.0f;

  // A hidden blocker stretched over `parent` (a canvas or a full-screen UI object).
  static InteractionBlocker* Create(GameObject* parent);

  // Shows it in front of its siblings, black and clear or dimmed (alpha 210/255), or hides it.
  void ToggleVisibility(bool showBlocker, bool isTransparent);
  bool IsVisible() const;

  Image* sceneBlockerBG = nullptr;
};

}  // namespace qv
