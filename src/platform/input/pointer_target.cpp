/*
 * Every target takes a fresh serial at creation or on a bump, so two live targets tie in rank only
 * until their serials are compared.
 */
#include "platform/input/pointer_target.h"

#include "platform/input/input_system.h"

namespace qv {
namespace {
unsigned long long gNextSerial = 0;
}

PointerTarget::PointerTarget() : life_(std::make_shared<LifeToken>()), serial_(++gNextSerial) {}

PointerTarget::~PointerTarget() {
  // Holders of the token may outlive the target, so the flag drops first.
  life_->alive = false;
  if (registry_) registry_->RemoveTarget(*this);
}

void PointerTarget::BumpPointerSerial() { serial_ = ++gNextSerial; }

bool RanksAbove(const PointerTarget& a, const PointerTarget& b) {
  const PointerPlane pa = a.plane(), pb = b.plane();
  if (pa != pb) return pa > pb;
  const SortKey ka = a.sortKey(), kb = b.sortKey();
  if (DrawsBefore(kb, ka)) return true;
  if (DrawsBefore(ka, kb)) return false;
  return a.pointerSerial() > b.pointerSerial();
}

}  // namespace qv
