#pragma once
// What the box, inline and replaced-content painters of a page share: the
// context's marking flags, the even-odd clip every page clip uses, a box's
// used style (the zero style when layout left none), its borders, and the
// refusal of a painter that is not built yet.
#include <iterator>
#include <memory>
#include <optional>

#include "gir/gir.h"
#include "paint/artifacts.h"
#include "paint/filter_add.h"
#include "paint/page_content.h"
#include "prepack/used_style.h"

namespace zelvar::writepdf::page_content {

// The page fails with "<what> is not built yet" rather than being drawn
// without the part.
[[noreturn]] void not_built(const char* what);

marking marks_of(const write_info& ctx);
// `from`'s drawings appended to `out` and taken from `from`, which is left
// empty: a list gathered apart, given up where it is joined.
// Most such lists (a run's decorations) are empty, and the insertion is
// not called for them.
inline void move_onto(drawings& out, drawings& from) {
  if (from.empty()) return;
  out.insert(out.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}
gir::graphics_object clip_evenodd(const gir::subpath& s);

// A list of drawings for a part that mostly ends as one drawing or none (a
// span, a context's body, a block's layers): its room comes from a few
// lists kept per thread and goes back there when the list is done, rather
// than being allocated and freed for every such part. A list handed on
// whole (a compound takes it) leaves nothing to give back; its drawings,
// and the room it was lent with, are the taker's for the page tree's life.
// Taken and given back on the thread that paints, in the same scope.
class spare_drawings {
 public:
  spare_drawings();
  ~spare_drawings();
  spare_drawings(const spare_drawings&) = delete;
  spare_drawings& operator=(const spare_drawings&) = delete;
  drawings& operator*() { return list_; }
  drawings* operator->() { return &list_; }

 private:
  drawings list_;
};

const used_style::used_style& used_of(const pack::box& b);
const used_style::used_style& used_of(const std::shared_ptr<const used_style::used_style>& p);

// The box's borders as a layout artifact; nothing when none is drawn.
void draw_box_borders(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                      const used_style::box_rect& r, drawings& out);

// A box's or span's CSS filter around its drawing. A lone drop shadow
// becomes a rasterised shadow layer under the content, which stays vector,
// in an sRGB group; any other filter wraps the drawing in filter nodes when
// it needs them. `frame` is the turned frame of a vertical box, which the
// filter is computed in.
gir::graphics_object apply_box_filter(const write_info& ctx, const css::style::style& s, const filter::filter_kind& f,
                                      const std::optional<filter_add::separate_top_layer>& top,
                                      const std::optional<matrix::matrix>& frame, const gir::graphics_object& content);

// Whether a box's or span's background is sure to draw nothing: no box
// shadow, no image layer, a transparent colour. paint_backgrounds then
// leaves out the general way (background::draw_box_background), which
// would draw nothing; false is always a safe answer.
bool draws_no_background_layers(const css::style::style& s, const used_style::used_style& u,
                                const std::vector<prepack::bg>& layers);

// Whether a block is sure to draw nothing in its own backgrounds-and-borders
// layer, told from its style alone: no box shadow, no image layer, a
// transparent colour, no border drawn, and a content (not a table, row,
// column set or drawing) that adds nothing to the layer. For such a block
// the layer's general way (paint_box_node with a single self_bg layer)
// draws nothing; false is always a safe answer.
bool draws_no_background(const pack::box& b);

// Whether a box has content of its own for the self_inline layer: a
// paragraph, an image or a drawing. Any other content (blocks, a list, a
// table, ...) paints nothing there: its children have layers of their own.
bool holds_inline_content(const pack::box& b);

// The self_inline layer of a box: a paragraph's lines and floats, an image
// or a drawing.
void paint_self_inline(const write_info& ctx, stacking_context::sc_label label, const stacking_context::sc_node& node,
                       drawings& out);

// An image box's drawing: the image XObject named in the context's tables,
// placed and clipped; marked as the image's content item.
void paint_image_box(const write_info& ctx, const pack::box& box, const pack::imagebox& image, drawings& out);
// The placement matrix, rounded to whole numbers when the style asks for
// integer coordinates.
gir::graphics_object image_placement(const matrix::matrix& m, bool snap_to_integers);

}  // namespace zelvar::writepdf::page_content
