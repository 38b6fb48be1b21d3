// The columns of the server's player record: storage types, which ones a client may update, and
// the form each updated value must have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qv::server {

// Every stored value is an integer or a text; flags are 0 or 1.
using ColumnValue = std::variant<int64_t, std::string>;

enum class Col : int {
  player_id, device_id, join_date_time, created_unix, updated_unix, country_code, media_source,
  media_source_attribution, logged_as, platform, device_ram, device_name, device_model,
  device_version, device_token, app_id, app_name, app_version, is_production, session_count, level,
  stars, undo_count, hint_count, shuffle_count, coins, piggy_coins, interstitial_ad_view_count,
  reward_ad_view_count, open_ad_view_count, is_test_player, is_fresh_app_install,
  is_remove_ads_purchased, is_privacy_policy_accepted, is_level_1_loaded, levels_data, type,
  Count
};
inline constexpr size_t kColumnCount = static_cast<size_t>(Col::Count);

// How a client's update text for a column is checked; None: clients cannot update it.
enum class UpdateForm { None, Count, Flag, Token, JsonObject, LevelsJson };

struct ColumnInfo {
  std::string_view name;
  bool isText;
  UpdateForm form;
  int64_t min;       // Count: bounds of the number
  int64_t max;
  size_t maxLength;  // Token, JsonObject, LevelsJson: longest accepted text
};

const std::array<ColumnInfo, kColumnCount>& Columns();
inline const ColumnInfo& InfoOf(Col c) { return Columns()[static_cast<size_t>(c)]; }

// A column a client may update, by its wire name; none for any other name.
std::optional<Col> FindUpdatableColumn(std::string_view name);

// The stored value of a client's update text, or the reason it was refused (no value text in it).
struct ParsedValue {
  std::optional<ColumnValue> value;
  std::string error;
};
ParsedValue ParseColumnValue(Col column, std::string_view text);

// Checks and normalises a per-level records text (levels sorted, one entry per level). An empty
// text is the empty record.
ParsedValue ParseLevelsText(std::string_view text);

// Decimal digits only (no sign, no blanks), within [min, max].
std::optional<int64_t> ParseCount(std::string_view text, int64_t min, int64_t max);

// JSON nested deeper than this is refused before it is parsed (the records go 4 levels deep).
inline constexpr int kMaxJsonDepth = 32;
bool JsonDepthWithin(std::string_view text);

// Printable ASCII without blanks (ids, tokens).
bool IsPrintableToken(std::string_view text, size_t maxLength);

}  // namespace qv::server
