// The launch scene "LaunchScene": the theme's background, the logo, the progress bar LaunchManager
// fills and the installed version; and the popups the launch may show.
#pragma once

namespace qv {

void RegisterLaunchScene();
// Lets the launch show the real update and privacy popups (tests of the bare launch leave them out).
void InstallLaunchPopups();

}  // namespace qv
