// A plain scroll list: content dragged inside a masked viewport, clamped at the ends, with inertia.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"

namespace qv {

class ScrollRect : public Component {
 public:
  // Makes `T` (a ScrollRect) on a new object with a masked, stretched viewport and a content
  // anchored to the viewport's top (vertical) or left (horizontal).
  template <class T = ScrollRect>
  static T* Create(std::string name, GameObject* parent, bool isVertical = true);

  // Behaviour
  bool vertical = true;
  bool horizontal = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  float dragThreshold = 10;         // screen pixels a finger moves before the press becomes a drag

  // Parts
  void SetViewport(RectTransform* rt) { viewport_ = rt; }
  void SetContent(RectTransform* rt) { content_ = rt; }
  RectTransform* viewport() const { return viewport_.get(); }
  RectTransform* content() const { return content_.get(); }

  // Position: how far the content has moved from its start, in canvas units (0 at the top / left).
  Vec2 scrollOffset() const;
  void SetScrollOffset(Vec2 offset);
  Vec2 maxScrollOffset() const;
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool dragging() const { return dragging_; }

  void Update(float dt) override;
  void OnDisable() override;

 protected:
  Vec2 Clamp(Vec2 offset) const;

 private:
  bool PressIsOnList(Vec2 px) const;
  Vec2 OffsetDelta(Vec2 screenDelta) const;
  void FollowFinger(Vec2 px);

  WeakRef<RectTransform> viewport_;
  WeakRef<RectTransform> content_;
  bool tracking_ = false;
  bool dragging_ = false;
  int pointerId_ = 0;
  Vec2 startPx_;
  Vec2 startOffset_;
  Vec2 velocity_;
  Vec2 lastOffset_;
};

template <class T>
T* ScrollRect::Create(std::string name, GameObject* parent, bool isVertical) {
  RectTransform* root = RectTransform::Create(std::move(name), parent);
  RectTransform* vp = RectTransform::Create("Viewport", root->gameObject());
  vp->Stretch();
  vp->gameObject()->AddComponent<RectMask>();
  // An invisible surface so drags that start between cells still reach the list.
  vp->gameObject()->AddComponent<Image>()->color = Color::Clear();
  RectLayout cl;
  if (isVertical) {
    cl.anchorMin = {0, 1};
    cl.anchorMax = {1, 1};
    cl.pivot = {0.5f, 1};
    cl.sizeDelta = {0, 0};
  } else {
    cl.anchorMin = {0, 0};
    cl.anchorMax = {0, 1};
    cl.pivot = {0, 0.5f};
    cl.sizeDelta = {0, 0};
  }
  RectTransform* content = RectTransform::Create("Content", vp->gameObject(), cl);
  T* list = root->gameObject()->template AddComponent<T>();
  list->vertical = isVertical;
  list->horizontal = !isVertical;
  list->SetViewport(vp);
  list->SetContent(content);
  return list;
}

}  // namespace qv
