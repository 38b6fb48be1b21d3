// qvtool notifications list: the pending desktop notifications of a data folder, soonest first.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Runs the built tool through a shell, with stderr folded into stdout so that one string holds
// both. The pipe is read to its end before pclose, so a long output cannot leave the tool blocked
// on a full pipe.
std::string Qvtool(const std::string& args, int* status) {
  std::string out;
  FILE* p = popen((std::string(QV_QVTOOL_BIN) + " " + args + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status, not an exit code. It is unpacked below, and a tool ended by a
  // signal comes out as -1, which matches neither expected status.
  const int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(QvtoolNotificationsTest, ListsThePendingAndDeliveredAndRefusesAGarbledSchedule) {
  const auto dir = std::filesystem::temp_directory_path() / ("qvtool-notif-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool runs. 1767229200 is 01:00 UTC on 1 January 2026 and 1767294000 is 19:00, the clock times
  // looked for below.
  std::ofstream(dir / "notifications.json") << R"({"pending":[
    {"identifier":"QV_Timed_19_0","type":"Timed","title":"Evening puzzle","coins":"0","due_unix":1767294000},
    {"identifier":"QV_Hourly_0","type":"Hourly","title":"Free coins","coins":"50","due_unix":1767229200}],
   "delivered":[{"identifier":"QV_Daily_0","type":"Daily","title":"Daily","due_unix":1767225600,
    "delivered_unix":1767225601,"shown_via":"desktop","clicked":true}]})";
  int status = 0;
  std::string out = Qvtool("notifications list --delivered --data-dir " + dir.string(), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2026-01-01 01:00:00  QV_Hourly_0"), std::string::npos) << out;
  EXPECT_NE(out.find("2026-01-01 19:00:00  QV_Timed_19_0"), std::string::npos) << out;
  EXPECT_NE(out.find("2 pending"), std::string::npos);
  EXPECT_NE(out.find("QV_Daily_0             desktop  yes"), std::string::npos) << out;

  // Opening the file again truncates it, so only the broken text is left for the second run.
  std::ofstream(dir / "notifications.json") << "{ nope";
  out = Qvtool("notifications list --data-dir " + dir.string(), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("not a notification schedule"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
