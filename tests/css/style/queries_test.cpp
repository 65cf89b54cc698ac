// Style queries and the styles layout derives: placement tests, decoration
// lines, continuation pieces, undecorated and margin-free styles, footnote
// calls.
#include "css/style/queries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "style_support.h"

namespace zelvar::css::style::testing {
namespace {

namespace q = queries;
using namespace propnames;

// The element is styled as a child of the initial style, so a property missing from decls keeps
// its inherited or initial value and a result depends on the listed declarations alone.
style_ptr with(decl_list decls) { return child_of(initial_style(), decls); }

TEST(StyleQueries, Placement) {
  // The four answers are independent, not one placement: an absolutely positioned element gives
  // false for all of them, and running() or static() content is out_of_flow without floating. Of
  // the float-placement rows, align-top counts as is_float while its reference is left undeclared,
  // but not with a sidenote reference, and top does not count either; all three are still floated
  // and out_of_flow.
  const struct {
    decl_list decls;
    bool in_flow, is_float, floated, out_of_flow;
  } cases[] = {
      {{}, true, false, false, false},
      {{{prop_position, "relative"}}, true, false, false, false},
      {{{prop_position, "absolute"}}, false, false, false, false},
      {{{prop_position, "running(header)"}}, false, false, false, true},
      {{{prop_flow, "static(notes)"}}, false, false, false, true},
      {{{prop_float, "left"}}, false, true, true, false},
      {{{prop_float_placement, "align-top"}}, false, true, true, true},
      {{{prop_float_placement, "align-top"}, {prop_float_reference, "sidenote"}}, false, false, true, true},
      {{{prop_float_placement, "top"}}, false, false, true, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    const auto s = with(c.decls);
    EXPECT_EQ(q::is_in_flow(*s), c.in_flow) << i;
    EXPECT_EQ(q::is_float(*s), c.is_float) << i;
    EXPECT_EQ(q::is_floated(*s), c.floated) << i;
    EXPECT_EQ(q::is_out_of_flow(*s), c.out_of_flow) << i;
    ++i;
  }

  EXPECT_FALSE(q::is_multicol(*initial_style()));
  // A declared count is enough, even a count of 1, and so is a width alone; with neither, the
  // style is not multicol.
  EXPECT_TRUE(q::is_multicol(*with({{prop_column_count, "1"}})));
  EXPECT_TRUE(q::is_multicol(*with({{prop_column_width, "10pt"}})));
}

TEST(StyleQueries, TopAndBottomFloats) {
  using fp = box::float_position;
  const auto column_top = with({{prop_float_placement, "top"}});
  const auto page_top = with({{prop_float_placement, "top"}, {prop_float_reference, "page"}});
  const auto side_aligned = with({{prop_float_placement, "align-bottom"}, {prop_float_reference, "sidenote"}});
  // The float without a declared reference belongs to the column, so this query answers for it and
  // gives nullopt for the one that refers to the page.
  EXPECT_EQ(q::column_top_bottom_float(*column_top), fp::top);
  EXPECT_EQ(q::column_top_bottom_float(*page_top), std::nullopt);
  // The flag decides who reports a column float: with true the page query leaves it out, with
  // false it returns top for the same style. Floats that refer to the page or the sidenote area
  // are reported under true.
  EXPECT_EQ(q::page_top_bottom_float(*column_top, true), std::nullopt);
  EXPECT_EQ(q::page_top_bottom_float(*column_top, false), fp::top);
  EXPECT_EQ(q::page_top_bottom_float(*page_top, true), fp::top);
  EXPECT_EQ(q::page_top_bottom_float(*side_aligned, true), fp::align_bottom);
  // Passing false is not enough for align-top without a reference: it is neither a top nor a
  // bottom float here, and the placement cases show is_float accepting it instead.
  EXPECT_EQ(q::page_top_bottom_float(*with({{prop_float_placement, "align-top"}}), false), std::nullopt);
}

TEST(StyleQueries, LinksAndDecorationLines) {
  const auto linked = with({{prop_link, "url(http://example.org/)"}});
  ASSERT_TRUE(q::visible_link(*linked));
  // The link is still declared here; hidden visibility alone turns the answer into nullopt.
  EXPECT_EQ(q::visible_link(*with({{prop_link, "url(http://example.org/)"}, {prop_visibility, "hidden"}})),
            std::nullopt);
  EXPECT_EQ(q::visible_link(*initial_style()), std::nullopt);

  // Either the line flag or the style can ask for an underline, and a style of none or a
  // transparent colour cancels it whichever of the two asked. Overline must stay false in all
  // rows, so that an underline declaration does not leak into the other line.
  const struct {
    decl_list decls;
    bool underline;
  } cases[] = {
      {{}, false},
      {{{prop_text_decoration_line, "underline"}}, true},
      {{{prop_text_underline_style, "solid"}}, true},  // drawn without the line flag
      {{{prop_text_decoration_line, "underline"}, {prop_text_underline_style, "none"}}, false},
      {{{prop_text_decoration_line, "underline"}, {prop_text_underline_color, "transparent"}}, false},
      {{{prop_text_underline_style, "solid"}, {prop_text_underline_color, "transparent"}}, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    const auto lines = q::text_decoration_lines(*with(c.decls));
    EXPECT_EQ(lines.underline, c.underline) << i++;
    EXPECT_FALSE(lines.overline);
  }
}

TEST(DerivedStyles, ContinuationPieces) {
  const auto plain = with({{prop_height, "10pt"}});
  // Comparing style_ptr values compares addresses: with nothing to reset, the same record comes
  // back instead of an equal copy.
  EXPECT_EQ(q::continuation_style(plain), plain);
  const auto piece = q::continuation_style_auto_height(plain);
  EXPECT_TRUE(std::holds_alternative<box::width_auto>(piece->height));

  // The counter reset, the page break and the named string belong to the element's start. Carried
  // over to a later piece, they would restart the counter and force another page, so the
  // continuation has to drop them while keeping the colour.
  const auto starts = with({{prop_counter_reset, "chapter"}, {prop_page_break_before, "always"},
                            {prop_string_set, "title \"x\""}, {prop_color, "red"}});
  const auto rest = q::continuation_style(starts);
  EXPECT_TRUE(counter_reset(*rest).empty());
  EXPECT_EQ(page_break_before(*rest), box::page_break::auto_);
  EXPECT_TRUE(string_set(*rest).empty());
  EXPECT_TRUE(rest->misc_inh_props.same(starts->misc_inh_props));  // untouched groups are shared
}

TEST(DerivedStyles, UndecoratedAndWithoutMargins) {
  const auto decorated = with({{prop_margin, "5pt"}, {prop_padding, "3pt"}, {prop_border, "1pt solid"},
                               {prop_border_radius, "2pt"}, {prop_background_color, "red"}, {prop_color, "blue"}});
  const auto bare = q::without_box_decorations(decorated);
  EXPECT_TRUE(color::is_transparent(background_color(*bare)));
  EXPECT_TRUE(background_image(*bare).empty());
  EXPECT_EQ(border_top_width(*bare), 0);
  EXPECT_EQ(border_top_style(*bare), box::line_style::solid);  // styles and colours stay
  EXPECT_TRUE(box::radius_is_zero(border_top_left_radius(*bare)));
  EXPECT_EQ(bare->margin_left, box::margin{box::margin_length{0}});
  EXPECT_EQ(bare->padding_left, box::padding{box::padding_length{0}});
  EXPECT_EQ(bare->misc_inh_props, decorated->misc_inh_props);
  EXPECT_EQ(q::without_box_decorations(bare), bare);  // nothing left to take
  // The initial background's [none] image list counts: rebuilt once.
  const auto initial_bare = q::without_box_decorations(initial_style());
  EXPECT_NE(initial_bare, initial_style());
  EXPECT_EQ(q::without_box_decorations(initial_bare), initial_bare);

  // The initial margins are already zero, so the very same record is returned.
  EXPECT_EQ(q::without_margins(initial_style()), initial_style());
  const auto no_margins = q::without_margins(decorated);
  EXPECT_EQ(no_margins->margin_top, box::margin{box::margin_length{0}});
  EXPECT_EQ(border_top_width(*no_margins), 1);
  // Equal contents end in one record: taking the 5pt margin away yields the same pointer as
  // styling with the same declarations and no margin at all.
  EXPECT_EQ(no_margins, q::without_margins(with({{prop_padding, "3pt"}, {prop_border, "1pt solid"},
                                                 {prop_border_radius, "2pt"}, {prop_background_color, "red"},
                                                 {prop_color, "blue"}})));
}

TEST(DerivedStyles, DefaultFootnoteCall) {
  const auto call = q::default_footnote_call_style(with({{prop_font_size, "10pt"}, {prop_margin, "4pt"}}));
  // A 10pt parent font times 0.83 gives 8.3; the tolerance absorbs floating-point rounding.
  EXPECT_NEAR(call->font_size.value, 8.3, 1e-12);
  EXPECT_EQ(call->vertical_align, box::vertical_align{box::vertical_align_keyword::super});
  EXPECT_TRUE(std::holds_alternative<fonts::lh::none>(line_height(*call).v));
  EXPECT_EQ(call->margin_top, box::margin{box::margin_length{0}});  // an anonymous box
}

}  // namespace
}  // namespace zelvar::css::style::testing
