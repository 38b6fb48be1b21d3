// The ads and games-service stand-ins used until (or unless) a real one is set.
#include <memory>

#include "platform/core/log.h"
#include "services/ads_service.h"
#include "services/games_service.h"

namespace qv {
namespace {
// The slot is built on its first use and handed out by reference, so Current reads, and Set
// replaces, the same pointer.
std::shared_ptr<AdsService>& AdsSlot() {
  static std::shared_ptr<AdsService> slot = std::make_shared<AdsService>();
  return slot;
}
std::shared_ptr<GamesService>& GamesSlot() {
  static std::shared_ptr<GamesService> slot = std::make_shared<GamesService>();
  return slot;
}
}  // namespace

// The reference borrows from the slot. Set may destroy the object behind it when the slot was the
// last owner, so fetch it again rather than keep it.
AdsService& AdsService::Current() { return *AdsSlot(); }
void AdsService::Set(std::shared_ptr<AdsService> service) {
  AdsSlot() = service ? std::move(service) : std::make_shared<AdsService>();
}

void GamesService::Activate(bool debugLogging) {
  log::Infof("GamesService:Activate => desktop stand-in (debug log {})", debugLogging ? "on" : "off");
}
void GamesService::Authenticate(bool manual, std::function<void(int)> completion) {
  log::Infof("GamesService:Authenticate => not signed in ({} sign-in; no games service on this platform)",
             manual ? "manual" : "automatic");
  // The answer comes before Authenticate returns, so a caller must have its own state ready first.
  if (completion) completion(kStatusNotSignedIn);
}
void GamesService::ReportScore(const std::string&, int64_t, std::function<void(bool)> completion) {
  if (completion) completion(false);
}
void GamesService::ShowLeaderboards() { log::Info("GamesService:ShowLeaderboards => not signed in"); }

GamesService& GamesService::Current() { return *GamesSlot(); }
void GamesService::Set(std::shared_ptr<GamesService> service) {
  GamesSlot() = service ? std::move(service) : std::make_shared<GamesService>();
}

}  // namespace qv
