// The desktop notification centre on a real session D-Bus: a private dbus-daemon and a small
// notification service in the test deliver, number and click a notification; a click from the
// service credits the coins once, a click on an id the game never got changes nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <systemd/sd-bus.h>

#include "services/notifications/app_notifications.h"
#include "services/online/online_fixture.h"
#include "state/arrear_bonus_store.h"

namespace qv::onlinetest {
namespace {

// A private session bus for the test process.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[512];
    std::string line;
    ssize_t n;
    while (line.find('\n') == std::string::npos && (n = read(fds[0], buf, sizeof buf)) > 0) line.append(buf, n);
    close(fds[0]);
    if (auto nl = line.find('\n'); nl != std::string::npos) address_ = line.substr(0, nl);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// org.freedesktop.Notifications as a desktop provides it: Notify answers a new id; the test asks
// it to report a click (ActionInvoked) for any id.
class FakeNotificationService {
 public:
  // `ownName` false: another program on the bus that only pretends (its clicks must not count).
  FakeNotificationService(const std::string& address, bool ownName = true) {
    if (sd_bus_new(&bus_) < 0) return;
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) return;
    if (ownName && sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0) return;
    sd_bus_add_object(bus_, nullptr, "/org/freedesktop/Notifications", &FakeNotificationService::OnMessage, this);
    ready_ = true;
    thread_ = std::thread([this] {
      while (!stop_) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          while (sd_bus_process(bus_, nullptr) > 0) {
          }
          for (uint32_t id : clicks_)
            sd_bus_emit_signal(bus_, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "ActionInvoked", "us", id, "default");
          clicks_.clear();
        }
        sd_bus_wait(bus_, 20000);
      }
    });
  }
  ~FakeNotificationService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  bool ready() const { return ready_; }
  void Click(uint32_t id) {
    std::lock_guard<std::mutex> lock(mu_);
    clicks_.push_back(id);
  }
  std::vector<std::string> Summaries() {
    std::lock_guard<std::mutex> lock(mu_);
    return summaries_;
  }

 private:
  static int OnMessage(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* s = static_cast<FakeNotificationService*>(self);
    if (!sd_bus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return 0;
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    uint32_t replaces = 0;
    if (sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body) < 0) return 0;
    s->summaries_.push_back(summary ? summary : "");
    return sd_bus_reply_method_return(m, "u", static_cast<uint32_t>(40 + s->summaries_.size()));
  }
  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<uint32_t> clicks_;
  std::vector<std::string> summaries_;
};

// Frames while the other process answers: the bus is real, so each frame leaves it a moment.
bool FramesUntil(HeadlessHarness& h, const std::function<bool()>& done, int maxFrames = 1500) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    h.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

TEST_F(OnlineTest, DesktopNotificationsGoThroughTheSessionBusAndAClickCreditsOnce) {
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon on this machine";
  FakeNotificationService service(bus.address());
  ASSERT_TRUE(service.ready());
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  DesktopNotificationCenter::ResetForTests();
  DesktopNotificationCenter::useDesktopService = true;
  bool raised = false;
  DesktopNotificationCenter::raiseWindow = [&raised] { raised = true; };

  NativeNotification n;
  n.identifier = "QV_Daily_0";
  n.title = "Coins <b>&</b> more";
  n.message = "Collect them";
  n.rewardCoins = "250";
  NativeBridge::Plugin().scheduleNotification(n);
  auto& center = DesktopNotificationCenter::Get();
  ASSERT_TRUE(FramesUntil(*h, [&center] { return !center.delivered().empty() && center.delivered()[0].serviceId != 0; }));
  EXPECT_TRUE(center.serviceAvailable());
  EXPECT_EQ(center.delivered()[0].shownVia, "desktop");
  EXPECT_EQ(service.Summaries(), (std::vector<std::string>{"Coins &lt;b&gt;&amp;&lt;/b&gt; more"}));

  const uint32_t id = center.delivered()[0].serviceId;
  FakeNotificationService impostor(bus.address(), false);
  ASSERT_TRUE(impostor.ready());
  impostor.Click(id);     // not the notification service
  service.Click(999);  // not ours
  FramesUntil(*h, [] { return false; }, 100);
  EXPECT_FALSE(GameHelper::ArrearBonus);
  service.Click(id);
  service.Click(id);
  ASSERT_TRUE(FramesUntil(*h, [] { return GameHelper::ArrearBonus.has_value(); }));
  FramesUntil(*h, [] { return false; }, 100);
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 250);
  EXPECT_TRUE(raised);
  EXPECT_TRUE(center.delivered()[0].clicked);

  DesktopNotificationCenter::ResetForTests();
  DesktopNotificationCenter::raiseWindow = nullptr;
  if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace qv::onlinetest
