/*
 * Feeds small drawing trees to the clipper and checks what it returns: the pruned tree, the extent
 * of what stays visible, and the extents recorded for patterns and soft masks. Most tests compare
 * against a tree written out by hand; the last one generates random trees and works out the
 * expected paintings separately from their boxes. Tests outside text_fixture go through `run`,
 * which shares one font source between calls. The fixture builds its own for each test, so that
 * lookups can be counted from zero.
 */
#include <gtest/gtest.h>

#include <random>

#include "css/syntax/units.h"
#include "geom/gir_path_bbox.h"
#include "gir/gir_clip.h"
#include "support.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir_test;
using gir_bbox::bbox;
using gir_clip::clip_area;
using matrix::point;

// Clip rectangle (0, 0)-(100, 100): top, bottom, left, right.
const clip_area page{100, 0, 0, 100};

// `patterns` names the patterns whose extents are wanted; painting with a pattern not in the set
// records nothing. The static font source lives across calls, so tests that count lookups must not
// use this helper.
gir_clip::clip_result run(const graphics_object& g, std::set<std::string> patterns = {}) {
  static fake_fonts fonts;
  return gir_clip::clip_extents(patterns, page, g, fonts);
}

// Takes two opposite corners, whereas fill_box and box take an origin and a size: fill_box(90, 10,
// 20, 10) has corners(90, 10, 110, 20).
gir_bbox::corners corners(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y1}}; }

const graphics_object inside = fill_box(10, 10, 10, 10);
const graphics_object outside = fill_box(200, 10, 10, 10);

TEST(Clip, PathsTable) {
  // Spans x from 90 to 110 across the clip edge at 100. A path is kept or dropped by whole
  // subpaths, and its extent is not cut to the clip either.
  const graphics_object half = fill_box(90, 10, 20, 10);
  const graphics_object two = fill_nonzero_path({box(10, 10, 10, 10), box(200, 0, 5, 5)});
  // Same two subpaths as `two`, but the path also sets the clip. Here the subpath at 200 must stay
  // in the tree, though it adds nothing to the extent.
  const graphics_object two_clip = path_object{{box(10, 10, 10, 10), box(200, 0, 5, 5)}, clip_path_op::modify_clip_path_nonzero, path_paint_op::fill_nonzero};
  struct {
    const char* name;
    graphics_object in, pruned;
    std::optional<gir_bbox::corners> extent;
  } cases[] = {
      {"nothing inside", seq({fill_rgb(1, 0, 0), concat_matrix(matrix::scale(2, 2)), outside}),
       seq({fill_rgb(1, 0, 0), concat_matrix(matrix::scale(2, 2)), empty()}), std::nullopt},
      {"half outside kept whole", half, half, corners(90, 10, 110, 20)},
      {"clip then fill outside it", seq({clip_to_subpath(box(0, 0, 5, 5)), inside}),
       seq({clip_to_subpath(box(0, 0, 5, 5)), empty()}), std::nullopt},
      {"outside subpath goes", two, fill_box(10, 10, 10, 10), corners(10, 10, 20, 20)},
      {"clipping path keeps all", two_clip, two_clip, corners(10, 10, 20, 20)},
      {"save ends the clip", seq({save(clip_to_subpath(box(0, 0, 5, 5))), inside}),
       seq({save(clip_to_subpath(box(0, 0, 5, 5))), inside}), corners(10, 10, 20, 20)},
      {"annotation stays around nothing", annotated{outside, do_not_apply_text_shadow{}},
       annotated{empty(), do_not_apply_text_shadow{}}, std::nullopt},
      {"clip by nothing hides the rest",
       seq({path_object{{}, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop}, inside}),
       seq({path_object{{}, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop}, empty()}), std::nullopt},
      {"form far outside kept with its box",
       form_xobject_do{{"Fm1"}, form_xobject{inside, matrix::translate(1000, 0), corners(0, 0, 10, 10)}},
       form_xobject_do{{"Fm1"}, form_xobject{inside, matrix::translate(1000, 0), corners(0, 0, 10, 10)}},
       corners(1000, 0, 1010, 10)},
      {"non-finite painting pruned", seq({fill_box(NAN, 0, 1, 1), inside}), seq({empty(), inside}),
       corners(10, 10, 20, 20)},
      {"image under a transform", seq({concat_matrix(matrix::scale(10, 10)), an_image()}),
       seq({concat_matrix(matrix::scale(10, 10)), an_image()}), corners(0, 0, 10, 10)},
  };
  // In a sequence a removed object is replaced by empty() instead of being erased, so its siblings
  // keep their positions. State changes such as colours and matrices stay even when nothing after
  // them paints.
  for (const auto& c : cases) {
    const auto r = run(c.in);
    EXPECT_EQ(r.pruned, c.pruned) << c.name;
    EXPECT_EQ(r.extent, c.extent) << c.name;
  }
}

TEST(Clip, PatternAndSoftMaskExtents) {
  // The line width of 2 adds 1 on each side, measured in the user space of each stroke. The second
  // box therefore grows to (-1, -1)-(2, 2); in device space it would be (-2, -2)-(4, 4) and the
  // union below would start at -2.
  const auto stroked = seq({stroke_pattern("P1"), gs(set_line_width{2}), stroke_subpath(box(10, 10, 10, 10)),
                            concat_matrix(matrix::scale(2, 2)), stroke_subpath(box(0, 0, 1, 1))});
  const auto r = run(stroked, {"P1"});
  ASSERT_EQ(r.extents.pattern_extents.size(), 1u);
  // User-space stroke boxes, united: (9, 9)-(21, 21) and (-1, -1)-(2, 2).
  EXPECT_EQ(r.extents.pattern_extents.at("P1"), corners(-1, -1, 21, 21));
  EXPECT_TRUE(run(stroked, {"P2"}).extents.pattern_extents.empty());

  // The mask is set before the scale, yet its extent is the image's unit square in the space
  // current when the image is painted, not the 10 by 10 area it covers on the page.
  const auto masked = seq({gs(set_soft_mask{pdf::content::soft_mask_for_gradient_pattern{"SM1"}}),
                           concat_matrix(matrix::scale(10, 10)), an_image()});
  const auto m = run(masked);
  EXPECT_EQ(m.extents.soft_mask_extents.at({"SM1"}), corners(0, 0, 1, 1));
}

// `fonts` must be declared before `f`, since members are initialised in declaration order and `f`
// is obtained from it.
struct text_fixture : ::testing::Test {
  fake_fonts fonts;
  fonts::font_ref f = fonts.font(1);
  graphics_object text(text_object_ops ops) {
    // Every text object built here begins by selecting font 1 at size 10, so the expected trees
    // contain that setting although the tests do not write it.
    ops.insert(ops.begin(), font(1, 10));
    return text_object{std::move(ops)};
  }
  gir_clip::clip_result clip(const graphics_object& g) { return gir_clip::clip_extents({}, page, g, fonts); }
};

TEST_F(text_fixture, GlyphRunBoxes) {
  using gir_text_bbox::glyph_run_bbox;
  // The advance is 0.5 * 10 + 1 = 6, but the box ends at 5: the extra 1 moves the next glyph
  // without widening this one.
  const gir_text_bbox::text_bbox_gs gs1{1, 10, css::box::writing_mode::horizontal};
  auto one = glyph_run_bbox(fonts, gs1, f, shown_all({glyph(f, 0.5)}), matrix::identity(), gir_text_bbox::no_used_font{});
  EXPECT_EQ(double(one.tm.tx), 6);
  EXPECT_EQ(one.box, (bbox{0, -2, 5, 8}));
  const gir_text_bbox::text_bbox_gs gs0{0, 10, css::box::writing_mode::horizontal};
  // Each glyph advances 0.6 * 10 = 6, so the last starts at 12. Its box is the font's, 5 wide
  // whatever the advance, so the run's box ends at 17 while the text position reaches 18.
  auto three = glyph_run_bbox(fonts, gs0, f, shown_all({glyph(f, 0.6), glyph(f, 0.6), glyph(f, 0.6)}), matrix::identity(), one.cache);
  EXPECT_EQ(double(three.tm.tx), 18);
  EXPECT_EQ(three.box, (bbox{0, -2, 17, 8}));
  EXPECT_EQ(fonts.box_lookups, 1);  // the second run reused the first's font box
  const gir_text_bbox::text_bbox_gs vertical{0, 10, css::box::writing_mode::vertical};
  auto v = glyph_run_bbox(fonts, vertical, f, shown_all({glyph(f), glyph(f)}), matrix::identity(), one.cache);
  EXPECT_EQ(double(v.tm.ty), 20);  // vert_advance 1 along (c, d)
  EXPECT_EQ(double(v.tm.tx), 0);
  // A round join grows the box by half the line width, 1. A miter join grows it by 11 at limit 10
  // and by 2 at limit 0, which fits half the width times one plus the limit, with the limit
  // counted as at least 1.
  EXPECT_EQ(gir_text_bbox::stroke_bbox(pdf::content::stroke_linejoin::miter, {0, 0, 1, 1}, 2, 10), (bbox{-11, -11, 12, 12}));
  EXPECT_EQ(gir_text_bbox::stroke_bbox(pdf::content::stroke_linejoin::round, {0, 0, 1, 1}, 2, 10), (bbox{-1, -1, 2, 2}));
  EXPECT_EQ(gir_text_bbox::stroke_bbox(pdf::content::stroke_linejoin::miter, {0, 0, 1, 1}, 2, 0), (bbox{-2, -2, 3, 3}));
  // Units per em 0: no box, the run still advances.
  auto zero = glyph_run_bbox(fonts, gs0, fonts.font(2, true), shown_all({glyph(fonts.font(2, true))}), matrix::identity(), gir_text_bbox::no_used_font{});
  EXPECT_FALSE(zero.box);
  EXPECT_EQ(double(zero.tm.tx), 5);
}

TEST_F(text_fixture, ShowsInTheClip) {
  const auto far = text({move(500, 0), show({glyph(f)})});
  // The only show was outside: the text object becomes its font setting.
  EXPECT_EQ(clip(far).pruned, graphics_object(text_state{set_text_font_and_size{1, 10}}));
  const auto near = text({move(10, 10), show({glyph(f)}), move(500, 0), show({glyph(f)})});
  const auto r = clip(near);
  // Simplified once a show was dropped: the move is written before the font.
  EXPECT_EQ(r.pruned, (text_object{{move(10, 10), font(1, 10), show({glyph(f)})}}));
  // The font box (0, -2)-(5, 8) moved to (10, 10). The dropped show at 510 leaves no trace in the
  // extent.
  EXPECT_EQ(r.extent, corners(10, 8, 15, 18));
  // Text shown in clip mode adds to the clip, so dropping it would change what later objects may
  // paint. It stays even far outside the page, but being unpainted it gives no extent.
  const auto clip_mode = text({text_state{set_text_render_mode{pdf::content::text_render_mode::clip}}, move(500, 0), show({glyph(f)})});
  EXPECT_EQ(clip(clip_mode).pruned, clip_mode);
  EXPECT_FALSE(clip(clip_mode).extent);
  // A font with 0 units per em yields no box. Without a box the show cannot be proved to lie
  // outside, so it is kept and simply adds nothing to the extent.
  const auto zero_em = text_object{{font(2, 10), show({glyph(fonts.font(2, true))})}};
  EXPECT_EQ(clip(zero_em).pruned, zero_em);
  EXPECT_FALSE(clip(zero_em).extent);
}

// Every piece of a show is boxed with its own glyphs at its own place, and
// the next show starts where the last piece ends. The pieces differ in
// length so that boxing a piece with another's glyphs moves the answer.
TEST_F(text_fixture, ShowsEveryPieceAtItsPlace) {
  // Each glyph is 5 wide and advances 5; a piece is {pos_x, glyph count}.
  const auto pieces = [&](std::size_t first, std::vector<std::pair<double, std::size_t>> later) {
    show_strings sh{fonts::identity_encoding{}, css::box::writing_mode::horizontal, f, {}, {}};
    for (std::size_t i = 0; i < first; ++i) sh.glyphs.push_back(shown(glyph(f)));
    for (const auto& [pos_x, n] : later) {
      // A run holds the index of its first glyph in the shared list, so it must be pushed before
      // its glyphs. pieces(1, {{40, 1}, {50, 2}}) gives four glyphs, with runs starting at indexes
      // 1 and 2.
      sh.runs.push_back({pos_x, 0, sh.glyphs.size()});
      for (std::size_t i = 0; i < n; ++i) sh.glyphs.push_back(shown(glyph(f)));
    }
    return text_object_op{text_show{std::move(sh)}};
  };
  const graphics_object only_font = text_state{set_text_font_and_size{1, 10}};
  struct {
    const char* name;
    graphics_object in, pruned;
    std::optional<gir_bbox::corners> extent;
  } cases[] = {
      // The first piece is far left; the second's fourth glyph enters.
      {"second piece alone inside", text({move(-200, 10), pieces(1, {{188, 4}})}),
       text({move(-200, 10), pieces(1, {{188, 4}})}), corners(0, 8, 8, 18)},
      // Eight glyphs at the second piece's place would reach inside.
      {"both pieces outside", text({move(-300, 10), pieces(8, {{270, 1}})}), only_font, std::nullopt},
      // From 10 to the end of the last piece's two glyphs at 70, then the
      // following show's glyph at 70-75.
      {"box spans the pieces, next show follows", text({move(10, 10), pieces(1, {{40, 1}, {50, 2}}), show({glyph(f)})}),
       text({move(10, 10), pieces(1, {{40, 1}, {50, 2}}), show({glyph(f)})}), corners(10, 8, 75, 18)},
  };
  // Piece positions count from the start of the show. In the first case the second piece starts at
  // -200 + 188 = -12, so its glyphs stand at -12, -7, -2 and 3 and end at 8; the extent begins at
  // the clip edge, 0. In the second case the last piece covers only -30 to -25, whereas eight
  // glyphs from there would reach 10.
  for (const auto& c : cases) {
    const auto r = clip(c.in);
    EXPECT_EQ(r.pruned, c.pruned) << c.name;
    EXPECT_EQ(r.extent, c.extent) << c.name;
  }
}

TEST(Groups, DissolveWhenMembersDoNotOverlap) {
  const auto group_of = [](std::vector<graphics_object> body) {
    return transparency_group{{seq(std::move(body)), std::nullopt, {}}, none{}};
  };
  // `a` and `b` only share the edge at x = 10, which does not count as overlap. `c` covers half of
  // `a`.
  const graphics_object a = fill_box(0, 0, 10, 10), b = fill_box(10, 0, 10, 10), c = fill_box(5, 0, 10, 10);
  // Without overlap each member can carry the group's opacity itself: the outer 0.5 times the
  // inner 0.8 gives the 0.4 expected below. The save confines that value and the soft mask reset
  // to the former group.
  const auto r = run(seq({gs(set_alpha_fill{0.5}), group_of({gs(set_alpha_fill{0.8}), a, b})}));
  EXPECT_EQ(r.pruned, seq({gs(set_alpha_fill{0.5}),
                           seq({gs(set_soft_mask{none{}}), save(seq({gs(set_alpha_fill{0.4}), a, b}))})}));
  // `a` and `c` overlap between x = 5 and 10. Painted one by one at half opacity that strip would
  // come out denser than the rest, so the group has to stay. It gains the box of its contents.
  const auto kept = run(seq({gs(set_alpha_fill{0.5}), group_of({a, c})}));
  const auto* g = std::get<compound>(kept.pruned.get().v).children[1].get_if<transparency_group>();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->group.transp_group_bbox, corners(0, 0, 15, 10));
  // A colour space or a soft mask keeps the group.
  const graphics_object srgb = transparency_group{{seq({a, b}), std::nullopt,
                                                   transparency_group_colorspace::transparency_group_colorspace_sRGB}, none{}};
  EXPECT_TRUE(run(srgb).pruned.is<transparency_group>());
  const graphics_object masked = transparency_group{{seq({a, b}), std::nullopt, {}},
                                                    soft_mask_from_group{{fill_box(0, 0, 5, 5), std::nullopt, {}}, alpha{}}};
  // The members span 0 to 20, but the mask paints only (0, 0)-(5, 5), and nothing outside it can
  // show.
  const auto m = run(masked);
  const auto* mg = m.pruned.get_if<transparency_group>();
  ASSERT_TRUE(mg);
  // Cut to the mask's box.
  EXPECT_EQ(mg->group.transp_group_bbox, corners(0, 0, 5, 5));
  // A mask that paints nothing removes the group.
  const graphics_object blank_mask = transparency_group{{seq({a, b}), std::nullopt, {}},
                                                        soft_mask_from_group{{fill_box(500, 0, 5, 5), std::nullopt, {}}, alpha{}}};
  EXPECT_EQ(run(blank_mask).pruned, empty());
  // What the body recorded goes with it, though the body itself was visible.
  const graphics_object patterned_blank = transparency_group{
      {seq({fill_pattern("P"), a}), std::nullopt, {}},
      soft_mask_from_group{{fill_box(500, 0, 5, 5), std::nullopt, {}}, alpha{}}};
  const auto pb = run(patterned_blank, {"P"});
  EXPECT_EQ(pb.pruned, empty());
  EXPECT_TRUE(pb.extents.pattern_extents.empty());
  // Nothing inside the clip: removed with what it recorded.
  const auto off = run(seq({fill_pattern("P"), group_of({fill_box(500, 0, 1, 1)})}), {"P"});
  EXPECT_EQ(off.pruned, seq({fill_pattern("P"), empty()}));
  EXPECT_TRUE(off.extents.pattern_extents.empty());
}

// A dissolved group's settings stay inside it: the rectangle after it is
// still painted red.
TEST(Groups, DissolvedBodyDoesNotLeak) {
  // Lies on the page only as long as the group's scale by 3 does not reach it; with the scale it
  // would land at (150, 150)-(180, 180).
  const graphics_object rect2 = fill_box(50, 50, 10, 10);
  const graphics_object tree = seq({fill_rgb(1, 0, 0),
                                    transparency_group{{seq({fill_rgb(0, 0, 1), gs(set_line_width{7}),
                                                             concat_matrix(matrix::scale(3, 3)), fill_box(0, 0, 10, 10)}),
                                                        std::nullopt, {}},
                                                       none{}},
                                    rect2});
  const auto r = run(tree);
  const auto trace = paint_trace(r.pruned);
  // Both rectangles survive. The trace gives each painting with its settings, matrices and clips,
  // so the checks on entry 1 see a leaked colour or matrix wherever in the tree it came from.
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1].what, rect2);
  EXPECT_EQ(trace[1].settings.at("color_fill"), fill_rgb(1, 0, 0));
  EXPECT_TRUE(trace[1].ctm_and_clips.empty());
  // The group's rectangle is scaled to (0, 0)-(30, 30), and united with the one after it at 50 to
  // 60.
  EXPECT_EQ(r.extent, corners(0, 0, 60, 60));
}

TEST(Groups, SingularTransformRemovesTheGroup) {
  // A scale by 0 squeezes the group to a point and has no inverse. The group goes, while the
  // matrix itself stays in the tree.
  const graphics_object tree = seq({concat_matrix(matrix::scale(0, 0)),
                                    transparency_group{{fill_box(0, 0, 10, 10), std::nullopt, {}}, none{}}});
  const auto r = run(tree);
  EXPECT_EQ(r.pruned, seq({concat_matrix(matrix::scale(0, 0)), empty()}));
  EXPECT_FALSE(r.extent);
}

TEST(Groups, MultiplyAlphaRefusesForms) {
  // A form is refused with an error, so a caller cannot mistake an unchanged form for one whose
  // opacity was multiplied.
  EXPECT_THROW(gir_clip::multiply_alpha_constants(form_xobject_do{{"Fm1"}, {}}, 0.5), abort::program_error);
}

// Minimal element filter whose region is a fixed rectangle, whatever coordinates it is asked for.
// This lets a test place the region inside or outside the clip independently of the filter's
// content.
struct region_hooks : zelvar::filter::element::filter_element_hooks {
  zelvar::filter::coords_rect r;
  explicit region_hooks(zelvar::filter::coords_rect rect) : r(rect) {}
  zelvar::filter::coords_rect region_userspace(const zelvar::filter::user_coords&) const override { return r; }
  std::weak_ordering compare(const filter_element_hooks& o) const override {
    // The cast is unchecked, so `o` must be another region_hooks. Only the left edge is compared:
    // regions that differ in nothing but y or size count as equivalent.
    return r.coords_minx <=> static_cast<const region_hooks&>(o).r.coords_minx;
  }
};

// The default parameters are those of SVG with an identity matrix, so filter lengths in these
// tests count directly in the drawing's units.
graphics_object filtered(zelvar::filter::resolved_filter f, graphics_object content,
                         zelvar::filter::filter_params params = zelvar::filter::is_svg{matrix::identity()}) {
  return gir::filter{std::move(f), params, css::filter_props::resolution_auto{}, {},
                     maybe_add_invisible_text::do_add_invisible_text, std::move(content)};
}

TEST(Filters, Extents) {
  using zelvar::filter::filter_funcs;
  // A blur of 3 spreads twice its value, 6, on each side: 10 - 6 = 4 and 20 + 6 = 26.
  const auto blur = filtered(filter_funcs{{css::filter_props::blur{3}}}, fill_box(10, 10, 10, 10));
  EXPECT_EQ(run(blur).extent, corners(4, 4, 26, 26));
  // The shadow is the box moved 5 to the right and spread by 2, (13, 8)-(27, 22). United with the
  // original at 10 to 20, this gives a left edge of 10.
  const auto shadow = filtered(filter_funcs{{css::filter_props::drop_shadow{5, 0, 1, {}, false}}}, fill_box(10, 10, 10, 10));
  EXPECT_EQ(run(shadow).extent, corners(10, 8, 27, 22));
  const auto element = [](double x) {
    return zelvar::filter::filter_element_ref{{}, {std::make_shared<region_hooks>(zelvar::filter::coords_rect{x, 0, 10, 10})}, {}, {}};
  };
  // An element filter keeps its region even when its child paints nothing.
  const auto r = run(filtered(element(20), empty()));
  EXPECT_TRUE(r.pruned.is<gir::filter>());
  EXPECT_EQ(r.extent, corners(20, 0, 30, 10));
  // Outside the clip: removed with what the child recorded.
  const auto off = run(filtered(element(500), seq({fill_pattern("P"), fill_box(1, 1, 1, 1)})), {"P"});
  EXPECT_EQ(off.pruned, empty());
  EXPECT_TRUE(off.extents.pattern_extents.empty());
  // CSS filters at a resolution of 0 cannot be computed: removed.
  const double dpi = css::units::get_px_resolution();
  css::units::set_px_resolution(0);
  const auto none_at_zero = run(filtered(filter_funcs{{css::filter_props::blur{3}}}, inside, zelvar::filter::not_svg{}));
  css::units::set_px_resolution(dpi);
  EXPECT_EQ(none_at_zero.pruned, empty());
}

// Random drawings of rectangles and images under transforms: the pruned
// drawing paints exactly the paintings whose device box meets the clip,
// each with the state it had.
TEST(Clip, PrunesExactlyWhatMissesTheClip) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> pos(-150, 250), size(0.5, 60);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int n = 0; n < 200; ++n) {
    std::vector<graphics_object> items;
    // A std::function, because the lambda calls itself for nested saves. `depth` bounds the
    // nesting at three levels; at depth 0 a roll of 7 falls through to the last branch and makes a
    // stroke.
    std::function<graphics_object(int)> gen = [&](int depth) -> graphics_object {
      std::vector<graphics_object> l;
      for (int i = 0; i < 6; ++i) {
        const int k = kind(rng);
        if (k < 4) l.push_back(fill_box(pos(rng), pos(rng), size(rng), size(rng)));
        else if (k == 4) l.push_back(fill_rgb(kind(rng), 0, 0));
        else if (k == 5) l.push_back(concat_matrix(matrix::multiply(matrix::scale(0.5 + kind(rng) / 5.0, 1), matrix::translate(pos(rng) / 4, 0))));
        else if (k == 6) l.push_back(seq({concat_matrix(matrix::scale(size(rng), size(rng))), an_image()}));
        else if (k == 7 && depth > 0) l.push_back(save(gen(depth - 1)));
        else l.push_back(stroke_subpath(box(pos(rng), pos(rng), size(rng), 0)));
      }
      return seq(std::move(l));
    };
    const graphics_object tree = gen(3);
    const auto r = run(tree);
    // The expected trace: original paintings whose box meets the clip.
    std::vector<paint_entry> expected;
    for (const auto& e : paint_trace(tree)) {
      matrix::matrix ctm;
      // Each later matrix is multiplied on the left, so it applies to the coordinates before the
      // earlier ones do. std::get throws on anything that is not a matrix, so the generator must
      // not produce clips.
      for (const auto& t : e.ctm_and_clips)
        ctm = matrix::multiply(std::get<modify_transform_matrix>(std::get<special_graphics_state>(t.get().v).op).m, ctm);
      // The unit square is the box of an image in its own space; for a path it is overwritten
      // below.
      bbox b{0, 0, 1, 1};
      if (const auto* p = e.what.get_if<path_object>()) {
        // Width 1, default cap and join and limit 10 stand for the initial graphics state. That
        // holds because the generator never changes any of them.
        gir_path_bbox::path_bbox_gs g{ctm, 1, {}, {}, 10};
        b = gir_path_bbox::subpath_bbox(g, p->paint == path_paint_op::stroke, p->subpaths[0])->stroke;
      } else {
        // `b` is still in user space here, whereas subpath_bbox has already applied the matrix it
        // was given in `g`.
        b = gir_bbox::transform(ctm, b);
      }
      // These are the same bounds as `page`, in a different order: x_min, y_min, x_max, y_max. A
      // painting that merely touches the clip edge has an empty intersection and is expected to
      // go.
      if (gir_bbox::is_nonempty(gir_bbox::intersect({0, 0, 100, 100}, b))) expected.push_back(e);
    }
    // Compares order and state as well as the paintings, so a pruned tree that lost a colour or
    // matrix still needed by a later painting fails too.
    ASSERT_EQ(paint_trace(r.pruned), expected) << n;
  }
}

}  // namespace
