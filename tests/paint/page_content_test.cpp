// Boxes painted in CSS painting order over hand-built box trees: layers,
// opacity groups, transforms, clips, visibility, and the parts of painting
// that are not built yet failing by name.
#include "paint/page_content.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "base/abort.h"
#include "image/images.h"
#include "paint/paint_parts.h"
#include "prepack/used_style.h"
#include "support.h"

namespace zelvar::writepdf::page_content {
namespace {

namespace alt = pack::box_content_alt;
namespace cb = css::box;
using paint_test::make_style;
using paint_test::style_edit;

// A box of 100 x 50 at (x, y) filled with the colour (g, 0, 1): its red
// part marks it in the written stream.
pack::box block(double g, std::vector<pack::box> children = {}, const style_edit& edit = {}, double x = 0,
                double y = 100) {
  pack::box b;
  b.box_x = x;
  b.box_y = y;
  b.box_w = 100;
  b.box_h = 50;
  b.box_style = make_style(edit);
  auto u = std::make_shared<used_style::used_style>();
  u->used_background_color = css::color::color{css::color::computed::rgb{g, 0, 1}};
  b.box_used_style = pack::held<used_style::used_style>(u);
  b.box_content = alt::boxes{pack::boxes(std::move(children))};
  return b;
}

std::string paint(const pack::box& root, const write_info& ctx = {}) {
  drawings out;
  paint_top_box(ctx, root, out);
  return paint_test::write_form(gir::to_graphics_object(out));
}

// The red parts of the fills, in the order they are painted.
std::vector<std::string> fill_order(const std::string& text) {
  std::vector<std::string> out;
  static const std::regex fill("([0-9.]+) [0-9.]+ [0-9.]+ rg\n");
  for (std::sregex_iterator it(text.begin(), text.end(), fill), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

style_edit positioned(std::int64_t z, cb::position p = cb::position_relative{}) {
  return [=](auto& s, auto& m) {
    s.position = p;
    m.mu_z_index = cb::z_index_number{z};
  };
}
const style_edit relative_auto = [](auto& s, auto&) { s.position = cb::position_relative{}; };
const style_edit floated = [](auto& s, auto&) { s.float_placement = cb::float_placement_left{}; };

TEST(PageContent, StackingOrderOfAContext) {
  // Children in document order: z 2, in-flow (with an in-flow child), float,
  // z -1, relative auto, z 0.
  auto root = block(0.1, {block(0.7, {}, positioned(2)), block(0.3, {block(0.35)}), block(0.4, {}, floated),
                          block(0.2, {}, positioned(-1)), block(0.5, {}, relative_auto),
                          block(0.6, {}, positioned(0))});
  // Own background; level -1; in-flow backgrounds (nested too); floats;
  // level 0 in document order; level 2.
  EXPECT_EQ(fill_order(paint(root)),
            (std::vector<std::string>{"0.1000", "0.2000", "0.3000", "0.3500", "0.4000", "0.5000", "0.6000",
                                      "0.7000"}));
}

TEST(PageContent, FloatsDeepInPlainBlocksPaintInTheirLayer) {
  // The floats layer passes over subtrees holding no float, and walks into
  // those holding one at any depth: every float is painted after all the
  // in-flow backgrounds and before the in-flow z 0 box, wherever it sits.
  auto root = block(0.1, {block(0.2, {block(0.21, {block(0.8, {}, floated)})}), block(0.3, {block(0.31)}),
                          block(0.4, {block(0.41, {block(0.42, {block(0.85, {}, floated)})})}),
                          block(0.9, {}, positioned(0))});
  EXPECT_EQ(fill_order(paint(root)), (std::vector<std::string>{"0.1000", "0.2000", "0.2100", "0.3000", "0.3100",
                                                                "0.4000", "0.4100", "0.4200", "0.8000", "0.8500",
                                                                "0.9000"}));
}

// The backgrounds layer passes over subtrees whose summary says no block
// there may draw in it. Each page is painted that way and the general way,
// walking every subtree (every summary set), and the two must agree.
TEST(PageContent, BackgroundsDeepInPlainBlocksPaintInTheirLayer) {
  auto clear = [](pack::box b) {
    auto u = std::make_shared<used_style::used_style>(*b.box_used_style.ptr());
    u->used_background_color = css::color::color{css::color::computed::transparent{}};
    b.box_used_style = pack::held<used_style::used_style>(u);
    return b;
  };
  auto plain = [&](std::vector<pack::box> children, const style_edit& edit = {}) {
    return clear(block(0, std::move(children), edit));
  };
  pack::box table = block(0.6);
  table.box_content = alt::table{};
  struct page_case {
    const char* what;
    pack::box page;
    std::vector<std::string> fills;
  };
  const page_case pages[] = {
      {"nothing coloured below", plain({plain({plain({})}), plain({})}), {}},
      {"coloured deep in plain blocks", plain({plain({plain({block(0.2)})}), plain({}), plain({plain({block(0.3)})})}),
       {"0.2000", "0.3000"}},
      {"coloured inside a float's plain blocks", plain({plain({plain({plain({block(0.4)})}, floated)}), block(0.1)}),
       {"0.1000", "0.4000"}},
      {"coloured inside a context's plain blocks",
       plain({plain({plain({plain({block(0.5)})}, positioned(0))}), plain({plain({block(0.1)})})}),
       {"0.1000", "0.5000"}},
      {"a table deep in plain blocks", plain({plain({plain({table})})}), {"0.6000"}},
  };
  auto walk_all = [](stacking_context::sc_node_info& n, auto& self) -> void {
    n.backgrounds_below = true;
    for (auto& s : n.subnodes) self(s.info, self);
  };
  for (const auto& c : pages) {
    SCOPED_TRACE(c.what);
    auto [label, root] = stacking_context::make_stacking_context_borrowing(c.page);
    stacking_context::sc_node node{0, stacking_context::begin_new_context{label}, std::move(root)};
    auto painted = [&] {
      drawings d;
      paint_box_node(all_layers{}, {}, label, node, d);
      return paint_test::write_form(gir::to_graphics_object(std::move(d)));
    };
    const std::string summarised = painted();
    walk_all(node.info, walk_all);
    EXPECT_EQ(summarised, painted());
    EXPECT_EQ(fill_order(summarised), c.fills);
  }
}

TEST(PageContent, ZIndexInsideAFloatPaintsInTheEnclosingContext) {
  // The float's z 5 child is painted with the root's level 5, after the
  // later z 1 sibling, not inside the float.
  auto root = block(0.1, {block(0.2, {block(0.9, {}, positioned(5))}, floated), block(0.5, {}, positioned(1))});
  EXPECT_EQ(fill_order(paint(root)), (std::vector<std::string>{"0.1000", "0.2000", "0.5000", "0.9000"}));
}

TEST(PageContent, OpacityGroupHoldsTheTransform) {
  auto root = block(0.1, {block(0.5, {}, [](auto&, auto& m) {
                       m.mu_opacity = {0.5};
                       m.mu_transform = cb::function_list<cb::transform_function>{
                           {cb::transform_translate{cb::translation_length{10}, cb::translation_length{0}}}};
                     })});
  paint_test::stream s;
  drawings out;
  paint_top_box({}, root, out);
  const std::string page = s.form(gir::to_graphics_object(out));
  // Alpha 0.5 set, then the group drawn.
  EXPECT_NE(page.find("gs\n/TG1 Do\n"), std::string::npos) << page;
  ASSERT_EQ(s.groups.groups.size(), 1u);
  const std::string body = paint_test::write_form(s.groups.groups.at("TG1").group.transp_group_body);
  // The group's body starts with the box's transform.
  EXPECT_EQ(body.rfind("q\n1.0000 0.0000 0.0000 1.0000 10.0000 0.0000 cm\n", 0), 0u) << body;
}

TEST(PageContent, ClipsAndVisibility) {
  const style_edit clip_50 = [](auto& s, auto& m) {
    s.position = cb::position_absolute{};
    m.mu_clip = cb::clip_rect{cb::offset_auto{}, cb::offset_length{50}, cb::offset_auto{}, cb::offset_auto{}};
  };
  const style_edit relative_clip = [](auto& s, auto& m) {
    s.position = cb::position_relative{};
    m.mu_clip = cb::clip_rect{cb::offset_auto{}, cb::offset_length{50}, cb::offset_auto{}, cb::offset_auto{}};
  };
  // An absolutely positioned box clips at x + 50; a relative one does not.
  EXPECT_NE(paint(block(0.1, {}, clip_50, 20)).find("20.0000 50.0000 50.0000 50.0000 re\nW*\nn\n"),
            std::string::npos);
  EXPECT_EQ(paint(block(0.1, {}, relative_clip, 20)).find("W*"), std::string::npos);

  // Overflow hidden with a transform: the transform encloses everything,
  // the overflow clip only the content, the own background outside it.
  const style_edit hidden_moved = [](auto&, auto& m) {
    m.mu_overflow = cb::overflow::hidden;
    m.mu_transform = cb::function_list<cb::transform_function>{
        {cb::transform_translate{cb::translation_length{0}, cb::translation_length{5}}}};
  };
  const std::string text = paint(block(0.1, {block(0.5)}, hidden_moved));
  const auto cm = text.find("cm\n"), own = text.find("0.1000 0.0000 1.0000 rg"), clip = text.find("W*"),
             child = text.find("0.5000 0.0000 1.0000 rg");
  ASSERT_NE(child, std::string::npos) << text;
  EXPECT_LT(cm, own);
  EXPECT_LT(own, clip);
  EXPECT_LT(clip, child);

  // Overflow hidden alone: the clip is saved and restored before a later
  // sibling, or it would hide that sibling's drawing too.
  const style_edit hidden_only = [](auto&, auto& m) { m.mu_overflow = cb::overflow::hidden; };
  const std::string siblings = paint(block(0.1, {block(0.3, {block(0.5)}, hidden_only), block(0.7)}));
  const auto clip_at = siblings.find("W*"), sibling = siblings.find("0.7000 0.0000 1.0000 rg");
  ASSERT_NE(clip_at, std::string::npos) << siblings;
  ASSERT_NE(sibling, std::string::npos) << siblings;
  const auto own_fill = siblings.find("0.3000 0.0000 1.0000 rg"), save = siblings.rfind("q\n", clip_at),
             restore = siblings.find("Q\n", clip_at);
  EXPECT_TRUE(save != std::string::npos && save > own_fill) << siblings;
  EXPECT_LT(restore, sibling) << siblings;

  // Hidden: no background of its own, visible children still painted.
  auto hidden = block(0.1, {block(0.5)}, [](auto&, auto&) {});
  auto st = *hidden.box_style;
  auto mi = *st.misc_inh_props;
  mi.mi_visibility = cb::visibility::hidden;
  st.misc_inh_props = css::style::group<css::style::misc_inh_props>(std::make_shared<const css::style::misc_inh_props>(mi));
  hidden.box_style = std::make_shared<const css::style::style>(st);
  EXPECT_EQ(fill_order(paint(hidden)), std::vector<std::string>{"0.5000"});
}

// The drawing of one layer of a box painted as the root of its own tree.
drawings paint_one_layer(const pack::box& b, const layer& l, resource_tables* tables = nullptr) {
  auto [label, root] = stacking_context::make_stacking_context_borrowing(b);
  const stacking_context::sc_node node{0, stacking_context::begin_new_context{label}, std::move(root)};
  write_info ctx;
  ctx.tables = tables;
  drawings d;
  paint_box_node(single_layer{l}, ctx, label, node, d);
  return d;
}

// The in-flow backgrounds layer passes over a block that draws_no_background
// says draws nothing there, instead of walking into it (paint_box_node with
// a single self_bg layer). Each case is painted that general way: where the
// short cut is taken, nothing may be drawn.
TEST(PageContent, BlocksToldToDrawNoBackgroundDrawNone) {
  auto with_used = [](pack::box b, const std::function<void(used_style::used_style&)>& edit) {
    auto u = std::make_shared<used_style::used_style>(*b.box_used_style.ptr());
    edit(*u);
    b.box_used_style = pack::held<used_style::used_style>(u);
    return b;
  };
  auto clear = [&](pack::box b) {
    return with_used(std::move(b), [](auto& u) { u.used_background_color = css::color::color{css::color::computed::transparent{}}; });
  };
  const style_edit hidden_moved = [](auto&, auto& m) {
    m.mu_overflow = cb::overflow::hidden;
    m.mu_transform = cb::function_list<cb::transform_function>{
        {cb::transform_translate{cb::translation_length{0}, cb::translation_length{5}}}};
  };
  const style_edit shadowed = [](auto&, auto& m) {
    m.mu_box_shadow = {cb::box_shadow0{{3}, {3}, {0}, {0}, css::color::color{css::color::computed::rgb{0, 1, 0}}}};
  };
  pack::box table = clear(block(0));
  table.box_content = alt::table{};
  const style_edit ruled = [](auto&, auto& m) {
    auto mc = *m.mu_multicol_uninh_props;
    mc.multicol_column_rule_style = cb::line_style::solid;
    mc.multicol_column_rule_width = {2};
    m.mu_multicol_uninh_props = css::style::group<css::style::multicol_uninh_props>(
        std::make_shared<const css::style::multicol_uninh_props>(mc));
  };
  pack::rulebox rule;
  rule.rulebox_pos = {50, 100};
  rule.rulebox_length = 50;
  pack::multicols cols;
  cols.columns = pack::list_of<pack::columnbox>(std::vector<pack::columnbox>{{}, {}});
  cols.rules = pack::list_of<pack::rulebox>(std::vector<pack::rulebox>{rule});
  pack::box column_set = clear(block(0, {}, ruled));
  column_set.box_content = alt::columns{pack::shared<pack::multicols>(cols)};
  struct bg_case {
    const char* what;
    pack::box box;
    bool told_none;  // what draws_no_background answers
    bool draws;      // whether the general way draws anything
  };
  const bg_case cases[] = {
      {"transparent, no border", clear(block(0)), true, false},
      {"transparent, clipped and moved", clear(block(0, {}, hidden_moved)), true, false},
      {"transparent with a child", clear(block(0, {block(0.5)})), true, false},
      {"coloured", block(0.1), false, true},
      {"transparent red", with_used(block(0), [](auto& u) {
         u.used_background_color = css::color::color{css::color::computed::rgba{1, 0, 0, 0}};
       }), false, false},
      {"bordered", with_used(clear(block(0)), [](auto& u) {
         u.used_borders.borders_border_top_style = cb::line_style::solid;
         u.used_borders.borders_border_top_width.value = 2;
         u.used_borders.borders_border_top_color = css::color::color{css::color::computed::rgb{1, 0, 0}};
       }), false, true},
      {"shadowed", clear(block(0, {}, shadowed)), false, true},
      {"a table", table, false, false},
      {"a column set with a rule", column_set, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draws_no_background(c.box), c.told_none);
    EXPECT_EQ(!paint_one_layer(c.box, self_bg{}).empty(), c.draws);
  }
}

// The in-flow inline content layer likewise passes over a block that
// holds_inline_content says has none; each content is painted the general
// way (paint_box_node with a single self_inline layer), which must draw
// something exactly where the answer sends the layer into the block.
TEST(PageContent, BlocksWithoutInlineContentDrawNoneInTheirInlineLayer) {
  // A line holding an empty span with a background: something to draw
  // without any font.
  pack::nested_spanbox span;
  span.spanbox_w = 20;
  span.spanbox_h = 14;
  span.spanbox_content = pack::spanboxes(pack::spanbox_list{});
  span.spanbox_style = make_style();
  span.spanbox_used_style = block(0.7).box_used_style;
  pack::linebox line;
  line.linebox_w = 100;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{span});
  pack::imagebox picture;
  const std::vector<int> pixel{200, 40, 40, 255};
  picture.imagebox_content = images::add_rgba_bitmap(1, 1, bytes::from_byte_list(pixel), images::init_images({})).first;
  picture.imagebox_size = {60, 30};
  auto with_content = [](pack::box_content c) {
    pack::box b = block(0.5, {block(0.6)});
    b.box_content = std::move(c);
    return b;
  };
  pack::listbox item;
  item.list_content = pack::boxes(std::vector<pack::box>{block(0.6)});
  struct inline_case {
    const char* what;
    pack::box box;
    bool holds;
  };
  const inline_case cases[] = {
      {"blocks", block(0.5, {block(0.6)}), false},
      {"a list item", with_content(alt::list{pack::shared<pack::listbox>(item)}), false},
      {"a table", with_content(alt::table{}), false},
      {"a paragraph", with_content(alt::para{pack::paraboxes(std::vector<pack::parabox>{line})}), true},
      {"an image", with_content(alt::image{pack::shared<pack::imagebox>(picture)}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(holds_inline_content(c.box), c.holds);
    resource_tables tables;
    EXPECT_EQ(!paint_one_layer(c.box, self_inline{}, &tables).empty(), c.holds);
  }
}

TEST(PageContent, AVerticalBoxsFilterWorksInItsTurnedContentBox) {
  const style_edit filtered = [](auto&, auto& m) {
    m.mu_filter = {css::filter_props::filter0{css::filter_props::grayscale{1}},
                   css::filter_props::filter0{css::filter_props::drop_shadow{2, 2, 3, {0, 0, 0, 1}, false}}};
  };
  // A filtered box with unequal padding in a vertical block.
  auto child = block(0.5, {}, {}, 10, 100);
  child.box_style = css::style::set_writing_mode(make_style(filtered), cb::writing_mode::vertical);
  auto u = std::make_shared<used_style::used_style>(*child.box_used_style.ptr());
  u->used_padding_left = 3;
  u->used_padding_top = 7;
  u->used_padding_right = 1;
  u->used_padding_bottom = 2;
  child.box_used_style = pack::held<used_style::used_style>(u);
  auto root = block(0.1, {child});
  root.box_style = css::style::set_writing_mode(make_style(), cb::writing_mode::vertical);
  // The content box is (13, 93) 96 x 41, not the border box: lowered by its
  // height, then turned a quarter about its corner (13, 52), so that
  // x' = 106 - y and y' = x + 39. The content is drawn back out of the frame.
  const std::string text = paint(root);
  const auto frame = text.find("q\n0.0000 1.0000 -1.0000 0.0000 106.0000 39.0000 cm\n"),
             back = text.find("0.0000 -1.0000 1.0000 0.0000 -39.0000 106.0000 cm\n"),
             content = text.find("0.5000 0.0000 1.0000 rg\n");
  ASSERT_NE(frame, std::string::npos) << text;
  EXPECT_LT(frame, back) << text;
  EXPECT_LT(back, content) << text;
}

TEST(PageContent, PageTransformAndTransformThen) {
  EXPECT_FALSE(page_transform(pack::zelvar_rotate_body::rotate_body_0, std::nullopt, 600, 800));
  // The scale acts first, then the rotation.
  auto m = page_transform(pack::zelvar_rotate_body::rotate_body_90, 2, 600, 800);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (matrix::matrix{0, -0.5, 0.5, 0, 0, 800}));
  try {
    page_transform(pack::zelvar_rotate_body::rotate_body_0, 0, 600, 800);
    ADD_FAILURE() << "no error";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "float.'/': division by zero");
  }
  const auto t = gir::concat_matrix(matrix::scale(2, 2));
  const auto body = gir::fill_evenodd_subpath(gir::rect{{0, 0}, 1, 1});
  const auto marks = gir::fill_evenodd_subpath(gir::rect{{5, 5}, 1, 1});
  // Only a transform with something after it needs its own q/Q.
  EXPECT_EQ(paint_test::write_form(transform_then(t, body, marks)).rfind("q\n", 0), 0u);
  EXPECT_EQ(paint_test::write_form(transform_then(t, body, gir::empty())).find("q\n"), std::string::npos);
  EXPECT_EQ(paint_test::write_form(transform_then(gir::empty(), body, marks)).find("cm"), std::string::npos);
}

// A spare list starts empty whatever the list before it was left holding,
// lets go of what it is left holding, and one alive beside another is a
// list of its own; a list handed on whole stays the taker's.
TEST(PageContent, SpareDrawingListsStartEmptyAndKeepNothing) {
  const auto fill = gir::fill_evenodd_subpath(gir::rect{{0, 0}, 1, 1});
  {
    spare_drawings left;
    left->push_back(fill);
    left->push_back(fill);
  }
  EXPECT_FALSE(fill.shared());
  gir::graphics_object taken;
  {
    spare_drawings outer;
    EXPECT_TRUE(outer->empty());
    outer->push_back(fill);
    {
      spare_drawings inner;
      EXPECT_TRUE(inner->empty());
      inner->push_back(fill);
      inner->push_back(fill);
      taken = gir::to_graphics_object(std::move(*inner));
    }
    EXPECT_EQ(outer->size(), 1u);
  }
  spare_drawings next;
  EXPECT_TRUE(next->empty());
  const auto* both = taken.get_if<gir::compound>();
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->children.size(), 2u);
}

TEST(PageContent, HundredThousandNestedBlocks) {
  pack::box b = block(0.5);
  for (int i = 0; i < 100000; ++i) b = block(0.5, {b}, [](auto&, auto&) {});
  drawings out;
  paint_top_box({}, b, out);
  const std::string text = paint_test::write_form(gir::to_graphics_object(out));
  std::size_t fills = 0;
  for (auto at = text.find("f*\n"); at != std::string::npos; at = text.find("f*\n", at + 1)) ++fills;
  EXPECT_EQ(fills, 100001u);
}

}  // namespace
}  // namespace zelvar::writepdf::page_content
