// "notifications list": the desktop notifications a data folder has pending (and lately delivered).
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/qvtool/commands.h"
#include "platform/core/app_paths.h"
#include "services/notifications/desktop_notification_center.h"

namespace qv::qvtool {
namespace {

// Prints the desktop notifications stored in a data folder as plain text tables. List has
// DesktopNotificationCenter read the file into a pending and a delivered list, then prints the
// pending ones and, with --delivered, the others as well. Utc turns the stored Unix seconds into
// readable times, so the output does not depend on the local time zone. A file that cannot be read
// gives a message and exit code 1.
std::string Utc(int64_t unix) {
  const std::time_t t = static_cast<std::time_t>(unix);
  std::tm tm{};
  // The variant with a caller's buffer, which uses no static storage. 0 becomes "1970-01-01
  // 00:00:00", 19 characters, which fits buf with room to spare.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

int List(const std::string& dataDir, bool withDelivered) {
  std::vector<DesktopNotification> pending, delivered;
  std::string why;
  const auto file = std::filesystem::path(dataDir) / DesktopNotificationCenter::kFileName;
  if (!DesktopNotificationCenter::ReadFile(file, pending, delivered, &why)) {
    std::cerr << "qvtool notifications list: " << why << "\n";
    return 1;
  }
  std::printf("%-20s %-22s %-7s %6s  %s\n", "due (UTC)", "identifier", "type", "coins", "title");
  // Rows keep the order ReadFile gave them; nothing is sorted here.
  for (const auto& n : pending)
    std::printf("%-20s %-22s %-7s %6s  %s\n", Utc(n.dueUnix).c_str(), n.identifier.c_str(), n.type.c_str(),
                n.coins.c_str(), n.title.c_str());
  std::printf("%zu pending\n", pending.size());
  if (withDelivered) {
    std::printf("\n%-20s %-22s %-8s %-7s  %s\n", "delivered (UTC)", "identifier", "via", "clicked", "title");
    for (const auto& n : delivered)
      std::printf("%-20s %-22s %-8s %-7s  %s\n", Utc(n.deliveredUnix).c_str(), n.identifier.c_str(),
                  n.shownVia.c_str(), n.clicked ? "yes" : "no", n.title.c_str());
    std::printf("%zu delivered\n", delivered.size());
  }
  return 0;
}

}  // namespace

void RegisterNotificationsCommands(CLI::App& app) {
  auto* group = app.add_subcommand("notifications", "the desktop notifications of a data folder");
  group->require_subcommand(1);
  auto* list = group->add_subcommand("list", "pending notifications, soonest first");
  // Both values are shared with the callback, which runs after this function has returned.
  auto dataDir = std::make_shared<std::string>(AppPaths::DefaultDataDir().string());
  auto delivered = std::make_shared<bool>(false);
  list->add_option("--data-dir", *dataDir, "the player's data folder")->capture_default_str();
  list->add_flag("--delivered", *delivered, "also the recently delivered ones");
  list->callback([dataDir, delivered] {
    const int rc = List(*dataDir, *delivered);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace qv::qvtool
