// Figure definitions: implicit curves sampled at cell centres, or small bitmaps scaled up.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::levelgen {
namespace {

constexpr double kPi = std::numbers::pi;

double Sq(double x) { return x * x; }

// The tests take a cell centre, with u running left to right and v bottom to top, both between -1
// and 1. This one is the heart curve (x² + y² - 1)³ = x²y³, whose left side is the smaller one
// inside.
bool Heart(double u, double v) {
  const double x = u * 1.25, y = v * 1.3 + 0.2;
  return std::pow(x * x + y * y - 1, 3) - x * x * y * y * y <= 0;
}
bool Disc(double u, double v) { return u * u + v * v <= 1.02; }
// On a 6 by 6 grid the centres lie 1/6, 1/2 and 5/6 from the axes: (1/2, 1/6) gives 0.28 and falls
// in the hole, (1/2, 1/2) gives 0.5 and stays, and the corners give 1.39 and are cut.
bool Ring(double u, double v) {
  const double r = u * u + v * v;
  return r <= 1.05 && r >= 0.3;
}
bool Diamond(double u, double v) { return std::fabs(u) + std::fabs(v) <= 1.08; }
bool Star(double u, double v) {
  // Five points, one straight up: the even-odd test against the ten corners.
  v += 0.08;
  std::pair<double, double> pts[10];
  for (int i = 0; i < 10; ++i) {
    // Corners alternate between the outer and inner radius every 36 degrees; with the shift of v
    // the top point lands at 1.08 - 0.08 = 1.
    const double a = i * kPi / 5, r = i % 2 == 0 ? 1.08 : 0.56;
    pts[i] = {r * std::sin(a), r * std::cos(a)};
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    const auto [xi, yi] = pts[i];
    const auto [xj, yj] = pts[j];
    // An edge counts when its ends lie on different sides of v and it crosses to the right of u;
    // an odd count means inside. Level edges fail the first test, so the divisor is never zero.
    if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}
bool Butterfly(double u, double v) {
  const double a = std::fabs(u);
  const bool upper = Sq((a - 0.5) / 0.5) + Sq((v - 0.3) / 0.62) <= 1;
  const bool lower = Sq((a - 0.42) / 0.42) + Sq((v + 0.5) / 0.45) <= 1;
  const bool body = a < 0.12 && std::fabs(v) < 0.85;
  return upper || lower || body;
}
bool Flower(double u, double v) {
  // Five round petals about a round heart.
  if (Sq(u) + Sq(v) < 0.14) return true;
  for (int i = 0; i < 5; ++i) {
    const double a = i * 2 * kPi / 5;
    if (Sq(u - 0.6 * std::sin(a)) + Sq(v - 0.6 * std::cos(a)) < 0.15) return true;
  }
  return false;
}
bool Pyramid(double u, double v) { return std::fabs(u) <= (1.0 - v) / 2.0 + 0.08; }
bool Cross(double u, double v) { return std::fabs(u) < 0.36 || std::fabs(v) < 0.36; }
bool Hourglass(double u, double v) { return std::fabs(u) <= std::fabs(v) * 0.95 + 0.2 && std::fabs(v) <= 1; }
bool Saltire(double u, double v) { return std::fabs(std::fabs(u) - std::fabs(v)) < 0.42; }
bool Arrow(double u, double v) { return (v > -0.1 && std::fabs(u) <= 0.95 - v) || (v <= -0.1 && std::fabs(u) < 0.36); }
bool House(double u, double v) {
  // Tested first, because the wall test below would fill the door.
  if (std::fabs(u) < 0.22 && v < -0.45) return false;  // the door
  return (v < 0.15 && std::fabs(u) < 0.8) || (v >= 0.15 && std::fabs(u) <= (1.05 - v) * 1.1);
}
bool Tree(double u, double v) {
  const double a = std::fabs(u);
  if (v < -0.65) return a < 0.2;
  if (v < 0.0) return a <= (0.0 - v) * 1.1 + 0.3;
  // At v = 0 the half-width jumps from 0.3 to 0.85, which makes two tiers of branches.
  return a <= (1.0 - v) * 0.8 + 0.05;
}
bool Crown(double u, double v) {
  const double a = std::fabs(u);
  if (v < -0.95) return false;
  if (v < -0.15) return a < 0.92;
  // Three spikes narrow towards v = 1: at v = 0.5 the outer ones reach 0.11 either side of 0.8 and
  // the middle one 0.125 either side of 0.
  return a < 0.92 && (std::fabs(a - 0.8) < (1.0 - v) * 0.22 || a < (1.0 - v) * 0.25);
}
// A second circle, moved right by 0.5, is cut out of the disc, so the horns point right and the
// figure has no left-right symmetry.
bool Moon(double u, double v) { return Sq(u) + Sq(v) <= 1.02 && Sq(u - 0.5) + Sq(v) > 0.62; }
bool Cat(double u, double v) {
  const double a = std::fabs(u);
  const bool head = Sq(u / 0.95) + Sq((v + 0.2) / 0.78) <= 1;
  // The two sloping limits close in as v rises: at v = 0.66 the ear spans about 0.43 to 0.66 from
  // the middle.
  const bool ear = v > 0.3 && v < 1.02 && a > 0.3 && a < 0.95 && (a - 0.3) / 0.65 + (v - 0.3) / 0.72 < 1.05 &&
                   (0.95 - a) / 0.65 + (v - 0.3) / 0.72 < 1.3;
  return head || ear;
}
bool Fish(double u, double v) {
  const bool body = Sq((u + 0.15) / 0.78) + Sq(v / 0.62) <= 1;
  const bool tail = u > 0.5 && u < 1.02 && std::fabs(v) <= (u - 0.5) * 1.3 + 0.05;
  return body || tail;
}
bool Frame(double u, double v) {
  const double m = std::max(std::fabs(u), std::fabs(v));
  return m <= 1.02 && m >= 0.45;
}
bool Mushroom(double u, double v) {
  return (v >= 0 && Sq(u) + Sq(v / 1.0) <= 1.02) || (v < 0 && v > -1 && std::fabs(u) < 0.38);
}
bool Clover(double u, double v) {
  const double r = 0.5;
  return Sq(u - 0.48) + Sq(v) <= r * r || Sq(u + 0.48) + Sq(v) <= r * r || Sq(u) + Sq(v - 0.48) <= r * r ||
         Sq(u) + Sq(v + 0.48) <= r * r;
}
bool Smiley(double u, double v) {
  if (Sq(u) + Sq(v) > 1.02) return false;
  const bool eye = Sq(std::fabs(u) - 0.38) + Sq(v - 0.32) < 0.04;
  const double r = std::hypot(u, v + 0.05);
  // The mouth is the lower arc of a ring. On the smallest grid, 8 by 8, it takes four cells: two
  // at v = -0.375 and, nearer the middle, two at v = -0.625.
  const bool mouth = v < -0.15 && r > 0.45 && r < 0.68 && std::fabs(u) < 0.55;
  return !(eye || mouth);
}
bool Bell(double u, double v) {
  const double a = std::fabs(u);
  if (v > 0.85) return a < 0.18;
  if (v < -0.75) return a < 0.95 || (v < -0.9 && a < 0.2);
  // The early return above 0.85 keeps the base of this power from going negative, which would give
  // NaN.
  return a <= 0.45 + 0.45 * std::pow((0.85 - v) / 1.6, 1.6);
}
bool Bowtie(double u, double v) { return std::fabs(v) <= std::fabs(u) * 0.9 + 0.25; }
bool Octagon(double u, double v) {
  const double a = std::fabs(u), b = std::fabs(v);
  return a <= 1 && b <= 1 && a + b <= 1.45;
}
bool Rocket(double u, double v) {
  const double a = std::fabs(u);
  if (v > 0.4) return a <= (1.05 - v) * 0.7;
  if (v > -0.6) return a < 0.42;
  return a < 0.42 || (a < 0.95 && v < -0.6 && a - 0.42 < (-0.6 - v) * 1.4);
}

// The order matters: PlanLevels draws a figure by its index, so adding, removing or moving an
// entry changes the figures of many levels.
std::vector<Figure> MakeFigures() {
  using S = Stacking;
  std::vector<Figure> f = {
      {"heart", 5, 5, 0.9, S::Pyramid, Heart, {}},
      {"disc", 5, 5, 1.0, S::Pyramid, Disc, {}},
      {"ring", 6, 6, 1.0, S::Echo, Ring, {}},
      {"diamond", 5, 5, 1.15, S::Pyramid, Diamond, {}},
      {"star", 7, 7, 1.0, S::Terrace, Star, {}},
      {"butterfly", 7, 6, 0.95, S::Terrace, Butterfly, {}},
      {"flower", 7, 7, 1.0, S::Pyramid, Flower, {}},
      {"pyramid", 5, 4, 0.8, S::Pyramid, Pyramid, {}},
      {"cross", 5, 5, 1.0, S::Terrace, Cross, {}},
      {"hourglass", 5, 6, 1.2, S::Terrace, Hourglass, {}},
      {"saltire", 6, 6, 1.0, S::Echo, Saltire, {}},
      {"arrow", 5, 6, 1.25, S::Terrace, Arrow, {}},
      {"house", 6, 6, 1.0, S::Pyramid, House, {}},
      {"tree", 5, 7, 1.3, S::Terrace, Tree, {}},
      {"crown", 7, 5, 0.75, S::Terrace, Crown, {}},
      {"moon", 6, 6, 1.1, S::Echo, Moon, {}},
      {"cat", 7, 7, 1.0, S::Pyramid, Cat, {}},
      {"fish", 8, 5, 0.65, S::Terrace, Fish, {}},
      {"frame", 6, 6, 1.1, S::Echo, Frame, {}},
      {"mushroom", 6, 6, 1.0, S::Pyramid, Mushroom, {}},
      {"clover", 7, 7, 1.0, S::Terrace, Clover, {}},
      {"smiley", 8, 8, 1.0, S::Echo, Smiley, {}},
      {"bell", 6, 7, 1.15, S::Pyramid, Bell, {}},
      {"bowtie", 7, 5, 0.75, S::Terrace, Bowtie, {}},
      {"octagon", 5, 5, 1.0, S::Pyramid, Octagon, {}},
      {"rocket", 5, 8, 1.5, S::Terrace, Rocket, {}},
  };
  // Letters and the spiral as strokes; the letters are mirror-symmetric.
  using Line = std::vector<std::pair<double, double>>;
  // Each line is a chain of points in the same -1 to 1 square, v upwards, and a figure may have
  // several.
  const std::vector<std::pair<std::string, std::vector<Line>>> strokes = {
      {"letter A", {{{-0.8, -1}, {0, 1}, {0.8, -1}}, {{-0.45, -0.2}, {0.45, -0.2}}}},
      {"letter H", {{{-0.75, -1}, {-0.75, 1}}, {{0.75, -1}, {0.75, 1}}, {{-0.75, 0}, {0.75, 0}}}},
      {"letter I", {{{-0.6, 0.9}, {0.6, 0.9}}, {{0, 0.9}, {0, -0.9}}, {{-0.6, -0.9}, {0.6, -0.9}}}},
      {"letter M", {{{-0.8, -1}, {-0.8, 1}, {0, 0}, {0.8, 1}, {0.8, -1}}}},
      {"letter T", {{{-0.85, 0.85}, {0.85, 0.85}}, {{0, 0.85}, {0, -1}}}},
      {"letter U", {{{-0.75, 1}, {-0.75, -0.5}, {-0.4, -0.9}, {0.4, -0.9}, {0.75, -0.5}, {0.75, 1}}}},
      {"letter V", {{{-0.8, 1}, {0, -1}, {0.8, 1}}}},
      {"letter W", {{{-0.85, 1}, {-0.45, -1}, {0, 0.3}, {0.45, -1}, {0.85, 1}}}},
      {"letter X", {{{-0.8, 1}, {0.8, -1}}, {{0.8, 1}, {-0.8, -1}}}},
      {"letter Y", {{{-0.8, 1}, {0, 0}, {0.8, 1}}, {{0, 0}, {0, -1}}}},
      {"spiral", {{{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}, {-0.9, -0.45}, {0.45, -0.45}, {0.45, 0.45},
                   {-0.45, 0.45}, {-0.45, 0}, {0.05, 0}}}},
  };
  for (const auto& [name, lines] : strokes) {
    const bool spiral = name == "spiral";
    // The null test sends Rasterise to the strokes. Echo repeats the cells of the floor below,
    // where the other stackings need filled neighbours and would wear thin strokes away. The
    // spiral's thinner stroke helps keep its coils apart: at height 8 its two lowest runs lie 1.8
    // cells apart and an empty row stays between them.
    f.push_back({name, spiral ? 8 : 5, spiral ? 8 : 7, spiral ? 1.0 : 1.3, S::Echo, nullptr, lines, spiral ? 0.45 : 0.6});
  }
  return f;
}

}  // namespace

// Built once on the first call and unchanged afterwards, so worker threads can share it and keep
// references to its figures.
const std::vector<Figure>& Figures() {
  static const std::vector<Figure> figures = MakeFigures();
  return figures;
}

// Row 0 is the top of the figure; BuildBoard turns it over, since its y grows upwards. Both sizes
// must be positive.
std::vector<std::string> Rasterise(const Figure& fig, int w, int h) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      bool in = false;
      if (fig.inside) {
        // Centres never touch the edge: with w = 5, u takes -0.8, -0.4, 0, 0.4 and 0.8.
        const double u = 2.0 * (c + 0.5) / w - 1.0, v = 1.0 - 2.0 * (r + 0.5) / h;
        in = fig.inside(u, v);
      } else {
        // Distance from the cell centre to the nearest stroke, measured in cells.
        const double cx = c + 0.5, cy = r + 0.5;
        for (const auto& line : fig.strokes) {
          // Testing !in here also keeps later lines from overwriting a hit.
          for (size_t i = 1; i < line.size() && !in; ++i) {
            const double ax = (line[i - 1].first + 1) * w / 2, ay = (1 - line[i - 1].second) * h / 2;
            const double bx = (line[i].first + 1) * w / 2, by = (1 - line[i].second) * h / 2;
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            // Clamping t keeps the nearest point on the segment, and a segment of no length counts
            // as its first point. With w = 5 the stem of the letter T runs at x = 2.5: column 2 is
            // 0 away and filled, column 1 is 1.0 away, beyond 0.65, and stays empty.
            const double t = len2 > 0 ? std::clamp(((cx - ax) * dx + (cy - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            in = std::hypot(cx - ax - t * dx, cy - ay - t * dy) <= fig.halfWidth + 0.05;
          }
        }
      }
      rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = in ? 'X' : '.';
    }
  }
  return rows;
}

}  // namespace qv::levelgen
