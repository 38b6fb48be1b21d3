// A rendered text bitmap: RGBA8, straight alpha, rows top to bottom.
#pragma once
#include <cstddef>

#include <cstdint>
#include <vector>

namespace qv {

struct TextImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  bool empty() const { return width <= 0 || height <= 0; }
  size_t bytes() const { return rgba.size(); }
};

}  // namespace qv
