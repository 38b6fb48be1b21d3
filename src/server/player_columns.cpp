// The column table and the checks of client-sent values.
#include "server/player_columns.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/safe_json.h"
#include "state/app_const.h"
#include "state/app_default.h"

namespace qv::server {
namespace {

// Describes each column of the player record in one table and turns the text a client sends for a
// column into the value to store. FindUpdatableColumn maps a wire name to its column, and
// ParseColumnValue then picks the check by the column's form, with the bounds or length from its
// table row. JSON values are parsed and written out again, so the stored text is the server's own
// rendering and not the client's. A refusal carries a reason instead of a value. Nothing here
// changes after start-up.
constexpr int64_t kHelpMax = 1'000'000;
constexpr int64_t kCountMax = 1'000'000'000'000;  // launches, ads watched
constexpr int64_t kCoinsMax = 1'000'000'000'000'000;
constexpr size_t kTextMax = 256;
constexpr size_t kLevelsMax = 1 << 20;

// Bounds stay 0 for text columns, which are limited by length alone.
constexpr ColumnInfo Text(std::string_view n, UpdateForm f = UpdateForm::None, size_t len = kTextMax) {
  return {n, true, f, 0, 0, len};
}
// Only the Count form reads the bounds, so Flag rows and rows without a form leave them at 0.
constexpr ColumnInfo Int(std::string_view n, UpdateForm f = UpdateForm::None, int64_t lo = 0, int64_t hi = 0) {
  return {n, false, f, lo, hi, 0};
}

// Rows are found by position, so they must stand in exactly the order of the Col enumerators; a
// swapped row would apply one column's checks to another. A forgotten row at the end would compile
// and leave an empty entry.
const std::array<ColumnInfo, kColumnCount> kColumns = {{
    Text("player_id"),
    Text("device_id"),
    Text("join_date_time"),
    Int("created_unix"),
    Int("updated_unix"),
    Text("country_code"),
    Text("media_source", UpdateForm::Token, kTextMax),
    Text("media_source_attribution", UpdateForm::JsonObject, 64 * 1024),
    Text("logged_as"),
    Int("platform"),
    Int("device_ram"),
    Text("device_name"),
    Text("device_model"),
    Text("device_version"),
    Text("device_token", UpdateForm::Token, 4096),
    Text("app_id"),
    Text("app_name"),
    Text("app_version"),
    Int("is_production"),
    Int("session_count", UpdateForm::Count, 0, kCountMax),
    Int("level", UpdateForm::Count, 1, AppConst::LevelMax),
    Int("stars", UpdateForm::Count, 0, 3 * AppConst::LevelMax),
    Int("undo_count", UpdateForm::Count, 0, kHelpMax),
    Int("hint_count", UpdateForm::Count, 0, kHelpMax),
    Int("shuffle_count", UpdateForm::Count, 0, kHelpMax),
    Int("coins", UpdateForm::Count, 0, kCoinsMax),
    Int("piggy_coins", UpdateForm::Count, 0, AppConst::PiggyCoinsMax),
    Int("interstitial_ad_view_count", UpdateForm::Count, 0, kCountMax),
    Int("reward_ad_view_count", UpdateForm::Count, 0, kCountMax),
    Int("open_ad_view_count", UpdateForm::Count, 0, kCountMax),
    Int("is_test_player"),
    Int("is_fresh_app_install"),
    Int("is_remove_ads_purchased", UpdateForm::Flag),
    Int("is_privacy_policy_accepted", UpdateForm::Flag),
    Int("is_level_1_loaded", UpdateForm::Flag),
    Text("levels_data", UpdateForm::LevelsJson, kLevelsMax),
    Int("type"),
}};

// The absent value marks the failure. The reason must name the column or key but never quote what
// the client sent.
ParsedValue Refuse(std::string error) { return {std::nullopt, std::move(error)}; }

// One per-level entry: every known key must have its type and range.
bool ReadLevelInfo(const nlohmann::json& j, AppDefault::LevelInfo& out, std::string& error) {
  // Absent keys keep the defaults of LevelInfo, except level, which is required. Unknown keys are
  // ignored and so disappear when the record is written out again. On false, out may be partly
  // filled.
  if (!j.is_object()) {
    error = "a level entry is not an object";
    return false;
  }
  struct IntField {
    const char* key;
    int32_t* target;
    int64_t lo, hi;
  };
  // Every upper bound must be non-negative, as the range check below converts it to unsigned, and
  // all bounds must fit the int32_t targets.
  const IntField ints[] = {
      {"level", &out.level, 1, AppConst::LevelMax},
      {"stars", &out.stars, 0, 3},
      {"played_count", &out.played_count, 0, INT32_MAX},
      {"failed_count", &out.failed_count, 0, INT32_MAX},
      {"help_used_count", &out.help_used_count, 0, INT32_MAX},
      {"difficulty_count", &out.difficulty_count, INT32_MIN, INT32_MAX},
  };
  for (const IntField& f : ints) {
    const auto it = j.find(f.key);
    if (it == j.end()) {
      if (f.target == &out.level) {
        error = "a level entry has no level";
        return false;
      }
      continue;
    }
    // A number written with a fraction, such as 3.0, is not an integer to the JSON library and is
    // refused.
    if (!it->is_number_integer()) {
      error = std::string("a level entry's ") + f.key + " is not an integer";
      return false;
    }
    // The parser keeps non-negative numbers as unsigned, so the upper bound is compared before any
    // cast. Cast first, 18446744073709551615 would turn into -1 and pass as a difficulty_count.
    const bool fits = it->is_number_unsigned() ? (it->get<uint64_t>() <= static_cast<uint64_t>(f.hi) &&
                                                  static_cast<int64_t>(it->get<uint64_t>()) >= f.lo)
                                               : (it->get<int64_t>() >= f.lo && it->get<int64_t>() <= f.hi);
    if (!fits) {
      error = std::string("a level entry's ") + f.key + " is out of range";
      return false;
    }
    *f.target = static_cast<int32_t>(it->get<int64_t>());
  }
  if (const auto it = j.find("is_tile_moved"); it != j.end()) {
    if (!it->is_boolean()) {
      error = "a level entry's is_tile_moved is not a boolean";
      return false;
    }
    out.is_tile_moved = it->get<bool>();
  }
  return true;
}

}  // namespace

const std::array<ColumnInfo, kColumnCount>& Columns() { return kColumns; }

// A column that exists but is closed to clients gives the same empty result as an unknown name.
std::optional<Col> FindUpdatableColumn(std::string_view name) {
  for (size_t i = 0; i < kColumnCount; ++i)
    if (kColumns[i].form != UpdateForm::None && kColumns[i].name == name) return static_cast<Col>(i);
  return std::nullopt;
}

std::optional<int64_t> ParseCount(std::string_view text, int64_t min, int64_t max) {
  // The largest int64_t, 9223372036854775807, has 19 digits, so longer text is refused outright,
  // even when it is only padded with zeros.
  if (text.empty() || text.size() > 19) return std::nullopt;
  // Needed because from_chars would take a leading minus sign. Leading zeros do pass: "007" gives
  // 7.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A 19-digit number can still overflow, for example 9999999999999999999, and from_chars reports
  // that through ec.
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return std::nullopt;
  return v;
}

bool JsonDepthWithin(std::string_view text) { return SafeJson::DepthWithin(text, kMaxJsonDepth); }

bool IsPrintableToken(std::string_view text, size_t maxLength) {
  if (text.empty() || text.size() > maxLength) return false;
  // Bytes of non-ASCII text fail whether char is signed or not: they are either negative or above
  // 0x7f.
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Rebuilds the text from checked entries rather than keeping the client's, so only the fields
// known to LevelInfo reach the store. The size and depth checks come before the parse to bound its
// work.
ParsedValue ParseLevelsText(std::string_view text) {
  if (text.empty()) return {AppDefault::Levels{}.ToJsonText(), {}};
  if (text.size() > kLevelsMax) return Refuse("levels_data is too long");
  if (!JsonDepthWithin(text)) return Refuse("levels_data is nested too deeply");
  // The last argument turns exceptions off; broken JSON comes back as a discarded value, tested on
  // the next line.
  const auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Refuse("levels_data is not a JSON object");
  AppDefault::Levels levels;
  // A missing or null all_levels counts as an empty list, not as an error.
  if (const auto it = j.find("all_levels"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return Refuse("levels_data.all_levels is not a list");
    // With levels from 1 to LevelMax and no repeats, a longer list cannot be valid, so it is
    // refused before its entries are read.
    if (it->size() > static_cast<size_t>(AppConst::LevelMax)) return Refuse("levels_data has too many levels");
    std::set<int32_t> seen;
    for (const auto& e : *it) {
      AppDefault::LevelInfo info;
      std::string error;
      if (!ReadLevelInfo(e, info, error)) return Refuse("levels_data: " + error);
      if (!seen.insert(info.level).second) return Refuse("levels_data lists a level twice");
      levels.all_levels.push_back(info);
    }
  }
  // Entries sent as levels 3, 1, 2 are stored as 1, 2, 3, so the same records give the same text
  // in whatever order they arrive.
  std::sort(levels.all_levels.begin(), levels.all_levels.end(),
            [](const auto& a, const auto& b) { return a.level < b.level; });
  return {levels.ToJsonText(), {}};
}

// Callers get either a value of the column's storage type or a reason, never both. Columns without
// an update form are refused here too, so the rule holds even if FindUpdatableColumn was not asked
// first.
ParsedValue ParseColumnValue(Col column, std::string_view text) {
  const ColumnInfo& info = InfoOf(column);
  const std::string name(info.name);
  switch (info.form) {
    case UpdateForm::None:
      return Refuse(name + " cannot be updated");
    case UpdateForm::Count:
      if (const auto v = ParseCount(text, info.min, info.max)) return {ColumnValue(*v), {}};
      return Refuse(name + " must be a whole number from " + std::to_string(info.min) + " to " +
                    std::to_string(info.max));
    case UpdateForm::Flag:
      // Only these exact spellings count; "TRUE" or "01" is refused.
      if (text == "1" || text == "true") return {ColumnValue(int64_t{1}), {}};
      if (text == "0" || text == "false") return {ColumnValue(int64_t{0}), {}};
      return Refuse(name + " must be 0 or 1");
    case UpdateForm::Token: {
      // Looser than IsPrintableToken: blanks are allowed, and an empty text passes and is stored
      // as such.
      const bool ok = text.size() <= info.maxLength &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
      if (ok) return {ColumnValue(std::string(text)), {}};
      return Refuse(name + " must be printable text of at most " + std::to_string(info.maxLength) + " characters");
    }
    case UpdateForm::JsonObject: {
      if (text.size() > info.maxLength) return Refuse(name + " is too long");
      if (!JsonDepthWithin(text)) return Refuse(name + " is nested too deeply");
      const auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
      if (j.is_discarded() || !j.is_object()) return Refuse(name + " is not a JSON object");
      // Written without spaces and with keys sorted: {"b": 1, "a": 2} becomes {"a":2,"b":1}. The
      // replace handler substitutes invalid UTF-8 where the default would throw.
      return {ColumnValue(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), {}};
    }
    case UpdateForm::LevelsJson:
      return ParseLevelsText(text);
  }
  // Reached only if form holds a value outside the enumerators; it refuses as for a closed column.
  return Refuse(name + " cannot be updated");
}

}  // namespace qv::server
