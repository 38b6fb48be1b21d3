// Desktop defaults of the state store's hooks: device facts from the system, ids in the data folder.
#include "state/game_helper_hooks.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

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
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    f.totalRamMB = static_cast<int32_t>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
  utsname u{};
  if (uname(&u) == 0) {
    f.systemName = u.sysname;
    f.systemVersion = u.release;
    f.model = u.machine;
  }
  f.buildNumber = QV_VERSION;
  f.appVersion = MajorMinor(QV_VERSION);
  std::ifstream id("/etc/machine-id");
  std::getline(id, f.uniqueDeviceId);
  if (f.uniqueDeviceId.empty()) f.uniqueDeviceId = "desktop";
  return f;
}

std::string DesktopGetOrKeepNativeId(const std::string& key, const std::string& candidate) {
  NativeIdStore store;  // follows the data folder in use
  return store.GetOrKeep(key, candidate);
}

}  // namespace qv
