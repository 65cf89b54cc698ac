/*
 * Checks the path from a list of declarations to a finished style record. A spec_style pairs a
 * parent, or the root's quirks, with declarations in falling precedence; fill_prop_array sorts
 * them into numbered slots, and compute_style resolves the slots against the parent, with the font
 * size settled ahead of the lengths that depend on it. Later tests cover the sharing of equal
 * property groups between records and the final adjustment of display, position, float and flow.
 * Because records are shared, several checks compare identity rather than content, and the one
 * test that alters a style does so on a copy.
 */
#include "css/style/compute_style.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/abort.h"
#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "css/style/derived.h"
#include "css/style/scanprops.h"
#include "style_support.h"

namespace zelvar::css::style {
namespace {

using namespace propnames;
using compute_style::compute_style;
using testing::child_of;
using testing::decl;
using testing::decl_list;
using testing::root;
using testing::typed;

// Channels run from 0 to 1, so pure red is expected as rgb(1, 0, 0).
color::color rgb(double r, double g, double b) { return color::color{color::computed::rgb{r, g, b}}; }

// Builds a declared margin-top without going through the parser, so that a test can put it at an
// exact place in the declaration list.
property::property margin_top_pt(double pt) {
  using S = property::spec<box::spec_margin>;
  return property::margin_top{S::value{box::spec_margin(box::spec_length{units::points{pt}})}};
}

// ---- The property array ----

TEST(PropArray, FirstDeclarationWinsAndGroupsAnswerFromTheMask) {
  // The list runs from highest to lowest precedence. Both margins map to one slot; the first fills
  // it and the second is dropped, so the slot holds 1pt.
  spec_style s{parent_yes{initial_style()}, {margin_top_pt(1), margin_top_pt(2), decl(prop_color, "red")}};
  scanprops::filled f = scanprops::fill_prop_array(s);
  const auto& a = *f.array;
  int top = scanprops::slot_of(property::alt_margin_top);
  ASSERT_NE(a.get(top), nullptr);
  EXPECT_EQ(*a.get(top), margin_top_pt(1));
  // The inherited group is flagged because of color. A margin belongs to none of the groups asked
  // about here, so the remaining answers stay false although its slot is filled.
  EXPECT_TRUE(scanprops::misc_inh_props_set(a));
  EXPECT_FALSE(scanprops::misc_uninh_props_set(a));
  EXPECT_FALSE(scanprops::svg_props_set(a));
  EXPECT_FALSE(scanprops::font_props_set(a));

  // Without declarations no group is flagged, which is the state that lets a computation take over
  // a whole group instead of resolving it slot by slot.
  spec_style none{parent_yes{initial_style()}, {}};
  scanprops::filled g = scanprops::fill_prop_array(none);
  EXPECT_TRUE(g.array->empty());
  for (auto t : {scanprops::annot_props_set, scanprops::background_props_set, scanprops::border_props_set,
                 scanprops::font_props_set, scanprops::misc_inh_props_set, scanprops::misc_uninh_props_set,
                 scanprops::multicol_props_set, scanprops::svg_props_set, scanprops::text_props_set})
    EXPECT_FALSE(t(*g.array));
}

TEST(PropArray, GroupRangesFollowTheTable) {
  using scanprops::group_id;
  struct row {
    group_id g;
    int first, last;
  };
  // Ranges include both ends and follow one another without gaps: annot ends at 7 and background
  // starts at 8. Adding a slot to one group therefore shifts the bounds of the groups after it,
  // and these rows have to move with them.
  const row rows[] = {{group_id::annot, 0, 7},       {group_id::background, 8, 15}, {group_id::borders, 16, 31},
                      {group_id::font, 32, 40},      {group_id::misc_inh, 41, 81},  {group_id::misc_uninh, 82, 164},
                      {group_id::multicol, 165, 171}, {group_id::svg, 172, 194},     {group_id::text, 195, 204},
                      {group_id::record, 205, 226}};
  for (const auto& r : rows) {
    EXPECT_EQ(scanprops::range_of(r.g).first, r.first);
    EXPECT_EQ(scanprops::range_of(r.g).last, r.last);
  }
  // A set slot in the multi-column or annotation group counts as an
  // uninherited property too.
  spec_style s{parent_yes{initial_style()}, {decl(prop_column_rule_style, "solid")}};
  auto f = scanprops::fill_prop_array(s);
  EXPECT_TRUE(scanprops::multicol_props_set(*f.array));
  EXPECT_TRUE(scanprops::misc_uninh_props_set(*f.array));
}

TEST(PropArray, ShorthandWithVarsCompetesAtItsOwnPlace) {
  // A shorthand containing var() cannot be split into its longhands before substitution, so it is
  // kept whole together with its parsed value. It must still rank by its own position in the list,
  // not by the moment when it is finally expanded.
  auto with_var = [](const char* text) {
    return property::property(property::shorthand_with_vars{prop_name(prop_margin), css::testing::parse(text)});
  };
  property::property custom = property::custom_property{
      {"--m"}, property::spec<value>(property::spec_value<value>{css::testing::parse("7pt")})};
  auto top_of = [&](property::property first, property::property second) {
    style_ptr s = compute_style({}, spec_style{parent_yes{initial_style()}, {custom, first, second}});
    return s->margin_top;
  };
  // The earlier declaration wins in both orders: the shorthand in front gives the 7pt of --m, and
  // the longhand in front gives 3pt even though the shorthand expands to a valid margin.
  EXPECT_EQ(top_of(with_var("var(--m)"), margin_top_pt(3)), (box::margin{box::margin_length{7}}));
  EXPECT_EQ(top_of(margin_top_pt(3), with_var("var(--m)")), (box::margin{box::margin_length{3}}));
  // A substituted text the shorthand refuses changes nothing.
  EXPECT_EQ(top_of(with_var("var(--m) red"), margin_top_pt(3)), (box::margin{box::margin_length{3}}));
  // Neither reference resolves, so nothing is left to set the margin. It is not an inherited
  // property and ends at its initial 0.
  EXPECT_EQ(top_of(with_var("var(--nothing)"), with_var("var(--nothing)")), (box::margin{box::margin_length{0}}));
}

TEST(PropArray, CompoundIsABrokenInvariantAndTheArrayStillGoesBack) {
  spec_style s{parent_yes{initial_style()}, {property::compound{{margin_top_pt(1)}}}};
  // A compound has to be taken apart before it gets here, so meeting one throws. Repeating the
  // call shows that a failed computation leaves the thread able to start the next one, which then
  // fails in the same way and not for lack of an array.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(compute_style({}, s), abort::program_error);
  // The thread's spare array came back cleared: a computation right after
  // sees none of the aborted declarations.
  style_ptr after = compute_style({}, spec_style{parent_yes{initial_style()}, {}});
  EXPECT_EQ(after->margin_top, (box::margin{box::margin_length{0}}));
}

// ---- Resolution: every slot under unset, initial, inherit and a failed var() ----

// A parent that differs from the initial style wherever declarations can
// make it differ.
style_ptr distinct_parent() {
  // Some entries depend on each other. The 2pt top border needs the solid style beside it, because
  // a border without a line style computes to width 0 and would not differ from the initial style.
  // The width is passed as an already computed percentage, so it reaches the record as 50% without
  // any parsing.
  return child_of(initial_style(),
                  decl_list{{prop_color, "rgb(255, 0, 0)"},
                            {prop_display, "block"},
                            {prop_margin_top, "3pt"},
                            {prop_padding_left, "4pt"},
                            {prop_line_height, "2"},
                            {prop_letter_spacing, "1pt"},
                            {prop_border_top_style, "solid"},
                            {prop_border_top_width, "2pt"},
                            {prop_border_left_color, "blue"},
                            {prop_background_color, "green"},
                            {prop_overflow, "hidden"},
                            {prop_align_items, "center"},
                            {prop_align_self, "flex-end"},
                            {prop_white_space, "pre"},
                            {prop_text_align_last, "center"},
                            {prop_text_indent, "2pt"},
                            {prop_stroke_width, "3px"},
                            {prop_fill, "blue"},
                            {prop_flood_color, "blue"},
                            {prop_column_rule_style, "dotted"},
                            {prop_column_width, "20pt"},
                            {prop_font_style, "italic"},
                            {prop_visibility, "hidden"},
                            {prop_caption_side, "bottom"}},
                  {typed<property::width>(box::spec_width(box::computed_alt<box::width>{box::width_percent{50}}))});
}

TEST(Resolution, EverySlotUnsetInitialInheritAndUndefinedVar) {
  const style_ptr parent = distinct_parent();
  const style_ptr init = initial_style();
  // An element without declarations: the parent's values where inherited,
  // the initial ones (computed against this element) where not.
  const style_ptr bare = child_of(parent, {});
  // A reference to a custom property that is declared nowhere. It parses, and fails only when the
  // style is computed, where the declaration must then act like unset.
  const value undefined_var = css::testing::parse("var(--undefined)");
  int var_cases = 0;
  // Walking the slots by number means a newly added property is covered without editing this test.
  // The property name is carried along just to make a failure readable.
  for (int k = 0; k < scanprops::slot_count; ++k) {
    auto info = compute_style::slot_info_of(k);
    const std::string name(prop_name_to_string(prop_name(property::longhand_name(info.longhand))));
    const style& unset_ref = *bare;
    const style& inherited_ref = *parent;

    // An explicit inherit must copy the parent's value in uninherited slots too, which is why the
    // reference is the parent itself and not the bare child.
    style_ptr inherit = compute_style({}, spec_style{parent_yes{parent}, {property::keyword_longhand(
                                                                             info.longhand,
                                                                             property::keyword_spec::inherit)}});
    EXPECT_TRUE(compute_style::same_slot_value(k, *inherit, inherited_ref)) << name << ": inherit";

    style_ptr initial = compute_style({}, spec_style{parent_yes{parent}, {property::keyword_longhand(
                                                                             info.longhand,
                                                                             property::keyword_spec::initial)}});
    // An inherited property's initial value is the initial style's; an
    // uninherited one is what an element without declarations gets.
    EXPECT_TRUE(compute_style::same_slot_value(k, *initial, info.inherited ? *init : unset_ref)) << name << ": initial";

    // The pending keyword stands for a longhand whose shorthand still awaits substitution. If it
    // survives to this stage, the slot must match that of an element with no declaration.
    style_ptr pending = compute_style({}, spec_style{parent_yes{parent}, {property::keyword_longhand(
                                                                             info.longhand,
                                                                             property::keyword_spec::pending_subst)}});
    EXPECT_TRUE(compute_style::same_slot_value(k, *pending, unset_ref)) << name << ": pending";
    EXPECT_TRUE(compute_style::same_slot_value(k, *pending, info.inherited ? inherited_ref : *init) ||
                !info.inherited)
        << name << ": unset";

    // A var() value can only be declared for properties whose parser is wired.
    if (property::support_of(prop_name(property::longhand_name(info.longhand))) != property::support::typed) continue;
    // Parsing has to succeed here: whether a var() can be resolved is not known to the parser, so
    // an undefined one is accepted and stored.
    auto with_var = property::parse_property(prop_name(property::longhand_name(info.longhand)), undefined_var);
    ASSERT_TRUE(with_var.ok()) << name;
    // The declaration is added to an otherwise empty specification under the same parent, so a
    // difference from the bare child can come only from the slot under test.
    style_ptr v = compute_style({}, add_spec_property(*with_var, spec_style_without_props(parent_yes{parent})));
    EXPECT_TRUE(compute_style::same_slot_value(k, *v, unset_ref)) << name << ": undefined var()";
    ++var_cases;
  }
  // Guards against the test passing emptily: should the support check above skip nearly all
  // properties, the comparisons with var() would vanish without a failure.
  EXPECT_GT(var_cases, 150);
}

TEST(Resolution, RelativeInitialValuesFollowTheElement) {
  style_ptr red_parent = child_of(initial_style(), decl_list{{prop_color, "red"}, {prop_align_items, "center"}});
  style_ptr s = child_of(red_parent, decl_list{{prop_border_left_style, "solid"}, {prop_border_top_width, "5pt"}});
  // The initial border colour is currentcolor, which must resolve to this element's own colour.
  // That is red here, inherited from the parent, and not the black of the initial style.
  EXPECT_EQ(border_left_color(*s), rgb(1, 0, 0));
  EXPECT_EQ(s->text_decoration_color, rgb(1, 0, 0));
  EXPECT_GT(border_left_width(*s), 0);  // medium
  EXPECT_EQ(border_top_width(*s), 0);   // no style
  // With no align-self declared, the value comes from the parent's align-items, even though
  // neither property is inherited.
  EXPECT_EQ(s->align_self, box::align_items::center);
  // currentcolor in color itself is the parent's colour.
  style_ptr c = child_of(red_parent, decl_list{{prop_color, "currentcolor"}});
  EXPECT_EQ(color(*c), rgb(1, 0, 0));
  auto width = [](box::spec_width w) { return typed<property::width>(std::move(w)); };
  style_ptr d = child_of(initial_style(), decl_list{{prop_display, "table-row"}},
                         {width(box::spec_width(box::spec_length{units::points{100}}))});
  // The display of the element decides the outcome: the declared 100pt is discarded because a
  // table row has no width of its own.
  EXPECT_EQ(d->width, (box::width{box::width_auto{}}));
  style_ptr pw = child_of(initial_style(), {}, {width(box::spec_width(box::computed_alt<box::width>{box::width_percent{40}}))});
  // Inheriting passes on the computed percentage. The child gets 40% itself, to be resolved
  // against its own container, and not a length worked out for the parent.
  EXPECT_EQ(child_of(pw, {}, {property::keyword_longhand(property::alt_width, property::keyword_spec::inherit)})->width,
            (box::width{box::width_percent{40}}));
}

TEST(Resolution, DecorationColourReachesEveryLineAndYieldsToALaterPerLineColour) {
  property::property custom = property::custom_property{
      {"--c"}, property::spec<value>(property::spec_value<value>{css::testing::parse("blue")})};
  // Through var(): each of the four slots takes the custom property's colour.
  spec_style sv = testing::spec(parent_yes{initial_style()}, decl_list{{prop_text_decoration_color, "var(--c)"}});
  // The custom property is appended behind the declaration that refers to it and is still found,
  // so custom properties need not come before their users in the list.
  sv.spec_style_props.push_back(custom);
  style_ptr v = compute_style({}, sv);
  EXPECT_EQ(v->text_decoration_color, rgb(0, 0, 1));
  EXPECT_EQ(v->text_underline_color, rgb(0, 0, 1));
  EXPECT_EQ(v->text_overline_color, rgb(0, 0, 1));
  EXPECT_EQ(v->text_line_through_color, rgb(0, 0, 1));
  // A per-line colour of higher precedence replaces only its own line; one
  // of lower precedence loses to the decoration colour.
  style_ptr over = child_of(initial_style(), decl_list{{prop_text_overline_color, "lime"},
                                                       {prop_text_decoration_color, "red"},
                                                       {prop_text_underline_color, "blue"}});
  // The lime overline stands ahead of the decoration colour and survives; the blue underline
  // stands behind it and is overwritten with red, as is the line-through colour, which was not
  // declared at all.
  EXPECT_EQ(over->text_decoration_color, rgb(1, 0, 0));
  EXPECT_EQ(over->text_underline_color, rgb(1, 0, 0));
  EXPECT_EQ(over->text_overline_color, rgb(0, 1, 0));
  EXPECT_EQ(over->text_line_through_color, rgb(1, 0, 0));
}

TEST(Resolution, FontSizeFirstAndRemFromTheRoot) {
  // On the root, em in font-size refers to the initial 12pt, giving 24pt. Once that is settled,
  // rem in the other properties means this new size, so 1rem of padding is 24pt as well.
  style_ptr r = root(decl_list{{prop_font_size, "2em"}, {prop_padding_top, "1rem"}});
  EXPECT_DOUBLE_EQ(r->font_size.value, 24);
  EXPECT_EQ(r->padding_top, (box::padding{box::padding_length{24}}));
  style_ptr rr = root(decl_list{{prop_font_size, "2rem"}});
  EXPECT_DOUBLE_EQ(rr->font_size.value, 24);  // the context's 12pt, not its own size

  compute_style::compute_style_context ctx;
  // For an element with a parent, rem comes from the context, not from the parent's record. The
  // root size 24 is chosen to differ from both the parent's 20pt and the element's own 10pt, so a
  // mix-up would show.
  ctx.context_root_font_size = 24;
  style_ptr p = child_of(initial_style(), decl_list{{prop_font_size, "20pt"}});
  // The three values need three bases: 50% takes the parent's 20pt and gives 10pt, 1em then uses
  // that 10pt, and 1rem uses the context's 24pt. Resolving the padding before the font size would
  // give 20pt.
  style_ptr c = compute_style(ctx, testing::spec(parent_yes{p}, decl_list{{prop_font_size, "50%"},
                                                                         {prop_padding_left, "1em"},
                                                                         {prop_margin_left, "1rem"}}));
  EXPECT_DOUBLE_EQ(c->font_size.value, 10);
  EXPECT_EQ(c->padding_left, (box::padding{box::padding_length{10}}));
  EXPECT_EQ(c->margin_left, (box::margin{box::margin_length{24}}));
  // An undefined var() leaves the font size the parent's.
  auto v = property::parse_property(prop_name(prop_font_size), css::testing::parse("var(--none)"));
  ASSERT_TRUE(v.ok());
  EXPECT_DOUBLE_EQ(compute_style({}, spec_style{parent_yes{p}, {*v}})->font_size.value, 20);
}

TEST(Resolution, SvgChildOfAFloodedParentResetsOnlyTheUninheritedFields) {
  style_ptr p = child_of(initial_style(), decl_list{{prop_flood_color, "red"}, {prop_fill, "blue"}});
  style_ptr c = child_of(p, {});
  // The SVG group mixes inherited and uninherited fields in one record, so the child can't simply
  // take the parent's record: flood-color returns to black while fill stays blue.
  EXPECT_EQ(c->svgstyle->flood_color, rgb(0, 0, 0));
  EXPECT_EQ(c->svgstyle->fill, p->svgstyle->fill);
  style_ptr g = child_of(c, {});
  // The grandchild's parent already has the initial flood colour, so resetting it would change
  // nothing and the same record is reused.
  EXPECT_TRUE(g->svgstyle.same(c->svgstyle));
}

TEST(Resolution, RootQuirksAndLanguage) {
  // A root has no parent to take quirks from, so its specification carries the set. The cast
  // builds some valid quirk; which one does not matter, since only the size of the set is
  // compared, first on the root and then on its child.
  spec_style r{parent_no{quirk_set{static_cast<quirks::quirk>(0)}}, {}};
  style_ptr rs = compute_style({}, r);
  EXPECT_EQ(quirks(*rs).size(), 1u);
  EXPECT_EQ(quirks(*child_of(rs, {})).size(), 1u);
  style_ptr plain = root({});
  // A root without declarations points at the initial style's record for this group and does not
  // hold an equal copy.
  EXPECT_TRUE(plain->misc_inh_props.same(initial_style()->misc_inh_props));
  EXPECT_FALSE(child_of(plain, {})->zelvar_lang_value.has_value());
  EXPECT_EQ(plain->display.kind, box::display_kind::block);  // the root is blockified
}

TEST(Resolution, FormattingContextFlag) {
  struct row {
    decl_list decls;
    bool fc;
  };
  // The flag depends on exact values: flex sets it but inline-flex does not, and hidden or auto
  // overflow sets it but clip does not. An explicit baseline-grid of none sets it too, while the
  // last row shows that an element with no declarations stays without it.
  const row rows[] = {
      {{{prop_display, "flex"}}, true},
      {{{prop_display, "inline-flex"}}, false},
      {{{prop_overflow, "clip"}}, false},
      {{{prop_overflow, "auto"}}, true},
      {{{prop_overflow, "hidden"}}, true},
      {{{prop_column_width, "10pt"}}, true},
      {{{prop_baseline_grid, "none"}}, true},
      {{}, false},
  };
  for (const auto& r : rows) EXPECT_EQ(force_fc(*child_of(initial_style(), r.decls)), r.fc);
}

TEST(Resolution, DerivedFieldsFromTheParent) {
  style_ptr grid = child_of(initial_style(), decl_list{{prop_baseline_grid, "new"},
                                                        {prop_line_height, "1.5"},
                                                        {prop_display, "block"},
                                                        {prop_zelvar_footnote_policy, "keep-with-line"}});
  // 10pt is written through the font-size of a computed parent record, as
  // font-size computation comes from elsewhere.
  auto tenpt = std::make_shared<style>(*grid);
  // Style records may be shared with other elements, so the font size is changed on a private
  // copy, leaving the computed one as it was.
  tenpt->font_size = boxed_float{10};
  style_ptr child = child_of(tenpt, {});
  // The spacing comes from the parent that starts the grid: its line height 1.5 times its 10pt
  // font size is 15. The next generation receives the 15 unchanged, without a new calculation.
  EXPECT_DOUBLE_EQ(child->baseline_grid_spacing.value, 15);
  EXPECT_DOUBLE_EQ(child_of(child, {})->baseline_grid_spacing.value, 15);
  EXPECT_EQ(child->para_footnote_policy, box::zelvar_footnote_policy::keep_with_line);
  // The policy is taken from the block and then handed on through inline elements, so a child of
  // the span still sees the block's value although the span declares none.
  style_ptr span = child_of(child, decl_list{{prop_display, "inline"}});
  EXPECT_EQ(child_of(span, {})->para_footnote_policy, box::zelvar_footnote_policy::keep_with_line);
}

// ---- Sharing ----

TEST(Sharing, EqualDeclarationsGiveOneRecordAndUnsetGroupsAreShared) {
  style_ptr p = child_of(initial_style(), decl_list{{prop_color, "red"}, {prop_display, "block"}});
  style_ptr a = child_of(p, decl_list{{prop_margin_top, "1pt"}, {prop_white_space, "pre"}});
  style_ptr b = child_of(p, decl_list{{prop_margin_top, "1pt"}, {prop_white_space, "pre"}});
  // This compares the pointers, not the contents: two separate computations with equal input must
  // return the same record.
  EXPECT_EQ(a, b);
  style_ptr c = child_of(p, decl_list{{prop_margin_top, "2pt"}});
  // Only the margin is declared, so the groups it does not touch are borrowed whole, the inherited
  // one from the parent and the uninherited ones from the initial style.
  EXPECT_TRUE(c->misc_inh_props.same(p->misc_inh_props));
  EXPECT_TRUE(c->misc_uninh_props.same(initial_style()->misc_uninh_props));
  EXPECT_TRUE(c->background.same(initial_style()->background));
  // Equal groups of unrelated elements are one record.
  style_ptr u = child_of(initial_style(), decl_list{{prop_white_space, "pre"}, {prop_color, "red"}});
  // The two elements reach the same values by different routes: one inherits red and declares pre,
  // the other declares both. Sharing therefore has to depend on the content of a group and not on
  // the parent it came from.
  EXPECT_TRUE(u->misc_inh_props.same(a->misc_inh_props));
}

TEST(Sharing, ParallelComputationsOnSeveralThreads) {
  // The threads share this counter, so it is atomic. They only count mismatches; the one assertion
  // runs after the joins, when the total can no longer change.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&failures, t] {
      style_ptr p = child_of(initial_style(), decl_list{{prop_color, "red"}});
      for (int i = 0; i < 200; ++i) {
        // The threads alternate between the same two margins, so they keep asking for the same
        // records at the same time. Both calls in a round must get one record even while another
        // thread is creating or looking up an equal one.
        style_ptr a = child_of(p, decl_list{{prop_margin_top, i % 2 ? "1pt" : "2pt"}, {prop_display, "block"}});
        style_ptr b = child_of(p, decl_list{{prop_margin_top, i % 2 ? "1pt" : "2pt"}, {prop_display, "block"}});
        if (a != b || !a->background.same(initial_style()->background)) ++failures;
      }
      (void)t;
    });
  // The joins must come before the function returns, because the threads hold a reference to the
  // local counter.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// ---- Fix-ups ----

TEST(FixUps, DisplayPositionFloatAndFlow) {
  using compute_style::fix_placement;
  using compute_style::placement;
  using K = box::display_kind;
  // The rows store pointers to these two objects as parent displays, so they must outlive the
  // table. A null pointer in that column stands for the root.
  const box::display block(K::block), flex(K::flex);
  struct row {
    // The last three numbers are variant indexes, not values: position 0 is static, 2 absolute and
    // 3 fixed; float 0 is none, 1 left and 6 footnote; flow 0 is normal and 1 a named flow.
    // Reordering the alternatives of one of these variants changes the expected numbers.
    const char* what;
    placement in;
    const box::display* parent;
    K display;
    std::size_t position, float_index, flow_index;
  };
  const box::position abs = box::position_absolute{}, fixed = box::position_fixed{}, stat = box::position_static{},
                      rel = box::position_relative{};
  const box::float_placement none = box::float_placement_none{}, left = box::float_placement_left{},
                             fn = box::float_placement_footnote{};
  const box::flowy normal = box::flow_normal{}, named = box::flow_static{"f", box::flow_when::current};
  // The rows show which rule gives way. Absolute or fixed position drops a left float, so the
  // fixed float ends with float index 0 but keeps its named flow. A flex parent turns an inline
  // item into a block even when it is absolute, whereas an absolute root becomes inline-block. A
  // display of none leaves the other three fields as declared, and a footnote float resets both
  // relative position and the named flow while its display stays inline.
  const row rows[] = {
      {"absolute span", {K::inline_, abs, none, normal}, &block, K::inline_block, 2, 0, 0},
      {"floated cell", {K::table_cell, stat, left, normal}, &block, K::block, 0, 1, 0},
      {"float in a named flow", {K::inline_, stat, left, named}, &block, K::inline_block, 0, 1, 1},
      {"fixed float in a named flow", {K::inline_, fixed, left, named}, &block, K::inline_block, 3, 0, 1},
      {"flex item inline-table", {K::inline_table, stat, none, normal}, &flex, K::table, 0, 0, 0},
      {"flex item inline", {K::inline_, abs, left, normal}, &flex, K::block, 2, 0, 0},
      {"root inline", {K::inline_, stat, none, normal}, nullptr, K::block, 0, 0, 0},
      {"root inline-table", {K::inline_table, stat, none, normal}, nullptr, K::table, 0, 0, 0},
      {"absolute root", {K::inline_, abs, none, normal}, nullptr, K::inline_block, 2, 0, 0},
      {"none keeps all", {K::none, abs, left, named}, &block, K::none, 2, 1, 1},
      {"footnote float", {K::inline_, rel, fn, named}, &block, K::inline_, 0, 6, 0},
  };
  for (const auto& r : rows) {
    placement p = fix_placement(r.in, r.parent);
    EXPECT_EQ(p.display.kind, r.display) << r.what;
    EXPECT_EQ(p.position.index(), r.position) << r.what;
    EXPECT_EQ(p.float_placement.index(), r.float_index) << r.what;
    EXPECT_EQ(p.flow.index(), r.flow_index) << r.what;
  }
}

}  // namespace
}  // namespace zelvar::css::style
