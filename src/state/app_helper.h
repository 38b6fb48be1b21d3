// Shared utilities: asset paths and loading, built-in data files, waits, weighted choice,
// the number/time/text formatting the screens show, screen shape and files in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/time/routine.h"

namespace qv {

class Component;
class GameObject;
class Texture;

class AppHelper {
 public:
  // Asset paths: a path beginning with "Resources/" names the built-in asset collection.
  static inline const std::string SoundsPath = "Resources/Sounds/";
  static inline const std::string ImagesPath = "Resources/Images/";
  static inline const std::string PrefabsPath = "Resources/Prefabs/";
  static inline const std::string FontsPath = "Resources/Fonts/";

  // Assets. The desktop has no asset bundles, so only the built-in collection is searched; the
  // extension is not used (the kind picks the file type). None when the asset is unknown.
  static std::optional<std::filesystem::path> LoadAssetOfKind(AssetKind kind, std::string_view filePath,
                                                              std::string_view fileName,
                                                              std::string_view extension = "");
  // Every asset under the name: the file itself, or every file of the kind in the folder of that name.
  static std::vector<std::filesystem::path> LoadAssetsOfKind(AssetKind kind, std::string_view filePath,
                                                             std::string_view fileName,
                                                             std::string_view extension = "");
  // A sprite picture through the renderer's shared texture cache; nullptr when unknown.
  static std::shared_ptr<Texture> LoadSprite(std::string_view filePath, std::string_view fileName);
  // Builds an object template found by the same rule under `parent`; nullptr when unknown.
  static GameObject* InstantiateTemplate(std::string_view filePath, std::string_view fileName,
                                         GameObject* parent = nullptr);

  // Reads a built-in read-only data file, then calls back with its text (empty when it cannot be
  // read or downloaded). Run it on a component: owner->StartRoutine(GetFileDataFromStreamingAssets(...)).
  static Routine GetFileDataFromStreamingAssets(std::string fileName,
                                                std::function<void(const std::string&)> callback);

  // Waiting and connectivity
  static bool IsInternetAvailable();
  // Waits `delaySeconds` of game time, then calls the callback if there is one.
  static Routine CallbackAfterWait(std::function<void()> callback, double delaySeconds);
  // Checks at once and then every second; calls the callback at the first check that finds a
  // connection. Never gives up: it ends only with the component that runs it.
  static Routine CallOnInternetAvailable(std::function<void()> callback);

  // Weighted choice: draw n in [0, sum) and take FallingIndexOfNumber(weights, n).
  static int SumOfProbabilities(const std::vector<int>& weights);
  static int FallingIndexOfNumber(const std::vector<int>& weights, int number);

  // Number formatting (invariant culture: "1,234,567", "." as decimal sign, "¤" as currency sign).
  static std::string GetCurrencyFormatOfValue(uint64_t value, bool withSymbol);
  static std::string GetCurrencyFormatOfValue(float value, int decimals);
  static std::string AbbreviateNumber(uint64_t number, unsigned decimals, bool trimZeros);
  static std::string TrimZerosAfterDecimalPoint(std::string_view text);
  static double AbbreviationToNumber(uint64_t number, unsigned decimals);

  // Time formatting of durations given in whole seconds; days, hours, minutes and seconds are the
  // duration's components (hours 0..23 and so on), as on a count-down label.
  static std::string FormattedTimer(int64_t seconds, std::string_view format);
  static std::string GetDaysFormattedTimer(int64_t seconds, std::string_view defaultText,
                                           std::string_view prefix, std::string_view suffix);
  static std::string GetShortTime(int64_t seconds, std::string_view defaultText, std::string_view prefix,
                                  std::string_view suffix);
  static std::string GetShortTimeAbbreviated(int64_t seconds, std::string_view defaultText,
                                             std::string_view prefix, std::string_view suffix);
  static std::string GetRemainingTime(int64_t seconds, std::string_view defaultText, std::string_view prefix,
                                      std::string_view suffix);
  static std::string GetDayTimeString(int64_t seconds);
  // Whole seconds since 1970-01-01 00:00 UTC on the engine's wall clock (not the game's TimeStamp,
  // which counts from 2020).
  static int32_t CurrentTimeStamp();

  // Screen shape, from the screen's size in pixels.
  static float DeviceScreenWHRatio();
  static float DeviceScreenHWRatio();
  static float DeviceMaxScreenRatio();
  static float DeviceMinScreenRatio();
  static bool IsTablet();
  // Screen width minus the safe area's width, in pixels; the desktop's safe area is the whole screen.
  static float DeviceNotchOffset();

  // Text helpers
  static std::string SuperscriptOfNum(int n);
  static std::string ConvertToRoman(int n);
  static std::string NumToAlphabate(int n);
  static std::string FirstCharToUpper(std::string_view text);
  static std::string TitleCaseString(std::string_view text);
  static std::string GetSubstringBeforeDelimiter(std::string_view text, std::string_view delimiter);
  static std::string GetSubstringAfterDelimiter(std::string_view text, std::string_view delimiter);
  // Items taken as key, value, key, value...; empty for no array or an odd count. Keys and values
  // are inserted as they are (no escaping).
  static std::string ConvertArrayToJSONString(const std::optional<std::vector<std::string>>& items);

  // Files in the persistent data folder (AppPaths::DataDir()). `fileName` + `extension` must be one
  // plain file name and `folder` a relative folder inside the data folder; anything that could
  // climb out ("..", an absolute path, a separator in the name) is refused with a log line.
  static bool SaveData(const std::string& text, std::string_view fileName, std::string_view folder,
                       std::string_view extension);
  static bool SaveData(const nlohmann::ordered_json& value, std::string_view fileName, std::string_view folder,
                       std::string_view extension);
  // The file's text parsed as JSON; none (with a log line) when missing or unreadable.
  static std::optional<nlohmann::ordered_json> LoadData(std::string_view fileName, std::string_view folder,
                                                        std::string_view extension);
  // The file's raw text, by the same rules.
  static std::optional<std::string> LoadDataText(std::string_view fileName, std::string_view folder,
                                                 std::string_view extension);
  // Deletes folder/fileName.txt.
  static bool DeleteData(std::string_view fileName, std::string_view folder);
  // PNG pictures directly in the data folder.
  static bool SaveTextureToFile(const Texture* picture, std::string_view name);
  static std::shared_ptr<Texture> GetTextureFromFile(std::string_view name);
  static bool DeleteFileFromPersistent(std::string_view name);
  // The path a data file would have, or none (logged) when the names are unsafe.
  static std::optional<std::filesystem::path> PersistentPath(std::string_view folder, std::string_view fileName);

  // Whether an app with that package id is installed. Only Android has a package manager to ask;
  // every other platform reports false.
  static bool CheckPackageAppIsPresent(std::string_view packageId);
};

}  // namespace qv
