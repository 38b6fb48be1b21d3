// Where this run keeps the player's data: set once by the app from --data-dir or the default.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

class AppPaths {
 public:
  // $XDG_DATA_HOME/quorvel, else ~/.local/share/quorvel (else ./quorvel-data when there is no home).
  static std::filesystem::path DefaultDataDir();

  // Sets the data folder and creates it when missing; false (with a log line) when it cannot be made.
  static bool SetDataDir(const std::filesystem::path& dir);
  // The folder set last, or the default when none was set.
  static std::filesystem::path DataDir();
};

}  // namespace qv
