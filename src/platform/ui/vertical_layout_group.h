// Stacks the active children top to bottom with padding and spacing, optionally sizing them.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/text/text_layout.h"

namespace qv {

class RectTransform;

struct RectPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class VerticalLayoutGroup : public Component {
 public:
  RectPadding padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // Controlled sizes: width fills the inner width (force expand) or takes the preferred width;
  // height takes the preferred height, plus an equal share of spare room with force expand.
  bool controlChildWidth = false;
  bool controlChildHeight = false;
  bool forceExpandWidth = true;
  bool forceExpandHeight = false;
  // Sets this object's own height to what the children need (the content of a scroll list).
  bool fitHeightToContent = false;

  // Height the children need with padding and spacing, for this object at `width` (below 0: its
  // current width; wrapped texts need it).
  float PreferredHeight(float width = -1) const;

  // Layout pass: own height first (when fitting), then the children inside `rect` (local space).
  void FitSelf(RectTransform& self, const Rect& parentRect) const;
  void Arrange(const Rect& rect) const;

 private:
  struct Entry {
    RectTransform* rt;
    float width, height;
    bool controlledWidth;
  };
  void Collect(std::vector<Entry>& out, float innerWidth) const;
};

}  // namespace qv
