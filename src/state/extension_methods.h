// Helpers on lists, texts, enumerations, integer ranges and object trees.
#pragma once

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

class GameObject;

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

  // Integer ranges: Last is none (logged "Range is invalid") for an empty range.
  static std::optional<int> Last(const IntRange& range);
  static bool Contains(const IntRange& range, int n);

  // The engine's random source, or one of this module's own when no engine runs (tools).
  static std::mt19937_64& Random();
};

}  // namespace qv
