/*
 * Compares immutable style records, copies them with one field changed, and derives styles that no
 * declaration computes: the initial one, those of anonymous boxes and the two halves of a table
 * element. Setters rebuild the records on the path to the field and return a fresh,
 * uncanonicalised style. Memoised derivations copy the initial style or the element, adjust the
 * copy, pass it through compute_vals::canonical_style and keep it per thread under the parent's
 * address. Groups are dereferenced without a null test, so a style passed in must have them
 * filled, as the initial style does.
 */
#include "css/style/style.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/canon.h"
#include "css/props/longhands.h"
#include "css/style/derived.h"

namespace zelvar::css::style {

namespace {

// Narrows any comparison category to weak_ordering. A partial ordering that is unordered fails
// both tests and so comes out as equivalent.
template <class T>
std::weak_ordering weak(T c) {
  if (c < 0) return std::weak_ordering::less;
  if (c > 0) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

// A copy of the style with a new record of one group, built by `change`
// from a copy of the old one.
template <class G, class Change>
style_ptr with_group(const style_ptr& s, group<G> style::*member, Change change) {
  // The new record is writable only here: change runs before the record is wrapped in group, which
  // exposes it as const. Records other styles share are never written.
  auto g = std::make_shared<G>(*((*s).*member));
  change(*g);
  // Copying the style copies its group pointers, not the records behind them, so the other groups
  // stay shared with s and still compare by identity.
  auto out = std::make_shared<style>(*s);
  (*out).*member = group<G>(std::move(g));
  return out;
}

template <class Change>
style_ptr with_misc_uninh(const style_ptr& s, Change change) {
  return with_group(s, &style::misc_uninh_props, change);
}

// The column record sits inside misc_uninh_props, so one change builds three new records: the
// column group, the group that holds it and the style. The annotation group beside it stays
// shared.
template <class Change>
style_ptr with_multicol(const style_ptr& s, Change change) {
  return with_misc_uninh(s, [&](misc_uninh_props& m) {
    auto c = std::make_shared<multicol_uninh_props>(*m.mu_multicol_uninh_props);
    change(*c);
    m.mu_multicol_uninh_props = std::move(c);
  });
}

template <class Change>
style_ptr with_misc_inh(const style_ptr& s, Change change) {
  return with_group(s, &style::misc_inh_props, change);
}

}  // namespace

// Two null pointers count as equal by identity; a null beside a real style would be dereferenced,
// so callers pass either the same pointer or two non-null ones.
bool style_equal(const style_ptr& a, const style_ptr& b) { return a == b || *a == *b; }

std::weak_ordering compare_style(const style_ptr& a, const style_ptr& b) {
  if (a == b) return std::weak_ordering::equivalent;
  return weak(*a <=> *b);
}

std::weak_ordering compare_maybe_parent(const maybe_parent& a, const maybe_parent& b) {
  // Different alternatives order by their position in the variant, without looking at their
  // contents. Past this line both sides hold the same alternative, which is what makes the
  // std::get calls on b valid.
  if (a.index() != b.index()) return a.index() < b.index() ? std::weak_ordering::less : std::weak_ordering::greater;
  if (auto* na = std::get_if<parent_no>(&a)) return weak(na->quirks <=> std::get<parent_no>(b).quirks);
  return compare_style(std::get<parent_yes>(a).parent, std::get<parent_yes>(b).parent);
}

// Defined through the comparison, so equality and order cannot disagree about which inputs are the
// same.
bool equal_maybe_parent(const maybe_parent& a, const maybe_parent& b) { return compare_maybe_parent(a, b) == 0; }

std::weak_ordering compare_spec_style(const spec_style& a, const spec_style& b) {
  // The declarations are compared only when the parents are equivalent; a difference in parent
  // settles the order alone.
  if (auto c = compare_maybe_parent(a.spec_style_parent, b.spec_style_parent); c != 0) return c;
  return weak(a.spec_style_props <=> b.spec_style_props);
}

bool equal_spec_style(const spec_style& a, const spec_style& b) { return compare_spec_style(a, b) == 0; }

// ---- Updates ----

#define ZELVAR_SET_MU(name, field, type) \
  style_ptr name(const style_ptr& s, type v) { \
    return with_misc_uninh(s, [&](misc_uninh_props& m) { m.field = std::move(v); }); \
  }
// Each setter copies even when v equals the current value, so the result is a new pointer that may
// still compare equal to s. A caller that needs one record per value has to canonicalise it
// afterwards.
ZELVAR_SET_MU(set_top, mu_top, box::position_offset)
ZELVAR_SET_MU(set_right, mu_right, box::position_offset)
ZELVAR_SET_MU(set_bottom, mu_bottom, box::position_offset)
ZELVAR_SET_MU(set_left, mu_left, box::position_offset)
ZELVAR_SET_MU(set_min_width, mu_min_width, box::min_width)
ZELVAR_SET_MU(set_min_height, mu_min_height, box::min_width)
ZELVAR_SET_MU(set_max_width, mu_max_width, box::max_width)
ZELVAR_SET_MU(set_max_height, mu_max_height, box::max_width)
ZELVAR_SET_MU(set_resize_insert, mu_resize_insert, box::resize_insert)
ZELVAR_SET_MU(set_table_row_span, mu_table_row_span, std::int64_t)
ZELVAR_SET_MU(set_float_defer_page, mu_float_defer_page, box::float_defer_page)
ZELVAR_SET_MU(set_page_break_before, mu_page_break_before, box::page_break)
ZELVAR_SET_MU(set_content, mu_content, content::content)
ZELVAR_SET_MU(set_flex_wrap, mu_flex_wrap, box::flex_wrap)
ZELVAR_SET_MU(set_text_overflow, mu_text_overflow, box::text_overflow)
#undef ZELVAR_SET_MU

#define ZELVAR_SET_MC(name, field, type) \
  style_ptr name(const style_ptr& s, type v) { \
    return with_multicol(s, [&](multicol_uninh_props& m) { m.field = std::move(v); }); \
  }
ZELVAR_SET_MC(set_column_span, multicol_column_span, box::column_span)
ZELVAR_SET_MC(set_column_count, multicol_column_count, box::column_count)
ZELVAR_SET_MC(set_column_width, multicol_column_width, box::column_width)
ZELVAR_SET_MC(set_column_fill, multicol_column_fill, box::column_fill)
#undef ZELVAR_SET_MC

#define ZELVAR_SET_MI(name, field, type) \
  style_ptr name(const style_ptr& s, type v) { \
    return with_misc_inh(s, [&](misc_inh_props& m) { m.field = std::move(v); }); \
  }
ZELVAR_SET_MI(set_quirks, mi_quirks, quirk_set)
ZELVAR_SET_MI(set_line_height, mi_line_height, fonts::line_height)
ZELVAR_SET_MI(set_writing_mode, mi_writing_mode, box::writing_mode)
ZELVAR_SET_MI(set_direction, mi_direction, box::direction)
#undef ZELVAR_SET_MI

style_ptr clear_pdf_destination(const style_ptr& s) {
  // Returning s itself avoids two allocations and keeps its identity, so a canonical style without
  // a destination stays canonical.
  if (std::holds_alternative<dest_props::dest::none>(s->misc_uninh_props->mu_zelvar_pdf_destination.v)) return s;
  return with_misc_uninh(s, [](misc_uninh_props& m) { m.mu_zelvar_pdf_destination = dest_props::dest::none{}; });
}

// ---- First lines ----

namespace {

// The properties a first-line rule may not set: box geometry, borders,
// layout modes, the SVG painting properties and the paragraph-level text
// properties that a line cannot change on its own.
constexpr property::alternative not_on_first_line[] = {
    property::alt_align_self, property::alt_baseline_shift, property::alt_border_bottom_color,
    property::alt_border_bottom_left_radius, property::alt_border_bottom_right_radius,
    property::alt_border_bottom_style, property::alt_border_bottom_width, property::alt_border_left_color,
    property::alt_border_left_style, property::alt_border_left_width, property::alt_border_right_color,
    property::alt_border_right_style, property::alt_border_right_width, property::alt_border_top_color,
    property::alt_border_top_left_radius, property::alt_border_top_right_radius, property::alt_border_top_style,
    property::alt_border_top_width, property::alt_clip_rule, property::alt_color_interpolation,
    property::alt_color_interpolation_filters, property::alt_column_count, property::alt_column_fill,
    property::alt_column_gap, property::alt_column_rule_style, property::alt_column_rule_width,
    property::alt_column_span, property::alt_column_width, property::alt_direction, property::alt_display,
    property::alt_dominant_baseline, property::alt_fill, property::alt_fill_opacity, property::alt_fill_rule,
    property::alt_flood_color, property::alt_flood_opacity, property::alt_height, property::alt_lighting_color,
    property::alt_line_stacking_strategy, property::alt_margin_bottom, property::alt_margin_left,
    property::alt_margin_right, property::alt_margin_top, property::alt_marker_end, property::alt_marker_mid,
    property::alt_marker_start, property::alt_overflow_wrap, property::alt_padding_bottom,
    property::alt_padding_left, property::alt_padding_right, property::alt_padding_top, property::alt_position,
    property::alt_stroke, property::alt_stroke_dasharray, property::alt_stroke_dashoffset,
    property::alt_stroke_linecap, property::alt_stroke_linejoin, property::alt_stroke_miterlimit,
    property::alt_stroke_opacity, property::alt_stroke_width, property::alt_text_align_last,
    property::alt_text_anchor, property::alt_text_indent, property::alt_text_overflow, property::alt_white_space,
    property::alt_width, property::alt_word_break, property::alt_writing_mode, property::alt_float_placement,
    property::alt_flow, property::alt_margin_inside, property::alt_margin_outside, property::alt_tab_size,
    property::alt_text_align_all, property::alt_zelvar_text_replace,
};
// Counts the entries of the list, so adding or removing one means changing this number with it.
static_assert(std::size(not_on_first_line) == 75);

// Filled at compile time, starting from true: a property left out of the list, including one added
// later, is allowed on a first line until it is listed. For instance, alt_width is listed and
// reads false.
constexpr std::array<bool, property::alternative_count> first_line_table = [] {
  std::array<bool, property::alternative_count> t{};
  t.fill(true);
  for (auto a : not_on_first_line) t[a] = false;
  return t;
}();

}  // namespace

// One array lookup by the alternative p holds. It does not open a compound, whose members would
// have to be asked about one at a time.
bool applies_to_first_line(const property::property& p) { return first_line_table[p.which()]; }

// ---- Initial and derived styles ----

namespace {

std::shared_ptr<const box::background> make_initial_background() {
  auto b = std::make_shared<box::background>();
  b->background_attachment = {box::background_attachment0::scroll};
  b->background_color = color::color{color::computed::transparent{}};
  b->background_image = {box::image_none{}};
  // One zero component serves both axes.
  box::bg_position_component zero = box::bg_position_length_percent<box::bg_length>{box::bg_length_percent{0}};
  b->background_position = {box::background_position0{zero, zero}};
  b->background_repeat = {box::background_repeat0{}};
  b->background_size = {box::background_size_pair<box::bg_length>{}};
  b->background_origin = {box::box_sizing::padding_box};
  b->background_clip = {box::box_sizing::border_box};
  b->used_background_is_initial = false;
  return b;
}

// No border: every radius 0, every side without style or width, and `c` as
// each side's colour.
std::shared_ptr<const box::borders> no_borders(const color::color& c) {
  // Radii, styles and widths keep the defaults of the record type, and only the colours are
  // assigned. They matter even without a visible border, because the border colour readers return
  // them as they stand.
  auto b = std::make_shared<box::borders>();
  b->borders_border_bottom_color = b->borders_border_left_color = b->borders_border_right_color =
      b->borders_border_top_color = c;
  return b;
}

// Fields not assigned here take the initialisers of their declarations, such as a font size of 12.
// The groups have no such default and start as null pointers, so each must be given a record here,
// including the two nested in misc_uninh_props.
style_ptr make_initial_style() {
  auto s = std::make_shared<style>();
  s->svgstyle = std::make_shared<const svgstyle::svgstyle>();
  s->background = make_initial_background();
  s->borders = no_borders(black());
  auto f = std::make_shared<fonts::font_props>();
  f->family = {"serif"};
  s->font_props = std::move(f);
  s->text = std::make_shared<const text::text_props>();
  s->misc_inh_props = std::make_shared<const misc_inh_props>();
  auto mu = std::make_shared<misc_uninh_props>();
  mu->mu_multicol_uninh_props = std::make_shared<const multicol_uninh_props>();
  mu->mu_annot_uninh_props = std::make_shared<const annot_uninh_props>();
  s->misc_uninh_props = std::move(mu);
  return s;
}

// The table wrapper keeps what places the table among its neighbours.
void wrapper_fields(misc_uninh_props& w, const misc_uninh_props& e) {
  // Fields not named below keep what w already had, which is the initial value, since the caller
  // passes a copy of the initial record. The column group goes over as one shared pointer; the
  // table box keeps the initial one.
  w.mu_multicol_uninh_props = e.mu_multicol_uninh_props;
  w.mu_baseline_grid = e.mu_baseline_grid;
  w.mu_clear = e.mu_clear;
  w.mu_column_break_after = e.mu_column_break_after;
  w.mu_column_break_before = e.mu_column_break_before;
  w.mu_float_modifier = e.mu_float_modifier;
  w.mu_float_policy = e.mu_float_policy;
  w.mu_float_tail = e.mu_float_tail;
  w.mu_page_break_after = e.mu_page_break_after;
  w.mu_page_break_before = e.mu_page_break_before;
  w.mu_page_break_inside = e.mu_page_break_inside;
  w.mu_bookmark_label = e.mu_bookmark_label;
  w.mu_bookmark_level = e.mu_bookmark_level;
  w.mu_bookmark_target = e.mu_bookmark_target;
  // The offsets belong with the position property, which the wrapper keeps and the table box has
  // reset to static.
  w.mu_bottom = e.mu_bottom;
  w.mu_left = e.mu_left;
  w.mu_right = e.mu_right;
  w.mu_top = e.mu_top;
  w.mu_clip = e.mu_clip;
  w.mu_counter_increment = e.mu_counter_increment;
  w.mu_counter_reset = e.mu_counter_reset;
  w.mu_flex_basis = e.mu_flex_basis;
  w.mu_flex_grow = e.mu_flex_grow;
  w.mu_flex_shrink = e.mu_flex_shrink;
  w.mu_order = e.mu_order;
  w.mu_float_defer_column = e.mu_float_defer_column;
  w.mu_float_defer_page = e.mu_float_defer_page;
  w.mu_float_reference = e.mu_float_reference;
  w.mu_margin_inside = e.mu_margin_inside;
  w.mu_margin_outside = e.mu_margin_outside;
  w.mu_zelvar_pdf_tag_type = e.mu_zelvar_pdf_tag_type;
  w.mu_resize_insert = e.mu_resize_insert;
  w.mu_string_set = e.mu_string_set;
  w.mu_z_index = e.mu_z_index;
}

// The table box keeps what draws and sizes the table itself.
void table_fields(misc_uninh_props& t, const misc_uninh_props& e) {
  // Together with wrapper_fields this divides the group: a field is copied to one box and stays
  // initial on the other. The annotation group is shared whole, as the column group is for the
  // wrapper.
  t.mu_annot_uninh_props = e.mu_annot_uninh_props;
  t.mu_bookmark_state = e.mu_bookmark_state;
  t.mu_box_decoration_break = e.mu_box_decoration_break;
  t.mu_box_sizing = e.mu_box_sizing;
  t.mu_overflow = e.mu_overflow;
  t.mu_page_group = e.mu_page_group;
  t.mu_zelvar_pdf_annotation_icon = e.mu_zelvar_pdf_annotation_icon;
  t.mu_zelvar_pdf_form = e.mu_zelvar_pdf_form;
  t.mu_zelvar_wrap_inside = e.mu_zelvar_wrap_inside;
  t.mu_table_layout = e.mu_table_layout;
  t.mu_text_decoration_style = e.mu_text_decoration_style;
  t.mu_text_line_through_style = e.mu_text_line_through_style;
  t.mu_text_overline_style = e.mu_text_overline_style;
  t.mu_text_underline_style = e.mu_text_underline_style;
  t.mu_unicode_bidi = e.mu_unicode_bidi;
  t.mu_border_clip = e.mu_border_clip;
  t.mu_box_shadow = e.mu_box_shadow;
  t.mu_clip_path = e.mu_clip_path;
  t.mu_content = e.mu_content;
  t.mu_filter = e.mu_filter;
  t.mu_inset_inside = e.mu_inset_inside;
  t.mu_inset_outside = e.mu_inset_outside;
  t.mu_margin_alt = e.mu_margin_alt;
  t.mu_mask = e.mu_mask;
  // Size limits stay beside the width and height they limit. With width 300 and max-width 200, the
  // table box has both, while the wrapper has automatic width and the initial limit.
  t.mu_max_height = e.mu_max_height;
  t.mu_max_width = e.mu_max_width;
  t.mu_min_height = e.mu_min_height;
  t.mu_min_width = e.mu_min_width;
  t.mu_n_lines = e.mu_n_lines;
  // Copied to the table box alone, so an opacity of 0.5 takes effect once and is not multiplied to
  // 0.25 by the wrapper around it.
  t.mu_opacity = e.mu_opacity;
  t.mu_zelvar_alt_text = e.mu_zelvar_alt_text;
  t.mu_zelvar_expansion_text = e.mu_zelvar_expansion_text;
  t.mu_zelvar_pdf_destination = e.mu_zelvar_pdf_destination;
  t.mu_zelvar_pdf_link_type = e.mu_zelvar_pdf_link_type;
  t.mu_zelvar_tooltip = e.mu_zelvar_tooltip;
  t.mu_stop_color = e.mu_stop_color;
  t.mu_stop_opacity = e.mu_stop_opacity;
  t.mu_table_baseline = e.mu_table_baseline;
  t.mu_table_column_span = e.mu_table_column_span;
  t.mu_table_row_span = e.mu_table_row_span;
  t.mu_text_decoration_line = e.mu_text_decoration_line;
  t.mu_transform = e.mu_transform;
  t.mu_transform_origin = e.mu_transform_origin;
}

}  // namespace

// Built on the first call. C++ runs the initialiser of a local static once even when threads race
// for it, and the returned reference stays valid until static destruction.
const style_ptr& initial_style() {
  static const style_ptr initial = make_initial_style();
  return initial;
}

style_ptr make_anonymous_box_style(const style_ptr& p) {
  const style_ptr& init = initial_style();
  // Starting from the initial style makes what is not copied below initial. A parent with font
  // size 14 and top margin 10 gives a box with font size 14 and top margin 0.
  auto s = std::make_shared<style>(*init);
  const color::color& c = p->misc_inh_props->mi_color;
  s->svgstyle = p->svgstyle;
  s->font_props = p->font_props;
  s->text = p->text;
  s->misc_inh_props = p->misc_inh_props;
  s->borders = no_borders(c);
  // Font size is inherited but lies outside the font group, so sharing that group does not bring
  // it along.
  s->font_size = p->font_size;
  // The initial style has black in these fields; they must follow the parent's text colour
  // instead.
  s->column_rule_color = s->text_decoration_color = s->text_underline_color = s->text_line_through_color =
      s->text_overline_color = c;
  // An anonymous box has no alignment of its own, so it takes what the parent sets for its items.
  s->align_self = p->misc_uninh_props->mu_align_items;
  s->baseline_grid_spacing = p->baseline_grid_spacing;
  s->zelvar_lang_value = p->zelvar_lang_value;
  return s;
}

namespace {

// The styles derived from one parent, remembered per thread: box
// preparation asks for the same parent's anonymous and table styles once per
// paragraph, row or cell, and each answer is a full canonicalisation. An
// entry holds its parent, so the address it is found by cannot be reused
// while it stands; the memo empties with the canonical tables its answers
// come from, and starts over when it grows past a bound (fresh parents that
// never recur would otherwise pile up).
struct derived_memo final : canon::table_base {
  // The three results fill independently, each on first request; an empty slot means not yet
  // computed. Equal parents at different addresses get separate entries.
  struct entry {
    style_ptr parent;
    style_ptr anonymous;
    style_ptr keep_text_overflow;
    std::optional<table_split> split;
  };
  std::unordered_map<const style*, entry> by_parent;
  // The copied map shares the style records with the original, but later insertions in one do not
  // show in the other.
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<derived_memo>(*this); }
};

derived_memo::entry& derived_of(const style_ptr& parent) {
  auto& memo = canon::side_table<derived_memo>();
  // Only a new parent can trigger the clearing. With 16384 entries, a known parent still finds its
  // own, while an unknown one empties the map and becomes its single entry.
  if (memo.by_parent.size() >= 16384 && !memo.by_parent.contains(parent.get())) memo.by_parent.clear();
  // The reference survives growth of the map but not a clear, so a caller must not look up a
  // different parent while it still uses the entry.
  derived_memo::entry& e = memo.by_parent[parent.get()];
  if (!e.parent) e.parent = parent;
  return e;
}

}  // namespace

style_ptr anonymous_box_style(const style_ptr& parent) {
  derived_memo::entry& e = derived_of(parent);
  // Returned by value, so the caller's style outlives a later clearing of the memo.
  if (!e.anonymous) e.anonymous = compute_vals::canonical_style(make_anonymous_box_style(parent));
  return e.anonymous;
}

style_ptr anonymous_box_style_keep_text_overflow(const style_ptr& parent) {
  // Without an ellipsis to keep, the plain anonymous style is the answer, and both requests share
  // one record.
  if (parent->misc_uninh_props->mu_text_overflow != box::text_overflow::ellipsis) return anonymous_box_style(parent);
  derived_memo::entry& e = derived_of(parent);
  // Starts from the uncanonicalised style, so only the finished result goes through the canonical
  // table.
  if (!e.keep_text_overflow)
    e.keep_text_overflow = compute_vals::canonical_style(
        set_text_overflow(make_anonymous_box_style(parent), box::text_overflow::ellipsis));
  return e.keep_text_overflow;
}

namespace {
table_split make_split_table_style(const style_ptr& e);
}  // namespace

table_split split_table_style(const style_ptr& e) {
  derived_memo::entry& m = derived_of(e);
  // The call looks up the same parent again through anonymous_box_style. That parent already has
  // its entry, so the lookup does not clear the map and m still refers to it.
  if (!m.split) m.split = make_split_table_style(e);
  return *m.split;
}

namespace {

table_split make_split_table_style(const style_ptr& e) {
  const style_ptr& init = initial_style();
  const color::color& c = e->misc_inh_props->mi_color;

  // The wrapper starts as the element, so margins, display, float, flow and position stay on it. A
  // field added to style itself therefore reaches both boxes unless it is reset here.
  auto w = std::make_shared<style>(*e);
  w->background = init->background;
  w->borders = no_borders(c);
  w->custom_props = {};
  w->padding_bottom = w->padding_left = w->padding_right = w->padding_top = box::padding_length{0};
  // The table box carries the declared size; the wrapper has none of its own.
  w->width = w->height = box::width_auto{};
  w->column_rule_color = w->text_decoration_color = w->text_underline_color = w->text_line_through_color =
      w->text_overline_color = c;
  w->para_footnote_policy = box::zelvar_footnote_policy::auto_;
  // This group works the other way round, from the initial record with chosen fields copied in. A
  // field added to it reaches neither box until wrapper_fields or table_fields names it.
  auto wm = std::make_shared<misc_uninh_props>(*init->misc_uninh_props);
  wrapper_fields(*wm, *e->misc_uninh_props);
  w->misc_uninh_props = std::move(wm);

  auto t = std::make_shared<style>(*e);
  t->custom_props = {};
  t->display = box::display{};
  // Placement is the wrapper's job, so it is undone here. A top margin of 10 stays 10 on the
  // wrapper and becomes 0 on the table, and is thus counted once.
  t->float_placement = box::float_placement_none{};
  t->flow = box::flow_normal{};
  t->position = box::position_static{};
  t->margin_bottom = t->margin_left = t->margin_right = t->margin_top = box::margin_length{0};
  t->vertical_align = box::vertical_align{};
  t->column_rule_color = c;
  t->align_self = e->misc_uninh_props->mu_align_items;
  auto tm = std::make_shared<misc_uninh_props>(*init->misc_uninh_props);
  table_fields(*tm, *e->misc_uninh_props);
  t->misc_uninh_props = std::move(tm);

  // The order matches the members of table_split: wrapper, table, anonymous. The last derives from
  // the element itself, not from the table half, and comes from the memo, so it is the same record
  // other callers get for this element.
  return {compute_vals::canonical_style(std::move(w)), compute_vals::canonical_style(std::move(t)),
          anonymous_box_style(e)};
}

}  // namespace

// A root has no parent style, so its quirks take the parent's place in the input.
spec_style root_spec_style(quirk_set q) { return spec_style{parent_no{std::move(q)}, {}}; }

spec_style spec_style_without_props(maybe_parent p) { return spec_style{std::move(p), {}}; }

spec_style add_spec_property(const property::property& p, spec_style s) {
  // Recursion flattens nested compounds, so none is ever put in the list as such. An empty
  // compound leaves s as it was.
  if (auto c = p.get_if<property::compound>()) {
    // Adding a compound of a and b to a list holding x gives b, a, x.
    for (const auto& member : c->list) s = add_spec_property(member, std::move(s));
    return s;
  }
  // Later additions stand before earlier ones, so callers must add properties in the reverse of
  // the order they want.
  s.spec_style_props.push_front(p);
  return s;
}

}  // namespace zelvar::css::style
