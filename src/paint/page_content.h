#pragma once
// Painting boxes in CSS painting order. A top-level box of a page becomes a
// stacking-context tree; each node is painted layer by layer: its own
// backgrounds and borders, the contexts of negative stack levels, the
// backgrounds of in-flow blocks, floats, its own inline content, the inline
// content of in-flow blocks, then the contexts of level 0 and above. Around
// each box the opacity group, the CSS transform, the clip rectangle, the
// content rotation and the overflow clip nest in one fixed order.
//
// Painting builds drawings and writes nothing but the document's resource
// tables, where images are named as they are drawn. Painters a box needs
// that are not built yet (SVG) fail with a program error naming what is
// missing: a page is never drawn with parts left out. Filtered content and
// blurred text shadows become filter nodes for the output to rasterise.
// Walks of deeply nested boxes continue on fresh stacks.
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "css/style/style.h"
#include "filter/kind.h"
#include "gir/gir.h"
#include "image/color_conversion.h"
#include "pack/paginator/box.h"
#include "pack/paginator/pack.h"
#include "paint/artifacts.h"
#include "paint/stacking_context.h"
#include "paint/text.h"
#include "paint/text_deco.h"
#include "prepack/bg.h"
#include "prepack/used_style.h"
#include "writepdf/form_xobject.h"
#include "writepdf/image.h"
#include "writepdf/metadata.h"
#include "writepdf/pattern.h"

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

// The document's resource tables, in the order painting threads them: image
// XObjects, form XObjects, patterns. One set per written document; painters
// name what they draw here and the objects are written after the pages.
struct resource_tables {
  image::image_xobjects images = image::new_image_xobjects("I");
  form_xobject::form_xobjects forms = form_xobject::new_form_xobjects("Fm");
  pattern::pattern_map patterns = pattern::new_pattern_map("Pat");
};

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
  // Where images are named; painting an image without tables is a program
  // error.
  resource_tables* tables = nullptr;
  // Where the page's text finds its glyphs' subfonts; none looks each up.
  text::subfont_memo* subfonts = nullptr;
};

// A copy of a context, made only where a node changes it. Its room is left
// as it is until then: an empty std::optional of a context is zero-filled
// first (half a kilobyte), and every box and layer painted sets one or two
// aside that nearly all leave empty.
class changed_context {
 public:
  changed_context() noexcept {}
  changed_context(const changed_context&) = delete;
  changed_context& operator=(const changed_context&) = delete;
  ~changed_context() {
    if (made_) get().~write_info();
  }
  // The copy made from `from`. Every caller assigns at most once, so the
  // branch that sets a copy made before is not reached today; it is kept so
  // that a second assignment stays sound rather than leaking the first.
  changed_context& operator=(const write_info& from) {
    if (made_) {
      get() = from;
    } else {
      ::new (static_cast<void*>(room_)) write_info(from);
      made_ = true;
    }
    return *this;
  }
  explicit operator bool() const { return made_; }
  write_info& operator*() { return get(); }
  const write_info& operator*() const { return get(); }
  write_info* operator->() { return &get(); }

 private:
  write_info& get() { return *std::launder(reinterpret_cast<write_info*>(room_)); }
  const write_info& get() const { return *std::launder(reinterpret_cast<const write_info*>(room_)); }
  alignas(write_info) unsigned char room_[sizeof(write_info)];
  bool made_ = false;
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
// The node's drawing for the layers asked, appended to `out`; a block's
// drawing goes through `css_filter` when one is given (a span reads its
// own).
void paint_box_node(const layers& which, const write_info& ctx, stacking_context::sc_label label,
                    const stacking_context::sc_node& node, drawings& out,
                    const filter::filter_kind* css_filter = nullptr);
// One top-level box of a page in full; the box is read, not copied, while
// it is painted.
void paint_top_box(const write_info& ctx, const pack::box& box, drawings& out);

// The padding box with the inner border radii, and the clips with its
// horizontal extent in front.
std::pair<gir::subpath, std::vector<std::pair<double, double>>> overflow_clip(
    const used_style::used_style& u, double x, double y, double w, double h,
    const std::vector<std::pair<double, double>>& clips);

// ---- A whole page ----

// The page's drawing: paper background, page border and body background,
// the body boxes in stacking order under the body's rotation and scale, the
// page-margin boxes and the printer marks. Both marking flags are set
// exactly when the document has a structure tree. A scale of 0 raises
// "float.'/': division by zero". The text's glyphs find their subfonts
// through `subfonts` when one is given (see write_page_gir).
gir::graphics_object paint_page(const write_info0& info, const pack::packed_page& page, bool mark_content,
                                bool mark_artifacts, resource_tables& tables,
                                text::subfont_memo* subfonts = nullptr);

// The layers of a box's background (colour and images) over its border box
// (x, y top-left, w, h), with the given used style and layer list; appended
// to `out` as artifacts without type: shadows, colour, image and gradient
// layers. The layers of a box whose content is turned a quarter turn with it.
void paint_backgrounds(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                       const std::vector<prepack::bg>& layers, const used_style::box_rect& r, drawings& out,
                       bool rotate_content = false);

// ---- Inline content ----

using graphemes = std::vector<fonts::grapheme>;

// The items of a line (or of a span, or a paragraph's lines and floats) in
// the order given, appended to `out`; `state` is the decoration state
// before them, and is left as the state after them. `style` is the
// enclosing box's or span's. The state is threaded through in place: a
// state handed in and answered by value left a moved-from copy to free at
// every line, span and inline box.
void paint_line_content(const write_info& ctx, const css::style::style& style, const graphemes* ellipsis,
                        stacking_context::sc_label label, std::span<const stacking_context::inline_item> items,
                        drawings& out, text_deco::text_deco_accum& state);
// One inline box (a span) with its backgrounds, borders, content and the
// decorations that close it; `state` is left as the state after the span.
void paint_nested_spanbox(const write_info& ctx, stacking_context::sc_label label,
                          const stacking_context::sc_node& node, drawings& out, text_deco::text_deco_accum& state);
// One run of shaped text, its ellipsis cut and its marking.
void write_charsbox(const write_info& ctx, const css::style::style& s, const graphemes* ellipsis,
                    const pack::charsbox& c, drawings& out);

// The runs of a chars box cut to the clip interval [x0, x1] with the
// ellipsis put where text was cut: the last run that starts inside keeps
// its longest prefix that fits with the ellipsis after it, and the first
// run that ends inside its longest suffix that fits with the ellipsis
// before it; runs wholly outside are dropped. Each prefix and suffix is
// measured from running sums, so a long line costs one pass.
std::vector<text::text_segment> cut_runs_for_ellipsis(const std::vector<text::text_segment>& runs,
                                                      const graphemes& ellipsis, double x0, double x1,
                                                      bool right_to_left, bool vertical, double font_size,
                                                      double letter_spacing);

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
