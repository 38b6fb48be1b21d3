// What the frame loop needs from a platform: events in, frames out.
#pragma once

#include <string>

namespace qv {

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the platform (window, renderer, event queue); false with a log line when it cannot.
  virtual bool Open() = 0;
  // Handles the pending platform events; false once the player asked to quit.
  virtual bool PollEvents() = 0;
  // Draws the current frame and shows it.
  virtual void RenderFrame() = 0;
  // Writes the current frame to a PNG file; false with a log line on failure.
  virtual bool SaveScreenshot(const std::string& path) = 0;

  // Frame timing: a window follows the real clock, headless steps a fixed time.
  virtual bool realTime() const = 0;
  // True when presenting a frame already waits for the display (vsync), so the loop need not sleep.
  virtual bool pacedByDisplay() const = 0;
};

}  // namespace qv
