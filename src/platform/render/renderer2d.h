// Sprites, sorting layers, the camera and the sorted draw list.
#pragma once

namespace qv {

class Renderer2D {
 public:
};

}  // namespace qv
