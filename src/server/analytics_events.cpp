/*
 * Takes batches of game events from the POST route into SQLite and counts them for the admin
 * table. A request body is deciphered, checked event by event and then written in one transaction,
 * so a refused batch leaves no rows. The route works on one process-wide store that OpenFor must
 * set up first, while the stats command opens a store of its own on the same file. Within a store,
 * a mutex lets one call at a time use the connection.
 */
#include "server/analytics_events.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "server/http_front.h"
#include "state/string_cipher.h"

namespace qv::server {
namespace {

using Json = nlohmann::json;

// Holds null until OpenFor succeeds. Handle reads the pointer without a lock, so OpenFor has to
// finish before requests are served.
std::unique_ptr<AnalyticsEventStore>& Instance() {
  static std::unique_ptr<AnalyticsEventStore> store;
  return store;
}

// Printable UTF-8 without control characters, at most `max` bytes.
bool CleanText(const std::string& s, size_t max) {
  if (s.size() > max) return false;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the sequence: 0x41 is 1 byte, 0xC3 >> 5 is 6 and means 2,
    // 0xE2 >> 4 is 14 and means 3, 0xF0 >> 3 is 30 and means 4. A stray continuation byte such as
    // 0x80 gives 0 and is refused.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length test comes before the continuation bytes are read, which keeps s[i + k] inside
    // the string.
    if (len == 0 || i + len > s.size()) return false;
    if (len == 1 && (c < 0x20 || c == 0x7f)) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

// Whole numbers become decimal text, so a player_id of 42 reads as "42". A missing key, a
// fraction, a boolean or a null gives empty text, and the caller decides whether empty is an
// error.
std::string TextOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return {};
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message is copied before sqlite3_free, because SQLite allocated the buffer and it is
    // gone afterwards.
    const std::string why = err ? err : "unknown";
    sqlite3_free(err);
    throw std::runtime_error(why);
  }
}

// The counts go into a 200 answer only: 10 events seen with 7 stored reports 3 duplicates.
std::pair<int, std::string> Answer(int status, const std::string& message, size_t stored = 0, size_t seen = 0) {
  Json j{{"status_code", status}, {"message", message}};
  if (status == 200) {
    j["stored"] = stored;
    j["duplicates"] = seen - stored;
  }
  return {status, j.dump()};
}

}  // namespace

AnalyticsEventStore::AnalyticsEventStore(const std::string& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the error text and has to be closed.
    // That happens here because the destructor does not run when a constructor throws.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file + ": " + why);
  }
  // Set before the first statement, so that even the schema set-up waits up to 5 seconds for a
  // lock held by another process, such as the stats command.
  sqlite3_busy_timeout(db_, 5000);
  try {
    Exec(db_, "PRAGMA journal_mode=WAL");
    // The primary key is what makes an event count once: Add relies on it to ignore a pair of
    // player and sequence number that is already there.
    Exec(db_,
         "CREATE TABLE IF NOT EXISTS analytics_events ("
         " player_id TEXT NOT NULL, seq INTEGER NOT NULL, service TEXT NOT NULL, name TEXT NOT NULL,"
         " param TEXT NOT NULL, value TEXT NOT NULL, event_unix INTEGER NOT NULL, received_unix INTEGER NOT NULL,"
         " PRIMARY KEY (player_id, seq))");
    Exec(db_, "CREATE INDEX IF NOT EXISTS analytics_events_day ON analytics_events (event_unix)");
  } catch (const std::exception& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot use " + file + ": " + e.what());
  }
}

AnalyticsEventStore::~AnalyticsEventStore() {
  if (db_) sqlite3_close(db_);
}

// One transaction covers the batch, so an event that fails to insert takes the earlier ones back
// with it. The client can then send the same batch again without losing or doubling events.
size_t AnalyticsEventStore::Add(const std::string& playerId, const std::vector<AnalyticsEvent>& events,
                                int64_t nowUnix) {
  std::lock_guard<std::mutex> lock(mu_);
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway through the batch.
  Exec(db_, "BEGIN IMMEDIATE");
  sqlite3_stmt* st = nullptr;
  size_t added = 0;
  try {
    if (sqlite3_prepare_v2(db_,
                           "INSERT OR IGNORE INTO analytics_events VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1,
                           &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    for (const AnalyticsEvent& e : events) {
      // A stepped statement must be reset before new values can be bound; on the first round this
      // does nothing.
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, playerId.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(e.seq));
      sqlite3_bind_text(st, 3, e.service.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, e.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, e.param.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 6, e.value.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 7, e.time);
      sqlite3_bind_int64(st, 8, nowUnix);
      if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
      // An inserted row adds 1 and an ignored duplicate adds 0, including a number repeated within
      // the same batch.
      added += static_cast<size_t>(sqlite3_changes(db_));
    }
    sqlite3_finalize(st);
    Exec(db_, "COMMIT");
  } catch (...) {
    sqlite3_finalize(st);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return added;
}

std::vector<AnalyticsDayCount> AnalyticsEventStore::Stats() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<AnalyticsDayCount> rows;
  sqlite3_stmt* st = nullptr;
  // A comparison in SQLite yields 0 or 1, so each SUM counts the rows of one service. The
  // underscores are escaped because a bare one in LIKE matches any character.
  const char* sql =
      "SELECT date(event_unix, 'unixepoch') AS day, name,"
      " SUM(service = 'analytics'), SUM(service = 'attribution') FROM analytics_events"
      " WHERE name LIKE 'level\\_achieved\\_%' ESCAPE '\\' OR name LIKE 'af\\_watch\\_%' ESCAPE '\\'"
      " GROUP BY day, name ORDER BY day, name";
  if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  while (sqlite3_step(st) == SQLITE_ROW) {
    AnalyticsDayCount r;
    // SQLite owns these texts and they last only until the next step, so they are copied into the
    // row.
    const auto* day = sqlite3_column_text(st, 0);
    const auto* name = sqlite3_column_text(st, 1);
    r.day = day ? reinterpret_cast<const char*>(day) : "?";
    r.name = name ? reinterpret_cast<const char*>(name) : "";
    r.analytics = sqlite3_column_int64(st, 2);
    r.attribution = sqlite3_column_int64(st, 3);
    rows.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return rows;
}

// A query that fails gives 0, where Stats throws.
int64_t AnalyticsEventStore::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  sqlite3_stmt* st = nullptr;
  int64_t n = 0;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM analytics_events", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

std::string AnalyticsEventStore::FileFor(const std::string& db) {
  // A variable that is set but empty counts as unset. Otherwise "sqlite:players.db" gives
  // "players.db.events", and a bare "sqlite:" falls through to the default name.
  if (const char* env = std::getenv("QV_SERVER_EVENTS_DB"); env && *env) return env;
  if (db.rfind("sqlite:", 0) == 0 && db.size() > 7) return db.substr(7) + ".events";
  return "qvserver-events.db";
}

bool AnalyticsEventStore::OpenFor(const std::string& db) {
  const std::string file = FileFor(db);
  try {
    Instance() = std::make_unique<AnalyticsEventStore>(file);
    spdlog::info("AnalyticsEvents:Open => {}", file);
    return true;
  } catch (const std::exception& e) {
    spdlog::error("AnalyticsEvents:Open => {}; the events route answers 503", e.what());
    // Drops an instance from an earlier call as well, so Handle finds null and answers 503.
    Instance().reset();
    return false;
  }
}

// The store is not touched until the whole list has passed, so one bad event refuses the batch.
std::pair<int, std::string> AnalyticsEventStore::Handle(std::string_view body) {
  AnalyticsEventStore* store = Instance().get();
  if (!store) return Answer(503, "no events store");
  const std::string field = HttpFront::FormField(body, "encrypted_data");
  if (field.empty()) return Answer(400, "no encrypted_data");
  const CipherResult plain = StringCipher::DecryptString(field);
  if (!plain) return Answer(400, "encrypted_data does not decipher");
  // Events are a flat list; anything nested deeper is not ours.
  int depth = 0, maxDepth = 0;
  // Brackets inside strings do not count, and an escaped quote does not end a string. A request
  // like {"events":[{"seq":1}]} reaches depth 3.
  bool inString = false, escaped = false;
  for (char c : plain.value()) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') inString = true;
    else if (c == '{' || c == '[') maxDepth = std::max(maxDepth, ++depth);
    else if (c == '}' || c == ']') --depth;
  }
  if (maxDepth > 4) return Answer(400, "nested too deeply");
  // With exceptions off, broken JSON comes back as a discarded value, which the object test below
  // refuses too.
  const Json req = Json::parse(plain.value(), nullptr, false);
  if (!req.is_object() || !req.contains("events") || !req["events"].is_array()) return Answer(400, "no events");
  const std::string playerId = TextOf(req, "player_id");
  if (playerId.empty() || !CleanText(playerId, 64)) return Answer(400, "bad player_id");
  const Json& list = req["events"];
  if (list.size() > kMaxEventsPerRequest) return Answer(413, "too many events");
  std::vector<AnalyticsEvent> events;
  events.reserve(list.size());
  for (const Json& e : list) {
    if (!e.is_object()) return Answer(400, "an event is not an object");
    AnalyticsEvent ev;
    const auto seq = e.find("seq");
    // The column is a signed 64-bit integer, so larger numbers are refused here before Add casts
    // them. Negative numbers fail the unsigned test.
    if (seq == e.end() || !seq->is_number_unsigned() || seq->get<uint64_t>() == 0 ||
        seq->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return Answer(400, "an event without a sequence number");
    ev.seq = seq->get<uint64_t>();
    ev.service = TextOf(e, "service");
    ev.name = TextOf(e, "name");
    ev.param = TextOf(e, "param");
    ev.value = TextOf(e, "value");
    const auto t = e.find("time");
    if (t != e.end() && !t->is_number_integer()) return Answer(400, "an event time that is not a whole number");
    // An event without a time gets 0, which Stats would count under 1970-01-01.
    ev.time = t != e.end() ? t->get<int64_t>() : 0;
    if (ev.time < 0 || ev.time > 32503680000) return Answer(400, "an event time out of range");
    if (ev.service != "analytics" && ev.service != "attribution") return Answer(400, "an unknown service");
    if (ev.name.empty() || !CleanText(ev.name, kMaxTextBytes) || !CleanText(ev.param, kMaxTextBytes) ||
        !CleanText(ev.value, kMaxTextBytes))
      return Answer(400, "an event text is not clean");
    events.push_back(std::move(ev));
  }
  try {
    const size_t added = store->Add(playerId, events, static_cast<int64_t>(std::time(nullptr)));
    return Answer(200, "ok", added, events.size());
  } catch (const std::exception& e) {
    spdlog::error("AnalyticsEvents:Handle => {}", e.what());
    return Answer(503, "the events store is busy");
  }
}

void AnalyticsEventStore::InstallRoute(httplib::Server& server, size_t maxBodyBytes) {
  // The optional prefix lets both "/analytics/events" and "/v1/analytics/events" reach this
  // handler.
  server.Post(R"(/(.*/)?analytics/events)", [maxBodyBytes](const httplib::Request& req, httplib::Response& res,
                                                            const httplib::ContentReader& reader) {
    std::string body;
    // Returning false stops the read once the limit is passed, so the body held in memory exceeds
    // it by no more than the last chunk.
    const bool complete = reader([&](const char* data, size_t length) {
      body.append(data, length);
      return body.size() <= maxBodyBytes;
    });
    const auto [status, text] = !complete || body.size() > maxBodyBytes ? Answer(413, "the request is too long")
                                                                         : Handle(body);
    res.status = status;
    res.set_content(text, "application/json");
    if (status != 200)
      spdlog::warn("AnalyticsEvents:Request => POST {} {}, {} bytes from {}", Route, status, body.size(),
                   req.remote_addr);
  });
}

CLI::App* AnalyticsEventStore::AddStatsCommand(CLI::App& admin) {
  return admin.add_subcommand("stats", "level milestones and ad watches per day (analytics and attribution counts)");
}

// Opening creates a missing file, so a first run prints just the headings and a count of 0.
int AnalyticsEventStore::RunStats(const std::string& db) {
  try {
    AnalyticsEventStore store(FileFor(db));
    const auto rows = store.Stats();
    std::printf("%-10s  %-32s %9s %11s\n", "day", "event", "analytics", "attribution");
    for (const auto& r : rows)
      std::printf("%-10s  %-32s %9lld %11lld\n", r.day.c_str(), r.name.c_str(), static_cast<long long>(r.analytics),
                  static_cast<long long>(r.attribution));
    std::printf("%lld events stored\n", static_cast<long long>(store.Count()));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qvserver admin stats: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace qv::server
