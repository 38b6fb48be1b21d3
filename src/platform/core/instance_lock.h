// One running game per data folder: an advisory lock on a small file, held while the process lives
// and released by the system on exit, crash or kill.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // <data folder>/quorvel.lock
  static std::filesystem::path DefaultPath(const std::filesystem::path& dataDir);

  // Takes the lock without waiting; false with `why` ("held by process 123") when another process
  // holds it, or why the file cannot be made.
  bool Acquire(const std::filesystem::path& file, std::string* why);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qv
