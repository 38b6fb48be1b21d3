// Opens a web page or a mail address in the desktop's own handler (browser, mail program).
#pragma once

#include <string>

namespace qv {

class UrlOpener {
 public:
  // Only http, https and mailto addresses are opened; anything else (or a malformed address) is
  // refused with a log line. The address goes to the handler as one argument, never through a shell.
  static bool Open(const std::string& address);
  static bool IsAllowed(const std::string& address);

  // Auto: launch in a window run, only log in a headless one.
  enum class Mode { Auto, LogOnly, Launch };
  static void SetMode(Mode mode);
  // The handler program, looked up on PATH; "xdg-open" unless a test swaps it.
  static void SetLauncher(std::string program);

  // The last address accepted this run (opened or logged), or empty.
  static const std::string& lastOpened();
  // Blocks until every launched handler has exited (tools and tests).
  static void WaitForLaunched();
};

}  // namespace qv
