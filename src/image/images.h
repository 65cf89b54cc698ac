#pragma once
// The handles of the document image cache that drawings refer to: an image
// by its number, and pixels the system generated itself. Generated pixels
// are shared, never copied, and compare by identity.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "image/image.h"

namespace zelvar::images {

struct image_id {
  std::int64_t number = 0;
  image::image_info info;
  std::string source;
  friend bool operator==(const image_id&, const image_id&) = default;
  friend auto operator<=>(const image_id&, const image_id&) = default;
};

// Pixel stores owned by the image layer.
struct rgba_bytes_store;
struct argb_surface_store;
struct decoded_image_store;

template <class T>
struct pixels_handle {
  std::shared_ptr<const T> pixels;
  friend bool operator==(const pixels_handle& a, const pixels_handle& b) { return a.pixels == b.pixels; }
  friend std::strong_ordering operator<=>(const pixels_handle& a, const pixels_handle& b) {
    return std::compare_three_way{}(a.pixels.get(), b.pixels.get());
  }
};

using rgba_bytes = pixels_handle<rgba_bytes_store>;
using argb_surface = pixels_handle<argb_surface_store>;
using decoded_image = pixels_handle<decoded_image_store>;
using image_internal = std::variant<rgba_bytes, argb_surface, decoded_image>;

}  // namespace zelvar::images
