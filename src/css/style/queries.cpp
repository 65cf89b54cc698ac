/*
 * Answers yes-or-no and position queries from one finished style, and derives changed copies of it
 * for split pieces, stripped boxes and footnote calls. is_float and the two top/bottom float
 * queries read page floats through page_float_position and divide them by position and float
 * reference, so they have to be changed together. Apart from the footnote call, which is built
 * anew each time, a derivation first tests whether anything would change and returns the given
 * pointer if not; otherwise it edits a copy. The continuation styles stop there, while the others
 * finish with canonical_style.
 */
#include "css/style/queries.h"

#include <memory>
#include <type_traits>

#include "css/style/derived.h"
#include "css/syntax/color.h"

namespace zelvar::css::style::queries {

namespace {

using box::float_position;

// An empty result covers every other placement, region floats included, so callers need no
// placement test of their own.
std::optional<float_position> page_float_position(const style& s) {
  if (const auto* p = std::get_if<box::float_placement_page>(&s.float_placement)) return p->value;
  return std::nullopt;
}

// Shares no position with top_or_bottom, so a page float passes at most one of the two tests.
bool aligned(float_position p) { return p == float_position::align_top || p == float_position::align_bottom; }

bool top_or_bottom(float_position p) {
  return p == float_position::top || p == float_position::bottom || p == float_position::top_bottom ||
         p == float_position::snap;
}

bool reference_is_side(const style& s) { return std::holds_alternative<box::float_reference_side>(float_reference(s)); }
bool reference_is_column(const style& s) {
  return std::holds_alternative<box::float_reference_column>(float_reference(s));
}

// The copy points to the same records as s for the other groups. It is not made canonical, so
// comparing pointers tells it apart from an equal style built elsewhere.
style_ptr with_misc_uninh(const style_ptr& s, misc_uninh_props g) {
  auto copy = std::make_shared<style>(*s);
  copy->misc_uninh_props = group<misc_uninh_props>(std::make_shared<const misc_uninh_props>(std::move(g)));
  return copy;
}

// Holds only for a length of exactly 0. A margin held as another alternative counts as non-zero,
// so the derivations below replace it.
bool zero_margin(const box::margin& m) {
  const auto* l = std::get_if<box::margin_length>(&m);
  return l && l->value == 0;
}

bool zero_padding(const box::padding& p) {
  const auto* l = std::get_if<box::padding_length>(&p);
  return l && l->value == 0;
}

// Both values pass the zero tests above, so a style already stripped by without_margins comes back
// unchanged from a second call.
const box::margin no_margin = box::margin_length{0};
const box::padding no_padding = box::padding_length{0};

}  // namespace

// Not the opposite of is_out_of_flow: a left float with normal flow and static position fails both
// tests, so callers must ask the one they mean.
bool is_in_flow(const style& s) {
  const bool placed = std::holds_alternative<box::position_static>(s.position) ||
                      std::holds_alternative<box::position_relative>(s.position);
  return std::holds_alternative<box::flow_normal>(s.flow) && placed &&
         std::holds_alternative<box::float_placement_none>(s.float_placement);
}

bool is_float(const style& s) {
  using namespace box;
  if (std::holds_alternative<float_placement_left>(s.float_placement) ||
      std::holds_alternative<float_placement_right>(s.float_placement) ||
      std::holds_alternative<float_placement_inside>(s.float_placement) ||
      std::holds_alternative<float_placement_outside>(s.float_placement))
    return true;
  // An aligned float with a side reference is left to page_top_bottom_float, so no page float is
  // claimed by both. For example, align_top with a column reference gives true here and nothing
  // there.
  const auto p = page_float_position(s);
  return p && aligned(*p) && !reference_is_side(s);
}

bool is_floated(const style& s) { return !std::holds_alternative<box::float_placement_none>(s.float_placement); }

bool is_out_of_flow(const style& s) {
  return std::holds_alternative<box::float_placement_page>(s.float_placement) ||
         std::holds_alternative<box::float_placement_region>(s.float_placement) ||
         std::holds_alternative<box::flow_static>(s.flow) || std::holds_alternative<box::position_running>(s.position);
}

bool is_multicol(const style& s) {
  return !std::holds_alternative<box::column_width_auto>(column_width(s)) ||
         !std::holds_alternative<box::column_count_auto>(column_count(s));
}

// Cannot tell whether the box really lies in columns. For a top float with a column reference,
// this and page_top_bottom_float with inside_columns false both return top, so the caller has to
// choose by the container.
std::optional<float_position> column_top_bottom_float(const style& s) {
  const auto p = page_float_position(s);
  if (p && top_or_bottom(*p) && reference_is_column(s)) return p;
  return std::nullopt;
}

std::optional<float_position> page_top_bottom_float(const style& s, bool inside_columns) {
  const auto p = page_float_position(s);
  if (!p) return std::nullopt;
  if (aligned(*p) && reference_is_side(s)) return p;
  // Outside columns a column reference falls back to the page: bottom with a column reference
  // returns bottom when inside_columns is false, and nothing when it is true, where
  // column_top_bottom_float takes it.
  if (top_or_bottom(*p) && (!inside_columns || !reference_is_column(s))) return p;
  return std::nullopt;
}

std::optional<resource::locator::locator> visible_link(const style& s) {
  const auto* url = std::get_if<link_props::link_url>(&link(s).v);
  if (!url || visibility(s) != box::visibility::visible) return std::nullopt;
  return url->loc;
}

bool line_style_drawn(text::text_line_style style, bool flagged) {
  switch (style) {
    case text::text_line_style::none_defer: return flagged;
    case text::text_line_style::none_override: return false;
    default: return true;
  }
}

decoration_lines text_decoration_lines(const style& s) {
  const text::text_decoration_line& d = text_decoration_line(s);
  auto drawn = [](text::text_line_style ls, bool flag, const color::color& c) {
    return line_style_drawn(ls, flag) && !color::is_transparent(c);
  };
  // The order has to match the members of decoration_lines, since the three bools are set by
  // position and a swap would still compile.
  return {drawn(text_underline_style(s), d.underline, s.text_underline_color),
          drawn(text_overline_style(s), d.overline, s.text_overline_color),
          drawn(text_line_through_style(s), d.line_through, s.text_line_through_color)};
}

std::pair<misc_uninh_props, bool> reset_start_only_props(const misc_uninh_props& g) {
  // Tests the same seven properties that are reset below. One reset there but not tested here
  // would survive on later pieces whenever it is the only one set.
  const bool start_only = g.mu_page_group == box::page_group::start || g.mu_page_break_before != box::page_break::auto_ ||
                          g.mu_column_break_before != box::column_break::auto_ || !g.mu_counter_increment.empty() ||
                          !g.mu_counter_reset.empty() ||
                          !std::holds_alternative<dest_props::dest::none>(g.mu_zelvar_pdf_destination.v) ||
                          !g.mu_string_set.empty();
  if (!start_only) return {g, false};
  misc_uninh_props r = g;
  r.mu_page_group = box::page_group::auto_;
  r.mu_page_break_before = box::page_break::auto_;
  r.mu_column_break_before = box::column_break::auto_;
  r.mu_counter_increment.clear();
  r.mu_counter_reset.clear();
  r.mu_zelvar_pdf_destination = dest_props::dest::none{};
  r.mu_string_set.clear();
  return {std::move(r), true};
}

style_ptr continuation_style(const style_ptr& s) {
  auto [g, changed] = reset_start_only_props(*s->misc_uninh_props);
  return changed ? with_misc_uninh(s, std::move(g)) : s;
}

style_ptr continuation_style_auto_height(const style_ptr& s) {
  const style_ptr c = continuation_style(s);
  // The height shares its value type with the width, hence width_auto. When start-only properties
  // and the height both change, the style is copied twice.
  if (std::holds_alternative<box::width_auto>(c->height)) return c;
  auto copy = std::make_shared<style>(*c);
  copy->height = box::width_auto{};
  return copy;
}

style_ptr without_box_decorations(const style_ptr& s) {
  const auto& b = *s->borders;
  // The test has to cover each property reset below, or a style that differs only in the omitted
  // one would keep it. The early return hands back s itself, so that result is canonical only if s
  // was.
  const bool bare =
      color::is_transparent(background_color(*s)) && background_image(*s).empty() &&
      box::radius_is_zero(b.borders_border_top_left_radius) && box::radius_is_zero(b.borders_border_top_right_radius) &&
      box::radius_is_zero(b.borders_border_bottom_left_radius) &&
      box::radius_is_zero(b.borders_border_bottom_right_radius) && border_top_width(*s) == 0 &&
      border_right_width(*s) == 0 && border_bottom_width(*s) == 0 && border_left_width(*s) == 0 &&
      zero_margin(s->margin_top) && zero_margin(s->margin_right) && zero_margin(s->margin_bottom) &&
      zero_margin(s->margin_left) && zero_margin(margin_inside(*s)) && zero_margin(margin_outside(*s)) &&
      zero_padding(s->padding_top) && zero_padding(s->padding_right) && zero_padding(s->padding_bottom) &&
      zero_padding(s->padding_left);
  if (bare) return s;

  auto copy = std::make_shared<style>(*s);
  // Group records are const and may be shared with other styles, so each is cloned, edited and
  // then wrapped in a new group. An edit in place would reach unrelated elements.
  auto bg = std::make_shared<box::background>(*s->background);
  bg->background_color = color::color{color::computed::transparent{}};
  bg->background_image.clear();
  copy->background = group<box::background>(std::shared_ptr<const box::background>(std::move(bg)));
  auto borders = std::make_shared<box::borders>(b);
  const box::radius square{box::radius_length{0}, box::radius_length{0}};
  borders->borders_border_top_left_radius = borders->borders_border_top_right_radius =
      borders->borders_border_bottom_left_radius = borders->borders_border_bottom_right_radius = square;
  borders->borders_border_top_width.value = borders->borders_border_right_width.value =
      borders->borders_border_bottom_width.value = borders->borders_border_left_width.value = 0;
  copy->borders = group<box::borders>(std::shared_ptr<const box::borders>(std::move(borders)));
  auto g = std::make_shared<misc_uninh_props>(*s->misc_uninh_props);
  // These two margins live in the uninherited group and not in the style itself like the four
  // sides, so a third group has to be copied.
  g->mu_margin_inside = g->mu_margin_outside = no_margin;
  copy->misc_uninh_props = group<misc_uninh_props>(std::shared_ptr<const misc_uninh_props>(std::move(g)));
  copy->margin_top = copy->margin_right = copy->margin_bottom = copy->margin_left = no_margin;
  copy->padding_top = copy->padding_right = copy->padding_bottom = copy->padding_left = no_padding;
  // Has to come last: the canonical record can be shared by equal styles on the thread, so it must
  // not be edited afterwards.
  return compute_vals::canonical_style(std::move(copy));
}

style_ptr without_margins(const style_ptr& s) {
  // The inside and outside margins are neither tested nor cleared here, unlike in
  // without_box_decorations.
  if (zero_margin(s->margin_top) && zero_margin(s->margin_right) && zero_margin(s->margin_bottom) &&
      zero_margin(s->margin_left))
    return s;
  auto copy = std::make_shared<style>(*s);
  copy->margin_top = copy->margin_right = copy->margin_bottom = copy->margin_left = no_margin;
  return compute_vals::canonical_style(std::move(copy));
}

style_ptr default_footnote_call_style(const style_ptr& footnote) {
  auto copy = std::make_shared<style>(*set_line_height(make_anonymous_box_style(footnote), fonts::lh::none{}));
  // Scales the footnote's own size, whatever size the anonymous style holds: a footnote at 10
  // gives a call at 8.3.
  copy->font_size.value = footnote->font_size.value * 0.83;
  copy->vertical_align = box::vertical_align{box::vertical_align_keyword::super};
  return compute_vals::canonical_style(std::move(copy));
}

}  // namespace zelvar::css::style::queries
