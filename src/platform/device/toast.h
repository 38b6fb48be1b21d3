// Short messages for the player ("toasts"): logged, and the last one kept for scripts and tests.
#pragma once

#include <string>

namespace qv {

class Toast {
 public:
  static void Show(const std::string& message);
  // The last message shown this run, or empty.
  static const std::string& last();
  static void Clear();
};

// Adds the "device" section (last toast, last opened address) to the automation state dump; safe
// to call more than once.
void RegisterDeviceDumpSection();

}  // namespace qv
