// "FrameDemo": a small screen that shows the frame's widgets at work (an alert over a screen with
// a playing clip, the loader), for screenshots and a look by hand: build/quorvel --scene FrameDemo.
#pragma once

namespace qv {

inline constexpr const char* kFrameDemoScene = "FrameDemo";

// Registers the scene with the engine's scene manager.
void RegisterFrameDemoScene();

}  // namespace qv
