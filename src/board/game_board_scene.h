// Builds the board scene's objects and wires them into its GameBoardManager: background, tray,
// board canvas (top bar, star meter, middle area, help bar), tutorial panel, help highlight panel.
#pragma once

namespace qv {

class GameBoardManager;

class GameBoardScene {
 public:
  // Canvas units of the fixed rows, from the top and from the bottom.
  static constexpr float kTopBarUnits = 220;
  static constexpr float kStarRowUnits = 150;
  static constexpr float kTrayRowUnits = 250;
  static constexpr float kBottomBarUnits = 300;
  // Room kept under the help bar for a banner: the bar drops into it while no banner shows.
  static constexpr float kBannerRoomPhone = 150;
  static constexpr float kBannerRoomTablet = 100;
  // That room on this device, in canvas units; and in pixels on a screen of this size (a canvas
  // fitting the 1080×1920 reference into the screen), which is the banner's height.
  static float BannerRoomUnits();
  static float BannerRoomPx(float screenW, float screenH);

  // The sorting layers of the board scene, lowest first: the board's world layers under the UI, the
  // tutorial's layers above everything.
  static void SetSortingLayers();
  static void BuildObjects(GameBoardManager& m);
  // The tray's world scale that fits the screen (before any tablet banner scaling); `heightShare`
  // is the view's height over a 9:16 screen's.
  static float TrayScaleFor(float viewWidth, float heightShare);
  // Wider than 9:16: the board's canvas matches the screen's height instead of its width.
  static bool IsWide(int screenW, int screenH);
};

}  // namespace qv
