// The shared parts of the stores: the stored player, the SQL lists, the choice of database.
#include "server/player_store.h"

#include "server/postgres_player_store.h"
#include "server/sqlite_player_store.h"

namespace qv::server {

// Fills and reads the values of a stored player, builds the column fragments that the stores
// splice into their SQL, and picks a store by the prefix of the address. The loops walk the column
// table in index order, so value i, name i and SQL parameter i + 1 belong to the same column. Int
// and Text do not throw when a column holds the other type; they give 0 or an empty string.
StoredPlayer StoredPlayer::Blank() {
  StoredPlayer p;
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (Columns()[i].isText)
      p.values[i] = std::string();
    else
      p.values[i] = int64_t{0};
  }
  return p;
}

int64_t StoredPlayer::Int(Col c) const {
  const auto* v = std::get_if<int64_t>(&values[static_cast<size_t>(c)]);
  return v ? *v : 0;
}

const std::string& StoredPlayer::Text(Col c) const {
  static const std::string kEmpty;
  const auto* v = std::get_if<std::string>(&values[static_cast<size_t>(c)]);
  return v ? *v : kEmpty;
}

namespace sql {

std::string ColumnList() {
  std::string s;
  for (const ColumnInfo& c : Columns()) {
    if (!s.empty()) s += ", ";
    s += c.name;
  }
  return s;
}

std::string Placeholders(char marker) {
  std::string s;
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (i) s += ", ";
    s += marker + std::to_string(i + 1);
  }
  return s;
}

std::string AssignmentsExceptId(char marker) {
  std::string s;
  // Starts at 1 because column 0 is the id, which write_player matches as $1. Column 1 becomes
  // parameter 2, so the whole list of values can be bound unshifted.
  for (size_t i = 1; i < kColumnCount; ++i) {
    if (i > 1) s += ", ";
    s += std::string(Columns()[i].name) + " = " + marker + std::to_string(i + 1);
  }
  return s;
}

}  // namespace sql

std::unique_ptr<PlayerStore> PlayerStore::Open(const std::string& url, const StoreOptions& options) {
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string file = url.substr(7);
    if (file.empty()) throw std::invalid_argument("sqlite: needs a file name (sqlite:FILE)");
    return std::make_unique<SqlitePlayerStore>(file, options.busyTimeoutMs);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return std::make_unique<PostgresPlayerStore>(url, options);
  throw std::invalid_argument("the database must be sqlite:FILE or postgresql://…");
}

}  // namespace qv::server
