// qvserver's request bodies: a URL-encoded form whose "encrypted_data" holds an enciphered request
// (or anything else). A sequence of requests runs against a fresh store: every answer is a JSON
// envelope with a known status; a 200 answer deciphers into a record naming its service.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "fuzz_support.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/server_config_files.h"
#include "server/sqlite_player_store.h"
#include "state/deployment_settings.h"
#include "state/string_cipher.h"

namespace {

constexpr std::string_view kServices[] = {"player/auth", "player/update", "player/account/revoke", "player/none"};

std::filesystem::path Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qv-fuzz-server-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  const auto settings = qv::DeploymentSettings::Current();
  static qv::server::ServerConfigFiles configs(QV_SERVER_CONFIG_DIR);

  qv::fuzz::Input in(data, size);
  const uint8_t raw = in.Byte();  // bit k: request k is given as the form body itself
  const std::vector<std::string_view> pieces = in.Split(qv::fuzz::kSeparator);

  const std::filesystem::path db = Folder() / "players.sqlite";
  std::error_code ec;
  std::filesystem::remove(db, ec);
  qv::server::SqlitePlayerStore store(db);
  qv::server::GameService service(store, configs, settings->CipherKey, settings->CipherIV);
  service.SetClock([] { return int64_t{1767225600}; });

  for (size_t k = 0; k < pieces.size() && k < 6; ++k) {
    std::string_view piece = pieces[k];
    if (piece.empty()) continue;
    const std::string_view path = kServices[static_cast<uint8_t>(piece[0]) % 4];
    piece.remove_prefix(1);
    std::string field;
    if (raw & (1u << k)) {
      field = qv::server::HttpFront::FormField(piece, "encrypted_data");
    } else {
      field = qv::StringCipher::EncryptString(piece).value();  // a JSON request as the game sends it
    }
    const qv::server::ServiceAnswer a = service.Handle(path, field);
    qv::fuzz::Check(a.status == 200 || (a.status >= 400 && a.status < 600), "an answer with an odd status");
    const auto envelope = nlohmann::json::parse(a.body, nullptr, false);
    qv::fuzz::Check(envelope.is_object(), "an answer that is not a JSON envelope");
    if (a.status != 200) continue;
    qv::fuzz::Check(envelope.contains("encrypted_data") && envelope["encrypted_data"].is_string(),
                    "a 200 answer without its enciphered record");
    const qv::CipherResult plain = qv::StringCipher::DecryptString(envelope["encrypted_data"].get<std::string>());
    qv::fuzz::Check(plain.ok(), "a 200 answer that does not decipher");
    const auto answer = nlohmann::json::parse(plain.value(), nullptr, false);
    qv::fuzz::Check(answer.is_object() && answer.value("service_url", nlohmann::json()) == path,
                    "a 200 answer that does not name its service");
  }
  return 0;
}
