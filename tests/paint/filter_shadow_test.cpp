/*
 * Builds small drawings, runs the filter, box shadow and text shadow code on them, and checks the
 * object tree or the written PDF operators that come back. The helpers make the inputs and take
 * results apart: filters_in flattens a drawing into its filter nodes, outer before inner, so a
 * test reads nesting from positions in that list, and first_clip finds a clipping path. Both hand
 * back pointers into the drawing, which has to outlive them. The box shadow tests share a box 100
 * wide and 50 high with its top left at (0, 100), y growing upwards, so it covers y 50 to 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/abort.h"
#include "css/syntax/units.h"
#include "paint/background.h"
#include "paint/filter_add.h"
#include "paint/text_shadow.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

namespace fa = writepdf::filter_add;
namespace bg = writepdf::background;
namespace ts = writepdf::text_shadow;
namespace fp = css::filter_props;
namespace cc = css::color::computed;
namespace box = css::box;

const fp::zelvar_filter_resolution auto_resolution = fp::resolution_auto{};
const auto opts = metadata::color_options::use_true_black;
const gir::conversion no_conversion{};
const auto no_text = gir::maybe_add_invisible_text::do_not_add_invisible_text;

css::color::color rgb(double r, double g, double b) { return {cc::rgb{r, g, b}}; }

// The filter nodes of a drawing, each before the ones inside it.
void collect(const gir::graphics_object& g, std::vector<const gir::filter*>& out) {
  // Descends through compounds, annotations, saves and filter contents. An object of another kind
  // ends the walk at that point, so a new kind of container needs a branch here before filters
  // inside it are counted.
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, gir::compound>) {
          for (const auto& c : n.children) collect(c, out);
        } else if constexpr (std::is_same_v<T, gir::annotated>) {
          collect(n.object, out);
        } else if constexpr (std::is_same_v<T, gir::special_graphics_state>) {
          if (const auto* s = std::get_if<gir::save_graphics_state>(&n.op)) collect(s->object, out);
        } else if constexpr (std::is_same_v<T, gir::filter>) {
          // Pushed before the descent into its content, which puts an outer node ahead of the ones
          // it holds. The nesting checks rely on this: with an invert round a blur, index 0 is the
          // invert.
          out.push_back(&n);
          collect(n.content, out);
        }
      },
      g.get().v);
}
std::vector<const gir::filter*> filters_in(const gir::graphics_object& g) {
  std::vector<const gir::filter*> out;
  collect(g, out);
  return out;
}
// Needs a node whose resolved filter is set and holds a function list; std::get throws
// std::bad_variant_access for a reference to a filter element. The result refers into the node, so
// the drawing must still exist while it is read.
const std::vector<fp::filter_func>& funcs_of(const gir::filter* f) {
  return std::get<filter::filter_funcs>(*f->resolved).funcs;
}

filter::filter_kind css_filters(const std::vector<fp::filter_func>& funcs) {
  filter::simple s;
  for (const auto& f : funcs) s.list.push_back(fp::filter0{f});
  return s;
}

gir::graphics_object image(std::optional<filter::direct_image_filter> f) {
  images::image_id id;
  id.image_num = {7};
  return gir::image_xobject_do{{"I9"}, gir::from_image_id{id, std::move(f), no_conversion}};
}
// Filled with the even-odd rule, so it is written as a re operator followed by f*, which the text
// comparisons below look for.
const gir::graphics_object square = gir::fill_evenodd_subpath(gir::rect{{0, 0}, 10, 10});

// An SVG filter element, as the SVG layer will hand it over.
struct element_hooks : filter::element::filter_element_hooks {
  filter::coords_rect region_userspace(const filter::user_coords&) const override { return {0, 0, 1, 1}; }
  // Any two hooks count as equivalent, so a comparison cannot tell two elements apart by them.
  std::weak_ordering compare(const filter_element_hooks&) const override { return std::weak_ordering::equivalent; }
};

TEST(FilterAdd, WhenContentNeedsAFilterNode) {
  const auto blur = css_filters({fp::blur{2}});
  const auto gray = css_filters({fp::grayscale{1}});
  const filter::direct_image_filter gray_direct{{fp::grayscale{1}}};
  auto wrap = [](const filter::filter_kind& k, const gir::graphics_object& g) {
    return fa::maybe_wrap_in_filters(k, filter::not_svg{}, auto_resolution, no_conversion, no_text, g);
  };
  // The node flag tells whether the content must end up inside a filter node. Content that paints
  // nothing needs none, nor does an image that already carries the same filter itself, even under
  // a save and a matrix. A border beside that image is still unfiltered, so both go into one node.
  struct {
    const char* what;
    filter::filter_kind kind;
    gir::graphics_object content;
    bool node;
  } cases[] = {
      {"empty list", css_filters({}), square, false},
      {"blurred empty element", blur, gir::to_graphics_object(gir::set_alpha_fill{1}), false},
      {"image already filtered", gray, gir::save(gir::append(gir::concat_matrix(matrix::scale(2, 2)),
                                                            image(gray_direct))), false},
      {"image and a border", gray, gir::append(image(gray_direct), square), true},
      {"image without the filter", gray, image(std::nullopt), true},
      {"blurred square", blur, square, true},
  };
  for (const auto& c : cases) EXPECT_EQ(filters_in(wrap(c.kind, c.content)).size(), c.node ? 1u : 0u) << c.what;

  // An image taken into a node loses its own filter: re-registered
  // without it, the node applies it once.
  auto table = writepdf::image::new_image_xobjects("I");
  const auto g = fa::add_filters(gray, filter::not_svg{}, auto_resolution, no_conversion, no_text,
                                 gir::append(image(gray_direct), square), table);
  const auto f = filters_in(g);
  ASSERT_EQ(f.size(), 1u);
  // The image was appended first, so it is the front child of the compound inside the node.
  const auto& inner = std::get<gir::compound>(f[0]->content.get().v).children.front();
  EXPECT_FALSE(std::get<gir::from_image_id>(*inner.get_if<gir::image_xobject_do>()->image).direct_filter);
  EXPECT_EQ(inner.get_if<gir::image_xobject_do>()->id.name, "I1");

  // An empty element under an SVG filter element needs its region's units,
  // which only SVG filter effects can tell.
  filter::filter_kind svg = filter::resolved{{filter::filter_element_ref{{}, {std::make_shared<element_hooks>()}, {}, {}}}};
  // The blur case above shows that empty content is normally let through without a node. Here the
  // call has to throw instead, and the exact message is compared, so that another exception does
  // not pass for the expected one.
  try {
    wrap(svg, gir::empty());
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "SVG filter effects are not built yet");
  }
}

// Adjacent filter functions resolve to one filter and share a node, in list order. Separate
// resolved filters get a node each: the first wraps the content and the next wraps that, so blur
// then invert is collected as invert, blur.
TEST(FilterAdd, NodesNestFirstFilterInnermost) {
  const auto one = fa::wrap_in_filters(fa::resolved_filters(css_filters({fp::blur{1}, fp::grayscale{1}})),
                                       filter::not_svg{}, auto_resolution, no_conversion, no_text, square);
  const auto f = filters_in(one);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(funcs_of(f[0]), (std::vector<fp::filter_func>{fp::blur{1}, fp::grayscale{1}}));

  const std::vector<filter::resolved_filter> two{filter::filter_funcs{{fp::blur{1}}},
                                                 filter::filter_funcs{{fp::invert{1}}}};
  // Content that changes the state is kept inside a save first.
  const auto nested = fa::wrap_in_filters(two, filter::not_svg{}, auto_resolution, no_conversion, no_text,
                                          gir::append(gir::to_graphics_object(gir::set_alpha_fill{0.5}), square));
  const auto n = filters_in(nested);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(funcs_of(n[0]), std::vector<fp::filter_func>{fp::invert{1}});
  EXPECT_EQ(funcs_of(n[1]), std::vector<fp::filter_func>{fp::blur{1}});
  // The alpha setting would otherwise sit bare in the filtered content; the content of the inner
  // node must be a graphics state object instead of the plain compound that was passed in.
  EXPECT_TRUE(n[1]->content.get_if<gir::special_graphics_state>());
}

// A list made of one drop shadow can be split off as a layer, the same shadow with its layers flag
// set. A further function after the shadow, or an empty list, gives no layer.
TEST(FilterAdd, SeparateTopLayersAndRegions) {
  const fp::drop_shadow shadow{2, 2, 3, {0, 0, 0, 1}, false};
  auto layer = fa::separate_top_layer_of(css_filters({shadow}));
  ASSERT_TRUE(layer);
  fp::drop_shadow alone = shadow;
  alone.layers = true;
  EXPECT_EQ(layer->layer, (filter::filter_kind{filter::resolved{{filter::filter_funcs{{alone}}}}}));
  EXPECT_FALSE(layer->region);
  EXPECT_FALSE(fa::separate_top_layer_of(css_filters({shadow, fp::grayscale{1}})));
  EXPECT_FALSE(fa::separate_top_layer_of(css_filters({})));

  const filter::coords_rect region{0, 0, 10, 20};
  // The negative vertical scale maps y 0 to 20 onto 0 to -40. The rectangle is normalised to start
  // at its lowest corner, (0, -40), with a positive size of 20 by 40.
  const auto scaled = fa::region_clip_path(matrix::scale(2, -2), region);
  ASSERT_EQ(scaled.subpaths.size(), 1u);
  EXPECT_EQ(std::get<gir::rect>(scaled.subpaths[0]), (gir::rect{{0, -40}, 20, 40}));
  EXPECT_EQ(scaled.maybe_clip, gir::clip_path_op::modify_clip_path_evenodd);
  const auto turned = fa::region_clip_path(matrix::rotate(std::numbers::pi / 4), region);
  const auto& quad = std::get<gir::moveto>(turned.subpaths.at(0));
  // After a turn of 45 degrees the region is no longer parallel to the axes, so a re operator
  // cannot describe it. It becomes a start point, three lines and a closing edge.
  EXPECT_EQ(std::get<gir::segments>(quad.segs).ops.size(), 3u);
  EXPECT_TRUE(std::get<gir::segments>(quad.segs).closepath);
}

// ---- Box shadows ----

box::box_shadow0 shadow(double dx, double dy, double blur, double spread, const css::color::color& c,
                        bool inset = false) {
  box::box_shadow0 s;
  s.box_shadow_horiz_offset.value = dx;
  s.box_shadow_vert_offset.value = dy;
  s.box_shadow_blur_radius.value = blur;
  s.box_shadow_spread_dist.value = spread;
  s.box_shadow_color = c;
  s.box_shadow_inset = inset;
  return s;
}

// The used style stays at its defaults, without border widths, so the border box and the padding
// box are the same rectangle in the expected values.
struct shadow_box {
  used_style::used_style used;
  gir::graphics_object one(const box::box_shadow0& s) {
    return bg::draw_box_shadow(opts, no_conversion, auto_resolution, used, {0, 100}, {100, 50}, s);
  }
  // Collects what the call appends to its output vector. A run of blurred shadows becomes a single
  // entry, so the result can be shorter than the list.
  std::vector<gir::graphics_object> many(const std::vector<box::box_shadow0>& list) {
    std::vector<gir::graphics_object> out;
    bg::draw_box_shadows(opts, no_conversion, auto_resolution, used, {0, 100}, {100, 50}, list, out);
    return out;
  }
};

// Depth first, stopping at the first path that carries a clip, or null if there is none. It does
// not enter filter nodes or annotations, so a clip it finds lies outside the blur.
const gir::path_object* first_clip(const gir::graphics_object& g) {
  const gir::path_object* found = nullptr;
  std::function<void(const gir::graphics_object&)> walk = [&](const gir::graphics_object& x) {
    if (found) return;
    if (const auto* p = x.get_if<gir::path_object>(); p && p->maybe_clip) found = p;
    if (const auto* c = x.get_if<gir::compound>())
      for (const auto& ch : c->children) walk(ch);
    if (const auto* s = x.get_if<gir::special_graphics_state>())
      if (const auto* saved = std::get_if<gir::save_graphics_state>(&s->op)) walk(saved->object);
  };
  walk(g);
  return found;
}

// The clip's first rectangle is the shadow grown by the full blur radius, its second the border
// box. A spread of -30 takes 60 off both sides: the width is still 40, but the height comes to
// -10, so nothing is painted.
TEST(BoxShadow, OuterShadowsSurroundTheBox) {
  shadow_box b;
  // Blur 10: a Gaussian of 5pt in CSS pixels; the clip reaches 10 past the
  // shadow and leaves out the border box itself.
  const auto g = b.one(shadow(4, 6, 10, 0, rgb(0, 0, 0)));
  const auto f = filters_in(g);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(funcs_of(f[0]), std::vector<fp::filter_func>{fp::blur{css::units::pt_to_px(5)}});
  const auto* clip = first_clip(g);
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->subpaths.size(), 2u);
  // Shadow: x 4..104, y 44..94; reach to -6..114 and 34..104.
  EXPECT_EQ(std::get<gir::rect>(clip->subpaths[0]), (gir::rect{{-6, 34}, 120, 70}));
  EXPECT_EQ(std::get<gir::rect>(clip->subpaths[1]), (gir::rect{{0, 50}, 100, 50}));
  // A spread that swallows the shadow, or a transparent colour: nothing.
  EXPECT_TRUE(gir::is_empty(b.one(shadow(0, 0, 0, -30, rgb(0, 0, 0)))));
  EXPECT_TRUE(gir::is_empty(b.one(shadow(3, 3, 0, 0, {cc::transparent{}}))));
}

TEST(BoxShadow, InsetShadows) {
  // Half the height is 25, so a spread of 30 leaves no hole to show through.
  shadow_box b;
  // A spread beyond half the padding box fills all of it, unblurred.
  const auto full = b.one(shadow(0, 0, 8, 30, rgb(0, 0, 0), true));
  EXPECT_TRUE(filters_in(full).empty());
  EXPECT_FALSE(first_clip(full));
  EXPECT_NE(write_form(full).find("0.0000 50.0000 100.0000 50.0000 re\nf*"), std::string::npos);
  // Otherwise a ring between the padding box and the moved, shrunk hole.
  const auto ring = b.one(shadow(2, 0, 0, 5, rgb(0, 0, 0), true));
  const auto* clip = first_clip(ring);
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->subpaths.size(), 2u);
  // The hole is the padding box shrunk by 5 on each side, x 5 to 95 and y 55 to 95, then moved 2
  // to the right: it starts at (7, 55) and measures 90 by 40.
  EXPECT_EQ(std::get<gir::rect>(clip->subpaths[1]), (gir::rect{{7, 55}, 90, 40}));
  // Blurred: clipped to the padding box, the blur over the grown ring.
  EXPECT_EQ(filters_in(b.one(shadow(2, 0, 4, 5, rgb(0, 0, 0), true))).size(), 1u);
}

// Brightness 1 leaves colours unchanged, so the outer node serves to group the run without
// altering it. Four nodes are the group and its three blurs.
TEST(BoxShadow, RunsOfBlurredShadowsRasteriseTogether) {
  shadow_box b;
  const auto blurred = shadow(1, 1, 4, 0, rgb(0, 0, 0)), sharp = shadow(1, 1, 0, 0, rgb(0, 0, 0));
  // Three blurred: one brightness node holding three blur nodes.
  auto run = b.many({blurred, blurred, blurred});
  ASSERT_EQ(run.size(), 1u);
  const auto f = filters_in(run[0]);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(funcs_of(f[0]), std::vector<fp::filter_func>{fp::brightness{1}});
  // A blurred shadow between sharp ones has only its own blur.
  auto alone = b.many({sharp, blurred, sharp});
  ASSERT_EQ(alone.size(), 3u);
  EXPECT_EQ(filters_in(alone[1]).size(), 1u);
  EXPECT_EQ(funcs_of(filters_in(alone[1])[0]), std::vector<fp::filter_func>{fp::blur{css::units::pt_to_px(2)}});
}

TEST(BoxShadow, ShadowsAroundTheBackground) {
  // CSS lists A (green) then B (blue): B paints first; outer shadows before
  // the colour (red), inset ones after it.
  auto style = make_style([](css::style::style&, css::style::misc_uninh_props& m) {
    m.mu_box_shadow = {shadow(5, 5, 0, 0, rgb(0, 1, 0)), shadow(9, 9, 0, 0, rgb(0, 0, 1)),
                       shadow(1, 1, 0, 0, rgb(1, 1, 0), true)};
  });
  used_style::used_style used;
  used.used_background_color = rgb(1, 0, 0);
  auto images = writepdf::image::new_image_xobjects("I");
  auto forms = writepdf::form_xobject::new_form_xobjects("Fm");
  auto patterns = writepdf::pattern::new_pattern_map("Pat");
  std::vector<gir::graphics_object> out;
  bg::draw_box_background({}, {}, matrix::identity(), *style, used, false, {}, {0, 100}, {100, 50}, out,
                          {images, forms, patterns});
  const std::string text = write_form(gir::to_graphics_object(out));
  const auto blue = text.find("0.0000 0.0000 1.0000 rg"), green = text.find("0.0000 1.0000 0.0000 rg");
  const auto red = text.find("1.0000 0.0000 0.0000 rg"), yellow = text.find("1.0000 1.0000 0.0000 rg");
  // Only yellow needs its own check. A missing colour gives npos, the largest value, and for blue,
  // green or red that makes one of the comparisons below fail; a missing yellow would still let
  // red compare as smaller.
  ASSERT_NE(yellow, std::string::npos) << text;
  EXPECT_LT(blue, green);
  EXPECT_LT(green, red);
  EXPECT_LT(red, yellow);
}

// ---- Text shadows ----

css::box::text_shadow0 text_shadow(double dx, double dy, double blur, const css::color::color& c) {
  css::box::text_shadow0 s;
  s.text_shadow_horiz_offset.value = dx;
  s.text_shadow_vert_offset.value = dy;
  s.text_shadow_blur_radius.value = blur;
  s.text_shadow_color = c;
  return s;
}

// The expected text holds one square although the piece has two: the one marked as an artifact
// loses its marking and stays, the one excluded from text shadows goes. The line width stays
// because it shapes outlines.
TEST(TextShadow, SourceKeepsOutlinesOnly) {
  // Colours, images and marked content of the piece cast no shadow of
  // their own; a piece marked as shadowless casts none.
  images::image_id id;
  const auto piece = gir::to_graphics_object(std::vector<gir::graphics_object>{
      gir::to_graphics_object(gir::set_color_fill{pdf::color::rgb{1, 0, 0}, no_conversion}),
      gir::to_graphics_object(gir::set_line_width{2}),
      gir::annotated{square, gir::marked_artifact{}},
      gir::image_xobject_do{{"I1"}, gir::from_image_id{id, std::nullopt, no_conversion}},
      gir::annotated{square, gir::do_not_apply_text_shadow{}},
  });
  const std::string text = write_form(ts::shadow_source(piece));
  EXPECT_EQ(text, "2.0000 w\n0.0000 0.0000 10.0000 10.0000 re\nf*\n");
}

TEST(TextShadow, ShadowsInPaintingOrder) {
  // Sharp, offset (2, 3): moved, coloured, the outlines unfiltered.
  const auto sharp = ts::draw_one_shadow(opts, auto_resolution, no_conversion, square, text_shadow(2, 3, 0, rgb(0, 0, 1)));
  const std::string text = write_form(sharp);
  // Searching backwards from position 0 makes this a prefix test. CSS offsets point down and PDF y
  // points up, so an offset of 3 is written as -3.
  EXPECT_EQ(text.rfind("q\n1.0000 0.0000 0.0000 1.0000 2.0000 -3.0000 cm\n0.0000 0.0000 1.0000 rg\n", 0), 0u) << text;
  EXPECT_TRUE(filters_in(sharp).empty());
  // Blur 6pt at 96 dpi: a deviation of 4 pixels.
  const auto soft = ts::draw_one_shadow(opts, auto_resolution, no_conversion, square, text_shadow(0, 0, 6, rgb(0, 0, 0)));
  EXPECT_EQ(funcs_of(filters_in(soft).at(0)), std::vector<fp::filter_func>{fp::blur{4}});
  // Blurred, blurred, sharp, blurred: a group of two, the sharp one, one.
  const auto b = text_shadow(1, 1, 2, rgb(0, 0, 0)), s = text_shadow(1, 1, 0, rgb(0, 0, 0));
  const auto list = ts::draw_text_shadows(opts, auto_resolution, no_conversion, square, {b, b, s, b});
  ASSERT_EQ(list.size(), 3u);
  // One grouping node and two blurs. The results keep the order of the list passed in, so the
  // group from its front comes first.
  EXPECT_EQ(filters_in(list[0]).size(), 3u);
  EXPECT_TRUE(filters_in(list[1]).empty());
  EXPECT_EQ(filters_in(list[2]).size(), 1u);
  // A transparent shadow draws nothing; the others still draw.
  const auto mixed = ts::text_shadows(opts, auto_resolution, no_conversion, square,
                                      {text_shadow(1, 1, 0, {cc::transparent{}}), s});
  const std::string drawn = write_form(mixed);
  // A drawn shadow opens one save, written as a small q; the matching restore is a capital Q and
  // is not counted. A second q would mean that the transparent shadow was drawn too.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 'q'), 1) << drawn;
}

// The functions called here must not use a stack frame per nested object. The collect helper does
// recurse once per level, so keep it away from this drawing.
TEST(FilterAdd, DeepDrawingsDoNotExhaustTheStack) {
  // A hundred thousand nested saves round an image, as deeply nested boxes
  // make them.
  const filter::direct_image_filter gray{{fp::grayscale{1}}};
  gir::graphics_object g = image(gray);
  for (int i = 0; i < 100000; ++i) g = gir::save(g);
  // The image at the bottom already carries the grayscale, so the walk has to reach it through the
  // saves to answer no.
  EXPECT_FALSE(fa::needs_filter(css_filters({fp::grayscale{1}}), g));
  auto table = writepdf::image::new_image_xobjects("I");
  EXPECT_FALSE(gir::is_empty(fa::strip_direct_image_filters(g, table)));
  EXPECT_EQ(table.map_by_key.size(), 1u);
  // The image casts no text shadow, so nothing that paints is left among the saves.
  EXPECT_TRUE(gir::paints_nothing(ts::shadow_source(g)));
}

}  // namespace
}  // namespace zelvar::paint_test
