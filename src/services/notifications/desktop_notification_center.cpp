/*
 * Keeps a schedule of notifications in a file and delivers them when due, through the desktop's
 * notification service over D-Bus or, failing that, to the log. Schedule stores a due time, and
 * Tick, called repeatedly, reads the bus and from time to time moves due entries from pending to
 * delivered. The service's asynchronous reply gives a delivered entry its id, by which a later
 * signal is matched to it and passed to Click. One instance lives in a shared slot, and a
 * generation number ties each reply to the instance that made the call.
 */
#include "services/notifications/desktop_notification_center.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <systemd/sd-bus.h>

#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "platform/core/move_aside.h"
#include "state/app_default.h"

namespace qv {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Five seconds in microseconds, the unit sd-bus uses for timeouts.
constexpr uint64_t kNotifyTimeoutUsec = 5'000'000;

std::unique_ptr<DesktopNotificationCenter>& Slot() {
  static std::unique_ptr<DesktopNotificationCenter> c;
  return c;
}
// Outlives the instances it numbers, so a replacement centre never gets the number of an earlier
// one.
uint64_t& Generation() {
  static uint64_t g = 0;
  return g;
}

// Travels with a Notify call to its reply. It names the notification by identifier, since a
// pointer into the delivered list could go stale before the answer comes.
struct NotifyCall {
  uint64_t generation;
  std::string identifier;
};

// Returning 0 tells sd-bus that the message may still go to other handlers.
int OnSignal(sd_bus_message* m, void*, sd_bus_error*) {
  DesktopNotificationCenter::HandleSignal(m);
  return 0;
}
int OnNotifyReply(sd_bus_message* m, void* call, sd_bus_error*) {
  DesktopNotificationCenter::HandleNotifyReply(m, call);
  return 0;
}

int64_t NowUnix() {
  Engine* e = Engine::Current();
  return e ? e->wallClock().NowUnixSeconds() : static_cast<int64_t>(std::time(nullptr));
}

// Notification texts come from the configuration's file: no mark-up reaches the service.
std::string Plain(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Escapes one character at a time, so "a<b & c" becomes "a&lt;b &amp; c". Control characters
    // other than newline are dropped; the unsigned cast keeps UTF-8 bytes, which would be negative
    // where char is signed.
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') out += c;
  }
  return out;
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------------------

Json DesktopNotification::ToJson() const {
  Json j{{"identifier", identifier}, {"type", type},   {"title", title},         {"message", message},
         {"coins", coins},           {"sound", sound}, {"badge", badge},         {"color", color},
         {"imageTag", imageTag},     {"due_unix", dueUnix}};
  // A delivery time of 0 means not yet delivered, so pending entries are written without the
  // delivery fields.
  if (deliveredUnix) {
    j["delivered_unix"] = deliveredUnix;
    j["shown_via"] = shownVia;
    j["clicked"] = clicked;
  }
  return j;
}

// The identifier and due time are required; the rest fall back to defaults when absent. A field of
// the wrong type throws and makes the whole entry unreadable.
std::optional<DesktopNotification> DesktopNotification::FromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    DesktopNotification n;
    n.identifier = j.at("identifier").get<std::string>();
    n.type = j.value("type", std::string());
    n.title = j.value("title", std::string());
    n.message = j.value("message", std::string());
    n.coins = j.value("coins", std::string("0"));
    n.sound = j.value("sound", true);
    n.badge = j.value("badge", false);
    n.color = j.value("color", false);
    n.imageTag = j.value("imageTag", 0);
    n.dueUnix = j.at("due_unix").get<int64_t>();
    n.deliveredUnix = j.value("delivered_unix", int64_t{0});
    n.shownVia = j.value("shown_via", std::string());
    n.clicked = j.value("clicked", false);
    if (n.identifier.empty()) return std::nullopt;
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Both lists are emptied first, so nothing from an earlier read remains. False means that the file
// exists but cannot be used.
bool DesktopNotificationCenter::ReadFile(const std::filesystem::path& file, std::vector<DesktopNotification>& pending,
                                         std::vector<DesktopNotification>& delivered, std::string* why) {
  pending.clear();
  delivered.clear();
  std::error_code ec;
  // No file yet is an ordinary start with an empty schedule, not a failure.
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot read " + file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const Json j = SafeJson::Parse<Json>(text.str(), kFileName);
  if (!j.is_object() || !j.contains("pending") || !j["pending"].is_array()) {
    if (why) *why = file.string() + " is not a notification schedule";
    return false;
  }
  // An unreadable entry is skipped without giving up the others.
  for (const Json& e : j["pending"])
    if (auto n = DesktopNotification::FromJson(e)) pending.push_back(std::move(*n));
  if (j.contains("delivered") && j["delivered"].is_array())
    for (const Json& e : j["delivered"])
      if (auto n = DesktopNotification::FromJson(e)) delivered.push_back(std::move(*n));
  return true;
}

// ---- The centre ---------------------------------------------------------------------------------

DesktopNotificationCenter& DesktopNotificationCenter::Get() {
  auto& c = Slot();
  const std::filesystem::path dir = AppPaths::DataDir();
  // A changed data directory drops the instance, and the schedule is read again from the new
  // place.
  if (c && c->loaded_ && c->dir_ != dir) c.reset();
  if (!c) {
    c = std::make_unique<DesktopNotificationCenter>();
    c->generation_ = ++Generation();
  }
  if (!c->loaded_) c->Load(dir);
  return *c;
}

void DesktopNotificationCenter::ResetForTests() { Slot().reset(); }

DesktopNotificationCenter::~DesktopNotificationCenter() { CloseBus(); }

void DesktopNotificationCenter::Load(const std::filesystem::path& dir) {
  dir_ = dir;
  // Set before reading, so a bad file is handled once and not again at every Get.
  loaded_ = true;
  std::string why;
  if (!ReadFile(dir_ / kFileName, pending_, delivered_, &why)) {
    std::error_code mv;
    // The unusable file is moved away because the next Save writes to the same name and would
    // replace it.
    const auto aside = MoveFileAside(dir_ / kFileName, mv);
    log::Errorf("DesktopNotificationCenter:Load => {}; kept aside as {}, nothing scheduled", why,
                aside ? aside->string() : "(could not move: " + mv.message() + ")");
    pending_.clear();
    delivered_.clear();
  }
}

void DesktopNotificationCenter::Save() {
  Json p = Json::array(), d = Json::array();
  for (const auto& n : pending_) p.push_back(n.ToJson());
  for (const auto& n : delivered_) d.push_back(n.ToJson());
  std::string why;
  if (!WriteFileWhole(dir_ / kFileName, Json{{"pending", std::move(p)}, {"delivered", std::move(d)}}.dump(2), &why)) {
    // Logs only the first of a run of failures; a successful write arms the message again.
    if (!saveFailedLogged_) log::Errorf("DesktopNotificationCenter:Save => {}; the schedule lives only this run", why);
    saveFailedLogged_ = true;
  } else {
    saveFailedLogged_ = false;
  }
}

void DesktopNotificationCenter::Schedule(const NativeNotification& in) {
  DesktopNotification n;
  n.identifier = in.identifier;
  n.type = in.type;
  n.title = in.title;
  n.message = in.message;
  n.coins = in.rewardCoins;
  n.sound = in.sound;
  n.badge = in.badge;
  n.color = in.color;
  n.imageTag = in.imageTag;
  // Stored as an absolute time, so the wait continues across a restart. A negative delay is due at
  // once.
  n.dueUnix = NowUnix() + std::max<int64_t>(0, in.secondsFromNow);
  // One notification per identifier: the newer replaces the older.
  std::erase_if(pending_, [&](const DesktopNotification& p) { return p.identifier == n.identifier; });
  // Checked after the erase above, so an entry can still be replaced when the list is exactly
  // full.
  if (pending_.size() >= kMaxPending) {
    log::Warnf("DesktopNotificationCenter:Schedule => {} already pending; {} not scheduled", kMaxPending, n.identifier);
    return;
  }
  pending_.push_back(std::move(n));
  // Keeps delivery in order of due time; the stable sort leaves entries due at the same second in
  // the order they were scheduled.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const auto& a, const auto& b) { return a.dueUnix < b.dueUnix; });
  Save();
}

// Clears only what is pending; the delivered history stays, so its notifications can still be
// clicked.
void DesktopNotificationCenter::CancelAll() {
  if (pending_.empty()) return;
  pending_.clear();
  Save();
}

void DesktopNotificationCenter::Tick(double gameTime) {
  // At most 16 messages are handled per call, so a busy bus cannot hold up a frame; the rest wait
  // for the next one.
  if (bus_) {
    // Reads what the bus has, without waiting.
    for (int i = 0; i < 16 && sd_bus_process(bus_, nullptr) > 0; ++i) {
    }
  }
  // The bus is read on every call, but due times are compared only every kCheckSeconds of game
  // time.
  if (gameTime < nextCheck_) return;
  nextCheck_ = gameTime + kCheckSeconds;
  DeliverDue();
}

// Anything that fell due while the game was not running is delivered on the first check. The file
// is written once for the whole batch.
void DesktopNotificationCenter::DeliverDue() {
  const int64_t now = NowUnix();
  std::vector<DesktopNotification> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->dueUnix <= now) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (due.empty()) return;
  for (auto& n : due) Deliver(std::move(n));
  Save();
}

void DesktopNotificationCenter::OpenBus() {
  // Tried once per instance: after a failure, later deliveries go straight to the log without
  // another attempt.
  if (busTried_) return;
  busTried_ = true;
  if (!useDesktopService) {
    busError_ = "off";
    return;
  }
  // With neither variable set there is no way to find a session bus, so no connection is
  // attempted.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("XDG_RUNTIME_DIR")) {
    busError_ = "no session bus";
  } else if (const int r = sd_bus_open_user(&bus_); r < 0) {
    busError_ = std::string("no session bus: ") + strerror(-r);
    bus_ = nullptr;
  } else {
    // Only the notification service's own notices count; ids are checked against ours as well.
    // The sender is checked on arrival against the service that answered our Notify calls (a
    // match on the well-known name would not be applied to the unique sender name locally).
    // Installed without waiting for the bus's answer: a stuck bus never holds a frame.
    const int m = sd_bus_match_signal_async(bus_, &actionSlot_, nullptr, kPath, kService, "ActionInvoked", &OnSignal,
                                            nullptr, nullptr);
    // The connection stays in use for sending even when the match could not be installed.
    if (m < 0) log::Warnf("DesktopNotificationCenter:OpenBus => clicks cannot be heard: {}", strerror(-m));
  }
  if (!bus_) log::Warnf("DesktopNotificationCenter:OpenBus => {}; notifications go to the log", busError_);
}

void DesktopNotificationCenter::CloseBus() {
  // The signal match is released before its bus. The flush sends what is still queued, and both
  // calls return null, which clears the members.
  if (actionSlot_) actionSlot_ = sd_bus_slot_unref(actionSlot_);
  if (bus_) bus_ = sd_bus_flush_close_unref(bus_);
}

// Each step runs only if r is still not negative, so any failure, or having no bus at all, falls
// through to the log branch.
void DesktopNotificationCenter::Deliver(DesktopNotification n) {
  n.deliveredUnix = NowUnix();
  OpenBus();
  sd_bus_message* m = nullptr;
  int r = bus_ ? sd_bus_message_new_method_call(bus_, &m, kService, kPath, kService, "Notify") : -1;
  // The arguments are application name, id to replace (0 for a new notification), icon, title and
  // body.
  if (r >= 0) r = sd_bus_message_append(m, "susss", "Quorvel", 0u, "", Plain(n.title).c_str(), Plain(n.message).c_str());
  // One action as a key and label pair. The "default" key is what the service reports when the
  // notification itself is clicked.
  if (r >= 0) r = sd_bus_message_append(m, "as", 2, "default", "Open");
  // Two hints, of which urgency is a byte: 2 is critical and 1 is normal.
  if (r >= 0)
    r = sd_bus_message_append(m, "a{sv}", 2, "desktop-entry", "s", "quorvel", "urgency", "y",
                              static_cast<uint8_t>(n.color ? 2 : 1));
  // A timeout of -1 leaves it to the service how long the notification shows.
  if (r >= 0) r = sd_bus_message_append(m, "i", -1);
  if (r >= 0) {
    // Ownership passes to the reply handler once the call is queued; if queuing fails, no reply
    // will come and it is freed here.
    auto* call = new NotifyCall{generation_, n.identifier};
    r = sd_bus_call_async(bus_, nullptr, m, &OnNotifyReply, call, kNotifyTimeoutUsec);
    if (r < 0) delete call;
  }
  // Drops only this function's reference; the bus holds its own while the message is queued.
  if (m) sd_bus_message_unref(m);
  if (r >= 0) {
    // Provisional: the call has only been queued, and HandleNotifyReply changes this to "log" if
    // the service refuses.
    n.shownVia = "desktop";
    log::Infof("DesktopNotificationCenter:Deliver => {} sent to the notification service", n.identifier);
  } else {
    n.shownVia = "log";
    log::Infof("DesktopNotificationCenter:Deliver => {} (no notification service): {} | {} | coins {}", n.identifier,
               n.title, n.message, n.coins);
  }
  // Keeps identifiers unique in the history, since replies and clicks look entries up by them.
  std::erase_if(delivered_, [&](const DesktopNotification& d) { return d.identifier == n.identifier; });
  delivered_.push_back(std::move(n));
  if (delivered_.size() > kMaxDelivered) delivered_.erase(delivered_.begin());
}

void DesktopNotificationCenter::HandleNotifyReply(sd_bus_message* m, void* userdata) {
  // Taking ownership first frees the call on every return below.
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(userdata));
  DesktopNotificationCenter* c = Slot().get();
  // The centre may have been dropped or replaced since the call was made; such a reply belongs to
  // no current entry.
  if (!c || c->generation_ != call->generation) return;
  auto it = std::find_if(c->delivered_.begin(), c->delivered_.end(),
                         [&](const DesktopNotification& d) { return d.identifier == call->identifier; });
  if (it == c->delivered_.end()) return;
  uint32_t id = 0;
  // Covers both an error reply and one without a readable id. In the second case there is no error
  // text, so the log says "no answer".
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &id) < 0) {
    const sd_bus_error* e = sd_bus_message_get_error(m);
    log::Warnf("DesktopNotificationCenter:Deliver => the service refused {} ({}); logged instead: {} | {}",
               call->identifier, e && e->message ? e->message : "no answer", it->title, it->message);
    it->shownVia = "log";
  } else {
    it->serviceId = id;
    // The sender here is the service's unique bus name, which HandleSignal later compares with the
    // sender of a click.
    if (const char* sender = sd_bus_message_get_sender(m)) c->serviceSender_ = sender;
  }
  c->Save();
  return;
}

void DesktopNotificationCenter::HandleSignal(sd_bus_message* m) {
  uint32_t id = 0;
  const char* action = nullptr;
  // The service does not hand out 0 as an id, so a signal carrying it matches nothing.
  if (sd_bus_message_read(m, "us", &id, &action) < 0 || id == 0) return;
  DesktopNotificationCenter* c = Slot().get();
  if (!c) return;
  // Only the notification service that numbered our notifications may report their clicks.
  const char* sender = sd_bus_message_get_sender(m);
  if (!sender || c->serviceSender_.empty() || c->serviceSender_ != sender) return;
  for (const auto& d : c->delivered_)
    if (d.serviceId == id && d.shownVia == "desktop") {
      // Copied because Click runs callbacks; the name stays valid whatever they do to the
      // delivered list. The loop ends right after for the same reason.
      const std::string identifier = d.identifier;
      c->Click(identifier);
      break;
    }
  return;
}

bool DesktopNotificationCenter::Click(const std::string& identifier) {
  auto it = std::find_if(delivered_.begin(), delivered_.end(),
                         [&](const DesktopNotification& d) { return d.identifier == identifier; });
  // A second click on the same notification returns false, so its coins are handed on only once.
  if (it == delivered_.end() || it->clicked) return false;
  it->clicked = true;
  const std::string coins = it->coins;
  // The payload is filled from the entry before any callback runs, so nothing below depends on the
  // iterator.
  AppDefault::UserNotifReceiveData payload;
  payload.identifier = it->identifier;
  payload.type = it->type;
  payload.coins = coins;
  Save();  // the click is on record before anything is credited
  log::Infof("DesktopNotificationCenter:Click => {} (coins {})", identifier, coins);
  // Both callbacks are optional; the click is recorded without them.
  if (raiseWindow) raiseWindow();
  if (onOpenedWithCoins) onOpenedWithCoins(payload.ToJsonText());
  return true;
}

Json DesktopNotificationCenter::Dump() const {
  Json p = Json::array(), d = Json::array();
  for (const auto& n : pending_) p.push_back(n.ToJson());
  for (const auto& n : delivered_) d.push_back(n.ToJson());
  // Tells three states apart: connected, tried and failed with the reason, and not tried because
  // nothing has been delivered yet.
  return {{"service", bus_ ? "freedesktop (D-Bus)" : (busTried_ ? "none: " + busError_ : "not opened yet")},
          {"scheduled", std::move(p)},
          {"delivered", std::move(d)}};
}

}  // namespace qv
