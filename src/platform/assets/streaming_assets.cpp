/*
 * Reads a data file as text from a folder or over HTTP, depending on whether the location contains
 * "://". Both routes report through the same callback and turn failure into an empty text, so a
 * caller can't tell a failed read from an empty file.
 */
#include "platform/assets/streaming_assets.h"

#include <system_error>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace qv {
namespace {

std::string& LocationOverride() {
  static std::string s;
  return s;
}

// Percent-encodes a relative file name for a URL path, keeping its slashes.
std::string EscapePath(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for bytes above 127; a space
  // (0x20) becomes "%20".
  for (unsigned char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

constexpr long kDownloadTimeoutMs = 20000;

}  // namespace

void StreamingAssets::SetLocation(std::string location) { LocationOverride() = std::move(location); }

std::string StreamingAssets::Location() {
  return LocationOverride().empty() ? (Assets::Root() / "StreamingAssets").string() : LocationOverride();
}

void StreamingAssets::Read(std::string_view fileName, TextCallback callback) {
  // Calling an empty std::function throws, so a missing callback is replaced by one that does
  // nothing.
  if (!callback) callback = [](const std::string&) {};
  if (!Assets::IsSafeRelativeName(fileName)) {
    log::Errorf("StreamingAssets:Read => refused file name '{}': it leaves the data folder", fileName);
    callback(std::string());
    return;
  }
  const std::string location = Location();
  if (location.find("://") != std::string::npos) {
    std::string url = location;
    if (!url.empty() && url.back() != '/') url += '/';
    // Only the file name is escaped; the location is used as given and must already be a valid
    // address.
    url += EscapePath(fileName);
    // The address and callback are captured by value, because the answer can arrive after Read has
    // returned.
    HttpClient::Instance().Get(url, kDownloadTimeoutMs, [url, callback](const HttpResponse& r) {
      // An error page is not the file: callers get the same empty text as for a missing file.
      if (!r.ok) {
        log::Warnf("StreamingAssets:Read => download of '{}' failed: {}", url, r.Describe());
        callback(std::string());
        return;
      }
      callback(r.body);
    });
    return;
  }
  const std::filesystem::path path = std::filesystem::path(location) / std::string(fileName);
  std::error_code ec;
  std::optional<std::string> text;
  // Folder reads finish here, so the callback runs before Read returns.
  if (std::filesystem::is_regular_file(path, ec)) text = Assets::ReadFile(path);
  if (!text) log::Warnf("StreamingAssets:Read => cannot read '{}'", path.string());
  callback(text ? *text : std::string());
}

}  // namespace qv
