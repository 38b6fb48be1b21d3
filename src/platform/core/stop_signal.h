// Ctrl-C and SIGTERM: noted by a handler and acted on by the frame loop and the script reader, so a
// running script stops at once with the conventional status (130 or 143).
#pragma once

namespace qv {

class StopSignal {
 public:
  // Installs the handlers for SIGINT and SIGTERM (without SA_RESTART, so a waiting read returns).
  static void Install();
  // The signal that asked the program to stop, or 0.
  static int Pending();
  // 128 + the pending signal, or 0 when none came.
  static int ExitCode();
  // Forgets a pending signal (tests).
  static void Clear();
  // Notes a signal as the handler would (tests).
  static void Raise(int signal);
};

}  // namespace qv
