// AppHelper: assets, built-in data files, waits, weighted choice, screen shape.
#include "state/app_helper.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/assets/streaming_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/render/renderer2d.h"
#include "platform/render/texture_cache.h"
#include "state/app_const.h"

namespace qv {

// ---- assets ----------------------------------------------------------------------------------

std::optional<std::filesystem::path> AppHelper::LoadAssetOfKind(AssetKind kind, std::string_view filePath,
                                                                std::string_view fileName,
                                                                std::string_view /*extension*/) {
  // The extension is not used: the kind and the extracted name alone decide which file Resolve
  // looks for. A path that gives no name ends here with an empty result.
  const auto name = Assets::AssetNameFromPath(filePath, fileName);
  if (!name) return std::nullopt;
  return Assets::Resolve(kind, *name);
}

std::vector<std::filesystem::path> AppHelper::LoadAssetsOfKind(AssetKind kind, std::string_view filePath,
                                                               std::string_view fileName,
                                                               std::string_view extension) {
  std::vector<std::filesystem::path> out;
  const auto name = Assets::AssetNameFromPath(filePath, fileName);
  // The name is joined to the resources folder below, so a rejected one must return an empty list
  // before the disk is touched.
  if (!name || !Assets::IsSafeRelativeName(*name)) return out;
  // A folder of that name holds the sub-assets (a sheet of sprites, say).
  std::error_code ec;
  const std::filesystem::path dir = Assets::ResourcesDir() / *name;
  // With the error code passed in, a missing folder simply reads as false and the single-asset
  // lookup at the end takes over.
  if (std::filesystem::is_directory(dir, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      // The stem drops the file's extension, so "a.png" and "a.json" in one folder both become
      // "<name>/a". Resolve then gives the same path twice, and the search of the list keeps just
      // one.
      const std::string sub = *name + "/" + entry.path().stem().string();
      if (auto p = Assets::Resolve(kind, sub); p && std::find(out.begin(), out.end(), *p) == out.end())
        out.push_back(*p);
    }
    // Directory order is unspecified, so sorting keeps the result the same from run to run. The
    // order is textual: "tile_10.png" comes before "tile_2.png".
    std::sort(out.begin(), out.end());
    // An existing folder settles the answer even when nothing in it resolved; the single asset of
    // that name is not tried.
    return out;
  }
  if (auto p = LoadAssetOfKind(kind, filePath, fileName, extension)) out.push_back(*p);
  return out;
}

// Returns null when the path does not resolve to an image; otherwise the renderer's texture cache
// does the loading.
std::shared_ptr<Texture> AppHelper::LoadSprite(std::string_view filePath, std::string_view fileName) {
  const auto path = LoadAssetOfKind(AssetKind::Image, filePath, fileName);
  if (!path) return nullptr;
  return Engine::Get().renderer().textures().Load(path->string());
}

GameObject* AppHelper::InstantiateTemplate(std::string_view filePath, std::string_view fileName,
                                           GameObject* parent) {
  auto name = Assets::AssetNameFromPath(filePath, fileName);
  if (!name) {
    log::Errorf("AppHelper:InstantiateTemplate => '{}{}' is not in the built-in assets", filePath, fileName);
    return nullptr;
  }
  return Templates::Instantiate(*name, parent);
}

// The parameters are taken by value because the coroutine frame keeps its own copies, which must
// last across the waits after the caller's arguments are gone.
Routine AppHelper::GetFileDataFromStreamingAssets(std::string fileName,
                                                  std::function<void(const std::string&)> callback) {
  // The shared state outlives this frame when the read completes on a later frame (a download).
  auto result = std::make_shared<std::optional<std::string>>();
  // The lambda holds its own reference to the result, so it may run during this call or later. If
  // it has already run, the loop below ends without waiting a frame. Empty text also counts as an
  // answer, since has_value is what is tested.
  ReadStreamingAsset(fileName, [result](const std::string& text) { *result = text; });
  // Checked once a frame; a plain loop keeps the awaited expression free of captured temporaries.
  while (!result->has_value()) co_await NextFrame();
  if (callback) callback(**result);
}

// ---- waiting -----------------------------------------------------------------------------------

bool AppHelper::IsInternetAvailable() { return Reachability::IsReachable(); }

Routine AppHelper::CallbackAfterWait(std::function<void()> callback, double delaySeconds) {
  co_await Seconds(delaySeconds);
  if (callback) callback();
}

// Checks before the first wait, so the callback runs without delay when already online; otherwise
// it looks again every second, with no limit on the number of tries.
Routine AppHelper::CallOnInternetAvailable(std::function<void()> callback) {
  while (!IsInternetAvailable()) co_await Seconds(1.0);
  if (callback) callback();
}

// ---- weighted choice -----------------------------------------------------------------------------

int AppHelper::SumOfProbabilities(const std::vector<int>& weights) {
  int sum = 0;
  for (int w : weights) sum += w;
  return sum;
}

// Walks the running total until it exceeds number, which is meant to be drawn from 0 up to
// SumOfProbabilities - 1. With weights {50, 30, 20}, 49 gives 0, 50 gives 1 and 80 gives 2. A
// number of 100 gives 3, the list's size, so callers must not index with the result unchecked.
int AppHelper::FallingIndexOfNumber(const std::vector<int>& weights, int number) {
  int running = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    // The comparison is strict so that a zero weight is not picked: with {0, 5} and number 0, the
    // total 0 is passed over and index 1 is returned.
    if (running > number) return static_cast<int>(i);
  }
  return static_cast<int>(weights.size());
}

// ---- screen shape --------------------------------------------------------------------------------

float AppHelper::DeviceScreenWHRatio() {
  const Engine& e = Engine::Get();
  // The floor of 1 avoids a division by zero while the height is still 0.
  return static_cast<float>(e.screenWidth()) / static_cast<float>(std::max(1, e.screenHeight()));
}

float AppHelper::DeviceScreenHWRatio() {
  const Engine& e = Engine::Get();
  return static_cast<float>(e.screenHeight()) / static_cast<float>(std::max(1, e.screenWidth()));
}

// Long side over short side, whichever way the device is held: 1080x1920 and 1920x1080 both give
// about 1.78.
float AppHelper::DeviceMaxScreenRatio() { return std::max(DeviceScreenWHRatio(), DeviceScreenHWRatio()); }
float AppHelper::DeviceMinScreenRatio() { return std::min(DeviceScreenWHRatio(), DeviceScreenHWRatio()); }
// Squarer screens have a smaller long-to-short ratio, so a tablet is at or below the limit.
bool AppHelper::IsTablet() { return DeviceMaxScreenRatio() <= AppConst::TabletRatioAndroid; }

float AppHelper::DeviceNotchOffset() {
  const float screenWidth = static_cast<float>(Engine::Get().screenWidth());
  const float safeWidth = screenWidth;
  log::Infof("AppHelper:DeviceNotchOffset => screen width {} safe area width {}", screenWidth, safeWidth);
  return screenWidth - safeWidth;
}

bool AppHelper::CheckPackageAppIsPresent(std::string_view packageId) {
  log::Infof("AppHelper:CheckPackageAppIsPresent => '{}': no package manager on this platform", packageId);
  return false;
}

}  // namespace qv
