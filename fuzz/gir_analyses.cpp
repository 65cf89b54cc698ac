// fuzz-libs: zelvar_gir
// Builds drawings and paths from bytes (any double bit pattern, so NaN and
// infinities too, and nests up to a hundred thousand deep) and runs them
// through clip extents, simplification, the invisible-text layer and the
// path boxes: nothing may crash, and every box returned is finite or absent.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input_reader.h"

#include "geom/gir_path_bbox.h"
#include "gir/gir_clip.h"
#include "gir/gir_invisible_text.h"
#include "gir/gir_simplify.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir;

// Small integers most of the time, raw bit patterns sometimes.
class reader : public fuzzing::input_reader {
 public:
  using input_reader::input_reader;
  // Members of a braced list are evaluated left to right, so the first coordinate takes the
  // earlier bytes and an input always gives the same point.
  matrix::point pt() { return {num(), num()}; }
};

// Answers every font query with the same id and the same box, without looking at the font
// reference, so a null reference will do. Only upem varies, set once per input by the fuzz target.
struct fonts_stub : gir_text_bbox::font_provider {
  std::int64_t upem = 1000;
  fonts::font_id get_glyph_font_id(const fonts::font_ref&, std::uint32_t) const override { return 1; }
  gir_text_bbox::font_box glyph_font_box(const fonts::font_ref&) const override { return {0, -200, 500, 800, upem}; }
};

// Aborts on a NaN or infinite box, which the fuzzer then reports as a crash.
void check(const gir_bbox::bbox& b) {
  if (!gir_bbox::is_finite(b)) std::abort();
}

void check(const gir_bbox::corners& c) { check(gir_bbox::from_corners(c)); }

// One byte chooses a rectangle or a path, and a second, read after the start point, chooses the
// degenerate cap or a list of segments. Once the input is used up each byte reads as 0, so the
// result is a rectangle at (-64, -64) with both sizes -64.
subpath read_subpath(reader& r) {
  if (r.byte() % 4 == 0) return rect{r.pt(), r.num(), r.num()};
  const matrix::point start = r.pt();
  if (r.byte() % 8 == 0) return moveto{start, degenerate_square_cap{}};
  std::vector<path_segment_op> ops;
  // 0 to 5 segments; an empty list is a wanted case too.
  const int n = r.byte() % 6;
  for (int i = 0; i < n; ++i) {
    if (r.byte() % 2) ops.push_back(lineto{r.pt()});
    else ops.push_back(curveto{r.pt(), r.pt(), r.pt()});
  }
  return moveto{start, segments{ops, r.byte() % 2 == 0}};
}

}  // namespace

// Runs the input as a small stack program: each turn reads an opcode byte, may pop operands, and
// pushes exactly one object. What is left on the stack at the end becomes the drawing that is
// analysed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader r(data, size);
  fonts_stub fonts;
  // Tries a font of zero units per em for one byte value in four, and also for an empty input,
  // whose first byte reads as 0.
  fonts.upem = r.byte() % 4 == 0 ? 0 : 1000;
  const fonts::font_ref font{nullptr};
  std::vector<graphics_object> stack;
  // An empty stack yields the empty drawing, so no opcode has to check the depth before it takes
  // operands.
  auto pop = [&stack]() {
    if (stack.empty()) return empty();
    graphics_object g = stack.back();
    stack.pop_back();
    return g;
  };
  int ops = 0;
  int nesting_budget = 100000;  // deep enough to matter, bounded per input
  // Each turn uses at least one byte, and the counter stops the loop after 3999 turns however long
  // the input is.
  while (!r.done() && ++ops < 4000) {
    switch (r.byte() % 14) {
      case 0: {
        const subpath s = read_subpath(r);
        gir_path_bbox::path_bbox_gs gs{{r.num(), r.num(), r.num(), r.num(), r.num(), r.num()}, r.num(),
                                       pdf::content::stroke_linecap(r.byte() % 3),
                                       pdf::content::stroke_linejoin(r.byte() % 3), r.num()};
        // The box may be absent, but when there is one both its geometry and its stroke part must
        // be finite.
        if (auto b = gir_path_bbox::subpath_bbox(gs, r.byte() % 2, s)) {
          check(b->geometry);
          check(b->stroke);
        }
        stack.push_back(path_object{{s}, std::nullopt, path_paint_op(r.byte() % 6)});
        break;
      }
      case 1: stack.push_back(path_object{{read_subpath(r)}, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop}); break;
      case 2: stack.push_back(save(pop())); break;
      case 3: {
        // The newer object is popped in its own statement so that the order is fixed: a stack of
        // A, B becomes A followed by B. Two pops as arguments of one call could run in either
        // order.
        graphics_object b = pop();
        stack.push_back(append(pop(), b));
        break;
      }
      case 4: stack.push_back(concat_matrix({r.num(), r.num(), r.num(), r.num(), r.num(), r.num()})); break;
      case 5: {
        // The pattern is named "P", the same name that is passed to clip_extents below, so this
        // fill refers to a name known there.
        const std::uint8_t k = r.byte();
        if (k % 4 == 0) stack.push_back(graphics_state{set_line_width{r.num()}});
        else if (k % 4 == 1) stack.push_back(graphics_state{set_miter_limit{r.num()}});
        else if (k % 4 == 2) stack.push_back(graphics_state{set_alpha_fill{r.num()}});
        else stack.push_back(graphics_state{set_color_fill{pdf::color::pattern{"P"}, {}}});
        break;
      }
      case 6: {
        soft_mask_for_transparency_group mask = none{};
        // The mask is popped before the group: with A, B on the stack, B becomes the mask and A
        // the group's content.
        if (r.byte() % 3 == 0) mask = soft_mask_from_group{{pop(), std::nullopt, {}}, alpha{}};
        stack.push_back(transparency_group{{pop(), std::nullopt, transparency_group_colorspace(r.byte() % 2)}, mask});
        break;
      }
      case 7: {
        // 0 to 3 copies of a single glyph, all with the same two numbers.
        glyph_list glyphs(r.byte() % 4, shown_glyph{font.font.get(), 1, r.num(), r.num()});
        stack.push_back(text_object{{text_state{set_text_font_and_size{1, r.num()}},
                                     text_state{set_text_render_mode{pdf::content::text_render_mode(r.byte() % 5)}},
                                     text_position{move_text_position{r.pt()}},
                                     text_show{show_strings{fonts::identity_encoding{}, css::box::writing_mode(r.byte() % 2), font, glyphs, {}}}}});
        break;
      }
      case 8:
        stack.push_back(gir::filter{zelvar::filter::filter_funcs{{css::filter_props::blur{r.num()}}},
                                    zelvar::filter::is_svg{{r.num(), 0, 0, r.num(), r.num(), r.num()}},
                                    css::filter_props::resolution_auto{}, {},
                                    maybe_add_invisible_text(r.byte() % 2), pop()});
        break;
      case 9: stack.push_back(annotated{pop(), marked_artifact{}}); break;
      case 10:
        stack.push_back(image_xobject_do{{"I1"}, from_image_id{{}, std::nullopt, {}}});
        break;
      case 11: {
        // Deep nesting: up to 100,000 saves or left appends.
        const int n = std::min(nesting_budget, (r.byte() % 4) * 25000);
        nesting_budget -= n;
        graphics_object g = pop();
        const bool saves = r.byte() % 2;
        for (int i = 0; i < n; ++i) g = saves ? save(g) : append(g, graphics_state{set_line_width{1}});
        stack.push_back(g);
        break;
      }
      case 12:
        stack.push_back(form_xobject_do{{"Fm1"}, form_xobject{empty(), {r.num(), r.num(), r.num(), r.num(), r.num(), r.num()}, {r.pt(), r.pt()}}});
        break;
      default: stack.push_back(text_state{set_character_spacing{r.num()}}); break;
    }
  }
  // The const tree is used again after clip_extents, by the simplifier, the invisible-text pass
  // and the comparison with itself. The stack has been moved from and must not be read after this.
  const graphics_object tree = to_graphics_object(std::move(stack));
  std::optional<gir_clip::clip_area> area;
  // The parity of the size decides, not a byte of the stream, which may be used up by now: odd
  // sizes start from a bounded area, even ones from none.
  if (size % 2) area = gir_clip::clip_area{100, 0, 0, 100};
  // Forms and filters keep their groups, so no internal error may come out.
  const auto result = gir_clip::clip_extents({"P"}, area, tree, fonts);
  // A missing extent is a valid answer; one that is present must be finite, as must each box
  // recorded for a pattern or a soft mask.
  if (result.extent) check(*result.extent);
  for (const auto& [name, c] : result.extents.pattern_extents) check(c);
  for (const auto& [name, c] : result.extents.soft_mask_extents) check(c);
  (void)gir_simplify::simplify_object(result.pruned);
  (void)gir_simplify::simplify_object(tree);
  (void)gir_invisible_text::invisible_text(save(tree));
  (void)(tree == tree);
  return 0;
}
