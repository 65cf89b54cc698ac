#pragma once
// Drawing a decoded image into a 32-bit premultiplied ARGB surface, with its
// colours converted to sRGB through Little CMS when it carries a profile or
// is gray or CMYK, and splitting a surface back into an RGB image with a
// separate alpha. Pixels are words: alpha in bits 24-31, then red, green,
// blue (bytes B, G, R, A in memory). Creating and marking cairo surfaces
// take the process-wide lock; the pixel loops and transforms take none.
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "image/argb_surface.h"
#include "image/icc_cache.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/loader.h"

typedef struct _cairo_surface cairo_surface_t;

namespace zelvar::image_surface {

struct pixel_access {
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
  uint32_t* data = nullptr;
};

// One drawing target: its pixels and the mark that they changed.
class surface {
 public:
  virtual ~surface() = default;
  virtual pixel_access pixels() = 0;
  virtual void mark_dirty() = 0;
};

// Makes surfaces of one kind, every pixel 0.
class surface_kind {
 public:
  virtual ~surface_kind() = default;
  virtual std::unique_ptr<surface> create(int width, int height) const = 0;
};

// cairo image surfaces (ARGB32); a failed creation raises an error naming
// cairo's status.
class cairo_kind final : public surface_kind {
 public:
  std::unique_ptr<surface> create(int width, int height) const override;
};
// The cairo surface behind a surface of cairo_kind (a new reference).
cairo_surface_t* cairo_surface_of(surface& s);

class argb_kind final : public surface_kind {
 public:
  std::unique_ptr<surface> create(int width, int height) const override;
};
// The pixels behind a surface of argb_kind.
argb_surface::argb_surface& argb_surface_of(surface& s);

result<std::unique_ptr<surface>> draw_image_surface(const surface_kind& kind, const log::log& g,
                                                    const resource::loader::loader& l, const icc_cache::icc_cache& c,
                                                    const image::image& im);
// The surface must be at least as large as the image ("surface too small
// for image" is a program error).
result<std::unique_ptr<surface>> draw_image_surface_sized(const surface_kind& kind, const log::log& g,
                                                          const resource::loader::loader& l,
                                                          const icc_cache::icc_cache& c, const image::image& im,
                                                          int width, int height);

// Unpremultiplied RGB and alpha (only when some pixel is not opaque), sRGB.
result<image::image> split_argb_surface(const argb_surface::argb_surface& s);

}  // namespace zelvar::image_surface
