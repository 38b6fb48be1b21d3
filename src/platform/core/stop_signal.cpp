/*
 * A handler notes the signal number in one flag, which the rest of the program polls.
 */
#include "platform/core/stop_signal.h"

#include <signal.h>

#include <csignal>

namespace qv {
namespace {
volatile std::sig_atomic_t g_pending = 0;

extern "C" void NoteStopSignal(int signal) {
  // The first signal is kept; later ones are ignored until Clear.
  if (g_pending == 0) g_pending = signal;
}
}  // namespace

void StopSignal::Install() {
  struct sigaction sa {};
  sa.sa_handler = NoteStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal::Pending() { return g_pending; }
// SIGINT is 2, giving 130; SIGTERM is 15, giving 143.
int StopSignal::ExitCode() { return g_pending ? 128 + g_pending : 0; }
void StopSignal::Clear() { g_pending = 0; }
void StopSignal::Raise(int signal) { NoteStopSignal(signal); }

}  // namespace qv
