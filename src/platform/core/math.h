// Small value types shared by the whole engine: vectors, colours, rectangles, 2D affine transforms.
#pragma once

#include <cmath>

namespace qv {

// Plain values that are copied freely and compared exactly, field by field. Affine2D works on x
// and y only, so the depth in Vec3 has to be carried separately, as GameObject does by summing it
// up the parent chain. Rectangles pass through a transform as the box around their moved corners,
// and the Lerp overloads all come down to the float one.
struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

// Position with depth: z orders objects that share a sorting layer and order (smaller z is nearer).
struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az = 0) : x(ax), y(ay), z(az) {}
  // Also converts a Vec2 implicitly, with depth 0 unless one is given.
  constexpr Vec3(Vec2 v, float az = 0) : x(v.x), y(v.y), z(az) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
};

struct Color {
  // The default is opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // 0xRRGGBBAA
  static constexpr Color FromRGBA(unsigned v) {
    // Each byte is scaled to 0..1: 0xFF8000FF gives r 1, g about 0.502, b 0, a 1.
    return {((v >> 24) & 0xff) / 255.f, ((v >> 16) & 0xff) / 255.f, ((v >> 8) & 0xff) / 255.f,
            (v & 0xff) / 255.f};
  }
};

// Axis-aligned rectangle: (x, y) is the minimum corner.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const Rect&) const = default;
  constexpr float xMax() const { return x + w; }
  constexpr float yMax() const { return y + h; }
  constexpr Vec2 Center() const { return {x + w / 2, y + h / 2}; }
  // All four edges count as inside, so a point on a shared edge lies in both rectangles.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  // Touching edges do not count as overlap.
  constexpr bool Overlaps(const Rect& o) const {
    // With x 0, w 10 beside x 10, w 5, the test 10 < 10 fails, so they do not overlap.
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// 2D affine transform: [a c tx; b d ty].
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // Scales, then rotates, then moves: with scale (2, 1), 90 degrees and t (5, 0), the point (1, 0)
  // goes to (2, 0), (0, 2) and ends at (5, 2).
  static Affine2D TRS(Vec2 t, float rotationDeg, Vec2 s) {
    const float r = rotationDeg * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
  // The right-hand transform applies first, so parent * local takes a local point to the world.
  Affine2D operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out the translation, for directions and offsets.
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine2D Inverse() const {
    const float det = a * d - b * c;
    // A transform squashed flat, such as scale 0, has no inverse; the identity comes back instead
    // of a division by zero, so points then pass through unchanged.
    if (std::fabs(det) < 1e-12f) return {};
    const float id = 1.f / det;
    // The last two terms undo the translation in the inverted axes: scale 2 with tx 10 gives a 0.5
    // and tx -5, so 14 maps back to 2.
    return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
  }
  // Bounding box of a local rectangle after this transform.
  Rect ApplyRect(const Rect& r) const {
    // After a rotation any corner can be the outermost, so all four are measured; a unit square
    // turned 45 degrees gives a box about 1.414 wide.
    const Vec2 p[4] = {Apply({r.x, r.y}), Apply({r.xMax(), r.y}), Apply({r.x, r.yMax()}),
                       Apply({r.xMax(), r.yMax()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
      x0 = std::fmin(x0, q.x); x1 = std::fmax(x1, q.x);
      y0 = std::fmin(y0, q.y); y1 = std::fmax(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // These are lengths, so a mirroring scale of -1 reads as 1.
  Vec2 Scale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }
  // The direction of the transformed x axis, within -180 to 180; a negative x scale therefore
  // shows up as a half turn.
  float RotationDeg() const { return std::atan2(b, a) * 180.f / 3.14159265358979f; }
};

// `t` is not clamped: Lerp(0, 10, 1.5) gives 15.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
constexpr Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace qv
