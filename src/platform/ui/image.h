// A picture (or a plain colour) filling its rectangle: simple, nine-slice, or partly filled.
#pragma once

#include <vector>

#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"

namespace qv {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where a fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
namespace FillOrigin {
constexpr int Left = 0, Right = 1;
constexpr int Bottom = 0, Top = 1;
constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace FillOrigin

// Borders of a nine-slice picture, in its pixels.
struct SliceBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
};

// One piece of an image's geometry in local units: corners (top left, top right, bottom left,
// bottom right; a triangle repeats its last corner) and texture coordinates 0..1 of the sprite, v down.
struct ImagePiece {
  Vec2 pos[4];
  Vec2 uv[4];
  bool axisAligned = true;
};

class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(Sprite s) : sprite(std::move(s)) {}

  // What: no texture draws a plain quad in the colour.
  Sprite sprite;
  ImageType type = ImageType::Simple;
  // Keeps the picture's shape inside the rectangle (simple and filled images), centred on the pivot.
  bool preserveAspect = false;

  // Fill (filled images)
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;  // 0..1
  void SetFillAmount(float v) { fillAmount = v < 0 ? 0 : (v > 1 ? 1 : v); }

  // Nine-slice (sliced images): borders keep their size, edges and centre stretch.
  SliceBorder border;
  float pixelsPerUnitMultiplier = 1;  // border pixels per canvas unit
  bool fillCenter = true;

  // The pieces drawn for a rectangle in local units.
  std::vector<ImagePiece> BuildPieces(const Rect& rect) const;
  // The rectangle a simple or filled image draws in, after preserving the aspect.
  Rect DrawRect(const Rect& rect) const;

 protected:
  void Emit(DrawList& list, const UiVisit& v) override;

 private:
  void BuildFill(const Rect& r, std::vector<ImagePiece>& out) const;
  void BuildSliced(const Rect& r, std::vector<ImagePiece>& out) const;
};

}  // namespace qv
