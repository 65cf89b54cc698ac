/*
 * Allocates a zero-filled surface whose rows lie without padding; a negative side raises
 * std::bad_alloc before the casts could turn it huge.
 */
#include "image/argb_surface.h"

#include <cstddef>
#include <new>

namespace zelvar::argb_surface {

argb_surface create(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw std::bad_alloc();
  argb_surface s;
  s.width = width;
  s.height = height;
  s.stride = width;
  s.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return s;
}

}  // namespace zelvar::argb_surface
