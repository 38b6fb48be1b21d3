/*
 * Keeps text ids in one JSON file, read afresh on each lookup and merged with ids that an earlier
 * failed write left in memory. GetOrKeep loads the map, looks the key up and, when it adds a
 * value, saves the whole map again. Load must run before Save because it sets canWrite_, which
 * stops GetOrKeep from overwriting a file that could be neither read nor moved aside.
 */
#include "platform/device/native_id_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/app_paths.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/move_aside.h"
#include "platform/core/safe_json.h"

namespace qv {
std::filesystem::path NativeIdStore::DefaultPath() { return AppPaths::DataDir() / "native_ids.json"; }

NativeIdStore::NativeIdStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string NativeIdStore::Get(const std::string& key) {
  // Even a plain lookup can move a corrupt file aside, because Load does so.
  const auto values = Load();
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::string NativeIdStore::GetOrKeep(const std::string& key, const std::string& candidate) {
  auto values = Load();
  auto it = values.find(key);
  // An empty stored value counts as missing and is replaced by the candidate.
  if (it != values.end() && !it->second.empty()) return it->second;
  if (candidate.empty()) return candidate;
  values[key] = candidate;
  // Load merged earlier unsaved ids into this map, so a successful save writes them too. Their
  // entries may stay in unsaved_, as a value in the file wins over them in the next Load.
  if (canWrite_ && Save(values)) {
    unsaved_.erase(key);
  } else {
    unsaved_[key] = candidate;
  }
  return candidate;
}

std::map<std::string, std::string> NativeIdStore::Load() {
  std::map<std::string, std::string> values;
  // Reset on each read, so writing resumes once the file is readable again.
  canWrite_ = true;
  std::error_code ec;
  if (std::filesystem::exists(path_, ec)) {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      // Never replace a file we could not read: it may hold the only copy of an id.
      log::Errorf("NativeIdStore:Load => cannot read '{}': {}", path_.string(), std::strerror(errno));
      canWrite_ = false;
    } else {
      const nlohmann::json doc = SafeJson::Parse(text.str(), path_.string());
      std::string problem;
      // An empty file ends here too, since empty text is not valid JSON.
      if (doc.is_discarded()) {
        problem = "not JSON";
      } else if (!doc.is_object()) {
        problem = "not a JSON object";
      } else {
        for (const auto& [k, v] : doc.items()) {
          if (!v.is_string()) {
            problem = "value of '" + k + "' is not text";
            break;
          }
          values[k] = v.get<std::string>();
        }
      }
      if (!problem.empty()) {
        // One bad value condemns the whole file, so entries read before it are dropped as well.
        values.clear();
        MoveAside(problem);
      }
    }
  }
  // Ids that could not be written earlier this run still count.
  for (const auto& [k, v] : unsaved_) values.try_emplace(k, v);
  return values;
}

bool NativeIdStore::Save(const std::map<std::string, std::string>& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [k, v] : values) doc[k] = v;
  const std::string text = SafeJson::Dump(doc, 2) + "\n";

  std::error_code ec;
  // A bare file name has no parent path and needs no folder made.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  // Temp file, fsync, rename, fsync of the folder: a crash leaves either the old file or the new one.
  std::string why;
  // Mode 0600 lets only the owning user read or write the ids.
  if (!WriteFileWhole(path_, text, &why, 0600)) {
    log::Errorf("NativeIdStore:Save => cannot write '{}' ({}); ids kept in memory for this run", path_.string(), why);
    return false;
  }
  return true;
}

void NativeIdStore::MoveAside(const std::string& why) {
  std::error_code ec;
  const auto moved = MoveFileAside(path_, ec);
  if (!moved) {
    log::Errorf("NativeIdStore:Load => '{}' is corrupt ({}) and cannot be moved aside: {}; left untouched",
                path_.string(), why, ec.message());
    // The corrupt file is still in place, so a save would destroy what it holds.
    canWrite_ = false;
    return;
  }
  movedAside_ = *moved;
  log::Errorf("NativeIdStore:Load => '{}' is corrupt ({}); moved to '{}', starting empty", path_.string(), why,
              moved->string());
}

}  // namespace qv
