// Schema steps. Version 1: players and arrears. Version 2: indexes for the device lookup of a
// reinstall and for pending arrears.
#include "server/schema_migrations.h"

#include <string_view>

namespace qv::server {
namespace {

// Builds the SQL of each schema step for SQLite or PostgreSQL. The players table of version 1
// comes from a column list kept here, apart from the live column table, so later changes to that
// table do not alter step 1. MigrationStatements picks a step by number; its caller runs the
// statements in order and records the version.
struct FrozenColumn {
  std::string_view name;
  bool isText;
};

// The player columns as version 1 created them.
constexpr FrozenColumn kPlayersV1[] = {
    {"player_id", true}, {"device_id", true}, {"join_date_time", true}, {"created_unix", false},
    {"updated_unix", false}, {"country_code", true}, {"media_source", true},
    {"media_source_attribution", true}, {"logged_as", true}, {"platform", false}, {"device_ram", false},
    {"device_name", true}, {"device_model", true}, {"device_version", true}, {"device_token", true},
    {"app_id", true}, {"app_name", true}, {"app_version", true}, {"is_production", false},
    {"session_count", false}, {"level", false}, {"stars", false}, {"undo_count", false},
    {"hint_count", false}, {"shuffle_count", false}, {"coins", false}, {"piggy_coins", false},
    {"interstitial_ad_view_count", false}, {"reward_ad_view_count", false}, {"open_ad_view_count", false},
    {"is_test_player", false}, {"is_fresh_app_install", false}, {"is_remove_ads_purchased", false},
    {"is_privacy_policy_accepted", false}, {"is_level_1_loaded", false}, {"levels_data", true},
    {"type", false},
};

std::string PlayersTableV1(SqlDialect d) {
  // SQLite's INTEGER already holds 64 bits, while PostgreSQL's holds 32, so int64_t values need
  // BIGINT there.
  const char* integer = d == SqlDialect::SQLite ? "INTEGER" : "BIGINT";
  std::string s = "CREATE TABLE players (";
  bool first = true;
  for (const FrozenColumn& c : kPlayersV1) {
    if (!first) s += ", ";
    first = false;
    // Gives, for example, "level BIGINT NOT NULL DEFAULT 0". The defaults match the empty values
    // of StoredPlayer::Blank.
    s += std::string(c.name) + (c.isText ? " TEXT NOT NULL DEFAULT ''" : std::string(" ") + integer + " NOT NULL DEFAULT 0");
    if (c.name == "player_id") s += " PRIMARY KEY";
  }
  return s + ")";
}

}  // namespace

std::vector<std::string> MigrationStatements(SqlDialect d, int version) {
  const bool lite = d == SqlDialect::SQLite;
  switch (version) {
    case 1:
      // delivered_unix may be NULL, which marks a bonus as still owed; taking the bonus writes the
      // time.
      return {
          PlayersTableV1(d),
          lite ? "CREATE TABLE arrears (id INTEGER PRIMARY KEY AUTOINCREMENT, player_id TEXT NOT NULL, "
                 "coins INTEGER NOT NULL, undo_count INTEGER NOT NULL, hint_count INTEGER NOT NULL, "
                 "shuffle_count INTEGER NOT NULL, granted_unix INTEGER NOT NULL, delivered_unix INTEGER)"
               : "CREATE TABLE arrears (id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, "
                 "coins BIGINT NOT NULL, undo_count BIGINT NOT NULL, hint_count BIGINT NOT NULL, "
                 "shuffle_count BIGINT NOT NULL, granted_unix BIGINT NOT NULL, delivered_unix BIGINT)",
      };
    case 2:
      // Both are partial indexes whose conditions also appear in the queries they serve. With
      // updated_unix as the second key, the newest player of a device can be found without a sort.
      return {
          "CREATE INDEX players_by_device ON players (device_id, updated_unix) WHERE device_id <> ''",
          "CREATE INDEX arrears_pending ON arrears (player_id) WHERE delivered_unix IS NULL",
      };
    default:
      return {};
  }
}

}  // namespace qv::server
