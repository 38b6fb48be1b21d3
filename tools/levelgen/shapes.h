// The figures levels are drawn from: each rasterises to a grid of any size, mirror-symmetric where
// the figure is.
#pragma once

#include <string>
#include <vector>

namespace qv::levelgen {

// How the upper floors of a figure are stacked.
enum class Stacking {
  Pyramid,   // each floor half a cell off diagonally, on four tiles below
  Terrace,   // half a cell off along one axis, alternating, on two tiles below
  Echo,      // the same figure again, a quarter cell off, so every tile half-covers its twin
};

struct Figure {
  std::string name;
  int minW, minH;       // smallest grid that still reads as the figure
  double aspect;        // preferred height ÷ width
  Stacking stacking;
  bool (*inside)(double u, double v);  // u, v in [-1, 1], v up; null for stroked figures
  // Stroked figures (letters, the spiral): polylines in the same square, drawn this many cells
  // either side of the line whatever the grid's size.
  std::vector<std::vector<std::pair<double, double>>> strokes = {};
  double halfWidth = 0.6;
};

const std::vector<Figure>& Figures();

// Rows (top first) of `fig` on a w × h grid.
std::vector<std::string> Rasterise(const Figure& fig, int w, int h);

}  // namespace qv::levelgen
