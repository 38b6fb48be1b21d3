// The desktop's local notifications: a schedule kept in the data folder ("notifications.json"),
// delivered when due through the freedesktop notification service on the session D-Bus (while
// the game runs or is minimised, and at the next start for what fell due while it was closed).
// Clicking one brings the game to the front and hands its coins to the game once. Without a
// notification service a due notification goes to the log and the dump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/notifications/native_bridge.h"

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

namespace qv {

struct DesktopNotification {
  std::string identifier;
  std::string type;
  std::string title;
  std::string message;
  std::string coins = "0";
  bool sound = true;
  bool badge = false;
  bool color = false;
  int32_t imageTag = 0;
  int64_t dueUnix = 0;
  // Once delivered
  int64_t deliveredUnix = 0;
  std::string shownVia;  // "desktop" (the notification service) or "log"
  uint32_t serviceId = 0;
  bool clicked = false;
  nlohmann::ordered_json ToJson() const;
  static std::optional<DesktopNotification> FromJson(const nlohmann::ordered_json& j);
};

class DesktopNotificationCenter {
 public:
  static constexpr const char* kFileName = "notifications.json";
  static constexpr size_t kMaxPending = 200;
  static constexpr size_t kMaxDelivered = 50;
  static constexpr double kCheckSeconds = 1;

  // The centre of the data folder in use (its schedule read on first use and after a folder change).
  static DesktopNotificationCenter& Get();
  static void ResetForTests();

  // Schedule
  void Schedule(const NativeNotification& n);
  void CancelAll();
  const std::vector<DesktopNotification>& pending() const { return pending_; }
  const std::vector<DesktopNotification>& delivered() const { return delivered_; }

  // Every frame: delivers what is due (checked once a second of game time) and reads the service's
  // click notices. Never waits for the bus.
  void Tick(double gameTime);
  // Delivers every pending notification due by now (also used at start).
  void DeliverDue();

  // The player clicked the delivered notification (the service's notice, or a test). The first
  // click brings the game forward and hands its coins on; later clicks do nothing.
  bool Click(const std::string& identifier);

  // What a click hands on: the payload (UserNotifReceiveData as JSON) of coins to credit.
  static inline std::function<void(const std::string& payload)> onOpenedWithCoins;
  // Brings the game's window to the front (filled by the window backend). Empty: nothing.
  static inline std::function<void()> raiseWindow;
  // Off: no D-Bus at all (tests); the notifications go to the log.
  static inline bool useDesktopService = true;

  bool serviceAvailable() const { return bus_ != nullptr; }
  nlohmann::ordered_json Dump() const;

  // The schedule file of a data folder, for tools: pending first, then delivered.
  static bool ReadFile(const std::filesystem::path& file, std::vector<DesktopNotification>& pending,
                       std::vector<DesktopNotification>& delivered, std::string* why);

  ~DesktopNotificationCenter();

 private:
  void Load(const std::filesystem::path& dir);
  void Save();
  void Deliver(DesktopNotification n);
  void OpenBus();
  void CloseBus();

 public:
  // The bus's notices: a click (ActionInvoked) and the answer to Notify.
  static void HandleSignal(::sd_bus_message* m);
  static void HandleNotifyReply(::sd_bus_message* m, void* call);

 private:

  std::filesystem::path dir_;
  bool loaded_ = false;
  std::vector<DesktopNotification> pending_;
  std::vector<DesktopNotification> delivered_;
  double nextCheck_ = 0;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* actionSlot_ = nullptr;
  bool busTried_ = false;
  std::string busError_;
  std::string serviceSender_;  // unique bus name of the service that answered Notify
  uint64_t generation_ = 0;  // replies of an older folder's centre are ignored
  bool saveFailedLogged_ = false;
};

}  // namespace qv
