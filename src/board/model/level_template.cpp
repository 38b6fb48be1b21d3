// Reading level templates: tolerant of nothing, every fault named.
#include "board/model/level_template.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/safe_json.h"

namespace qv::model {
namespace {

using nlohmann::json;

// Coordinates and sizes a sane template never comes near; beyond them a file is refused rather
// than allowed to make huge grids.
constexpr int kMaxCoordinate = 1000;
// Rows, row length and coordinates are bounded so that a small file cannot describe a huge grid.
// With at most 64 rows of 64 characters, one floor holds at most 4096 cells.
constexpr size_t kMaxRows = 64;  // the engine refuses bigger grids
constexpr size_t kMaxRowLength = 64;
constexpr double kMaxOffset = 100.0;

// ParseLevelTemplate decides its result by whether the list grew, so a fault that is not appended
// to the list would let the template pass.
void Issue(std::vector<TemplateIssue>& issues, std::string message) {
  issues.push_back({"format", std::move(message)});
}

// A value written as 3.0 is a floating-point number in JSON and is refused. The range is tested on
// the 64-bit value before it is narrowed, and `out` keeps its old value on failure.
bool ReadInt(const json& v, int& out) {
  if (!v.is_number_integer()) return false;
  const auto i = v.get<int64_t>();
  if (i < -kMaxCoordinate || i > kMaxCoordinate) return false;
  out = static_cast<int>(i);
  return true;
}

// The limit applies to both signs: with limit 100, -100 passes. Callers that need a value from 0
// upwards must test that themselves, as the star settings do.
bool ReadNumber(const json& v, double& out, double limit) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > limit) return false;
  out = d;
  return true;
}

// The size is tested before the elements are touched. When only the second number is bad, `a` has
// already been written, so a false result does not mean the pair is unchanged.
bool ReadPair(const json& v, double& a, double& b, double limit) {
  return v.is_array() && v.size() == 2 && ReadNumber(v[0], a, limit) && ReadNumber(v[1], b, limit);
}

// A bad origin or offset is noted and reading goes on, so that faults in the rows are reported in
// the same pass. A fault in the rows ends the floor at once. Cells are built only after all rows
// have passed, so such a floor has no cells, though `rows` may hold the good rows read before the
// bad one.
bool ReadFloor(const json& node, size_t index, FloorTemplate& floor, std::vector<TemplateIssue>& issues) {
  const std::string where = fmt::format("floor {}", index + 1);
  if (!node.is_object()) {
    Issue(issues, where + " is not an object");
    return false;
  }
  bool ok = true;
  const auto origin = node.find("origin");
  if (origin == node.end() || !origin->is_array() || origin->size() != 2 || !ReadInt((*origin)[0], floor.originX) ||
      !ReadInt((*origin)[1], floor.originY)) {
    Issue(issues, fmt::format("{}: origin must be two whole numbers within ±{}", where, kMaxCoordinate));
    ok = false;
  }
  // The offset is optional: a floor without one stays at 0, 0. An offset that is present but
  // malformed is a fault.
  const auto offset = node.find("offset");
  if (offset != node.end() && !ReadPair(*offset, floor.offsetX, floor.offsetY, kMaxOffset)) {
    Issue(issues, where + ": offset must be two finite numbers (fractions of a cell)");
    ok = false;
  }
  const auto rows = node.find("rows");
  if (rows == node.end() || !rows->is_array() || rows->size() > kMaxRows) {
    Issue(issues, fmt::format("{}: rows must be a list of at most {} texts", where, kMaxRows));
    return false;
  }
  for (const auto& row : *rows) {
    // The type test must come first, because get_ref throws when the value is not a string.
    if (!row.is_string() || row.get_ref<const std::string&>().size() > kMaxRowLength) {
      Issue(issues, fmt::format("{}: every row must be a text of at most {} characters", where, kMaxRowLength));
      return false;
    }
    const auto& text = row.get_ref<const std::string&>();
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) { return c != 'X' && c != '.'; });
    if (bad != text.end()) {
      // The row is dumped as escaped ASCII with invalid UTF-8 replaced, since a strict dump would
      // throw on broken bytes. Being ASCII, it can be cut at 60 without splitting a character.
      Issue(issues, fmt::format("{}: row \"{}\" holds a character other than 'X' and '.'", where,
                                json(text).dump(-1, ' ', true, json::error_handler_t::replace).substr(0, 60)));
      return false;
    }
    floor.rows.push_back(text);
  }
  // Reading order: the last row is the lowest (y = origin.y), read left to right.
  const int count = static_cast<int>(floor.rows.size());
  for (int r = count - 1; r >= 0; --r) {
    const auto& text = floor.rows[static_cast<size_t>(r)];
    for (size_t c = 0; c < text.size(); ++c) {
      // With origin (0, 0) and the rows "X." and ".X", the lower row comes first and gives (1, 0),
      // then the upper row gives (0, 1). Rows may differ in length; a short one simply marks no
      // cells further right.
      if (text[c] == 'X') floor.cells.emplace_back(floor.originX + static_cast<int>(c), floor.originY + (count - 1 - r));
    }
  }
  return ok;
}

}  // namespace

bool FloorTemplate::Has(int x, int y) const {
  return std::find(cells.begin(), cells.end(), std::make_pair(x, y)) != cells.end();
}

int LevelTemplate::CellCount() const {
  int n = 0;
  for (const auto& f : floors) n += static_cast<int>(f.cells.size());
  return n;
}

// Returns true only when this call added no issue; entries already in the list do not count
// against it. `out` is reset first and filled as far as the text allows, so after a false result
// it may be partly filled.
bool ParseLevelTemplate(std::string_view text, LevelTemplate& out, std::vector<TemplateIssue>& issues) {
  out = LevelTemplate{};
  if (text.size() > kMaxTemplateBytes) {
    Issue(issues, fmt::format("the file is larger than {} bytes", kMaxTemplateBytes));
    return false;
  }
  const json doc = SafeJson::Parse<json>(text, "a level template");
  if (doc.is_discarded() || !doc.is_object()) {
    Issue(issues, "not a JSON object (not JSON, not UTF-8, or another kind of value)");
    return false;
  }
  const size_t before = issues.size();

  const auto format = doc.find("format");
  // The number is only tested, not copied: 1 is the sole accepted value and already the default of
  // `out.format`.
  if (format == doc.end() || !format->is_number_integer() || format->get<int64_t>() != 1) {
    Issue(issues, "format must be 1");
  }
  const auto level = doc.find("level");
  // The upper bound keeps the cast to int exact. After a fault `out.level` stays 0, which is no
  // valid level number.
  if (level == doc.end() || !level->is_number_integer() || level->get<int64_t>() < 1 || level->get<int64_t>() > 100000) {
    Issue(issues, "level must be a whole number from 1");
  } else {
    out.level = static_cast<int>(level->get<int64_t>());
  }
  if (const auto shape = doc.find("shape"); shape != doc.end()) {
    if (shape->is_string()) out.shape = shape->get<std::string>();
    else Issue(issues, "shape must be a text");
  }

  const auto kinds = doc.find("kinds");
  // An empty list passes here, unlike an empty list of floors.
  if (kinds == doc.end() || !kinds->is_array() || kinds->size() > 100) {
    Issue(issues, "kinds must be a list of kind numbers");
  } else {
    for (const auto& k : *kinds) {
      if (!k.is_number_integer()) {
        Issue(issues, "kinds must hold whole numbers only");
        // One issue is enough for the whole list; the kinds read before the bad entry stay in
        // `out`.
        break;
      }
      const auto v = k.get<int64_t>();
      // A number out of range is clamped without an issue, so 5000000 is stored as 1000000 and the
      // cast to int cannot overflow.
      out.kinds.push_back(static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000)));
    }
  }

  // The whole object and each of its two fields are optional; what is absent keeps the
  // StarSettings defaults.
  if (const auto stars = doc.find("stars"); stars != doc.end()) {
    if (!stars->is_object()) {
      Issue(issues, "stars must be an object");
    } else {
      double v = 0;
      if (const auto t = stars->find("timeA"); t != stars->end()) {
        if (ReadNumber(*t, v, 3600.0) && v >= 0) out.stars.timeA = static_cast<float>(v);
        else Issue(issues, "stars.timeA must be a number of seconds from 0 to 3600");
      }
      if (const auto t = stars->find("thresholds"); t != stars->end()) {
        bool ok = t->is_array() && t->size() == 4;
        // Values are stored as they are read, so [0, 30, "x", 80] leaves 0, 30, 50, 75: the last
        // two are still the defaults. Ascending order is not checked here.
        for (size_t i = 0; ok && i < 4; ++i) {
          ok = ReadNumber((*t)[i], v, 100.0) && v >= 0;
          if (ok) out.stars.thresholds[i] = static_cast<float>(v);
        }
        if (!ok) Issue(issues, "stars.thresholds must be four numbers from 0 to 100");
      }
    }
  }

  const auto floors = doc.find("floors");
  if (floors == doc.end() || !floors->is_array() || floors->empty() || floors->size() > 100) {
    Issue(issues, "floors must be a non-empty list of floors");
  } else {
    for (size_t i = 0; i < floors->size(); ++i) {
      FloorTemplate f;
      // The result can be ignored because the fault is already in `issues`. The floor is added
      // even when faulty, so positions in `out.floors` match those in the file.
      ReadFloor((*floors)[i], i, f, issues);
      out.floors.push_back(std::move(f));
    }
  }
  return issues.size() == before;
}

// `out` is reset only by ParseLevelTemplate, so when the file cannot be read it keeps whatever the
// caller had in it.
bool LoadLevelTemplate(const std::string& path, LevelTemplate& out, std::vector<TemplateIssue>& issues) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Issue(issues, "cannot read " + path);
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  // tellg gives -1 on failure, hence the sign test before the cast. The size is checked before the
  // buffer is allocated.
  if (size < 0 || static_cast<size_t>(size) > kMaxTemplateBytes) {
    Issue(issues, fmt::format("{} is larger than {} bytes or unreadable", path, kMaxTemplateBytes));
    return false;
  }
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), size)) {
    Issue(issues, "cannot read " + path);
    return false;
  }
  return ParseLevelTemplate(text, out, issues);
}

std::string LevelTemplatePath(const std::string& dir, int level) {
  return fmt::format("{}/Level{}.json", dir, level);
}

}  // namespace qv::model
