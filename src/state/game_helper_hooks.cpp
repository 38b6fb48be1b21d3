// Desktop defaults of the state store's hooks: device facts from the system, ids in the data folder.
#include "state/game_helper_hooks.h"

#include "platform/device/device_info.h"
#include "platform/device/native_id_store.h"

namespace qv {
namespace {
// "0.1.0" -> "0.1": the installed version is read as one decimal number.
std::string MajorMinor(std::string v) {
  const size_t first = v.find('.');
  if (first == std::string::npos) return v;
  const size_t second = v.find('.', first + 1);
  return second == std::string::npos ? v : v.substr(0, second);
}
}  // namespace

DeviceFacts DesktopDeviceFacts() {
  DeviceFacts f;
  f.totalRamMB = DeviceInfo::MemorySizeMb();
  f.systemName = DeviceInfo::SystemName();
  f.systemVersion = DeviceInfo::OSVersion();
  f.model = DeviceInfo::DeviceModel();
  f.buildNumber = DeviceInfo::BuildNumber();
  f.appVersion = MajorMinor(DeviceInfo::AppVersion());
  f.uniqueDeviceId = DeviceInfo::UniqueDeviceId();
  return f;
}

std::string DesktopGetOrKeepNativeId(const std::string& key, const std::string& candidate) {
  NativeIdStore store;  // follows the data folder in use
  return store.GetOrKeep(key, candidate);
}

}  // namespace qv
