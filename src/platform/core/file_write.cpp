/*
 * Chooses a route by what already stands at the path: a device or pipe is opened and written
 * directly, anything else goes through a temporary file that is synced and then renamed over the
 * path. The rename is the one step that changes the target, so until it succeeds the old content
 * stays whole. Both routes send their bytes through WriteAll and hand failures back as text.
 */
#include "platform/core/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// A write may take fewer bytes than asked: if the first call takes 4 of 10, `done` becomes 4 and
// the next asks for 6. An interrupted call is repeated; empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string Failed(const char* step, const std::filesystem::path& p, int err) {
  return std::string("cannot ") + step + " '" + p.string() + "': " + std::strerror(err);
}

}  // namespace

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* why, int mode) {
  auto fail = [why](std::string text) {
    *why = std::move(text);
    return false;
  };
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    if (std::filesystem::is_directory(st)) return fail("'" + path.string() + "' is a folder");
    // Not waiting at the open: a pipe nobody reads would hold the game for ever.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(Failed("open", path, errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is blocking again by now; otherwise a full pipe would give EAGAIN, which
    // WriteAll counts as failure.
    const bool ok = WriteAll(fd, bytes);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    if (::close(fd) != 0 && ok) return fail(Failed("write", path, errno));
    if (!ok) return fail(Failed("write", path, err));
    return true;
  }

  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Kept in the target's folder because rename cannot cross file systems; the process id keeps two
  // processes apart.
  const std::filesystem::path temp = path.string() + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return fail(Failed("create", temp, errno));
  // Synced before the rename, or a power cut could leave the final name pointing at data that
  // never reached the disk.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  // Close can report a late write error; it counts only when nothing failed earlier, so the first
  // cause is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::filesystem::remove(temp, ec);
    return fail(Failed("write", temp, err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int renameErr = errno;
    std::filesystem::remove(temp, ec);
    return fail(Failed("replace", path, renameErr));
  }
  // The rename itself survives a power cut once the folder is synced.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace qv
