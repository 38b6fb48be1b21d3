/*
 * One process-wide flag decides the answer: the network counts as reachable until SetForcedOffline
 * sets it.
 */
#include "platform/core/reachability.h"

namespace qv {
namespace {
bool gForcedOffline = false;
}

bool Reachability::IsReachable() { return !gForcedOffline; }
void Reachability::SetForcedOffline(bool offline) { gForcedOffline = offline; }
bool Reachability::forcedOffline() { return gForcedOffline; }

}  // namespace qv
