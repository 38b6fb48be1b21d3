#include "platform/automation/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/stop_signal.h"

namespace qv {

std::optional<LineReader::Line> LineReader::Next() {
  for (;;) {
    // A whole line in the buffer?
    const size_t nl = buffer_.find('\n');
    if (nl != std::string::npos || (eof_ && (!buffer_.empty() || skipping_))) {
      std::string part = buffer_.substr(0, nl);
      buffer_.erase(0, nl == std::string::npos ? buffer_.size() : nl + 1);
      if (!skipping_) pending_.text += part;
      skipping_ = false;
      Line line = std::move(pending_);
      pending_ = Line{};
      return line;
    }
    // Keep at most the limit of a long line and note that it was cut.
    if (!skipping_ && pending_.text.size() + buffer_.size() > max_) {
      pending_.text += buffer_.substr(0, max_ - pending_.text.size());
      pending_.tooLong = true;
      skipping_ = true;
    }
    if (skipping_) buffer_.clear();
    if (eof_) return std::nullopt;
    if (StopSignal::Pending()) return std::nullopt;

    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);  // wakes now and then to see a stop signal
    if (ready < 0 && errno != EINTR) {
      error_ = std::string("cannot read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error_ = std::string("cannot read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) {
      eof_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace qv
