/*
 * Finds a free stamped name, renames the main file to it, and only then moves the side files under
 * the same new name.
 */
#include "platform/core/move_aside.h"

#include <ctime>
#include <string>

namespace qv {

namespace {
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}
}  // namespace

std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, std::error_code& ec,
                                                   std::initializer_list<const char*> sideSuffixes) {
  const std::string stem = file.string() + ".corrupt-" + UtcStamp();
  std::filesystem::path target = stem;
  // A second file within the same second gets "-2". A failed check also ends the search.
  for (int n = 2; std::filesystem::exists(target, ec); ++n) target = stem + "-" + std::to_string(n);
  // Clears what the search left, so `ec` speaks for the rename alone.
  ec.clear();
  std::filesystem::rename(file, target, ec);
  if (ec) return std::nullopt;
  for (const char* suffix : sideSuffixes) {
    const std::filesystem::path side = file.string() + suffix;
    // A separate code, so a side file that will not move does not turn the finished main move into
    // a failure.
    std::error_code sideEc;
    if (std::filesystem::exists(side, sideEc)) std::filesystem::rename(side, target.string() + suffix, sideEc);
  }
  return target;
}

}  // namespace qv
