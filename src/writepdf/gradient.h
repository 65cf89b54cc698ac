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
#include "base/result.h"
#include "pdf/function.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/gradient_stop.h"

namespace zelvar::writepdf::pattern::gradient {

using gradient_stop::normal_stop;

enum class gradient_colorspace : std::uint8_t { rgb, cmyk, gray };
enum class color_interpolation : std::uint8_t { normal_color_interpolation, premultiplied_color_interpolation };
enum class spread_method : std::uint8_t { spreadmethod_pad, spreadmethod_repeat, spreadmethod_reflect };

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

// What a shading dictionary needs of its gradient.
struct gradient_shading {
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

// The function and colour space of an axial or radial shading. Gradients
// in named colours (DeviceN spaces) and the repeat and reflect spreads
// (function-based shadings) fail naming what is not built yet; fewer than
// two stops raise "write_gradient_shading_function: no functions".
result<gradient_shading> write_gradient_shading_function(const shading_context& c,
                                                         const std::vector<gradient_stop::stop>& stops,
                                                         spread_method spread, color_interpolation interpolation,
                                                         colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::pattern::gradient
