// Small pieces shared by the home and its popups: the interaction blocker, the "not available"
// alert, the theme background picture and a full-screen popup root.
#pragma once

#include <string>

namespace qv {

class AppPopup;
class GameObject;
class Image;

namespace MetaSkin {

// The popup layer's interaction blocker, transparent.
void ShowBlocker(bool show);
// The alert for a service a later release brings (shop, login, leaderboard…).
void ShowNotAvailable();
// "Images/Themes/<theme>/bg" of the current theme.
std::string ThemeBackgroundPath();

}  // namespace MetaSkin
}  // namespace qv
