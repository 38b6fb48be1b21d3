/*
 * Answers questions about the machine by parsing small system files, with uname or fixed values as
 * fallbacks. File reads go through ReadText and SystemPath, so the root kept in the shared State
 * redirects them together to a test tree; uname is not redirected. The device id is worked out
 * once and cached in State with its source, while the other system facts are read again on each
 * call. Screen sizes come from the current engine, or from a default EngineConfig when there is
 * none.
 */
#include "platform/device/device_info.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/native_id_store.h"

namespace qv {
namespace {

struct State {
  std::filesystem::path root;  // empty: the real system
  std::optional<Rect> safeArea;
  std::string appVersion = QV_VERSION;
  std::string buildNumber = "1";
  std::string deviceId;
  std::string deviceIdSource;
};

State& S() {
  static State s;
  return s;
}

std::filesystem::path SystemPath(const std::string& absolute) {
  if (S().root.empty()) return absolute;
  // The leading slash is dropped because joining an absolute path would discard the root: "/tmp/t"
  // and "/proc/meminfo" give "/tmp/t/proc/meminfo".
  return S().root / absolute.substr(1);
}

// An empty file gives an empty string; only a file that cannot be opened gives nullopt.
std::optional<std::string> ReadText(const std::string& absolute) {
  std::ifstream in(SystemPath(absolute), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  // Copies until the stream ends instead of asking for the size, since files under /proc report a
  // size of 0.
  ss << in.rdbuf();
  return ss.str();
}

// The casts to unsigned char matter: std::isspace is undefined for negative char values, which
// UTF-8 bytes can be.
std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// KEY=value lines of /etc/os-release (or /usr/lib/os-release), quotes removed.
std::map<std::string, std::string> OsRelease() {
  std::map<std::string, std::string> out;
  auto text = ReadText("/etc/os-release");
  if (!text) text = ReadText("/usr/lib/os-release");
  if (!text) return out;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // The first '=' splits the line, so a value may itself contain '='.
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string value = Trim(line.substr(eq + 1));
    // The length check keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // When a key appears twice, the later line wins.
    out[Trim(line.substr(0, eq))] = value;
  }
  return out;
}

struct Uname {
  std::string sysname, release, machine;
};

Uname ReadUname() {
  utsname u{};
  if (::uname(&u) != 0) return {"Linux", "", ""};
  return {u.sysname, u.release, u.machine};
}

std::string Hex(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first, so the byte 0xAF becomes "af".
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool IsMachineId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  // Thirty-two zeros have the right form but identify no machine, so they count as no id.
  return id != std::string(32, '0');
}

}  // namespace

// Memory

int DeviceInfo::MemorySizeMb() {
  const auto text = ReadText("/proc/meminfo");
  if (!text) {
    log::Warn("DeviceInfo:MemorySizeMb => /proc/meminfo cannot be read; 0");
    return 0;
  }
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (line.rfind("MemTotal:", 0) != 0) continue;
    std::istringstream fields(line.substr(9));
    long long kb = 0;
    // The file counts in kB: "MemTotal: 16384000 kB" gives 16000. A value that is not a positive
    // number is passed over and ends in the warning below.
    if (fields >> kb && kb > 0) return static_cast<int>(kb / 1024);
  }
  log::Warn("DeviceInfo:MemorySizeMb => no MemTotal in /proc/meminfo; 0");
  return 0;
}

// Identity

std::string DeviceInfo::UniqueDeviceId() {
  State& s = S();
  if (!s.deviceId.empty()) return s.deviceId;
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const auto text = ReadText(file);
    const std::string id = text ? Trim(*text) : std::string();
    // A missing, empty or malformed file moves on to the next candidate.
    if (!IsMachineId(id)) continue;
    // The machine id must not leave the system as it is; an application-keyed hash of it is as
    // stable and tells nothing about the machine.
    static const char kAppKey[] = "quorvel-device-id";
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    // The key length leaves out the string's closing zero byte. If the hash fails, the loop ends
    // and the random id below is used.
    if (!HMAC(EVP_sha256(), id.data(), static_cast<int>(id.size()), reinterpret_cast<const unsigned char*>(kAppKey),
              sizeof kAppKey - 1, mac, &macLen))
      break;
    // The first 16 of the 32 hash bytes are kept, giving 32 hex digits, the same length as a
    // generated id.
    s.deviceId = Hex(mac, 16);
    s.deviceIdSource = "machine-id";
    return s.deviceId;
  }
  // No machine id: a random one, kept apart from the preferences so it outlives them.
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    log::Error("DeviceInfo:UniqueDeviceId => no random source; device id stays empty");
    // Nothing is cached here, so the next call tries again.
    return {};
  }
  // The fresh random bytes are only a candidate: an id already in the store is returned in their
  // place, which keeps the id the same across runs.
  s.deviceId = NativeIdStore().GetOrKeep("QvDesktopDeviceId", Hex(bytes, sizeof bytes));
  s.deviceIdSource = "generated";
  log::Info("DeviceInfo:UniqueDeviceId => no machine id; using a generated id");
  return s.deviceId;
}

std::string DeviceInfo::DeviceIdSource() {
  // Called for its side effect of filling deviceIdSource, which stays empty when no id could be
  // made.
  UniqueDeviceId();
  return S().deviceIdSource;
}

// Screen

int DeviceInfo::ScreenWidth() {
  Engine* e = Engine::Current();
  return e ? e->screenWidth() : EngineConfig{}.screenWidth;
}

int DeviceInfo::ScreenHeight() {
  Engine* e = Engine::Current();
  return e ? e->screenHeight() : EngineConfig{}.screenHeight;
}

Rect DeviceInfo::SafeArea() {
  if (S().safeArea) return *S().safeArea;
  return Rect{0, 0, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

void DeviceInfo::SetSafeArea(std::optional<Rect> area) { S().safeArea = area; }

// Platform and build

const char* DeviceInfo::PlatformName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::Android: return "Android";
    case PlatformKind::IPhone: return "iOS";
    case PlatformKind::WebGL: return "WebGL";
    case PlatformKind::LinuxDesktop: return "Linux";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Linux";
}

std::string DeviceInfo::AppVersion() { return S().appVersion; }
std::string DeviceInfo::BuildNumber() { return S().buildNumber; }

void DeviceInfo::SetAppVersion(std::string version, std::string buildNumber) {
  S().appVersion = std::move(version);
  S().buildNumber = std::move(buildNumber);
}

// Operating system

std::string DeviceInfo::SystemName() {
  const auto os = OsRelease();
  if (auto it = os.find("NAME"); it != os.end() && !it->second.empty()) return it->second;
  return ReadUname().sysname;
}

std::string DeviceInfo::OSVersion() {
  const auto os = OsRelease();
  if (auto it = os.find("VERSION_ID"); it != os.end() && !it->second.empty()) return it->second;
  // Rolling releases carry no version; the kernel's release is the next best thing.
  return ReadUname().release;
}

std::string DeviceInfo::DeviceModel() {
  const auto vendor = ReadText("/sys/devices/virtual/dmi/id/sys_vendor");
  const auto product = ReadText("/sys/devices/virtual/dmi/id/product_name");
  std::string model = Trim(product.value_or(""));
  const std::string v = Trim(vendor.value_or(""));
  // The vendor is put in front unless the product name already starts with it: "Acme" and "X1"
  // give "Acme X1", while "Acme X1" stays as it is.
  if (!model.empty() && !v.empty() && model.rfind(v, 0) != 0) model = v + " " + model;
  if (model.empty()) model = v;
  // With neither vendor nor product, the processor architecture from uname stands in, such as
  // "x86_64".
  if (model.empty()) model = ReadUname().machine;
  return model.empty() ? "Desktop" : model;
}

void DeviceInfo::SetSystemRootForTests(std::filesystem::path root) {
  State& s = S();
  s.root = std::move(root);
  // The cached id was derived from the previous root; kept, it would hide the new tree's machine
  // id.
  s.deviceId.clear();
  s.deviceIdSource.clear();
}

}  // namespace qv
