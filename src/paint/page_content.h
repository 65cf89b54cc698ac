#pragma once
// Painting boxes in CSS painting order. A top-level box of a page becomes a
// stacking-context tree; each node is painted layer by layer: its own
// backgrounds and borders, the contexts of negative stack levels, the
// backgrounds of in-flow blocks, floats, its own inline content, the inline
// content of in-flow blocks, then the contexts of level 0 and above. Around
// each box the opacity group, the CSS transform, the clip rectangle, the
// content rotation and the overflow clip nest in one fixed order.
//
// Painting builds drawings and writes nothing. Painters a box needs that
// are not built yet (text and inline content, replaced content, filters,
// shadows, background images) fail with a program
// error naming what is missing: a page is never drawn with parts left out.
// Walks of deeply nested boxes continue on fresh stacks.
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/style/style.h"
#include "gir/gir.h"
#include "image/color_conversion.h"
#include "pack/paginator/pack.h"
#include "paint/artifacts.h"
#include "paint/stacking_context.h"
#include "writepdf/metadata.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}
namespace zelvar::images {
struct images;
}

namespace zelvar::writepdf {

// The per-page settings every painter needs.
struct write_info0 {
  const log::log* log = nullptr;
  const resource::loader::loader* loader = nullptr;
  const images::images* images = nullptr;
  metadata::color_options color_opts = metadata::color_options::use_true_black;
  color_conversion::color_conversion color_conversion = color_conversion::color_conversion_none{};
  bool strip_transparency = false;
  matrix::matrix page_transform = matrix::identity();  // identity inside a transparency group
};

}  // namespace zelvar::writepdf

namespace zelvar::writepdf::page_content {

// The areas fixed backgrounds are positioned against.
struct bg_areas {
  pack::areas::area fixed_area;
  std::optional<pack::areas::area> fixed_bleed_area;
};

enum class maybe_suppress_svg_filter : std::uint8_t { suppress_svg_filter, do_not_suppress_svg_filter };

// The painting context of a box.
struct write_info {
  write_info0 info0;
  bool mark_content = false;
  bool mark_artifacts = false;
  page_content::bg_areas bg_areas;
  std::vector<css::style::style_ptr> text_decos;  // nearest decorating ancestor first
  // From this content's coordinates to those of the enclosing page content
  // or group; bookkeeping for painters, never drawn itself.
  matrix::matrix transform = matrix::identity();
  std::vector<std::pair<double, double>> clips;  // horizontal intervals text is trimmed to
  maybe_suppress_svg_filter suppress_svg_filter = maybe_suppress_svg_filter::do_not_suppress_svg_filter;
};

struct self_bg {};
struct self_inline {};
struct inflow_nonpositioned_blocklevel_descendants_bg {};
struct nonpositioned_floating_descendants {};
struct inflow_nonpositioned_blocklevel_descendants_inline {};
struct descendant_stacking_context {
  stacking_context::sc_level level = 0;
};
using descendants_layer = std::variant<inflow_nonpositioned_blocklevel_descendants_bg, nonpositioned_floating_descendants,
                                       inflow_nonpositioned_blocklevel_descendants_inline, descendant_stacking_context>;
struct descendants {
  descendants_layer layer;
};
using layer = std::variant<self_bg, self_inline, descendants>;
struct all_layers {};
struct single_layer {
  page_content::layer layer;
};
using layers = std::variant<all_layers, single_layer>;

using drawings = std::vector<gir::graphics_object>;

// A whole node as a stacking context under `label`, with its opacity group;
// appended to `out`.
void paint_sc_node(const write_info& ctx, stacking_context::sc_label label, const stacking_context::sc_node& node,
                   drawings& out);
// The node's drawing for the layers asked, appended to `out`.
void paint_box_node(const layers& which, const write_info& ctx, stacking_context::sc_label label,
                    const stacking_context::sc_node& node, drawings& out);
// One top-level box of a page in full.
void paint_top_box(const write_info& ctx, const pack::box& box, drawings& out);

// The padding box with the inner border radii, and the clips with its
// horizontal extent in front.
std::pair<gir::subpath, std::vector<std::pair<double, double>>> overflow_clip(
    const used_style::used_style& u, double x, double y, double w, double h,
    const std::vector<std::pair<double, double>>& clips);

// The page-level matrix: the body's rotation and its scale (1 / s), the
// scale applied first; none without either. A scale of 0 raises
// "float.'/': division by zero".
std::optional<matrix::matrix> page_transform(pack::zelvar_rotate_body rotation, std::optional<double> scaled,
                                             double right, double top);
// T then content then rest, with T kept from leaking into rest by a
// save/restore only where both draw something.
gir::graphics_object transform_then(const gir::graphics_object& t, const gir::graphics_object& content,
                                    const gir::graphics_object& rest);

}  // namespace zelvar::writepdf::page_content
