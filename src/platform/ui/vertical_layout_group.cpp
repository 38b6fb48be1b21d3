/*
 * Stacks the active children of an object from top to bottom and can size the object to fit them.
 * Collect decides which children take part and how large each wants to be; both measuring and
 * arranging use it, so they agree on the sizes. FitSelf changes only the group's size delta, so
 * the rectangle given to Arrange must be worked out after it for the new height to count. Arrange
 * stores layouts in the children without moving them; placing them is a later step.
 */
#include "platform/ui/vertical_layout_group.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/rect_transform.h"

namespace qv {
namespace {
// A child's own size along an axis, without asking its parents (the group places it anyway).
float OwnSize(const RectTransform& rt, int axis, float parentLen) {
  const RectLayout l = rt.layout();
  const float span = axis == 0 ? l.anchorMax.x - l.anchorMin.x : l.anchorMax.y - l.anchorMin.y;
  return span * parentLen + (axis == 0 ? l.sizeDelta.x : l.sizeDelta.y);
}
}  // namespace

void VerticalLayoutGroup::Collect(std::vector<Entry>& out, float innerWidth) const {
  for (const auto& ch : gameObject()->children()) {
    if (!ch->activeSelf()) continue;
    auto* rt = ch->GetComponent<RectTransform>();
    if (!rt) continue;
    const LayoutElement* le = ch->GetComponent<LayoutElement>();
    if (le && le->ignoreLayout) continue;
    // Height is taken with a parent length of 0, so a vertically stretched child counts only its
    // size delta, as the group's height may itself depend on this sum.
    Entry e{rt, OwnSize(*rt, 0, innerWidth), OwnSize(*rt, 1, 0), false};
    if (controlChildWidth) {
      e.controlledWidth = true;
      if (forceExpandWidth)
        e.width = innerWidth;
      else
        e.width = std::min(innerWidth, le && le->preferredWidth >= 0 ? le->preferredWidth : e.width);
    }
    if (controlChildHeight) {
      if (le && le->preferredHeight >= 0)
        e.height = le->preferredHeight;
      else if (Label* text = ch->GetComponent<Label>())
        e.height = text->PreferredHeight(e.width);  // a body text grows with its lines
    }
    out.push_back(e);
  }
}

float VerticalLayoutGroup::PreferredHeight(float width) const {
  // A negative width stands for the group's present width.
  if (width < 0) {
    const auto* self = gameObject()->GetComponent<RectTransform>();
    width = self ? self->rect().w : 0;
  }
  std::vector<Entry> entries;
  Collect(entries, std::max(0.f, width - padding.left - padding.right));
  float h = padding.top + padding.bottom;
  for (const Entry& e : entries) h += e.height;
  // The check also keeps the unsigned size - 1 from wrapping round when there are no children.
  if (entries.size() > 1) h += spacing * static_cast<float>(entries.size() - 1);
  return h;
}

void VerticalLayoutGroup::FitSelf(RectTransform& self, const Rect& parentRect) const {
  if (!fitHeightToContent) return;
  const RectLayout l = self.layout();
  const float want = PreferredHeight(l.Size({parentRect.w, parentRect.h}).x);
  Vec2 sd = l.sizeDelta;
  // Takes off what the anchors already give: wanting 700 with anchors spanning a parent 500 high
  // leaves a delta of 200.
  sd.y = want - (l.anchorMax.y - l.anchorMin.y) * parentRect.h;
  if (sd.y != l.sizeDelta.y) self.SetSizeDelta(sd);
}

void VerticalLayoutGroup::Arrange(const Rect& rect) const {
  const float innerW = std::max(0.f, rect.w - padding.left - padding.right);
  const float innerH = std::max(0.f, rect.h - padding.top - padding.bottom);
  std::vector<Entry> entries;
  Collect(entries, innerW);
  if (entries.empty()) return;

  float total = 0;
  for (const Entry& e : entries) total += e.height;
  total += spacing * static_cast<float>(entries.size() - 1);
  if (controlChildHeight && forceExpandHeight && total < innerH) {
    // Two children of 100 with spacing 20 in 300 total 220, so each gains 40 and the stack fills
    // the height.
    const float extra = (innerH - total) / static_cast<float>(entries.size());
    for (Entry& e : entries) e.height += extra;
    total = innerH;
  }

  const float hf = HorizontalFactor(childAlignment), vf = VerticalFactor(childAlignment);
  // Spare height is split by the alignment factor; 0.5 leaves half of it above the first child.
  float top = rect.yMax() - padding.top - (innerH - total) * vf;
  const Vec2 anchor{rect.x, rect.yMax()};  // children are anchored to the group's top left
  for (const Entry& e : entries) {
    RectLayout l = e.rt->layout();
    const float x0 = rect.x + padding.left + (innerW - e.width) * hf;
    // Works from the child's own pivot, which is kept: a pivot y of 1 sits at the row's top, 0 at
    // its bottom.
    const Vec2 pivotPos{x0 + l.pivot.x * e.width, top - (1 - l.pivot.y) * e.height};
    l.anchorMin = l.anchorMax = {0, 1};
    l.sizeDelta = {e.width, e.height};
    l.anchoredPosition = pivotPos - anchor;
    e.rt->AssignLayout(l);
    top -= e.height + spacing;
  }
}

}  // namespace qv
