#pragma once
// Converting the colours of PDF output into the colour space of one
// destination ICC profile. The transforms are made once per conversion and
// shared (no-cache flag), so colours may be converted on several threads.
// CMYK colours are taken to be in a CMYK destination's space already.
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "base/bytes.h"
#include "base/result.h"
#include "image/color_conversion.h"
#include "image/gray_to_k.h"
#include "image/icc_cache.h"
#include "image/lcms.h"
#include "pdf/color.h"
#include "pdf/object.h"

namespace zelvar::gir {
class graphics_object;
}

namespace zelvar::colorconv {

enum class colorconv_option : uint8_t { colorconv_opt_normal = 0, colorconv_opt_required_for_profile = 1 };

struct icc_ref {
  pdf::ref ref;
};
struct implicit_ref_to_output_intent {
  pdf::color::colorspace space;
};
struct dest_profile_not_embedded {
  pdf::color::colorspace space;
};
using colorconv_dest_profile_ref = std::variant<icc_ref, implicit_ref_to_output_intent, dest_profile_not_embedded>;

struct to_rgb {
  lcms::transform from_srgb;
  lcms::transform from_cmyk;
};
struct to_cmyk {
  lcms::transform from_srgb;
  gray_to_k::gray_to_k gray_to_k;
};
struct to_gray {
  lcms::transform from_srgb;
  lcms::transform from_cmyk;
};
using colorconv_transforms = std::variant<to_rgb, to_cmyk, to_gray>;

struct colorconv {
  ::zelvar::colorconv::colorconv_option colorconv_option = ::zelvar::colorconv::colorconv_option::colorconv_opt_normal;
  ::zelvar::colorconv::colorconv_dest_profile_ref colorconv_dest_profile_ref;
  lcms::profile colorconv_dest_profile;
  color_conversion::rendering_intent colorconv_rendering_intent =
      color_conversion::rendering_intent::relative_colorimetric_bpc;
  ::zelvar::colorconv::colorconv_transforms colorconv_transforms;
};

enum class simple_colorconv_dest : uint8_t {
  icc_ref = 0,
  implicit_ref_to_output_intent = 1,
  dest_profile_not_embedded = 2,
  no_color_conversion = 3,
};

// The Little CMS intent and flags of a rendering intent (no cache always,
// black-point compensation for the _bpc forms).
std::pair<lcms::rendering_intent, lcms::flags> rendering_intent_to_lcms(color_conversion::rendering_intent i);

// Errors: "unknown color space", "unsupported " and the space's name, the
// ICC cache's errors, "could not create color transform".
result<colorconv_transforms> make_colorconv(const log::log& g, const resource::loader::loader& l,
                                            const icc_cache::icc_cache& c, const lcms::profile& dest,
                                            color_conversion::rendering_intent intent);

// An rgb, cmyk or gray colour as converted components; other colours are
// returned as they are.
pdf::color::color convert_pdf_color(const colorconv& cc, const pdf::color::color& color);

// The tree with every fill and stroke colour that allows conversion
// converted (in text objects too). Transparency groups that ask for an RGB
// blending space blend in the destination's space instead; soft masks,
// images and form XObjects are left to their own writers. Unchanged
// subtrees are shared with the input, not copied.
gir::graphics_object convert_graphics_object(const colorconv& cc, const gir::graphics_object& g);

// n palette entries of R, G, B through the transform from sRGB; raises
// "palette index out of range" when the bytes are too few.
bytes::bytes convert_palette(const colorconv& cc, int n, const bytes::bytes& palette);

simple_colorconv_dest simple_dest(const colorconv& cc);

}  // namespace zelvar::colorconv
