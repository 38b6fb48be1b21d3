// Where the game's built-in assets live and how an asset name becomes a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class AssetKind { Image, Sound, Font, Template, Data };

class Assets {
 public:
  // Folder names inside the asset root and the built-in collection's path prefix.
  static constexpr std::string_view kResourcesPrefix = "Resources/";

  // Asset root: the override (the app's --assets) when set, else the source tree's assets/.
  static void SetRoot(const std::filesystem::path& root);
  static std::filesystem::path Root();
  static std::filesystem::path ResourcesDir();  // <root>/Resources
  // Build-generated resources (fonts copied from the system) that mirror Resources/.
  static void SetBuildResourcesDir(const std::filesystem::path& dir);
  static std::filesystem::path BuildResourcesDir();

  // The built-in collection's asset name for a path and file name, or none when the path does not
  // name the collection: ("Resources/Images/Common/", "icon_coin") -> "Images/Common/icon_coin".
  static std::optional<std::string> AssetNameFromPath(std::string_view filePath, std::string_view fileName);

  // A relative name that stays inside its folder: no "..", no absolute path, no empty or odd parts.
  static bool IsSafeRelativeName(std::string_view name);

  // The file of a named asset ("Images/Common/icon_coin"), or none with a log line. The extension is
  // chosen by kind: images .png, sounds .ogg then .wav, fonts .ttf/.ttc/.otf, templates and data .json;
  // a name that already ends in one of its kind's extensions is taken as it is.
  static std::optional<std::filesystem::path> Resolve(AssetKind kind, std::string_view name);
  static std::optional<std::filesystem::path> ResolveImagePath(std::string_view name);
  static std::optional<std::filesystem::path> ResolveSoundPath(std::string_view name);
  static std::optional<std::filesystem::path> ResolveFontPath(std::string_view name);
  static std::optional<std::filesystem::path> ResolveTemplatePath(std::string_view name);

  // The text of a data asset ("Localization/en" -> Resources/Localization/en.json), or none.
  static std::optional<std::string> LoadText(std::string_view name);

  // Whole-file read; none when the file is missing or unreadable (no log line: callers know better).
  static std::optional<std::string> ReadFile(const std::filesystem::path& path);
};

}  // namespace qv
