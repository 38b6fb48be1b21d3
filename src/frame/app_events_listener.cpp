// The game's events: made once at start-up and kept for the whole process.
#include "frame/app_events_listener.h"

namespace qv {

EventNoPayload AppEventsListener::eventThemeUpdated;
EventUlongTwo AppEventsListener::eventTotalCoinsUpdated;
EventNoPayload AppEventsListener::eventBannerAdDisplayStatusUpdate;
EventBoolOne AppEventsListener::eventBannerAdLoadStatus;
EventNoPayload AppEventsListener::eventRemoveAdsPurchased;
EventInAppSuccessful AppEventsListener::eventInAppSuccessful;

}  // namespace qv
