// A real window: resizable portrait window with a GPU renderer, mouse and touch input, app focus.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <SDL.h>

#include "platform/backend/backend.h"
#include "platform/core/math.h"

namespace qv {

class Engine;
class DrawListPainter;

class SdlBackend : public Backend {
 public:
  // The window opens at this size in window points (pixels on screens without HiDPI scaling).
  SdlBackend(Engine& engine, int windowWidth = 540, int windowHeight = 960);
  ~SdlBackend() override;

  bool Open() override;
  bool PollEvents() override;
  void RenderFrame() override;
  bool SaveScreenshot(const std::string& path) override;
  bool realTime() const override { return true; }
  bool pacedByDisplay() const override { return vsync_; }

  SDL_Window* window() const { return window_; }

 private:
  void UpdateScreenSize();
  Vec2 MouseToPixels(int x, int y) const;
  void HandleEvent(const SDL_Event& e, bool& running);
  int PointerIdFor(SDL_FingerID finger);

  Engine& engine_;
  int windowWidth_;
  int windowHeight_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<DrawListPainter> painter_;
  bool vsync_ = false;
  bool sdlOpen_ = false;
  bool mouseDown_ = false;
  std::map<SDL_FingerID, int> fingers_;  // touch finger -> pointer id
};

}  // namespace qv
