// Deployment settings: the shipped file built in as the fallback, the file beside the build, the environment.
#include "state/deployment_settings.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

// The settings file as it stood when the program was built.
constexpr std::string_view kBuiltInText =
#include "deployment_defaults.inc"
    ;

#ifndef QV_DEPLOYMENT_FILE
// A relative path, so without a build-defined value the file is looked for in the working
// directory.
#define QV_DEPLOYMENT_FILE "deployment.json"
#endif

bool HasBlankOrControl(std::string_view s) {
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up are not negative and mistaken for
  // control characters.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

bool IsConfigUrl(std::string_view s) {
  return DeploymentSettings::IsSecureOrLoopbackUrl(s) && EndsWith(s, "/Quorvel/Assets/config.json");
}

// Service paths are appended directly, so the base ends with "/".
bool IsServerBaseUrl(std::string_view s) { return DeploymentSettings::IsSecureOrLoopbackUrl(s) && EndsWith(s, "/"); }

// The length counts bytes, not characters.
bool IsLeaderboardId(std::string_view s) { return s.size() == 16 && !HasBlankOrControl(s); }

bool IsLink(std::string_view s) {
  // Unlike IsSecureOrLoopbackUrl, this takes plain http for any host and does not look at the host
  // part.
  return (StartsWith(s, "https://") || StartsWith(s, "http://")) && !HasBlankOrControl(s);
}

// The address goes into a mailto: link, so it must not carry its own query or fragment.
bool IsEmail(std::string_view s) {
  const size_t at = s.find('@');
  // Needs exactly one "@" with text on both sides: "a@b" passes, "@b" fails on at > 0, and "a@"
  // fails because at + 1 equals the size.
  return at != std::string_view::npos && at > 0 && at + 1 < s.size() && s.find('@', at + 1) == std::string_view::npos &&
         s.find_first_of("?&#:/") == std::string_view::npos && !HasBlankOrControl(s);
}

// One setting: where its value may come from, which member receives it and which test it must
// pass.
struct Field {
  const char* key;  // name in the settings file
  const char* env;  // environment variable that replaces it
  std::string DeploymentSettings::*member;
  bool (*valid)(std::string_view);
};

// TakeValues, ParseBuiltIn and Load all walk this table, so a new setting needs a member and a row
// here. The array size must match the rows: too many do not compile, too few leave a row of null
// pointers.
const std::array<Field, 13> kFields{{
    {"cipher_key", "QV_CIPHER_KEY", &DeploymentSettings::CipherKey, &DeploymentSettings::IsValidCipherKey},
    {"cipher_iv", "QV_CIPHER_IV", &DeploymentSettings::CipherIV, &DeploymentSettings::IsValidCipherIV},
    {"config_url_prod", "QV_CONFIG_URL_PROD", &DeploymentSettings::ConfigUrlProd, &IsConfigUrl},
    {"config_url_prod_alternate", "QV_CONFIG_URL_PROD_ALTERNATE", &DeploymentSettings::ConfigUrlProdAlternate,
     &IsConfigUrl},
    {"config_url_qa", "QV_CONFIG_URL_QA", &DeploymentSettings::ConfigUrlQA, &IsConfigUrl},
    {"support_email", "QV_SUPPORT_EMAIL", &DeploymentSettings::SupportEmail, &IsEmail},
    {"privacy_policy_url", "QV_PRIVACY_POLICY_URL", &DeploymentSettings::PrivacyPolicyUrl, &IsLink},
    {"terms_of_services_url", "QV_TERMS_OF_SERVICES_URL", &DeploymentSettings::TermsOfServicesUrl, &IsLink},
    {"social_page_url", "QV_SOCIAL_PAGE_URL", &DeploymentSettings::SocialPageUrl, &IsLink},
    {"play_store_link", "QV_PLAY_STORE_LINK", &DeploymentSettings::PlayStoreLink, &IsLink},
    {"server_base_url_prod", "QV_SERVER_BASE_URL_PROD", &DeploymentSettings::ServerBaseUrlProd, &IsServerBaseUrl},
    {"server_base_url_qa", "QV_SERVER_BASE_URL_QA", &DeploymentSettings::ServerBaseUrlQA, &IsServerBaseUrl},
    {"games_leaderboard_id", "QV_GAMES_LEADERBOARD_ID", &DeploymentSettings::GamesLeaderboardId, &IsLeaderboardId},
}};

// Takes every well-formed value of `json` into `out`; the rest keep what `out` had.
void TakeValues(const nlohmann::json& json, DeploymentSettings& out, std::string_view source) {
  for (const Field& f : kFields) {
    const auto it = json.find(f.key);
    if (it == json.end()) {
      log::Warnf("DeploymentSettings:Load => {} has no {}; using the built-in value", source, f.key);
      continue;
    }
    // The type is tested first because get_ref throws when the value is not a string.
    if (!it->is_string() || !f.valid(it->get_ref<const std::string&>())) {
      log::Errorf("DeploymentSettings:Load => {} in {} has the wrong form; using the built-in value", f.key, source);
      continue;
    }
    out.*f.member = it->get<std::string>();
  }
}

// Starts from empty strings, so a key that is absent or not a string leaves its member empty. This
// is the last fallback; there is nothing behind it.
DeploymentSettings ParseBuiltIn() {
  DeploymentSettings s;
  const auto json = SafeJson::Parse(kBuiltInText, "the built-in deployment settings");
  if (!json.is_object()) {
    log::Error("DeploymentSettings:BuiltIn => the built-in settings are not a JSON object");
    return s;
  }
  for (const Field& f : kFields) {
    const auto it = json.find(f.key);
    if (it != json.end() && it->is_string()) s.*f.member = it->get<std::string>();
  }
  return s;
}

// The lock and the slot are function-local statics, created on first use, so they work even when
// called during the start-up of another source file. Hold the lock for each access to the slot.
std::mutex& CurrentLock() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const DeploymentSettings>& CurrentSlot() {
  static std::shared_ptr<const DeploymentSettings> slot;
  return slot;
}

}  // namespace

bool DeploymentSettings::IsValidCipherKey(std::string_view key) {
  // Exactly 32 bytes; the loop then refuses blanks, control characters and anything outside ASCII,
  // so bytes and characters are the same count.
  if (key.size() != 32) return false;
  for (unsigned char c : key)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

bool DeploymentSettings::IsValidCipherIV(std::string_view iv) {
  if (iv.size() != 16) return false;
  // Lower-case digits are refused: "A" passes, "a" does not.
  for (char c : iv)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool DeploymentSettings::IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 in dotted decimal
  if (!StartsWith(host, "127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3 && host.back() != '.';
}

bool DeploymentSettings::IsSecureOrLoopbackUrl(std::string_view url) {
  if (HasBlankOrControl(url)) return false;
  bool secure = StartsWith(url, "https://");
  if (!secure && !StartsWith(url, "http://")) return false;
  std::string_view rest = url.substr(secure ? 8 : 7);
  // The authority ends at the first "/", "?" or "#"; with none of them, find_first_of returns npos
  // and substr keeps the whole rest.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  // Catches an authority that is only a port, such as ":8080".
  if (host.empty()) return false;
  return secure || IsLoopbackHost(host);
}

const DeploymentSettings& DeploymentSettings::BuiltIn() {
  // Parsed once, on the first call; C++ makes this initialization thread-safe, and the returned
  // reference stays valid until the program ends.
  static const DeploymentSettings builtIn = ParseBuiltIn();
  return builtIn;
}

std::filesystem::path DeploymentSettings::DefaultFile() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("QV_DEPLOYMENT_FILE"); env && *env) return env;
  return QV_DEPLOYMENT_FILE;
}

// Layers three sources, each later one replacing single values of the earlier: built-in, then
// file, then environment. A value that fails its test leaves the one from the layer below, so one
// bad entry does not discard the others.
DeploymentSettings DeploymentSettings::Load(const std::optional<std::filesystem::path>& path) {
  DeploymentSettings s = BuiltIn();
  const std::filesystem::path file = path ? *path : DefaultFile();
  const std::string source = file.string();

  // With an error code the check does not throw; a path that cannot be examined is handled as not
  // found.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    log::Warnf("DeploymentSettings:Load => {} not found; using the built-in settings", source);
  } else {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto json = SafeJson::Parse(text, source);
    if (!json.is_object())
      log::Errorf("DeploymentSettings:Load => {} is not a JSON object; using the built-in settings", source);
    else
      TakeValues(json, s, source);
  }

  for (const Field& f : kFields) {
    const char* value = std::getenv(f.env);
    // An empty variable is skipped, so the environment can replace a value but not blank it.
    if (!value || !*value) continue;
    if (!f.valid(value)) {
      log::Errorf("DeploymentSettings:Load => {} has the wrong form for {}; ignored", f.env, f.key);
      continue;
    }
    s.*f.member = value;
    // Logs the names only. The cipher key and IV pass through here too, so do not add the value to
    // this line or to the error above.
    log::Infof("DeploymentSettings:Load => {} from {}", f.key, f.env);
  }
  return s;
}

std::shared_ptr<const DeploymentSettings> DeploymentSettings::Current() {
  std::lock_guard<std::mutex> lock(CurrentLock());
  auto& slot = CurrentSlot();
  // Loads while holding the lock, so threads arriving together get one load and share its result.
  // Load must therefore not call Current, which would lock the same mutex twice.
  if (!slot) slot = std::make_shared<const DeploymentSettings>(Load());
  return slot;
}

void DeploymentSettings::Reload() {
  // Loaded before taking the lock, so other threads keep getting the old settings while the file
  // is read. Whoever holds the old pointer keeps a complete, unchanged set.
  auto loaded = std::make_shared<const DeploymentSettings>(Load());
  std::lock_guard<std::mutex> lock(CurrentLock());
  CurrentSlot() = std::move(loaded);
}

// The values are taken as given, without the form tests that Load applies.
void DeploymentSettings::Set(DeploymentSettings settings) {
  auto next = std::make_shared<const DeploymentSettings>(std::move(settings));
  std::lock_guard<std::mutex> lock(CurrentLock());
  CurrentSlot() = std::move(next);
}

}  // namespace qv
