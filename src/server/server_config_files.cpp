// Re-reads a settings file when its modification time or size changes.
#include "server/server_config_files.h"

#include <fstream>
#include <sstream>

#include <spdlog/spdlog.h>

#include "server/player_columns.h"
#include "state/app_default.h"

namespace qv::server {

// Keeps two JSON settings files in memory and reads one again when its modification time or size
// differs from the last look. Both public calls go through Current, which holds one mutex over the
// check, the read and the update of the Watched entry. A missing or unusable file gives none.
ServerConfigFiles::ServerConfigFiles(std::filesystem::path folder) {
  app_.path = folder / "app_config.json";
  ads_.path = folder / "ads_config.json";
}

std::optional<nlohmann::ordered_json> ServerConfigFiles::AppConfig() { return Current(app_, false); }
std::optional<nlohmann::ordered_json> ServerConfigFiles::AdsConfig() { return Current(ads_, true); }

std::optional<nlohmann::ordered_json> ServerConfigFiles::Current(Watched& w, bool ads) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(w.path, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(w.path, ec);
  if (ec) {
    // Warns when the file is first found missing or disappears after a good read, not on each
    // request.
    if (!w.seen || w.json) spdlog::warn("ServerConfigFiles:Read => {} is missing; the answer leaves it out", w.path.string());
    w.seen = true;
    w.mtime = {};
    w.size = 0;
    w.json.reset();
    return std::nullopt;
  }
  // A broken file keeps its stamp with an empty json, so it is not parsed or logged again until it
  // changes.
  if (w.seen && mtime == w.mtime && size == w.size) return w.json;
  w.seen = true;
  w.mtime = mtime;
  w.size = size;
  w.json.reset();

  std::ifstream in(w.path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // Text nested too deeply becomes a discarded value, just as a syntax error does with exceptions
  // off, so one test below covers both.
  const auto parsed = JsonDepthWithin(s) ? nlohmann::ordered_json::parse(s, nullptr, false)
                                                        : nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  if (!in || parsed.is_discarded() || !parsed.is_object()) {
    spdlog::error("ServerConfigFiles:Read => {} is not a JSON object; the answer leaves it out", w.path.string());
    return std::nullopt;
  }
  // Through the record, so the game gets every field in its form (a value of the wrong type
  // keeps that field's default, with a log line).
  if (ads) {
    AppDefault::AdsConfig r;
    r.FromJson(parsed);
    r.service_url = "player/auth";
    w.json = r.ToJson();
  } else {
    AppDefault::AppConfig r;
    r.FromJson(parsed);
    w.json = r.ToJson();
  }
  spdlog::info("ServerConfigFiles:Read => {} loaded", w.path.string());
  return w.json;
}

}  // namespace qv::server
