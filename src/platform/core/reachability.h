// Whether the network is reachable; scripts and tests can force it off.
#pragma once

namespace qv {

class Reachability {
 public:
  // The desktop has no cheap, honest link probe, so it reports reachable unless forced offline;
  // a request that still fails reports its own error.
  static bool IsReachable();
  static void SetForcedOffline(bool offline);
  static bool forcedOffline();
};

}  // namespace qv
