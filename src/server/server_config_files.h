// The server-side settings sent with every authentication: the application settings
// ("app_config.json", an AppConfig) and the ad rules ("ads_config.json", an AdsConfig) of a folder.
// A file is read again when it changes; a missing or broken file leaves its part out of the
// answer (the game keeps its local settings), with a log line.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace qv::server {

class ServerConfigFiles {
 public:
  explicit ServerConfigFiles(std::filesystem::path folder);

  // The current contents as records' JSON; none when the file is missing or broken.
  std::optional<nlohmann::ordered_json> AppConfig();
  std::optional<nlohmann::ordered_json> AdsConfig();

 private:
  struct Watched {
    std::filesystem::path path;
    bool seen = false;  // stamp below is valid
    std::filesystem::file_time_type mtime{};
    uintmax_t size = 0;
    std::optional<nlohmann::ordered_json> json;
  };
  std::optional<nlohmann::ordered_json> Current(Watched& w, bool ads);

  std::mutex mutex_;
  Watched app_;
  Watched ads_;
};

}  // namespace qv::server
