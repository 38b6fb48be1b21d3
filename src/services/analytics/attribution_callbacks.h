// The attribution service's answers about the install: the media source goes to the game server.
#pragma once

#include <string>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"
#include "state/app_default.h"

namespace qv {

class AttributionCallbacks : public PersistentSingleton<AttributionCallbacks, AppManager> {
 public:
  static constexpr const char* kObjectName = "AttributionCallbacks";
  static AttributionCallbacks& Host();

  static inline std::string ConversionDataStr;
  static inline std::string AttributionDataStr;

  void didReceiveConversionData(const std::string& conversionData);
  void didReceiveConversionDataWithError(const std::string& error);
  void onAppOpenAttribution(const std::string& attributionData);
  void onAppOpenAttributionFailure(const std::string& error);
  void OnMediaSourceAttributionUpdatedOnServer(const AppDefault::MiscResponseData& respData);
};

}  // namespace qv
