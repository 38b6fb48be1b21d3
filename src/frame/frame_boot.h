// Start-up of the frame layer: sorting layers, the sound hooks, popup templates, automation.
#pragma once

namespace qv {

class Engine;

// The sorting layers the frame's canvases and clips use, in draw order; a lower layer that needs
// layers of its own sets the whole list after this.
void SetFrameSortingLayers();

// The frame's popup templates and template component types.
void RegisterFrameTemplates();

// Registers what the frame layer offers the running game; call once after the engine exists.
void BootFrame(Engine& engine);

}  // namespace qv
