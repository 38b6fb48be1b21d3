// Facts about the device the game runs on, read from the real system (Linux desktop) or set by tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/math.h"

namespace qv {

enum class PlatformKind { Android, IPhone, WebGL, LinuxDesktop };

class DeviceInfo {
 public:
  // Memory
  // Total memory in MB, from /proc/meminfo; 0 when it cannot be read.
  static int MemorySizeMb();

  // Identity
  // A stable id for this device: derived from the machine id (never the machine id itself, which is
  // private to the system), else a random id made once and kept in the native-id store.
  static std::string UniqueDeviceId();
  // Where the id came from: "machine-id" or "generated".
  static std::string DeviceIdSource();

  // Screen (pixels): the engine's screen; the desktop has no notch, so the safe area is the whole
  // screen unless a test or a window backend sets one.
  static int ScreenWidth();
  static int ScreenHeight();
  static Rect SafeArea();
  static void SetSafeArea(std::optional<Rect> area);

  // Platform and build
  static PlatformKind Platform() { return PlatformKind::LinuxDesktop; }
  static const char* PlatformName(PlatformKind kind);
  // The installed application's version text and build number.
  static std::string AppVersion();
  static std::string BuildNumber();
  static void SetAppVersion(std::string version, std::string buildNumber);

  // Operating system: name ("Debian GNU/Linux"), version ("12") and the machine's model.
  static std::string SystemName();
  static std::string OSVersion();
  static std::string DeviceModel();

  // Tests read a fake system tree ("<root>/proc/meminfo", "<root>/etc/os-release", ...); empty = "/".
  static void SetSystemRootForTests(std::filesystem::path root);
};

}  // namespace qv
