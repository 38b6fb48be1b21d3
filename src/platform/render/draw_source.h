// Anything that adds items to the frame's draw list: sprites here, UI images and labels elsewhere.
#pragma once

#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/draw_list.h"

namespace qv {

class DrawSource {
 public:
  virtual ~DrawSource() = default;
  // Adds this frame's items; called once per frame in tree order while the source is registered.
  virtual void CollectDrawItems(DrawList& list) = 0;
  // The pixel rectangle this source covers on screen, if any (taps and state dumps use it).
  virtual std::optional<Rect> ScreenRect() const { return std::nullopt; }
};

// A component that is a draw source while it is enabled and its object active.
// Subclasses that override OnEnable/OnDisable call these first.
class DrawComponent : public Component, public DrawSource {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace qv
