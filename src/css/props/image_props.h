#pragma once
// "zelvar-image-magic": how an element's images are placed and embedded
// (whole coordinates, ICC profiles ignored, JPEG copied or recompressed,
// other images converted to JPEG). Unknown words in the list are dropped,
// not refused; the value needs no computing.
#include <compare>
#include <optional>

#include "css/syntax/css.h"
#include "css/syntax/one_of.h"

namespace zelvar::css::image_props {

using jpeg_none = keyword_alt<struct jpeg_none_tag>;
using jpeg_verbatim = keyword_alt<struct jpeg_verbatim_tag>;
struct recompress_jpeg {
  int quality = 0;  // 0 to 100
  friend bool operator==(const recompress_jpeg&, const recompress_jpeg&) = default;
  friend auto operator<=>(const recompress_jpeg&, const recompress_jpeg&) = default;
};
struct source_jpeg_option : one_of<jpeg_none, jpeg_verbatim, recompress_jpeg> {
  using one_of::one_of;
};

using nonjpeg_none = keyword_alt<struct nonjpeg_none_tag>;
struct convert_to_jpeg {
  std::optional<int> quality;  // 0 to 100
  friend bool operator==(const convert_to_jpeg&, const convert_to_jpeg&) = default;
  friend auto operator<=>(const convert_to_jpeg&, const convert_to_jpeg&) = default;
};
struct source_nonjpeg_option : one_of<nonjpeg_none, convert_to_jpeg> {
  using one_of::one_of;
};

struct zelvar_image_magic {
  bool snap_to_integer_coords = false;
  bool ignore_icc_profile = false;
  source_jpeg_option source_jpeg = jpeg_none{};
  source_nonjpeg_option source_nonjpeg = nonjpeg_none{};
  friend bool operator==(const zelvar_image_magic&, const zelvar_image_magic&) = default;
  friend auto operator<=>(const zelvar_image_magic&, const zelvar_image_magic&) = default;
};
using spec_zelvar_image_magic = zelvar_image_magic;

std::optional<zelvar_image_magic> parse_zelvar_image_magic(const value& v);

}  // namespace zelvar::css::image_props
