// The desktop's keyed id store behind the native bridge: ids kept apart from the preference store,
// so a wiped preference store gets the same player and device ids back.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qv {

class NativeIdStore {
 public:
  // <data folder>/native_ids.json
  static std::filesystem::path DefaultPath();

  explicit NativeIdStore(std::filesystem::path path = DefaultPath());

  // The value kept under `key`; when none is kept, `candidate` is kept and returned. An empty
  // candidate is returned but never kept, so a blank id cannot stick for good. When the file cannot
  // be written the value is still kept for this run (in this object), with an error line.
  std::string GetOrKeep(const std::string& key, const std::string& candidate);

  // The value kept under `key`, or empty.
  std::string Get(const std::string& key);

  // Diagnostics
  const std::filesystem::path& path() const { return path_; }
  // Where a corrupt file was moved to by the last read, or empty.
  const std::filesystem::path& movedAsidePath() const { return movedAside_; }

 private:
  // Reads the file on every call, so several holders of the same file never overwrite each other.
  std::map<std::string, std::string> Load();
  bool Save(const std::map<std::string, std::string>& values);
  void MoveAside(const std::string& why);

  std::filesystem::path path_;
  std::filesystem::path movedAside_;
  bool canWrite_ = true;  // false while the file on disk could be neither read nor moved aside
  std::map<std::string, std::string> unsaved_;  // kept only in memory when the file cannot be written
};

}  // namespace qv
