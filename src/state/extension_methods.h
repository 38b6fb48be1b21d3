// Helpers on lists, texts, enumerations, integer ranges and object trees.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class RectTransform;
class Texture;
struct Sprite;

// A copy of an object's placement, kept after the object moves on.
struct TransformSnapshot {
  Vec3 position;
  Vec3 localPosition;
  float rotation = 0;
  float localRotation = 0;
  Vec2 localScale{1, 1};
  GameObject* parent = nullptr;
};

// A run of integers: first, first + 1, ..., first + count - 1.
struct IntRange {
  int first = 0;
  int count = 0;
};

class ExtensionMethods {
 public:
  // Fisher–Yates on the engine's one random source (so --seed repeats a deal): for i from the
  // last index down to 0, swap the item at i with one drawn uniformly from 0..i.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    auto& random = Random();
    for (size_t i = list.size(); i-- > 0;) {
      const size_t j = std::uniform_int_distribution<size_t>(0, i)(random);
      using std::swap;
      swap(list[i], list[j]);
    }
  }

  template <class Seq, class Fn>
  static void ForEach(const Seq& sequence, Fn&& action) {
    for (const auto& item : sequence) action(item);
  }

  // A deep copy through the item's JSON form when it has one (what is not stored is not copied),
  // else a plain copy.
  template <class T>
  static std::vector<T> CopyList(const std::vector<T>& list) {
    if constexpr (std::is_constructible_v<nlohmann::json, const T&>) {
      return nlohmann::json(list).template get<std::vector<T>>();
    } else {
      return list;
    }
  }

  // ", a, b" with its leading comma removed: " a, b" (the result starts with a blank).
  template <class T>
  static std::string PrintString(const std::vector<T>& list) {
    std::ostringstream out;
    for (const auto& item : list) out << ", " << item;
    std::string s = out.str();
    const size_t start = s.find_first_not_of(',');
    return start == std::string::npos ? "" : s.substr(start);
  }

  // The member whose name (NameOf) equals the text exactly; the default otherwise.
  template <class E>
  static E ToEnum(std::string_view text, E defaultValue) {
    for (int i = 0; i <= 64; ++i) {
      const E v = static_cast<E>(i);
      const std::string_view name = NameOf(v);
      if (!name.empty() && name == text) return v;
    }
    return defaultValue;
  }

  // The member whose name equals the text exactly, from a table of names; the default otherwise.
  template <class E, class Names>
  static E ToEnum(std::string_view text, E defaultValue, const Names& names) {
    for (const auto& [name, value] : names)
      if (std::string_view(name) == text) return value;
    return defaultValue;
  }

  // Removes the first `oldValue` found at or after `startIndex` and inserts `newValue` at
  // `startIndex`. The text is unchanged when there is no such occurrence.
  static std::string Replace(std::string_view text, std::string_view oldValue, std::string_view newValue,
                             size_t startIndex);

  // Object trees
  // Destroys every child, last child first.
  static void ClearAllChildren(GameObject* parent);
  static void SetActiveAllChildren(GameObject* parent, bool active);
  static void SetParentWithPosition(GameObject* obj, GameObject* parent, Vec3 localPosition);

  static TransformSnapshot Clone(const GameObject* obj);

  // Buttons and labels. The text element is the first label inside (inactive ones included).
  // Sets the sprite of the button's own image, when it has one.
  static void SetImage(Button* button, const Sprite& sprite);
  static void SetText(Button* button, std::string_view text);
  static void SetTextColor(Button* button, Color color);
  static void ToggleText(Button* button, bool visible);
  static void SetLabelText(Image* image, std::string_view text);
  // Replaces the dimmed look of a disabled button, keeping its other tints.
  static void SetDisabledColor(Button* button, Color color);
  // Colours given as 0..255 per channel.
  static void SetColor(Label* label, int r, int g, int b, int a = 255);
  static void SetColor(Image* image, int r, int g, int b, int a = 255);
  // Alpha 0..255: of the image's canvas group when it has one, else of the image's colour.
  static void SetImageAlpha(Image* image, int alpha);

  // Rectangles
  // Changes the pivot and moves the rectangle so it stays where it was.
  static void SetPivot(RectTransform* rt, Vec2 pivot);
  // An anchored coordinate plus half the parent's width / height.
  static float AnchoredToLocalPositionX(const RectTransform* rt, float anchoredX);
  static float AnchoredToLocalPositionY(const RectTransform* rt, float anchoredY);
  // Edge insets from the anchors; right and top are given as positive distances.
  static void SetLeft(RectTransform* rt, float left);
  static void SetRight(RectTransform* rt, float right);
  static void SetTop(RectTransform* rt, float top);
  static void SetBottom(RectTransform* rt, float bottom);
  static void SetLeftRight(RectTransform* rt, float left, float right);
  static void SetTopBottom(RectTransform* rt, float top, float bottom);
  // Both coordinates of an anchor set to one value.
  static void SetAnchorMin(RectTransform* rt, float value);
  static void SetAnchorMax(RectTransform* rt, float value);

  // A new 24-bit RGB picture with the pixels of a rendered one; nullptr for none.
  static std::shared_ptr<Texture> toTexture2D(const Texture* renderTarget);

  // Integer ranges: Last is none (logged "Range is invalid") for an empty range.
  static std::optional<int> Last(const IntRange& range);
  static bool Contains(const IntRange& range, int n);

  // The engine's random source, or one of this module's own when no engine runs (tools).
  static std::mt19937_64& Random();
};

}  // namespace qv
