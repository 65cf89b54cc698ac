#pragma once
// A 32-bit premultiplied ARGB pixel surface in memory (alpha in the top
// byte, then red, green, blue), for code that works on pixels outside cairo.
#include <cstdint>
#include <vector>

namespace zelvar::argb_surface {

struct argb_surface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // in pixels
  std::vector<uint32_t> pixels;
};

// Every pixel 0; raises std::bad_alloc when the pixels cannot be allocated.
argb_surface create(int32_t width, int32_t height);

}  // namespace zelvar::argb_surface
