/*
 * Holds an exclusive flock for as long as the descriptor stays open. fd_ is set only after the
 * lock is taken, so it doubles as the held flag and tells the destructor what to close. The file's
 * text only feeds the message of a refused start.
 */
#include "platform/core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::filesystem::path InstanceLock::DefaultPath(const std::filesystem::path& dataDir) { return dataDir / "quorvel.lock"; }

bool InstanceLock::Acquire(const std::filesystem::path& file, std::string* why) {
  // Once held, a further call succeeds without looking at `file`.
  if (fd_ >= 0) return true;
  // Not truncated on open, since that would erase the holder's note before the lock is won.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = "cannot open the lock file '" + file.string() + "': " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before pread and close can change errno.
    const int err = errno;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (err == EWOULDBLOCK) {
      std::string holder = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      *why = "held by " + (holder.empty() ? std::string("another process") : holder);
    } else {
      *why = "cannot lock '" + file.string() + "': " + std::strerror(err);
    }
    return false;
  }
  // Who holds it, for the message a second start shows; the lock itself does not depend on this.
  const std::string text = "process " + std::to_string(::getpid()) + "\n";
  // Emptied first, so a shorter id leaves no digits of a longer one behind.
  const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
  static_cast<void>(noted);
  fd_ = fd;
  return true;
}

}  // namespace qv
