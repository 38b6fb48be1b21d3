/*
 * Receives the attribution answers and passes the install's media source on to the game server. A
 * readable conversion report sets the local media source and leads to two player-data updates, one
 * with the source and one with the whole report text. App-open data is only kept and logged, and
 * failures are only logged.
 */
#include "services/analytics/attribution_callbacks.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "services/services_manager.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

AttributionCallbacks& AttributionCallbacks::Host() {
  if (AttributionCallbacks* c = Instance()) return *c;
  return *GameObject::Create(kObjectName)->AddComponent<AttributionCallbacks>();
}

void AttributionCallbacks::didReceiveConversionData(const std::string& conversionData) {
  log::Infof("AttributionCallbacks:didReceiveConversionData => {}", conversionData);
  // Kept before parsing, so even a report that cannot be read stays available as text.
  ConversionDataStr = conversionData;
  AppDefault::AttributionData data;
  if (!data.FromJsonText(conversionData)) {
    log::Warn("AttributionCallbacks:didReceiveConversionData => the report cannot be read; media source unchanged");
    return;
  }
  // The search covers the raw report and is case-sensitive. A status of "Non-organic" selects the
  // parsed media_source; the desktop's "Organic" report has no "Non" and gets the organic
  // constant.
  const std::string mediaSource = conversionData.find("Non") != std::string::npos
                                      ? data.media_source
                                      : std::string(AppConst::MediaSourceOrganic);
  // The local value is set before the request, so it does not wait for the server's answer.
  GameHelper::SetAttributionMediaSource(mediaSource);
  ServicesManager::UpdatePlayerData("media_source", mediaSource, std::string(ServicesManager::ActionSingleReplace), "",
                                    nullptr, nullptr);
  if (!conversionData.empty()) {
    GameHelper::MediaSourceAttribution = conversionData;
    WeakRef<AttributionCallbacks> self(this);
    // The answer may come after this object is gone, hence the weak reference.
    ServicesManager::UpdatePlayerData(
        "media_source_attribution", conversionData, std::string(ServicesManager::ActionSingleReplace), "",
        [self](const AppDefault::MiscResponseData& r) {
          if (AttributionCallbacks* c = self.get()) c->OnMediaSourceAttributionUpdatedOnServer(r);
        },
        nullptr);
  }
}

void AttributionCallbacks::didReceiveConversionDataWithError(const std::string& error) {
  log::Warnf("AttributionCallbacks:didReceiveConversionDataWithError => {}", error);
}

void AttributionCallbacks::onAppOpenAttribution(const std::string& attributionData) {
  log::Infof("AttributionCallbacks:onAppOpenAttribution => {}", attributionData);
  AttributionDataStr = attributionData;
}

void AttributionCallbacks::onAppOpenAttributionFailure(const std::string& error) {
  log::Warnf("AttributionCallbacks:onAppOpenAttributionFailure => {}", error);
}

// The local copies were set before the request went out, so the answer changes nothing here.
void AttributionCallbacks::OnMediaSourceAttributionUpdatedOnServer(const AppDefault::MiscResponseData&) {}

}  // namespace qv
