#pragma once
// Gradients as PDF shadings: the stops of one gradient in one colour model
// and grouped into intervals, with mid stops where a straight interpolation
// of the end colours would be wrong (a conversion into another model, or
// premultiplied interpolation between different alphas).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "css/syntax/color.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "pdf/object.h"
#include "resource/loader.h"
#include "geom/matrix.h"
#include "pdf/function.h"
#include "pdf/pattern.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/gradient_stop.h"

namespace zelvar::writepdf::pattern::gradient {

using gradient_stop::normal_stop;

enum class gradient_colorspace : std::uint8_t { rgb, cmyk, gray };
enum class color_interpolation : std::uint8_t { normal_color_interpolation, premultiplied_color_interpolation };
enum class spread_method : std::uint8_t { spreadmethod_pad, spreadmethod_repeat, spreadmethod_reflect };

struct linear {
  double vector_start_x = 0, vector_start_y = 0, vector_end_x = 0, vector_end_y = 0;
  friend bool operator==(const linear&, const linear&) = default;
};
// The start circle first.
struct radial {
  double radial_x0 = 0, radial_y0 = 0, radial_r0 = 0, radial_x1 = 0, radial_y1 = 0, radial_r1 = 0;
  friend bool operator==(const radial&, const radial&) = default;
};
using gradient_type = std::variant<linear, radial>;

// A gradient as CSS backgrounds and SVG paints hand it over.
struct gradient_description {
  gradient_type type;
  std::vector<gradient_stop::stop> stops;
  spread_method spread = spread_method::spreadmethod_pad;
  matrix::matrix transform;
};

struct interval {
  normal_stop start_stop;
  std::vector<normal_stop> mid_stops;
  normal_stop end_stop;
  friend bool operator==(const interval&, const interval&) = default;
};

struct stop_context {
  const log::log& g;
  const resource::loader::loader& l;
  const css::color::colors& rules;
  const icc_cache::icc_cache& cache;
};

// Nothing for fewer than two stops.
std::pair<std::vector<interval>, gradient_colorspace> normal_stop_intervals(
    const stop_context& c, const std::optional<colorconv::colorconv>& conversion,
    const std::vector<gradient_stop::stop>& stops, color_interpolation interpolation);

// RGB or CMYK, by the stops.
gradient_colorspace stops_colorspace(const css::color::colors& rules, const std::vector<gradient_stop::stop>& stops);
normal_stop to_normal_stop(const stop_context& c, gradient_colorspace model, const gradient_stop::stop& s);

// The stop at fraction i / n between the two; ends of different kinds raise.
normal_stop interpolate_stop_color_normal(const normal_stop& a, const normal_stop& b, int i, int n);
normal_stop interpolate_stop_color_premul(const normal_stop& a, const normal_stop& b, int i, int n);

// floor(255 * v + 0.5) per colour component.
std::vector<std::int64_t> stop_sample(const normal_stop& s);
std::vector<pdf::number> stop_tints(const gradient_stop::stop& s, const std::vector<css::color::color_rule>& rules);

// ---- Shading functions ----

// A function as an object of its own: streams longer than 80 bytes are
// compressed when the document compresses, shorter ones never are.
pdf::ref write_function_object(bool compress, const pdf::function::function& f, pdf::pdf_writer& w);
// Equal functions of one gradient share one object.
using function_refs = std::vector<std::pair<pdf::function::function, pdf::ref>>;
pdf::ref write_shared_function_object(bool compress, const pdf::function::function& f, function_refs& written,
                                      pdf::pdf_writer& w);

struct function_at_offset {
  double start_offset = 0;
  pdf::function::function function;
};
function_at_offset interval_function(const interval& iv);

// Which shading the pattern gets: axial or radial for pad gradients, a
// function-based one (with its Domain, Matrix and the normalised gradient
// its program works on) for repeat and reflect.
struct axial_or_radial_shading {};
struct function_based_shading {
  pdf::pattern::function_based_shading_domain domain;
  pdf::pattern::function_based_shading_matrix matrix;
  gradient_type normalised;
};
using shading_type = std::variant<axial_or_radial_shading, function_based_shading>;

// ---- DeviceN spaces of named-colour gradients ----

// The tint transform from n tints (values[i] the alternate components of
// colourant i) to the alternate space: 1 - sum t(1 - c) per component when
// additive, sum t c when subtractive.
std::string devicen_tint_program(const std::vector<std::vector<double>>& values, bool additive);

// The DeviceN space of these colourants (sorted by name), found in the
// map or written once; gives its reference.
pdf::ref devicen_colorspace(const log::log& g, const resource::loader::loader& l, bool compress,
                            const std::vector<css::color::color_rule>& sorted_rules,
                            const std::optional<colorconv::colorconv>& conversion,
                            const device_colors::device_colors& dc, const icc_cache::icc_cache& cache,
                            colorspace::colorspace_map& m, pdf::pdf_writer& w);

// What a shading dictionary needs of its gradient.
struct gradient_shading {
  gradient::shading_type shading_type;
  pdf::ref function;
  pdf::color::colorspace colorspace;
};

struct shading_context {
  const log::log& g;
  const resource::loader::loader& l;
  bool compress = true;
  const css::color::colors& rules;
  const device_colors::device_colors& dc;
  const icc_cache::icc_cache& cache;
  const std::optional<colorconv::colorconv>& conversion;  // only when the pattern converts
};

// The kind, function and colour space of the gradient's shading. `extent`
// is the box the pattern paints, in the space after the gradient's
// transform; a repeating or reflecting gradient needs it, or its Domain is
// one point. A gradient whose stops are all named colours with rules (at
// most 27 names) is painted in their DeviceN space; a pad gradient with
// fewer than two stops raises
// "write_gradient_shading_function: no functions". Nothing here fails
// otherwise: a colour without a transform takes its fallback, so there is
// no error to hand back.
gradient_shading write_gradient_shading_function(const shading_context& c, const gradient_description& gradient,
                                                 color_interpolation interpolation,
                                                 const std::optional<std::pair<matrix::point, matrix::point>>& extent,
                                                 colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::pattern::gradient
