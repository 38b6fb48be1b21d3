// Calls the state store makes into higher layers (native bridge, event hub, sound, localisation),
// as function slots those layers fill at start-up. Empty slots fall back as noted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class GameObject;

// Device facts the native bridge and the platform report.
struct DeviceFacts {
  int32_t totalRamMB = 0;
  std::string systemName;     // operating-system name
  std::string systemVersion;  // operating-system version
  std::string model;
  std::string buildNumber;
  std::string appVersion;      // installed version text
  std::string uniqueDeviceId;  // the platform's unique device identifier
};

struct GameHelperHooks {
  // Native bridge: the id kept under `key`, or `candidate` kept and returned.
  // Empty: the desktop's native id store in the data folder.
  std::function<std::string(const std::string& key, const std::string& candidate)> getOrKeepNativeId;
  // Empty: the desktop's facts (memory, uname, the build's version, a machine id).
  std::function<DeviceFacts()> deviceFacts;
  // The event hub's coins-changed event. Empty: nobody is told.
  std::function<void(uint64_t oldCoins, uint64_t newCoins)> totalCoinsUpdated;
  // The sound player. Empty: nothing plays.
  std::function<void(const std::string& name, const std::string& path, const std::string& fileType, float volume)>
      playSound;
  // Starts the music unless it already plays (a repeated call changes nothing).
  std::function<void(const std::string& name, const std::string& path, const std::string& fileType, float volume)>
      playBgMusic;
  // Binds the object's localised text to an entry; false when the object has no such text element.
  std::function<bool(GameObject& obj, const std::string& entry, const std::string& table)> setLocalizationData;
  // The player's store stopped accepting writes; the run goes on in memory. Called once per run, so
  // the player can be told (a toast today; an alert popup may take its place). Empty: only logged.
  std::function<void(const std::string& why)> storeWriteFailed;
};

// Desktop defaults of the slots above.
DeviceFacts DesktopDeviceFacts();
std::string DesktopGetOrKeepNativeId(const std::string& key, const std::string& candidate);

}  // namespace qv
