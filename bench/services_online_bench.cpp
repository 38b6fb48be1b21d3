// The per-frame cost of the online services: writing the analytics queue (empty and full), a
// frame of the notification centre with a full schedule, and scheduling the background set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "platform/core/app_paths.h"
#include "services/analytics/analytics_event_queue.h"
#include "services/notifications/app_notifications.h"
#include "services/notifications/desktop_notification_center.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

std::filesystem::path Folder() {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qv-online-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    AppPaths::SetDataDir(d);
    return d;
  }();
  return dir;
}

// One event and the frame's write of the queue at the given fill.
void BM_QueueEventAndWrite(benchmark::State& state) {
  AnalyticsEventQueue::ResetForTests();
  std::filesystem::remove(Folder() / AnalyticsEventQueue::kFileName);
  const size_t fill = static_cast<size_t>(state.range(0));
  AnalyticsEventQueue* q = &AnalyticsEventQueue::Get();
  for (auto _ : state) {
    if (q->size() > fill + 10 || q->size() + 1 < fill) {
      state.PauseTiming();
      AnalyticsEventQueue::ResetForTests();
      std::filesystem::remove(Folder() / AnalyticsEventQueue::kFileName);
      q = &AnalyticsEventQueue::Get();
      while (q->size() + 1 < fill) q->Enqueue("analytics", "fill", "p", "1");
      q->Pump(0);
      state.ResumeTiming();
    }
    q->Enqueue("analytics", "level_achieved_5", "level", "5");
    q->Pump(0);  // writes (no server set, so nothing is sent)
  }
  state.counters["queued"] = static_cast<double>(q->size());
  AnalyticsEventQueue::ResetForTests();
  std::filesystem::remove(Folder() / AnalyticsEventQueue::kFileName);
}
BENCHMARK(BM_QueueEventAndWrite)->Arg(1)->Arg(AnalyticsEventQueue::kCapacity)->Unit(benchmark::kMicrosecond);

// A frame of the notification centre with a full schedule (no notification due).
void BM_NotificationCentreFrame(benchmark::State& state) {
  Folder();
  DesktopNotificationCenter::ResetForTests();
  DesktopNotificationCenter::useDesktopService = false;
  auto& c = DesktopNotificationCenter::Get();
  for (size_t i = 0; i < DesktopNotificationCenter::kMaxPending; ++i) {
    NativeNotification n;
    n.identifier = "QV_Bench_" + std::to_string(i);
    n.secondsFromNow = 86400 + static_cast<int64_t>(i);
    c.Schedule(n);
  }
  double t = 0;
  for (auto _ : state) {
    t += 1.0 / 60;
    c.Tick(t);
  }
}
BENCHMARK(BM_NotificationCentreFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
