/*
 * Parses border styles, widths, colours and the one-side border shorthand, and answers a few
 * questions about computed borders. The four-side properties run a single-item parser through
 * expand_sides; their _parts forms keep each side's source value, and the _shorthand forms call
 * those and drop it. The one-side shorthand instead collects its items in a border0, in any order,
 * and fills the gaps at the end. A parser that refuses its input returns nullopt, and the
 * shorthands pass that on.
 */
#include "css/props/box_borders.h"

namespace zelvar::css::box {

std::optional<line_style> parse_line_style(const value& v) {
  static constexpr std::pair<std::string_view, line_style> keywords[] = {
      {"none", line_style::none},   {"hidden", line_style::hidden}, {"dashed", line_style::dashed},
      {"dotted", line_style::dotted}, {"solid", line_style::solid},   {"inset", line_style::inset},
      {"outset", line_style::outset}, {"groove", line_style::groove}, {"ridge", line_style::ridge},
      {"double", line_style::double_}};
  return keyword_of(v, keywords);
}

std::optional<spec_border_width> parse_border_width(const value& v) {
  using S = spec_border_width;
  if (is_keyword(v, "thin")) return S(S::thin{});
  if (is_keyword(v, "medium")) return S(S::medium{});
  if (is_keyword(v, "thick")) return S(S::thick{});
  // A calc() is kept as an expression, so the sign test below does not apply to it.
  if (auto c = length_calc(v)) return S(S::calc_expr{std::move(*c)});
  // For attr() this parser hands itself over as the callback, with medium as the fallback width.
  if (v.is<values::attr>()) return attr_value<S>(v, expr::accepted_types::length, S(S::medium{}), parse_border_width);
  auto l = units::parse_length(v);
  // The negated comparison refuses a NaN as well as a negative length; a width of 0 passes.
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return S(spec_length{*l});
}

std::optional<edges<std::pair<value, spec_border_width>>> parse_border_widths_parts(const value& v) {
  return expand_sides<spec_border_width>(v, parse_border_width);
}

std::optional<edges<std::pair<value, line_style>>> parse_border_styles_parts(const value& v) {
  return expand_sides<line_style>(v, parse_line_style);
}

std::optional<edges<spec_border_width>> parse_border_width_shorthand(const value& v) {
  auto e = parse_border_widths_parts(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<edges<line_style>> parse_border_style_shorthand(const value& v) {
  auto e = parse_border_styles_parts(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<edges<std::pair<value, color::spec_color>>> parse_border_colors_parts(const value& v) {
  return expand_sides<color::spec_color>(v, color::parse_spec_color);
}

std::optional<edges<color::spec_color>> parse_border_color_shorthand(const value& v) {
  auto e = parse_border_colors_parts(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

namespace {

// Fills the slot when it is still empty; a second value for one component
// refuses the whole shorthand.
template <class T>
bool fill_once(std::optional<with_value<T>>& slot, const value& source, T parsed) {
  // The slot keeps its first value; in "solid dashed" the second style makes this return false.
  if (slot) return false;
  slot = with_value<T>{source, value_type::specified, std::move(parsed)};
  return true;
}

// The first parser that accepts the item decides its kind. If that slot is already full the item
// is refused at once, without trying the other kinds.
bool read_border_item(border0& b, const value& item) {
  if (auto c = color::parse_spec_color(item)) return fill_once(b.color0, item, std::move(*c));
  if (auto s = parse_line_style(item)) return fill_once(b.style0, item, *s);
  if (auto w = parse_border_width(item)) return fill_once(b.width0, item, std::move(*w));
  return false;
}

}  // namespace

std::optional<spec_border_with_value> parse_border_parts(const value& v) {
  border0 b;
  if (auto items = list_items(v)) {
    // An empty list would otherwise skip the loop and succeed with all three components implied.
    if (items->empty()) return std::nullopt;
    for (const auto& item : *items)
      if (!read_border_item(b, item)) return std::nullopt;
  } else if (!read_border_item(b, v)) {
    return std::nullopt;
  }
  using S = spec_border_width;
  // For "2px solid" the width and style are specified, and the colour gets the source
  // currentcolor, marked implied. The order is positional: colour, style, width.
  return spec_border_with_value{
      b.color0.value_or(with_value<color::spec_color>{ident("currentcolor"), value_type::implied,
                                                      color::spec_color{color::spec::current{}}}),
      b.style0.value_or(with_value<line_style>{ident("none"), value_type::implied, line_style::none}),
      b.width0.value_or(with_value<S>{ident("medium"), value_type::implied, S(S::medium{})})};
}

// Has the same accepted syntax as parse_border_parts, since it only drops the sources from that
// result, including the marks that tell written from implied.
std::optional<spec_border> parse_border_shorthand(const value& v) {
  auto p = parse_border_parts(v);
  if (!p) return std::nullopt;
  return spec_border{std::move(p->value_spec_color.parsed), p->value_spec_style.parsed,
                     std::move(p->value_spec_thick.parsed)};
}

std::optional<box_decoration_break> parse_box_decoration_break(const value& v) {
  static constexpr std::pair<std::string_view, box_decoration_break> keywords[] = {
      {"clone", box_decoration_break::clone}, {"slice", box_decoration_break::slice}};
  return keyword_of(v, keywords);
}

std::optional<spec_border_clip> parse_border_clip(const value& v) {
  // The keyword is already a final value and is stored as computed, while a calc() or a length
  // stays in its specified form.
  if (is_keyword(v, "normal")) return spec_border_clip(computed_alt<border_clip>{border_clip_normal{}});
  if (auto c = length_calc(v)) return spec_border_clip(calc_alt{std::move(*c)});
  if (auto l = units::parse_length(v)) return spec_border_clip(spec_length{*l});
  return std::nullopt;
}

bool line_style_is_visible(line_style s) { return s != line_style::none && s != line_style::hidden; }

// One zero component is enough, because a corner curve with no extent in one direction is square:
// 0 by 10 counts as zero.
bool radius_is_zero(const radius& r) { return radius0_is_zero(r.horizontal_r) || radius0_is_zero(r.vertical_r); }

// Only the widths are added. The side's style is not looked at, so a width left on a side of style
// none still counts.
double borders_vertical_width(const borders& b) {
  return b.borders_border_top_width.value + b.borders_border_bottom_width.value;
}

double borders_horizontal_width(const borders& b) {
  return b.borders_border_left_width.value + b.borders_border_right_width.value;
}

}  // namespace zelvar::css::box
