// Start-up of the analytics, social login and notification services: their slots in the launch,
// the application object and the scene-manager base, their persistent objects and dump sections.
#pragma once

namespace qv {

void BootOnlineServices();
// The dump's "analytics", "login" and "notifications" sections.
void AddOnlineDumpSections();

}  // namespace qv
