/*
 * Maps asset names to files on disk. Resolve checks the name, then looks in the Resources folder
 * and after it in the build's resource folder, trying the extensions of the asset's kind. Both
 * folders come from compile-time defaults unless an override was set, and they are worked out
 * again on each lookup, so a changed override affects later lookups at once.
 */
#include "platform/assets/asset_paths.h"

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/core/log.h"

namespace qv {
namespace {

// An empty path means no override. Being a function-local static, it is ready even when called
// during another file's static initialisation.
std::filesystem::path& RootOverride() {
  static std::filesystem::path p;
  return p;
}
std::filesystem::path& BuildOverride() {
  static std::filesystem::path p;
  return p;
}

// The order is the search priority within a folder: for a sound, .ogg wins over .wav.
std::vector<std::string_view> ExtensionsOf(AssetKind kind) {
  switch (kind) {
    case AssetKind::Image: return {".png"};
    case AssetKind::Sound: return {".ogg", ".wav"};
    case AssetKind::Font: return {".ttf", ".ttc", ".otf"};
    case AssetKind::Template: return {".json"};
    case AssetKind::Data: return {".json"};
  }
  return {};
}

const char* KindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Image: return "image";
    case AssetKind::Sound: return "sound";
    case AssetKind::Font: return "font";
    case AssetKind::Template: return "template";
    case AssetKind::Data: return "data";
  }
  return "asset";
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsFile(const std::filesystem::path& p) {
  // With an error code, a failed file query counts as "not a file" instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void Assets::SetRoot(const std::filesystem::path& root) { RootOverride() = root; }

std::filesystem::path Assets::Root() {
  return RootOverride().empty() ? std::filesystem::path(QV_ASSETS_DIR) : RootOverride();
}

std::filesystem::path Assets::ResourcesDir() { return Root() / "Resources"; }

void Assets::SetBuildResourcesDir(const std::filesystem::path& dir) { BuildOverride() = dir; }

std::filesystem::path Assets::BuildResourcesDir() {
  return BuildOverride().empty() ? std::filesystem::path(QV_BUILD_RESOURCES_DIR) : BuildOverride();
}

std::optional<std::string> Assets::AssetNameFromPath(std::string_view filePath, std::string_view fileName) {
  if (filePath.find(kResourcesPrefix) == std::string_view::npos) return std::nullopt;
  std::string path(filePath);
  // Removes the prefix wherever it occurs, not just at the front: "Data/Resources/Sounds/" with
  // "tap" gives "Data/Sounds/tap". No slash is added before the file name, so the path must end
  // with one.
  for (size_t at; (at = path.find(kResourcesPrefix)) != std::string::npos;) path.erase(at, kResourcesPrefix.size());
  return path + std::string(fileName);
}

bool Assets::IsSafeRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // Compares whole parts between slashes, so "a/../b" and "a/.." are refused while "a..b" passes.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::filesystem::path> Assets::Resolve(AssetKind kind, std::string_view name) {
  if (!IsSafeRelativeName(name)) {
    log::Errorf("Assets:Resolve => refused {} name '{}': it leaves the asset folder", KindName(kind), name);
    return std::nullopt;
  }
  const auto exts = ExtensionsOf(kind);
  const std::array<std::filesystem::path, 2> dirs{ResourcesDir(), BuildResourcesDir()};
  // The first folder is searched completely before the second, so a file in Resources hides a
  // generated one of the same name, even under a less preferred extension.
  for (const auto& dir : dirs) {
    for (std::string_view ext : exts) {
      if (EndsWith(name, ext) && IsFile(dir / std::string(name))) return dir / std::string(name);
    }
    for (std::string_view ext : exts) {
      // The extension is appended, not swapped in, so a dot in the name survives: image "icon.v2"
      // looks for "icon.v2.png". A name with its extension already present also gets here if that
      // file wasn't found.
      auto p = dir / (std::string(name) + std::string(ext));
      if (IsFile(p)) return p;
    }
  }
  log::Warnf("Assets:Resolve => missing {} '{}'", KindName(kind), name);
  return std::nullopt;
}

std::optional<std::filesystem::path> Assets::ResolveImagePath(std::string_view name) {
  return Resolve(AssetKind::Image, name);
}
std::optional<std::filesystem::path> Assets::ResolveSoundPath(std::string_view name) {
  return Resolve(AssetKind::Sound, name);
}
std::optional<std::filesystem::path> Assets::ResolveFontPath(std::string_view name) {
  return Resolve(AssetKind::Font, name);
}
std::optional<std::filesystem::path> Assets::ResolveTemplatePath(std::string_view name) {
  return Resolve(AssetKind::Template, name);
}

std::optional<std::string> Assets::LoadText(std::string_view name) {
  auto path = Resolve(AssetKind::Data, name);
  // Resolve has already logged the missing file; only a failed read needs its own line below.
  if (!path) return std::nullopt;
  auto text = ReadFile(*path);
  if (!text) log::Errorf("Assets:LoadText => cannot read '{}'", path->string());
  return text;
}

std::optional<std::string> Assets::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only the input stream is checked: copying an empty file sets the fail bit on the output
  // stream, yet it should return an empty text, not none.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace qv
