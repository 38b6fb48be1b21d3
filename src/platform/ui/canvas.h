// A UI root: lays out its subtree in canvas units, scaled to the screen, and draws it in hierarchy order.
#pragma once

#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/input/pointer_target.h"
#include "platform/render/draw_source.h"
#include "platform/render/sort_key.h"

namespace qv {

class GameObject;
class RectTransform;
struct UiVisit;

enum class CanvasRenderMode {
  ScreenSpaceOverlay,  // above the whole world; touches before any world area
  ScreenSpaceCamera,   // fills the screen but sorts with sprites by sorting layer and order
};

class Canvas : public DrawComponent {
 public:
  // Overlay canvases sort after every world layer by this offset.
  static constexpr int kOverlayLayerBase = 1 << 20;

  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  // A nested canvas draws with its parent canvas unless it overrides the sorting; it still takes touches.
  bool overrideSorting = false;
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  // Makes a root canvas object with a scaler at the reference resolution.
  static Canvas* CreateRoot(std::string name, GameObject* parent = nullptr, float matchWidthOrHeight = 0,
                            int sortingOrder = 0);

  // Shape
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // Screen pixels per canvas unit (from the canvas scaler on a root canvas, else its root's).
  float scaleFactor() const;
  // Size in canvas units: the screen divided by the scale factor.
  Vec2 size() const;
  // The root rectangle in the canvas's local space (origin at the centre, y up).
  Rect canvasRect() const;

  // Order: the sort key its elements draw and take touches with.
  SortKey sortKey() const;
  PointerPlane plane() const;

  // Lays out and draws the subtree; only root canvases do it, nested ones are reached through them.
  // `list` may be null: then it only lays out.
  void Rebuild(DrawList* list);
  // Counts the root's layout passes; elements remember the pass that reached them.
  unsigned long long layoutPass() const { return pass_; }

  // DrawComponent
  void OnEnable() override;
  void OnDisable() override;
  void CollectDrawItems(DrawList& list) override;
  std::optional<Rect> ScreenRect() const override;

  // Everything laid out and drawn (the draw list of the frame is rebuilt).
  static void ForceUpdateCanvases();
  // Elements visited since the process started; gives every element its tree-order rank.
  static unsigned long long NextVisitSequence();

 private:
  void Visit(GameObject& node, const Rect& parentRect, const Affine2D& parentToScreen, const UiVisit& ctx,
             DrawList* list);

  int screenRectProvider_ = 0;
  unsigned long long pass_ = 0;
};

}  // namespace qv
