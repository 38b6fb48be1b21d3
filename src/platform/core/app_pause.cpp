/*
 * Keeps one process-wide paused flag and calls the game's hook only when a report changes it.
 */
#include "platform/core/app_pause.h"

#include "platform/core/log.h"

namespace qv {
namespace {
AppPause::Hook& HookSlot() {
  static AppPause::Hook hook;
  return hook;
}
bool gPaused = false;
}  // namespace

void AppPause::SetOnPause(Hook hook) { HookSlot() = std::move(hook); }

void AppPause::Report(bool paused) {
  if (paused == gPaused) return;
  // Set before the hook runs, so paused() already gives the new state inside it.
  gPaused = paused;
  log::Infof("AppPause:Report => {}", paused ? "background" : "foreground");
  // Copy first: the hook may replace itself.
  if (Hook hook = HookSlot()) hook(paused);
}

bool AppPause::paused() { return gPaused; }

void AppPause::Reset() {
  gPaused = false;
  HookSlot() = nullptr;
}

}  // namespace qv
