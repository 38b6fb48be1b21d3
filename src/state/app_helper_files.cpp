// AppHelper: files in the player's persistent data folder, kept inside that folder.
#include <algorithm>
#include <fstream>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "state/app_helper.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

// Log lines show paths with backslashes, as the game always has.
std::string Shown(const std::filesystem::path& p) {
  // generic_string() writes the path with forward slashes on every platform, so one replace is
  // enough. The result is for log lines only; files are opened with the untouched path.
  std::string s = p.generic_string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// One plain file name: no separators, not "." or "..", nothing that names a drive or the root.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The colon is refused along with both slashes, so a name such as "C:x" does not pass. An
  // embedded NUL is refused because a C file call would end the name there and reach a different
  // file from the one checked.
  return name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A relative folder: plain names joined by "/" (or empty for the data folder itself).
bool IsSafeFolder(std::string_view folder) {
  if (folder.empty()) return true;
  // A leading "/" would make the folder absolute, and joining an absolute path to the data folder
  // with /= would replace that folder instead of extending it.
  if (folder.front() == '/' || folder.find_first_of("\\:") != std::string_view::npos) return false;
  size_t start = 0;
  // The loop runs while start is at most the size, not less than it, so the piece after a last "/"
  // is checked too. For "a/" the second piece is empty and the folder is refused; "a//b" fails in
  // the same way, and "a/../b" fails on its middle piece.
  while (start <= folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    if (!IsPlainFileName(folder.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Creates the missing parent folders and then replaces the whole file. On failure it returns false
// with the reason in `error`, which stays untouched on success. The data goes straight into the
// target file, so a write that fails part way does not bring the former content back.
bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
  std::error_code ec;
  // A folder that already exists is not an error here: the call then returns false but leaves ec
  // clear, which is why ec is tested and not the result.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Binary mode keeps line ends as they are in `text`, so a later load returns the same bytes on
  // every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot open the file for writing";
    return false;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the test flushes the buffered bytes, so a failure that shows only at the flush,
  // such as a full disk, is still reported.
  out.close();
  if (!out) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> AppHelper::PersistentPath(std::string_view folder, std::string_view fileName) {
  // Both parts are checked before anything is joined. The save, load and delete methods here build
  // their paths through this method, so a new one should do the same to stay inside the data
  // folder.
  if (!IsSafeFolder(folder) || !IsPlainFileName(fileName)) {
    log::Errorf("AppHelper:PersistentPath => refused folder '{}' and file '{}': they leave the data folder",
                folder, fileName);
    return std::nullopt;
  }
  std::filesystem::path p = AppPaths::DataDir();
  if (!folder.empty()) p /= std::string(folder);
  return p / std::string(fileName);
}

bool AppHelper::SaveData(const std::string& text, std::string_view fileName, std::string_view folder,
                         std::string_view extension) {
  // The extension is joined to the name before the check, so a separator hidden in the extension
  // is refused as well. The refusal is logged by PersistentPath, and nothing is created on disk.
  const auto path = PersistentPath(folder, std::string(fileName) + std::string(extension));
  if (!path) return false;
  std::string error;
  if (!WriteText(*path, text, error)) {
    log::Warn("Failed To PlayerInfo Data to: " + Shown(*path));
    log::Warn("Error: " + error);
    return false;
  }
  log::Info("Saved Data to: " + Shown(*path));
  return true;
}

bool AppHelper::SaveData(const nlohmann::ordered_json& value, std::string_view fileName, std::string_view folder,
                         std::string_view extension) {
  // A JSON string is stored as its bare text, without quotes or escapes, so read it back with
  // LoadDataText; LoadData would reject a text such as hello as invalid JSON. Other values are
  // written as JSON indented by four spaces.
  if (value.is_string()) return SaveData(value.get<std::string>(), fileName, folder, extension);
  return SaveData(SafeJson::Dump(value, 4), fileName, folder, extension);
}

std::optional<std::string> AppHelper::LoadDataText(std::string_view fileName, std::string_view folder,
                                                   std::string_view extension) {
  const auto path = PersistentPath(folder, std::string(fileName) + std::string(extension));
  if (!path) return std::nullopt;
  std::error_code ec;
  // With an error code passed in, this test gives false instead of throwing when the folder cannot
  // be examined, so that case is handled like a missing folder.
  if (!std::filesystem::is_directory(path->parent_path(), ec)) {
    log::Warn("Directory does not exist");
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(*path, ec)) {
    log::Warn("File does not exist");
    return std::nullopt;
  }
  std::ifstream in(*path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened has failbit set without eofbit and ends here, instead of
  // coming back as empty text. An existing empty file passes and gives an empty string, which
  // differs from none.
  if (!in.good() && !in.eof()) {
    log::Warn("Failed To Load Data from: " + Shown(*path));
    log::Warn("Error: read failed");
    return std::nullopt;
  }
  log::Info("Loaded Data from: " + Shown(*path));
  return text;
}

std::optional<nlohmann::ordered_json> AppHelper::LoadData(std::string_view fileName, std::string_view folder,
                                                          std::string_view extension) {
  const auto text = LoadDataText(fileName, folder, extension);
  if (!text) return std::nullopt;
  auto value = SafeJson::Parse<nlohmann::ordered_json>(*text, fileName);
  // Invalid JSON is recognised by the discarded value and turned into none, so callers have a
  // single failure result to test.
  if (value.is_discarded()) {
    // The path is built again only for the log line, since LoadDataText returns the text and not
    // the path.
    const auto path = PersistentPath(folder, std::string(fileName) + std::string(extension));
    log::Warn("Failed To Load Data from: " + Shown(path ? *path : std::filesystem::path()));
    log::Warn("Error: the file is not valid JSON");
    return std::nullopt;
  }
  return value;
}

bool AppHelper::DeleteData(std::string_view fileName, std::string_view folder) {
  // The extension is fixed, so data saved with any extension other than ".txt" is not reached by
  // this method.
  const auto path = PersistentPath(folder, std::string(fileName) + ".txt");
  if (!path) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(path->parent_path(), ec)) {
    log::Warn("Directory does not exist");
    return false;
  }
  if (!std::filesystem::is_regular_file(*path, ec)) {
    log::Warn("File does not exist");
    return false;
  }
  // remove() can return false without setting ec when the file has gone since the check above.
  // Both results are tested, and the log line then says "not removed" instead of an empty message.
  if (!std::filesystem::remove(*path, ec) || ec) {
    log::Warn("Failed To Delete Data: " + (ec ? ec.message() : std::string("not removed")));
    return false;
  }
  log::Info("Data deleted from: " + Shown(*path));
  return true;
}

bool AppHelper::SaveTextureToFile(const Texture* picture, std::string_view name) {
  // A picture without a surface has no pixels to write, so it is refused like a null one before
  // the name is looked at.
  if (!picture || !picture->surface()) return false;
  const auto path = PersistentPath("", std::string(name) + ".png");
  if (!path) return false;
  std::error_code ec;
  // The result is not examined here; if the folder could not be made, the save below fails and
  // logs the reason.
  std::filesystem::create_directories(path->parent_path(), ec);
  if (IMG_SavePNG(picture->surface(), path->string().c_str()) != 0) {
    log::Warnf("AppHelper:SaveTextureToFile => cannot write {}: {}", Shown(*path), IMG_GetError());
    return false;
  }
  return true;
}

std::shared_ptr<Texture> AppHelper::GetTextureFromFile(std::string_view name) {
  const auto path = PersistentPath("", std::string(name) + ".png");
  std::error_code ec;
  // A picture that does not exist gives nullptr without a log line, so callers can use this to
  // probe for a saved one. A file that exists but cannot be decoded is logged below.
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return nullptr;
  SDL_Surface* surface = IMG_Load(path->string().c_str());
  if (!surface) {
    log::Warnf("AppHelper:GetTextureFromFile => cannot read {}: {}", Shown(*path), IMG_GetError());
    return nullptr;
  }
  return Texture::FromSurface(surface, std::string(name));
}

bool AppHelper::DeleteFileFromPersistent(std::string_view name) {
  const auto path = PersistentPath("", std::string(name) + ".png");
  if (!path) return false;
  std::error_code ec;
  // False covers both a file that was not there and one that could not be removed, and neither is
  // logged.
  return std::filesystem::remove(*path, ec) && !ec;
}

}  // namespace qv
