// Borders, shadows, background images, gradients and the background
// shorthand: the parsers' forms and refusals, and the orders of their types.
#include <gtest/gtest.h>

#include <ctime>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "css/props/box.h"
#include "support/css_value.h"

namespace zelvar::css::box {
namespace {

using testing::parse;

// A row pairs a text with whether the parser should return a value, so a true row says nothing
// about what was parsed. EXPECT lets the rows after a failure still run, and the streamed text
// names the row that failed.
template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

// The two helpers build different units on purpose: an omitted blur or spread is expected in
// points, while lengths written as px are expected in pixels.
spec_length pt(double n) { return spec_length{units::points{n}}; }
spec_length px(double n) { return spec_length{units::pixels{n}}; }
// Expected colours come from the colour parser itself, so comparisons follow its result for the
// keyword. The dereference is unchecked and relies on "red" parsing.
color::spec_color red() { return *color::parse_spec_color(parse("red")); }
color::spec_color current() { return color::spec_color{color::spec::current{}}; }

// ---- Borders ----

TEST(BorderShorthand, ComponentsInAnyOrderEachOnce) {
  // This result is the reference for the other two orderings. It is asserted first because two
  // empty optionals would compare equal and hide a refusal.
  const auto a = parse_border_shorthand(parse("solid red 2px"));
  ASSERT_TRUE(a);
  EXPECT_EQ(parse_border_shorthand(parse("2px solid red")), a);
  EXPECT_EQ(parse_border_shorthand(parse("red 2px solid")), a);
  EXPECT_EQ(a->spec_color, red());
  EXPECT_EQ(a->spec_style, line_style::solid);
  EXPECT_EQ(a->spec_thick, spec_border_width(px(2)));
  // A second style, colour or width refuses the whole value, as does a leftover word such as bold.
  // One component is enough, so none passes alone, as a style.
  accepts(parse_border_shorthand, {{"solid dashed", false}, {"red blue", false}, {"1px 2px", false},
                                   {"none", true}, {"currentcolor thin", true}, {"2px solid red bold", false},
                                   {"50%", false}, {"-1px", false}});
}

TEST(BorderShorthand, AbsentComponentsAreImpliedWithTheirSources) {
  // With just a width written, colour and style are filled in. An implied part carries the keyword
  // it stands for as its source, as if that keyword had been written.
  const auto p = parse_border_parts(parse("2px"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value_spec_color.parsed, current());
  EXPECT_EQ(p->value_spec_color.type, value_type::implied);
  EXPECT_EQ(p->value_spec_color.source, ident("currentcolor"));
  EXPECT_EQ(p->value_spec_style.parsed, line_style::none);
  EXPECT_EQ(p->value_spec_style.source, ident("none"));
  EXPECT_EQ(p->value_spec_thick.type, value_type::specified);
  // A written part keeps the parsed item it came from as its source.
  EXPECT_EQ(p->value_spec_thick.source, parse("2px"));
  // The opposite case: a lone style leaves the width to be implied as medium.
  const auto q = parse_border_parts(parse("dotted"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->value_spec_thick.parsed, spec_border_width(spec_border_width::medium{}));
  EXPECT_EQ(q->value_spec_thick.source, ident("medium"));
}

TEST(BorderColors, OneToFourSides) {
  // Three values go to top, then right and left together, then bottom: red on top, green on both
  // sides, blue below. Hence left equals right while bottom differs.
  const auto e = parse_border_color_shorthand(parse("red green blue"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->top, red());
  EXPECT_EQ(e->left, e->right);
  EXPECT_NE(e->bottom, e->right);
  // Two values go to top and bottom, then right and left. The parts are pairs, with the source
  // value first and the parsed colour second.
  const auto parts = parse_border_colors_parts(parse("red currentcolor"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->bottom.first, parse("red"));
  EXPECT_EQ(parts->left.second, current());
  accepts(parse_border_color_shorthand, {{"red red red red red", false}, {"red 1px", false}, {"transparent", true}});
}

TEST(BordersRecord, SumsAndRadiiFirstOrder) {
  // The four widths are chosen so that no other pairing gives the same sums: 1.5 + 2 is 3.5 and 4
  // + 8 is 12. These numbers are exact in binary, so plain equality works.
  borders b;
  b.borders_border_top_width = {1.5};
  b.borders_border_bottom_width = {2};
  b.borders_border_left_width = {4};
  b.borders_border_right_width = {8};
  EXPECT_EQ(borders_vertical_width(b), 3.5);
  EXPECT_EQ(borders_horizontal_width(b), 12);
  // Same sides, different radii: a different value, and the first radius
  // decides before any side.
  borders c = b;
  // The two changes pull in opposite directions: the radius makes c larger, while the top width
  // drops from 1.5 to 0. The order below therefore holds only if radii are compared before widths.
  c.borders_border_bottom_left_radius = radius{radius_length{1}, radius_length{0}};
  c.borders_border_top_width = {0};
  EXPECT_NE(b, c);
  EXPECT_LT(b, c);
  // Bottom before top: a wider bottom outweighs a narrower top.
  borders d = b;
  // Bottom rises from 2 to 3 while top falls from 1.5 to 0, so comparing top first would put d
  // before b.
  d.borders_border_bottom_width = {3};
  d.borders_border_top_width = {0};
  EXPECT_LT(b, d);
}

// ---- Shadows ----

TEST(BoxShadow, ItemsInAnyOrder) {
  // The colour and inset may stand on either side of the lengths, but the lengths must stay
  // together; the first refusal in the table below splits them.
  const auto a = parse_box_shadow(parse("inset 2px 3px red"));
  ASSERT_TRUE(a);
  EXPECT_EQ(parse_box_shadow(parse("red 2px 3px inset")), a);
  EXPECT_EQ(parse_box_shadow(parse("2px 3px red inset")), a);
  // std::get throws if the value holds the none form instead of a list, which fails the test. The
  // size is asserted before the first item is read.
  const auto& list = std::get<spec_box_shadow_list>(a->v).items;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].spec_box_shadow_inset);
  EXPECT_EQ(list[0].spec_box_shadow_blur_radius, spec_shadow_length(pt(0)));
  EXPECT_EQ(list[0].spec_box_shadow_spread_dist, spec_shadow_length(pt(0)));
  // A shadow needs two to four lengths in one run. A negative third length, the blur, is refused
  // when written plainly but accepted when a calc() yields it; a negative spread is fine. The word
  // none must stand alone, an empty item at either end of the list is refused, and attr() may
  // stand for a length or a colour. The capitalised Inset is refused, so these keywords are
  // matched by exact case.
  accepts(parse_box_shadow, {{"2px red 3px", false},
                             {"2px", false},
                             {"1px 2px 3px 4px 5px", false},
                             {"1px 2px -3px", false},
                             {"1px 2px 3px -4px", true},
                             {"1px 2px calc(0px - 3px)", true},
                             {"inset inset 1px 2px", false},
                             {"red blue 1px 2px", false},
                             {"1px 1px red, 2px 2px blue", true},
                             {"1px 1px red,", false},
                             {", 1px 1px", false},
                             {"none", true},
                             {"none, 1px 1px", false},
                             {"1px 1px attr(data-c color)", true},
                             {"attr(data-x length, 3px) 1px", true},
                             {"1px 1px 2px 2px Inset", false}});
  // Items keep the order they were written in, and an item without inset reads false rather than
  // unset.
  const auto two = parse_box_shadow(parse("1px 1px red, 2px 2px blue"));
  ASSERT_TRUE(two);
  const auto& items = std::get<spec_box_shadow_list>(two->v).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].spec_box_shadow_color, red());
  EXPECT_EQ(items[1].spec_box_shadow_horiz_offset, spec_shadow_length(px(2)));
  EXPECT_EQ(items[1].spec_box_shadow_inset, false);
  // The keyword none becomes the computed form, not a list without items.
  EXPECT_EQ(parse_box_shadow(parse("none")), spec_box_shadow(spec_box_shadow::computed{}));
}

TEST(TextShadow, NoInsetNoSpread) {
  // Text shadows stop at three lengths, so a fourth, which a box shadow takes as spread, is
  // refused. Two offsets are the minimum: 1px or red alone is not enough.
  accepts(parse_text_shadow, {{"1px 1px red, 2px 2px", true},
                              {"1px 1px red,", false},
                              {"none", true},
                              {"1px 1px inset", false},
                              {"1px 1px 1px 1px", false},
                              {"1px 1px -1px", false},
                              {"1px", false},
                              {"red", false}});
  // The third length is the blur, and a missing colour becomes currentcolor.
  const auto t = parse_text_shadow(parse("1px 1px 2px"));
  ASSERT_TRUE(t);
  const auto& one = std::get<spec_text_shadow_list>(t->v).items.at(0);
  EXPECT_EQ(one.spec_text_shadow_blur_radius, spec_shadow_length(px(2)));
  EXPECT_EQ(one.spec_text_shadow_color, current());
}

// ---- Images and gradients ----

using I = spec_background_image0;
using L = spec_bg_length;
using radial = gradient_radial<spec_gradient_size, spec_background_position0>;

// The gradient of an image item (a refusal or another kind of image throws,
// failing the test).
I::gradient gradient_of_text(const char* text) {
  // The expectation reports the text but does not stop the function; value() then throws on an
  // empty optional, where a plain dereference would be undefined behaviour.
  auto r = parse_bg_image_item(parse(text));
  EXPECT_TRUE(r) << text;
  return std::get<I::gradient>(r.value().v);
}

TEST(Gradients, Table) {
  // A gradient needs at least two stops, and a stop is a colour followed by at most one position.
  // A bare 0 counts as an angle, and calc() may mix angle units but not yield a length there. A
  // circle takes one length with no percentage, not even inside calc(). An ellipse refuses
  // negative radii, and a lone percentage is refused where a lone length is accepted. The word at
  // needs a position after it. For attr(), the type, if written, must be url and the fallback must
  // itself be an image.
  accepts(parse_bg_image_item, {{"linear-gradient(red, blue)", true},
                                {"linear-gradient(to center, red, blue)", false},
                                {"linear-gradient(to top top, red, blue)", false},
                                {"linear-gradient(45deg, red)", false},
                                {"linear-gradient()", false},
                                {"linear-gradient(0.5turn, red 10%, blue -5px)", true},
                                {"linear-gradient(0, red, blue)", true},
                                {"linear-gradient(calc(10deg + 1turn), red, blue)", true},
                                {"linear-gradient(calc(10px), red, blue)", false},
                                {"linear-gradient(red 10px 20px, blue)", false},
                                {"linear-gradient(10px red, blue)", false},
                                {"radial-gradient(10px, red, blue)", true},
                                {"radial-gradient(circle 50%, red, blue)", false},
                                {"radial-gradient(circle 10px 20px, red, blue)", false},
                                {"radial-gradient(circle calc(10px + 5%), red, blue)", false},
                                {"radial-gradient(circle calc(10px), red, blue)", true},
                                {"radial-gradient(50%, red, blue)", false},
                                {"radial-gradient(ellipse 10px, red, blue)", true},
                                {"radial-gradient(ellipse -10px 5px, red, blue)", false},
                                {"radial-gradient(at 20% 30%, red, blue)", true},
                                {"radial-gradient(closest-side circle at left, red, blue)", true},
                                {"radial-gradient(circle circle, red, blue)", false},
                                {"radial-gradient(at, red, blue)", false},
                                {"radial-gradient(circle at left top 5px 7px, red, blue)", false},
                                {"repeating-radial-gradient(red, blue)", true},
                                {"conic-gradient(red, blue)", false},
                                {"none", true},
                                {"url(a.png)", true},
                                {"\"a.png\"", false},
                                {"attr(data-bg)", true},
                                {"attr(data-bg string)", false},
                                {"attr(data-bg url, linear-gradient(red, blue))", true},
                                {"attr(data-bg url, 1px)", false}});
  // With no direction written, the type holds the to-bottom form rather than an angle in degrees.
  const auto down = gradient_of_text("linear-gradient(red, blue)");
  EXPECT_EQ(down.type, spec_css_gradient_type(gradient_linear<spec_gradient_angle>{
                           spec_gradient_angle::computed{gradient_to_bottom{}}}));
  EXPECT_FALSE(down.repeating);
  // Corner keywords give the same value in either order.
  EXPECT_EQ(gradient_of_text("linear-gradient(to left top, red, blue)").type,
            gradient_of_text("linear-gradient(to top left, red, blue)").type);
  // A lone length without a shape word means a circle; the explicit ellipse below overrides that
  // for the same 10px.
  const auto circle = gradient_of_text("radial-gradient(10px, red, blue)");
  EXPECT_EQ(std::get<radial>(circle.type).shape, gradient_shape::circle);
  EXPECT_EQ(std::get<radial>(circle.type).size, spec_gradient_size(gradient_one<L>{L(px(10))}));
  const auto ellipse = gradient_of_text("radial-gradient(ellipse 10px, red, blue)");
  EXPECT_EQ(std::get<radial>(ellipse.type).shape, gradient_shape::ellipse);
  // No prelude: an ellipse to the farthest corner around the centre.
  const auto plain = gradient_of_text("radial-gradient(red, blue)");
  const auto& r = std::get<radial>(plain.type);
  EXPECT_EQ(r.shape, gradient_shape::ellipse);
  EXPECT_EQ(r.size, spec_gradient_size(gradient_farthest_corner{}));
  // The default centre is stored as 50% on both axes, not as the mid keyword form that a written
  // center gives in the background shorthand. The two are different alternatives and compare
  // unequal.
  const bg_position_component half = bg_position_length_percent<bg_length>{bg_length_percent{50}};
  EXPECT_EQ(r.position, spec_background_position0(computed_alt<background_position0>{{half, half}}));
  // Writing a position alone leaves the size and shape at the same defaults as no prelude at all.
  const auto at = gradient_of_text("radial-gradient(at 20% 30%, red, blue)");
  EXPECT_EQ(std::get<radial>(at.type).size, spec_gradient_size(gradient_farthest_corner{}));
  EXPECT_EQ(std::get<radial>(at.type).shape, gradient_shape::ellipse);
  // A stop without a position stays empty; the parser does not work out 100% for the last one.
  const auto stops = gradient_of_text("repeating-linear-gradient(red 10%, blue)");
  EXPECT_TRUE(stops.repeating);
  ASSERT_EQ(stops.stops.size(), 2u);
  EXPECT_EQ(stops.stops[0].position, L(L::percent{10}));
  EXPECT_EQ(stops.stops[1].position, std::nullopt);
  // attr() takes url as its type and none as its fallback.
  auto a = parse_bg_image_item(parse("attr(data-bg)"));
  ASSERT_TRUE(a);
  // get_if returns null for another alternative, so the assertion below must come before the
  // dereferences.
  const auto* e = std::get_if<I::expr>(&a->v);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(std::holds_alternative<attr_types::url>(e->value.attr_type));
  EXPECT_EQ(e->value.attr_fallback.get(), I(I::computed{image_none{}}));
}

TEST(BackgroundImage, OneItemPerLayer) {
  // Commas separate layers, and one layer holds one image. A comma at the end is refused here,
  // although the background shorthand accepts it.
  accepts(parse_background_image, {{"none, url(a)", true},
                                   {"url(a) url(b)", false},
                                   {"url(a),", false},
                                   {"none", true},
                                   {"linear-gradient(red, blue), radial-gradient(red, blue)", true}});
  // none keeps its place as an item, so the list length still equals the number of layers written.
  EXPECT_EQ(parse_background_image(parse("none, none"))->size(), 2u);
}

// ---- The background shorthand ----

TEST(BackgroundShorthand, OneLayerWithEveryComponent) {
  // The slash ties 50% to the position before it, making it a size. Single words are spread over
  // both axes: center gives mid twice and no-repeat gives no_repeat twice.
  auto b = parse_background_shorthand(parse("url(a) center / 50% no-repeat red"));
  ASSERT_TRUE(b);
  ASSERT_EQ(b->spec_background_image.size(), 1u);
  EXPECT_EQ(b->spec_background_color, red());
  const spec_bg_position_component mid = bg_position_mid{};
  EXPECT_EQ(b->spec_background_position[0], spec_background_position0(bg_position<spec_bg_position_component>{mid, mid}));
  // A single size value sets the first dimension and leaves the second empty instead of copying
  // 50% into it.
  EXPECT_EQ(b->spec_background_size[0], spec_background_size0(background_size_pair<L>{L(L::percent{50}), std::nullopt}));
  EXPECT_EQ(b->spec_background_repeat[0],
            (background_repeat0{repeat_style_component::no_repeat, repeat_style_component::no_repeat}));
  // Implied: scroll, padding-box, border-box.
  EXPECT_EQ(b->spec_background_attachment[0], background_attachment0::scroll);
  EXPECT_EQ(b->spec_background_origin[0], box_sizing::padding_box);
  EXPECT_EQ(b->spec_background_clip[0], box_sizing::border_box);
  // A two-value size after the slash.
  auto two = parse_background_shorthand(parse("left top / 10px 20px"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->spec_background_size[0], spec_background_size0(background_size_pair<L>{L(px(10)), L(px(20))}));
}

TEST(BackgroundShorthand, BoxesLayersAndRefusals) {
  // With two boxes, the first is the origin and the second the clip.
  auto boxes = parse_background_shorthand(parse("padding-box content-box"));
  ASSERT_TRUE(boxes);
  EXPECT_EQ(boxes->spec_background_origin[0], box_sizing::padding_box);
  EXPECT_EQ(boxes->spec_background_clip[0], box_sizing::content_box);
  // A single box serves as both origin and clip, so the clip does not fall back to border-box as
  // it does when no box is written.
  auto one = parse_background_shorthand(parse("content-box"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->spec_background_origin[0], box_sizing::content_box);
  EXPECT_EQ(one->spec_background_clip[0], box_sizing::content_box);
  // A layer of defaults between two commas; a comma at the end adds none.
  auto layers = parse_background_shorthand(parse("url(a), , fixed bleed"));
  ASSERT_TRUE(layers);
  EXPECT_EQ(layers->spec_background_image.size(), 3u);
  EXPECT_EQ(layers->spec_background_attachment[2], background_attachment0::fixed_bleed);
  // Without a written colour, the shorthand yields a default-constructed colour, unlike the border
  // shorthand, which implies currentcolor.
  EXPECT_EQ(layers->spec_background_color, color::spec_color{color::spec::computed{color::color{}}});
  // The implied position is stored as 0% on both axes, not as the left and top keyword forms.
  const spec_background_position0 corner = bg_position<spec_bg_position_component>{
      bg_position_length_percent<L>{L(L::percent{0})}, bg_position_length_percent<L>{L(L::percent{0})}};
  EXPECT_EQ(layers->spec_background_position[1], corner);
  EXPECT_EQ(parse_background_shorthand(parse("url(a),"))->spec_background_image.size(), 1u);
  // A colour is accepted in the last layer alone. A size needs a position before its slash, and a
  // second slash is refused. space round is one repeat with a style per axis, whereas repeat-x and
  // repeat-y cannot be combined. At most two boxes fit in a layer.
  accepts(parse_background_shorthand, {{"red, url(a)", false},
                                       {"url(a), red", true},
                                       {"red blue", false},
                                       {"url(a) url(b)", false},
                                       {"left top left", false},
                                       {"center / 50% / 50%", false},
                                       {"/ 50%", false},
                                       {"repeat-x repeat-y", false},
                                       {"space round", true},
                                       {"fixed scroll", false},
                                       {"content-box padding-box border-box", false},
                                       {"bold", false}});
  // Sources of written components are the items that gave them.
  auto parts = parse_background_parts(parse("fixed bleed"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->value_spec_background_attachment[0].source, parse("fixed bleed"));
  EXPECT_EQ(parts->value_spec_background_image[0].type, value_type::implied);
}

// ---- Orders ----

TEST(PaintValueOrders, Table) {
  using r = repeat_style_component;
  // The first axis decides: repeat sorts before no_repeat there, although the second axis points
  // the other way.
  EXPECT_LT((background_repeat0{r::repeat, r::no_repeat}), (background_repeat0{r::no_repeat, r::repeat}));
  // Pins the exact number packed() returns, so a change of layout shows here even if the order
  // above still holds.
  EXPECT_EQ((background_repeat0{r::repeat, r::no_repeat}).packed(), 0b0011);
  // g and its copy differ in the repeating flag alone, so the comparison below can pass only if
  // that flag takes part in the order.
  const gradient_of<css_gradient_type, color_stop> g{gradient_linear<gradient_angle>{gradient_to_top{}}, {}, false};
  auto rg = g;
  rg.repeating = true;
  EXPECT_LT(g, rg);
  // The kind of image decides before its contents: url, then gradient, then none.
  EXPECT_LT(background_image0(image_url{}), background_image0(g));
  EXPECT_LT(background_image0(g), background_image0(image_none{}));
  EXPECT_NE(background_size0(background_size_pair<bg_length>{}), background_size0(background_size_cover{}));
  // An empty list and a list holding none are distinct values.
  EXPECT_NE(background_image{}, background_image{image_none{}});
  // An absent position sorts before a present one, even one as low as -1e9.
  EXPECT_LT((color_stop{std::nullopt, color::color{color::computed::rgb{1, 1, 1}}}),
            (color_stop{bg_length(bg_length_length{-1e9}), color::color{}}));
  using B = bg_position_component;
  // Kinds sort as min, max, mid, then length or percentage, and within one kind an absent offset
  // comes before an offset of 0. The huge values are picked to argue the other way: min with 1e9
  // still precedes max, and mid precedes a length of -1e9.
  EXPECT_LT(B(bg_position_min<bg_length>{}), B(bg_position_min<bg_length>{bg_length_length{0}}));
  EXPECT_LT(B(bg_position_min<bg_length>{bg_length_length{1e9}}), B(bg_position_max<bg_length>{}));
  EXPECT_LT(B(bg_position_max<bg_length>{bg_length_length{1e9}}), B(bg_position_mid{}));
  EXPECT_LT(B(bg_position_mid{}), B(bg_position_length_percent<bg_length>{bg_length_length{-1e9}}));
  // Shadow lists compare item by item, so a list that is a prefix of another comes first.
  EXPECT_LT(box_shadow{box_shadow0{}}, (box_shadow{box_shadow0{}, box_shadow0{}}));
  EXPECT_LT(spec_border_width(spec_border_width::thin{}), spec_border_width(spec_border_width::medium{}));
  background a, b;
  b.used_background_is_initial = true;
  EXPECT_LT(a, b);
}

// The laws a std::set relies on, over values whose floats are NaN, signed
// zeros and infinities; and a set of them finds every member.
template <class T>
void expect_strict_weak_order(const std::vector<T>& v) {
  // Every triple of values is tried, so the cost grows with the cube of the input; keep the
  // vectors short.
  for (const auto& a : v) {
    EXPECT_FALSE(a < a);
    // Built-in double comparison would fail this for NaN, since NaN is not equal to itself.
    EXPECT_TRUE(a == a);
    for (const auto& b : v) {
      EXPECT_FALSE(a < b && b < a);
      // Equality and the three-way order must agree, or a set would merge values that == tells
      // apart.
      EXPECT_EQ(a == b, std::is_eq(a <=> b));
      for (const auto& c : v) {
        if (a < b && b < c) {
          EXPECT_TRUE(a < c);
        }
        // Equivalence must carry over too. If NaN were equivalent to every number, 0 and 1 would
        // both match NaN while 0 < 1 still held.
        if (std::is_eq(a <=> b) && std::is_eq(b <=> c)) {
          EXPECT_TRUE(std::is_eq(a <=> c));
        }
      }
    }
  }
  // Equal inputs, such as those built from 0.0 and -0.0, collapse into one member, yet looking up
  // either must find it.
  std::set<T> set(v.begin(), v.end());
  for (const auto& a : v) EXPECT_EQ(set.count(a), 1u);
}

// The last check of the test below counts on exactly one pair here being equal, 0.0 and -0.0.
// Adding another duplicate would change the number of keys.
const std::vector<double> awkward = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, 0.0, -0.0, 1.0};

TEST(PaintValueOrders, StrictWeakOrdersWithNaNAndSignedZero) {
  std::vector<borders> bs;
  std::vector<box_shadow0> shadows;
  std::vector<text_shadow0> texts;
  std::vector<color_stop> stops;
  std::vector<background_image0> images;
  std::vector<background> backgrounds;
  std::vector<border> sides;
  for (double x : awkward) {
    borders b;
    b.borders_border_top_width = {x};
    bs.push_back(b);
    // The same record is pushed again with a radius added, so x is tested both in a side alone and
    // in a side and a radius together.
    b.borders_border_top_left_radius = radius{radius_percent{x}, radius_length{x}};
    bs.push_back(b);
    shadows.push_back(box_shadow0{{x}, {0}, {x}, {1}, color::color{color::computed::rgb{x, 0, 0}}, false});
    texts.push_back(text_shadow0{{1}, {x}, {0}, color::color{}});
    stops.push_back(color_stop{bg_length(bg_length_percent{x}), color::color{}});
    // The percentage is fixed at 1, so values of this kind are told apart by the awkward length in
    // second place.
    stops.push_back(color_stop{bg_length(bg_length_percent_plus_length{1, x}), color::color{}});
    // stops.back() is the stop pushed just above, so x appears both in the angle and in a stop.
    // The stops must therefore be filled before the images.
    images.push_back(gradient_of<css_gradient_type, color_stop>{
        gradient_linear<gradient_angle>{gradient_degrees{x}}, {stops.back()}, false});
    images.push_back(gradient_of<css_gradient_type, color_stop>{
        gradient_radial<gradient_size, background_position0>{
            gradient_shape::circle, gradient_one<bg_length>{bg_length_length{x}},
            background_position0{bg_position_min<bg_length>{bg_length_length{x}}, bg_position_mid{}}},
        {},
        true});
    background g;
    g.background_position.push_back({bg_position_length_percent<bg_length>{bg_length_percent{x}}, bg_position_mid{}});
    backgrounds.push_back(g);
    // x sits in both the colour and the width, so two sides are equal only when both fields agree.
    sides.push_back(border{color::color{color::computed::cmyk{0, x, 0, 0}}, line_style::solid, {x}});
  }
  expect_strict_weak_order(bs);
  expect_strict_weak_order(shadows);
  expect_strict_weak_order(texts);
  expect_strict_weak_order(stops);
  expect_strict_weak_order(images);
  expect_strict_weak_order(backgrounds);
  expect_strict_weak_order(sides);
  // -0 and 0 are one key; NaN is one key after every number.
  std::set<border> set(sides.begin(), sides.end());
  // Six inputs give five keys.
  EXPECT_EQ(set.size(), awkward.size() - 1);
}

// ---- Long lists ----

TEST(LongLists, ShadowsAndBackgroundLayersParseInLinearTime) {
  const int n = 100000;
  std::string shadows, layers;
  for (int i = 0; i < n; ++i) {
    // The separator goes before every item but the first, because a trailing comma would make the
    // shadow parser refuse the whole list.
    shadows += i ? ", 1px 2px red" : "1px 2px red";
    layers += i ? ", url(a) left top / 10px no-repeat" : "url(a) left top / 10px no-repeat";
  }
  // Both texts are turned into values before the clock starts, so the limit covers the property
  // parsers and not this step.
  const value shadowed = parse(shadows);
  const value layered = parse(layers);
  // Processor time, so that a busy machine does not fail the test.
  const std::clock_t start = std::clock();
  auto s = parse_box_shadow(shadowed);
  // The result must be checked as well as timed: an early refusal would be fast and would
  // otherwise pass the limit.
  ASSERT_TRUE(s);
  EXPECT_EQ(std::get<spec_box_shadow_list>(s->v).items.size(), static_cast<std::size_t>(n));
  auto b = parse_background_shorthand(layered);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->spec_background_image.size(), static_cast<std::size_t>(n));
  // Work quadratic in the number of items would take hours here.
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 60.0);
}

}  // namespace
}  // namespace zelvar::css::box
