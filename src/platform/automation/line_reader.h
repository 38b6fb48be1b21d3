// Lines from a file descriptor (standard input) as they arrive: waits for each without spinning and
// gives up at the end of input or when the program is asked to stop.
#pragma once

#include <optional>
#include <string>

namespace qv {

class LineReader {
 public:
  struct Line {
    std::string text;      // without the line break; cut at kMaxLineBytes
    bool tooLong = false;  // the line was longer than kMaxLineBytes
  };

  LineReader(int fd, size_t maxLineBytes) : fd_(fd), max_(maxLineBytes) {}

  // The next line; nothing at the end of input, on a read error (`error()` tells) or when a stop
  // signal came (StopSignal).
  std::optional<Line> Next();
  const std::string& error() const { return error_; }

 private:
  int fd_;
  size_t max_;
  std::string buffer_;
  bool skipping_ = false;  // the rest of an over-long line is dropped
  bool eof_ = false;
  std::string error_;
  Line pending_;
};

}  // namespace qv
