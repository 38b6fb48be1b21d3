/*
 * Builds a hidden full-screen image and switches it on and off to catch touches, dimming the view
 * or leaving it clear. Create returns it inactive, so ToggleVisibility must be called before it
 * blocks.
 */
#include "frame/widgets/interaction_blocker.h"

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qv {

InteractionBlocker* InteractionBlocker::Create(GameObject* parent) {
  RectTransform* rt = RectTransform::Create("InteractionBlocker", parent);
  rt->Stretch();
  auto* blocker = rt->gameObject()->AddComponent<InteractionBlocker>();
  blocker->sceneBlockerBG = rt->gameObject()->AddComponent<Image>();
  blocker->sceneBlockerBG->color = Color{0, 0, 0, 0};
  blocker->sceneBlockerBG->raycastTarget = true;
  rt->gameObject()->SetActive(false);
  return blocker;
}

void InteractionBlocker::ToggleVisibility(bool showBlocker, bool isTransparent) {
  GameObject* go = gameObject();
  if (showBlocker) {
    // Moved last so that it covers its siblings, including those added since it was last shown.
    go->SetAsLastSibling();
    if (sceneBlockerBG) sceneBlockerBG->color = Color{0, 0, 0, isTransparent ? 0.0f : kDimAlpha};
  }
  go->SetActive(showBlocker);
}

bool InteractionBlocker::IsVisible() const { return gameObject() && gameObject()->activeInHierarchy(); }

}  // namespace qv
