/*
 * Signs a player in on the local machine by keeping two JSON files: one holds the session with its
 * enciphered token, the other lists issued tokens by hash. A login reads the current setting,
 * which either answers at once or leads to the sheet, and a successful one goes through
 * IssueToken, which writes both files. A later request reads the session back, looks up its hash
 * in the issued list and answers from the entry found. The login flag lives in memory alone, so a
 * stored session counts as logged in only after a sign-in or a validated "me?access_token" request
 * in this run.
 */
#include "services/social/desktop_social_sdk.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "frame/app_delegate.h"
#include "platform/core/app_paths.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "services/social/desktop_sign_in_sheet.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// An empty optional leaves the choice to the environment; a set one wins, even when its answer is
// Sheet.
std::optional<DesktopSocialSdk::Setting>& Override() {
  static std::optional<DesktopSocialSdk::Setting> s;
  return s;
}

std::shared_ptr<SocialSdk>& Slot() {
  static std::shared_ptr<SocialSdk> s = std::make_shared<DesktopSocialSdk>();
  return s;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // High nibble first, so the byte 0xAF becomes "af" and n bytes become 2n characters.
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Gives lowercase hex. IssueToken stores this form and Validate compares against it, so changing
// it would make the tokens already issued unknown.
std::string Sha256(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
  return Hex(md, len);
}

// Gives nothing unless RAND_bytes reports 1, so no token is ever made from the zero-filled buffer.
// 32 bytes become 64 characters.
std::optional<std::string> RandomHex(size_t bytes) {
  std::string buf(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) != 1) return std::nullopt;
  return Hex(reinterpret_cast<const unsigned char*>(buf.data()), bytes);
}

// A file that cannot be opened gives a null value, so callers check is_object() before they look
// up a key.
Json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json();
  std::stringstream text;
  text << in.rdbuf();
  return SafeJson::Parse<Json>(text.str(), file.filename().string());
}

// Results arrive on a later frame, as the network's would.
void Later(std::function<void()> fn) { AppDelegate::Host().CallAfterWait(std::move(fn), 0); }

}  // namespace

SocialSdk& SocialSdk::Current() { return *Slot(); }
void SocialSdk::Set(std::shared_ptr<SocialSdk> sdk) { Slot() = sdk ? std::move(sdk) : std::make_shared<DesktopSocialSdk>(); }

void DesktopSocialSdk::SetAnswer(std::optional<Setting> setting) { Override() = std::move(setting); }

// Text that matches no case keeps the default Sheet answer. "revoked" changes only the flag: a
// login still opens the sheet, while Validate refuses the tokens it is given.
DesktopSocialSdk::Setting DesktopSocialSdk::ParseSetting(const std::string& text) {
  Setting s;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. "success:Ann" drops 8 characters and leaves "Ann".
  if (text.rfind("success:", 0) == 0) {
    s.answer = Answer::Success;
    s.name = text.substr(8);
  } else if (text == "success") {
    s.answer = Answer::Success;
    s.name = "Player";
  } else if (text == "noname") s.answer = Answer::NoName;
  else if (text == "cancel") s.answer = Answer::Cancel;
  else if (text == "error") s.answer = Answer::Error;
  else if (text == "empty") s.answer = Answer::Empty;
  else if (text == "none") s.answer = Answer::None;
  else if (text == "unstartable") s.answer = Answer::Unstartable;
  else if (text == "revoked") s.revoked = true;
  else if (!text.empty() && text != "sheet")
    log::Warnf("DesktopSocialSdk:Setting => {}='{}' is not a known answer; the sheet asks", kSettingEnv,
               text.substr(0, 40));
  return s;
}

// Worked out again on each call, so a new override counts from the next request on. The null that
// getenv gives for an unset variable must become "" before it can be a std::string.
DesktopSocialSdk::Setting DesktopSocialSdk::CurrentSetting() {
  if (Override()) return *Override();
  const char* env = std::getenv(kSettingEnv);
  return ParseSetting(env ? env : "");
}

std::filesystem::path DesktopSocialSdk::Dir() { return AppPaths::DataDir(); }

// The flag is raised before the completion is queued, because FBManager::OnInitComplete asks
// IsInitialized() when it runs.
bool DesktopSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
  initialized_ = true;
  onHideGame_ = std::move(onHideGame);
  log::Info("DesktopSocialSdk:Init => desktop stand-in for the social network (local sign-in)");
  if (onInitComplete) Later(std::move(onInitComplete));
  return true;
}

// Needs a token that deciphers to non-empty text and a non-empty user id. It does not consult the
// issued list, so a revoked login still yields a token here and fails only in Validate.
std::optional<SocialAccessToken> DesktopSocialSdk::CurrentAccessToken() const {
  const Json j = ReadJson(Dir() / kSessionFile);
  if (!j.is_object() || !j.contains("token") || !j["token"].is_string()) return std::nullopt;
  const CipherResult plain = StringCipher::DecryptString(j["token"].get<std::string>());
  if (!plain || plain.value().empty()) return std::nullopt;
  SocialAccessToken t;
  t.userId = j.value("user_id", std::string());
  t.tokenString = plain.value();
  if (j.contains("permissions") && j["permissions"].is_array())
    for (const auto& p : j["permissions"])
      if (p.is_string()) t.permissions.push_back(p.get<std::string>());
  if (t.userId.empty()) return std::nullopt;
  return t;
}

// Logged in once this run signed in or validated the stored login, as the network's SDK holds a
// checked login only after talking to the network.
bool DesktopSocialSdk::IsLoggedIn() const { return loggedIn_ && CurrentAccessToken().has_value(); }

std::optional<DesktopSocialSdk::Issued> DesktopSocialSdk::Validate(const SocialAccessToken& token) const {
  if (CurrentSetting().revoked) return std::nullopt;
  const Json j = ReadJson(Dir() / kIssuedFile);
  if (!j.is_object() || !j.contains("tokens") || !j["tokens"].is_array()) return std::nullopt;
  const std::string hash = Sha256(token.tokenString);
  for (const auto& e : j["tokens"]) {
    if (!e.is_object() || e.value("sha256", std::string()) != hash) continue;
    // A matching hash is not enough: the session's user id must also be the one recorded when the
    // token was issued.
    if (e.value("user_id", std::string()) != token.userId) return std::nullopt;
    return Issued{token.userId, e.value("name", std::string())};
  }
  return std::nullopt;
}

// Steps that can fail without touching the disk come first, so a missing random source or a failed
// encryption leaves an earlier login as it was.
SocialResult DesktopSocialSdk::IssueToken(const std::string& name, const std::vector<std::string>& permissions) {
  SocialResult r;
  const auto token = RandomHex(32);
  const auto idBytes = RandomHex(8);
  if (!token || !idBytes) {
    r.error = "no random source for a token";
    return r;
  }
  // A numeric id, as the network's user ids are.
  std::string userId = "9";
  // Reduces the character code, not the hex value: '0' is 48 and gives '8', 'a' is 97 and gives
  // '7'. The 16 characters after the leading "9" make a 17-digit id.
  for (char c : *idBytes) userId += static_cast<char>('0' + (c % 10));
  const CipherResult enc = StringCipher::EncryptString(*token);
  if (!enc) {
    r.error = "the token cannot be stored safely";
    return r;
  }
  // Earlier entries are kept and the new one is appended. A file that is missing or has no
  // "tokens" array is replaced by an empty list.
  Json issued = ReadJson(Dir() / kIssuedFile);
  if (!issued.is_object() || !issued.contains("tokens") || !issued["tokens"].is_array())
    issued = Json{{"tokens", Json::array()}};
  issued["tokens"].push_back({{"sha256", Sha256(*token)}, {"user_id", userId}, {"name", name}});
  std::string why;
  const Json session{{"user_id", userId}, {"token", enc.value()}, {"permissions", permissions}};
  // The issued list goes first, and a failure there skips the session file, so a new session is
  // never written without its issued entry. Mode 0600 lets only the file's owner read and write.
  if (!WriteFileWhole(Dir() / kIssuedFile, issued.dump(2), &why, 0600) ||
      !WriteFileWhole(Dir() / kSessionFile, session.dump(2), &why, 0600)) {
    r.error = "the sign-in cannot be kept: " + why;
    return r;
  }
  // Raised only after both files are written; IsLoggedIn() also needs the session to be readable.
  loggedIn_ = true;
  // The raw answer carries the user and permissions, never the token.
  r.rawResult = Json{{"user_id", userId}, {"granted_permissions", permissions}}.dump();
  return r;
}

bool DesktopSocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                ResultCallback callback, std::string* why) {
  const Setting s = CurrentSetting();
  switch (s.answer) {
    case Answer::Unstartable:
      if (why) *why = "the desktop sign-in is switched off";
      return false;
    case Answer::Success:
    case Answer::NoName: {
      // The token is issued now and only the answer waits, so the session is in place when the
      // callback runs. A failed issue still returns true and is reported through the result's
      // error.
      auto r = std::make_shared<SocialResult>(IssueToken(s.answer == Answer::Success ? s.name : "", permissions));
      // The lambda shares ownership to keep the result alive until the later call; the callback
      // gets a plain pointer that it must not keep.
      Later([callback, r] { callback(r.get()); });
      return true;
    }
    case Answer::Cancel: {
      auto r = std::make_shared<SocialResult>();
      r->cancelled = true;
      r->rawResult = R"({"cancelled":true})";
      Later([callback, r] { callback(r.get()); });
      return true;
    }
    case Answer::Error: {
      auto r = std::make_shared<SocialResult>();
      r->error = "the desktop sign-in answered with an error";
      Later([callback, r] { callback(r.get()); });
      return true;
    }
    case Answer::Empty: {
      auto r = std::make_shared<SocialResult>();
      Later([callback, r] { callback(r.get()); });
      return true;
    }
    case Answer::None:
      Later([callback] { callback(nullptr); });
      return true;
    case Answer::Sheet:
      break;
  }
  // A name issues a token, no name becomes a cancelled result. Open() refuses while another sheet
  // is showing, and the login then counts as not started.
  if (!DesktopSignInSheet::Open([this, callback, permissions](std::optional<std::string> name) {
        auto r = std::make_shared<SocialResult>();
        if (name) {
          *r = IssueToken(*name, permissions);
        } else {
          r->cancelled = true;
          r->rawResult = R"({"cancelled":true})";
        }
        Later([callback, r] { callback(r.get()); });
      })) {
    if (why) *why = "the sign-in sheet cannot be shown";
    return false;
  }
  return true;
}

// Removes the session but leaves the issued entry. With the error_code overload a missing file
// does not throw, so logging out twice is harmless.
void DesktopSocialSdk::LogOut() {
  loggedIn_ = false;
  std::error_code ec;
  std::filesystem::remove(Dir() / kSessionFile, ec);
}

// The stored token is validated before the query is looked at, so without a valid login even an
// unknown query gets the token error.
void DesktopSocialSdk::API(const std::string& query, ResultCallback callback) {
  auto r = std::make_shared<SocialResult>();
  const auto token = CurrentAccessToken();
  const auto issued = token ? Validate(*token) : std::nullopt;
  if (!issued) {
    r->error = "Invalid OAuth access token";
  } else if (query.rfind("me?access_token", 0) == 0) {
    // This is how a login stored by an earlier run becomes active: IsLoggedIn() is already true
    // when the queued answer arrives.
    loggedIn_ = true;
    r->rawResult = Json{{"id", issued->userId}}.dump();
    r->resultDictionary["id"] = issued->userId;
  } else if (query.rfind("me?fields=", 0) == 0) {
    Json raw{{"id", issued->userId}};
    r->resultDictionary["id"] = issued->userId;
    // A login without a name leaves the key out rather than sending an empty one, so the caller
    // has to handle a missing "name".
    if (!issued->name.empty()) {
      raw["name"] = issued->name;
      r->resultDictionary["name"] = issued->name;
    }
    r->rawResult = raw.dump();
  } else {
    r->error = "unknown request";
  }
  Later([callback, r] { callback(r.get()); });
}

void DesktopSocialSdk::RevokeIssuedTokens() {
  std::error_code ec;
  std::filesystem::remove(Dir() / kIssuedFile, ec);
}

Json DesktopSocialSdk::Dump() {
  const Setting s = CurrentSetting();
  // Indexed by the enum's value, so the order must follow Answer and a new answer needs its name
  // at the same position.
  static const char* names[] = {"sheet", "success", "noname", "cancel", "error", "empty", "none", "unstartable"};
  return {{"sdk", "desktop stand-in"},
          {"answer", names[static_cast<int>(s.answer)]},
          {"revoked", s.revoked},
          {"sheetOpen", DesktopSignInSheet::IsOpen()}};
}

}  // namespace qv
