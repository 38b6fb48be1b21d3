/*
 * Picks the folder for the player's data and remembers one override for the whole process.
 * SetDataDir stores a folder only once it exists, and DataDir falls back to the default while
 * nothing is stored.
 */
#include "platform/core/app_paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"

namespace qv {
namespace {
std::filesystem::path& Current() {
  static std::filesystem::path dir;
  return dir;
}
}  // namespace

std::filesystem::path AppPaths::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "quorvel";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "quorvel";
  return std::filesystem::path("quorvel-data");
}

bool AppPaths::SetDataDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // An existing folder is no error for create_directories. On failure the folder set earlier stays
  // in force.
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    log::Errorf("AppPaths:SetDataDir => cannot create '{}': {}", dir.string(),
                ec ? ec.message() : std::string("not a directory"));
    return false;
  }
  Current() = dir;
  return true;
}

std::filesystem::path AppPaths::DataDir() {
  return Current().empty() ? DefaultDataDir() : Current();
}

}  // namespace qv
