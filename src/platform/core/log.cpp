/*
 * Stores each line in a bounded ring, then passes it to spdlog if it reaches the console level.
 * Ring and level are function statics, built on first use, so logging already works during static
 * initialisation.
 */
#include "platform/core/log.h"

#include <deque>

#include <spdlog/spdlog.h>

namespace qv::log {
namespace {
constexpr size_t kRecentCap = 512;
std::deque<std::string>& Ring() {
  static std::deque<std::string> ring;
  return ring;
}
Level& ConsoleLevel() {
  static Level level = Level::Info;
  return level;
}
}  // namespace

void Write(Level level, std::string_view line) {
  auto& ring = Ring();
  ring.emplace_back(line);
  // The 513th line pushes out the oldest.
  if (ring.size() > kRecentCap) ring.pop_front();
  if (level < ConsoleLevel()) return;
  switch (level) {
    // The line goes in as an argument, so braces inside it print as plain text.
    case Level::Debug: spdlog::debug("{}", line); break;
    case Level::Info: spdlog::info("{}", line); break;
    case Level::Warn: spdlog::warn("{}", line); break;
    case Level::Error: spdlog::error("{}", line); break;
  }
}

std::vector<std::string> Recent() { return {Ring().begin(), Ring().end()}; }
void ClearRecent() { Ring().clear(); }
bool RecentContains(std::string_view needle) {
  for (const auto& l : Ring())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}
void SetConsoleLevel(Level level) {
  ConsoleLevel() = level;
  // spdlog filters too, and must be opened for debug lines; for higher levels Write has already
  // done the dropping.
  spdlog::set_level(level == Level::Debug ? spdlog::level::debug : spdlog::level::info);
}

}  // namespace qv::log
