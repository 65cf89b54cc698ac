#pragma once
// What a drawing needs to know of an image: its description and the soft
// mask of a generated image. Compared field by field.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom/real.h"

namespace zelvar::image {

struct image_info {
  std::int64_t width = 0, height = 0;
  geom::real resolution_x, resolution_y;  // dots per inch
  int orientation = 1;                    // EXIF orientation 1..8
  int components = 0;
  bool alpha = false;
  int depth = 8;
  std::string compression;
  friend bool operator==(const image_info&, const image_info&) = default;
  friend auto operator<=>(const image_info&, const image_info&) = default;
};

// The soft mask of a generated image: one alpha byte per pixel.
struct image_smask {
  std::int64_t image_smask_width = 0, image_smask_height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> image_smask_alpha;
  friend bool operator==(const image_smask& a, const image_smask& b) {
    return a.image_smask_width == b.image_smask_width && a.image_smask_height == b.image_smask_height &&
           (a.image_smask_alpha == b.image_smask_alpha ||
            (a.image_smask_alpha && b.image_smask_alpha && *a.image_smask_alpha == *b.image_smask_alpha));
  }
  friend std::strong_ordering operator<=>(const image_smask& a, const image_smask& b) {
    if (auto c = a.image_smask_width <=> b.image_smask_width; c != 0) return c;
    if (auto c = a.image_smask_height <=> b.image_smask_height; c != 0) return c;
    if (a.image_smask_alpha == b.image_smask_alpha) return std::strong_ordering::equal;
    if (!a.image_smask_alpha || !b.image_smask_alpha)
      return a.image_smask_alpha ? std::strong_ordering::greater : std::strong_ordering::less;
    return *a.image_smask_alpha <=> *b.image_smask_alpha;
  }
};

}  // namespace zelvar::image
