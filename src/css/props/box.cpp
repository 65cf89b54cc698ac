/*
 * Parses the box properties: sizes, offsets, clip, margins, padding and corner radii, plus small
 * helpers that test and unwrap one kind of value. Component parsers try the literal forms and
 * calc(), then hand the rest to attr_value with a default and themselves as the parser to use. The
 * shorthand parsers call the component parsers and spread one to four results over sides or
 * corners. Nothing is shared between calls but constant tables, and a refused component makes the
 * whole value nullopt.
 */
#include "css/props/box.h"

#include <limits>

#include <cmath>

namespace zelvar::css::box {
namespace {

// The parts that margin, padding and radius components share: a length with
// an optional sign test, calc() of the length-percentage kind and attr().
// A zero in points needs no context: where the type has a computed zero it
// is held as that, so "0", "0pt" and (for margins) "0%" are one value.
template <class S>
std::optional<S> length_calc_or_attr(const value& v, bool nonneg, S attr_default,
                                     std::optional<S> (*self)(const value&), std::optional<S> computed_zero) {
  if (auto l = units::parse_length(v)) {
    // Written as a negated >= so that a NaN is refused along with negative numbers; "< 0" would
    // let it pass.
    if (nonneg && !(units::length_magnitude(*l) >= 0)) return std::nullopt;
    auto pt = std::get_if<units::points>(&*l);
    // Only a zero held in points is folded; a zero held in another unit stays a spec_length.
    // Callers without a computed zero pass nullopt, and then no zero is folded.
    if (computed_zero && pt && pt->value == 0) return computed_zero;
    return S(spec_length{*l});
  }
  // A calc() is kept whatever its sign, even when nonneg is set, so its result may still be
  // negative.
  if (auto c = length_percentage_calc(v)) return S(typename S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length_percent, std::move(attr_default), self);
}

}  // namespace

// An exact, case-sensitive match. Anything but an identifier is false, so a quoted "auto" is not
// the keyword.
bool is_keyword(const value& v, std::string_view name) {
  auto id = v.get_if<values::ident>();
  return id && id->name == name;
}

value ident(std::string_view text) { return value(values::ident{std::string(text)}); }

// Returns a pointer into v, valid only while v lives unchanged. Null means that v is not a list,
// which callers take as a lone value.
const value_list* list_items(const value& v) {
  auto l = v.get_if<values::values>();
  return l ? &l->items : nullptr;
}

// nullopt covers two cases: the value is no calc(), or the conversion refused its expression.
std::optional<calc::spec_calc_expr> length_percentage_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_length_percentage_calc(c->expr);
}

std::optional<calc::spec_calc_expr> length_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_length_calc(c->expr);
}

// Splits at top-level commas and keeps empty groups: "a , b" gives [a][b], "a ," gives [a][] and
// ", a" gives [][a]. after_comma tells whether a comma came just before the items, so an empty
// list gives one empty group when it is true and none when it is false.
std::vector<value_list> split_value_list_at_commas(bool after_comma, const value_list& items) {
  std::vector<value_list> groups;
  std::size_t i = 0;
  for (;;) {
    if (i == items.size()) {
      // Reached with a comma just passed, or on empty input; a pending comma still owes a group,
      // though nothing follows it.
      if (after_comma) groups.emplace_back();
      return groups;
    }
    value_list group;
    while (i < items.size() && !items[i].is<values::comma>()) group.push_back(items[i++]);
    groups.push_back(std::move(group));
    // The list ended without a comma, so no further group is due. Going round again after an
    // earlier comma would add an empty one.
    if (i == items.size()) return groups;
    ++i;  // the comma
    after_comma = true;
  }
}

// Goes by how the number is stored, not by its value: a number not held as an integer gives
// nullopt, even if it is whole.
std::optional<std::int64_t> integer_of(const value& v) {
  auto n = v.get_if<values::number>();
  if (!n) return std::nullopt;
  if (auto i = std::get_if<std::int64_t>(&n->n)) return *i;
  return std::nullopt;
}

std::optional<double> number_of(const value& v) {
  auto n = v.get_if<values::number>();
  if (!n) return std::nullopt;
  return number::to_float(n->n);
}

std::optional<double> percent_of(const value& v) {
  auto p = v.get_if<values::percent>();
  if (!p) return std::nullopt;
  return number::to_float(p->n);
}

std::optional<calc::spec_calc_expr> number_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_number_calc(c->expr);
}

std::optional<calc::spec_calc_expr> angle_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_angle_calc(c->expr);
}

// With a minimum of 1, the literal 0 is refused and 1 is computed. The minimum is not applied to a
// calc() or to the fallback, so callers must choose a fallback that is in range.
std::optional<spec_int> parse_spec_int(std::int64_t minimum, std::int64_t fallback, const value& v) {
  if (auto i = integer_of(v)) {
    if (*i < minimum) return std::nullopt;
    return spec_int(spec_int::computed{*i});
  }
  if (auto c = number_calc(v)) return spec_int(spec_int::calc_expr{std::move(*c)});
  // The lambda holds the value it is given to the same minimum. It captures the parameters by
  // reference, so it must not be kept beyond this call.
  return attr_value<spec_int>(v, expr::accepted_types::integer, spec_int::computed{fallback},
                              [&](const value& fb) { return parse_spec_int(minimum, fallback, fb); });
}

namespace {

// The shared shape of the size properties and the position offsets: three
// keywords, a percentage, a length (with a sign test for sizes), calc() of
// the length-percentage kind and attr().
template <class S, class Computed>
struct size_grammar {
  // Room for the largest set. Properties with fewer keywords leave entries unfilled, and
  // keyword_count keeps the search off them.
  std::pair<std::string_view, Computed> keywords[3];
  std::size_t keyword_count;
  bool nonneg;
  // A plain function pointer, so the lambdas given for it cannot capture anything.
  Computed (*percent)(double);
  Computed attr_fallback;
};

template <class S, class Computed>
std::optional<S> parse_size_like(const value& v, const size_grammar<S, Computed>& g,
                                 std::optional<S> (*self)(const value&)) {
  // An identifier is settled here: either it is one of the keywords or the value is refused,
  // without trying the later forms.
  if (auto id = v.get_if<values::ident>()) {
    for (std::size_t i = 0; i < g.keyword_count; ++i)
      if (id->name == g.keywords[i].first) return S(typename S::computed{g.keywords[i].second});
    return std::nullopt;
  }
  if (auto p = percent_of(v)) {
    // With nonneg set, -5% is refused, as a width would be; position offsets leave it clear and
    // keep -5%.
    if (g.nonneg && !(*p >= 0)) return std::nullopt;
    return S(typename S::computed{g.percent(*p)});
  }
  if (auto l = units::parse_length(v)) {
    if (g.nonneg && !(units::length_magnitude(*l) >= 0)) return std::nullopt;
    // Lengths stay specified even at zero, unlike margins and padding, where a zero in points is
    // folded into the computed value.
    return S(spec_length{*l});
  }
  if (auto c = length_percentage_calc(v)) return S(typename S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length_percent, typename S::computed{g.attr_fallback}, self);
}

}  // namespace

std::optional<spec_width> parse_width(const value& v) {
  // Built once, on the first call, and complete before parse_size_like runs, so a nested call
  // through the parser argument finds it ready.
  static const size_grammar<spec_width, width> g{
      {{"auto", width_auto{}}, {"min-content", width_min_content{}}, {"max-content", width_max_content{}}},
      3,
      true,
      [](double p) { return width(width_percent{p}); },
      width_auto{}};
  return parse_size_like(v, g, parse_width);
}

std::optional<spec_min_width> parse_min_width(const value& v) {
  static const size_grammar<spec_min_width, min_width> g{
      {{"auto", min_width_auto{}}, {"min-content", min_width_min_content{}}, {"max-content", min_width_max_content{}}},
      3,
      true,
      [](double p) { return min_width(min_width_percent{p}); },
      min_width_length{0}};
  // Unlike the other size properties, the fallback is a zero length and not the first keyword of
  // the table.
  return parse_size_like(v, g, parse_min_width);
}

std::optional<spec_max_width> parse_max_width(const value& v) {
  // "none" takes the place of "auto" here, so "auto" is refused as an unknown identifier.
  static const size_grammar<spec_max_width, max_width> g{
      {{"none", max_width_none{}}, {"min-content", max_width_min_content{}}, {"max-content", max_width_max_content{}}},
      3,
      true,
      [](double p) { return max_width(max_width_percent{p}); },
      max_width_none{}};
  return parse_size_like(v, g, parse_max_width);
}

std::optional<spec_position_offset> parse_position_offset(const value& v) {
  // One keyword and no sign test, so "min-content" is refused and -10pt is accepted.
  static const size_grammar<spec_position_offset, position_offset> g{
      {{"auto", position_offset_auto{}}, {}, {}},
      1,
      false,
      [](double p) { return position_offset(position_offset_percent{p}); },
      position_offset_auto{}};
  return parse_size_like(v, g, parse_position_offset);
}

std::optional<spec_offset> parse_clip_offset(const value& v) {
  if (is_keyword(v, "auto")) return spec_offset(spec_offset::computed{offset_auto{}});
  // An attr() is answered here for good; if attr_value refuses it, the forms below are not tried.
  if (v.is<values::attr>())
    return attr_value<spec_offset>(v, expr::accepted_types::length, spec_offset::computed{offset_auto{}},
                                   parse_clip_offset);
  if (auto c = length_calc(v)) return spec_offset(spec_offset::calc_expr{std::move(*c)});
  if (auto l = units::parse_length(v)) return spec_offset(spec_length{*l});
  return std::nullopt;
}

// Accepts "auto" or rect() with exactly four arguments, in the order top, right, bottom, left. Any
// offset that does not parse refuses the whole clip.
std::optional<spec_clip> parse_clip(const value& v) {
  if (is_keyword(v, "auto")) return spec_clip(computed_alt<clip>{clip_auto{}});
  auto f = v.get_if<values::function>();
  if (!f || f->name != "rect" || f->args.size() != 4) return std::nullopt;
  auto t = parse_clip_offset(f->args[0]);
  auto r = parse_clip_offset(f->args[1]);
  auto b = parse_clip_offset(f->args[2]);
  auto l = parse_clip_offset(f->args[3]);
  if (!t || !r || !b || !l) return std::nullopt;
  return spec_clip(spec_clip_rect{std::move(*t), std::move(*r), std::move(*b), std::move(*l)});
}

std::optional<box_sizing> parse_box_sizing(const value& v) {
  static constexpr std::pair<std::string_view, box_sizing> keywords[] = {
      {"content-box", box_sizing::content_box},
      {"padding-box", box_sizing::padding_box},
      {"border-box", box_sizing::border_box}};
  return keyword_of(v, keywords);
}

std::optional<resize_insert> parse_resize_insert(const value& v) {
  // Only six of the enumerators can be written as keywords. The one-sided values and insert_none
  // come from the two part functions at the end.
  static constexpr std::pair<std::string_view, resize_insert> keywords[] = {
      {"margin", resize_insert::insert_margin_equal},
      {"margin-start", resize_insert::insert_margin_prefer_start},
      {"margin-end", resize_insert::insert_margin_prefer_end},
      {"padding", resize_insert::insert_padding_equal},
      {"padding-start", resize_insert::insert_padding_prefer_start},
      {"padding-end", resize_insert::insert_padding_prefer_end}};
  return keyword_of(v, keywords);
}

std::optional<spec_margin> parse_margin_component(const value& v) {
  if (is_keyword(v, "auto")) return spec_margin(spec_margin::computed{margin_auto{}});
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    // Zero percent becomes a zero length, so it compares equal to a margin of 0pt; 5% stays a
    // percentage of 5. Negative margins are allowed, hence no sign test.
    if (n == 0) return spec_margin(spec_margin::computed{margin_length{0}});
    return spec_margin(spec_margin::computed{margin_percent{n}});
  }
  return length_calc_or_attr<spec_margin>(v, false, spec_margin::computed{margin_auto{}}, parse_margin_component,
                                          spec_margin::computed{margin_length{0}});
}

std::optional<spec_padding> parse_padding_component(const value& v) {
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    // Refuses negative and NaN percentages. A 0% padding stays a percentage and is not equal to
    // the computed zero length.
    if (!(n >= 0)) return std::nullopt;
    return spec_padding(spec_padding::computed{padding_percent{n}});
  }
  return length_calc_or_attr<spec_padding>(v, true, spec_padding::computed{padding_length{0}},
                                           parse_padding_component, spec_padding::computed{padding_length{0}});
}

std::optional<spec_radius0> parse_radius_component(const value& v) {
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    if (!(n >= 0)) return std::nullopt;
    return spec_radius0(spec_radius0::spec_radius_percent{n});
  }
  // The last argument is nullopt, so a zero radius keeps its specified length form. Code that
  // looks for zero radii must not expect a computed zero here.
  return length_calc_or_attr<spec_radius0>(v, true, spec_radius0::spec_radius_length{units::points{0}},
                                           parse_radius_component, std::nullopt);
}

std::optional<spec_margin_alt1> parse_margin_alt_component(const value& v) {
  if (auto l = units::parse_length(v)) return spec_margin_alt1(spec_length{*l});
  if (auto c = length_calc(v)) return spec_margin_alt1(spec_margin_alt1::calc_expr{std::move(*c)});
  // Asks for a length only, not a length or percentage as the margin components do, with a
  // computed 0 as the default.
  return attr_value<spec_margin_alt1>(v, expr::accepted_types::length, spec_margin_alt1::computed{0.0},
                                      parse_margin_alt_component);
}

// Despite its general name this expands margins; padding has its own function below.
std::optional<spec_margins_with_value> expand_box_sides(const value& v) {
  return expand_sides<spec_margin>(v, parse_margin_component);
}

std::optional<spec_paddings_with_value> expand_padding_sides(const value& v) {
  return expand_sides<spec_padding>(v, parse_padding_component);
}

std::optional<edges<spec_margin>> parse_margin_shorthand(const value& v) {
  auto e = expand_box_sides(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<spec_paddings> parse_padding_shorthand(const value& v) {
  auto e = expand_padding_sides(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<spec_margin_alt> parse_margin_alt(const value& v) {
  if (is_keyword(v, "none")) return spec_margin_alt(spec_margin_alt::computed{margin_alt_none{}});
  // Comes before the component parser so that a lone attr() stands for the whole property. Inside
  // a list of two, an attr() stands for just its own component.
  if (v.is<values::attr>())
    return attr_value<spec_margin_alt>(v, expr::accepted_types::length, spec_margin_alt::computed{margin_alt_none{}},
                                       parse_margin_alt);
  if (auto items = list_items(v)) {
    if (items->size() != 2) return std::nullopt;
    auto first = parse_margin_alt_component((*items)[0]);
    auto second = parse_margin_alt_component((*items)[1]);
    if (!first || !second) return std::nullopt;
    return spec_margin_alt(spec_margin_alt::margins{std::move(*first), std::move(*second)});
  }
  auto c = parse_margin_alt_component(v);
  if (!c) return std::nullopt;
  // One component serves both margins: "3pt" is stored as 3pt and 3pt.
  return spec_margin_alt(spec_margin_alt::margins{*c, *c});
}

// Keeps the order and gives one result per item. An empty list gives an empty vector and not
// nullopt, so callers check the count themselves.
std::optional<std::vector<spec_radius0>> parse_radius_components(const value_list& items) {
  std::vector<spec_radius0> out;
  for (const auto& item : items) {
    auto c = parse_radius_component(item);
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

std::optional<spec_radius> parse_corner_radius(const value& v) {
  if (auto items = list_items(v)) {
    // The count has to be exactly two before the indexing below; the first item is the horizontal
    // radius and the second the vertical.
    if (items->size() != 2) return std::nullopt;
    auto c = parse_radius_components(*items);
    if (!c) return std::nullopt;
    return spec_radius(spec_radius::radius{(*c)[0], (*c)[1]});
  }
  auto c = parse_radius_component(v);
  if (!c) return std::nullopt;
  return spec_radius(spec_radius::radius{*c, *c});
}

// Radii before the slash are horizontal and those after it vertical. "10pt 5pt / 2pt" gives
// 10pt/2pt at top-left and bottom-right, and 5pt/2pt at top-right and bottom-left.
std::optional<spec_radii> parse_border_radius_shorthand(const value& v) {
  auto items = list_items(v);
  if (!items) {
    auto c = parse_radius_component(v);
    if (!c) return std::nullopt;
    spec_radius r(spec_radius::radius{*c, *c});
    return spec_radii{r, r, r, r};
  }
  value_list horizontal, vertical;
  bool slash_seen = false;
  for (const auto& item : *items) {
    // Only the first slash separates; a later one is pushed into vertical as an ordinary item.
    if (!slash_seen && item.is<values::slash>()) {
      slash_seen = true;
      continue;
    }
    (slash_seen ? vertical : horizontal).push_back(item);
  }
  // Tests the flag and not vertical.empty(): "5pt /" has an empty vertical list and must be
  // refused, not filled in from the horizontal one.
  if (!slash_seen) vertical = horizontal;
  auto in_range = [](const value_list& l) { return !l.empty() && l.size() <= 4; };
  // Both lists need one to four items before they are spread over four corners. This also refuses
  // a value that starts with the slash.
  if (!in_range(horizontal) || !in_range(vertical)) return std::nullopt;
  // A second slash is no radius component, so it fails here.
  auto h = parse_radius_components(horizontal);
  auto w = parse_radius_components(vertical);
  if (!h || !w) return std::nullopt;
  // Corners run top-left, top-right, bottom-right, bottom-left, the same
  // spread as the sides.
  auto hs = distribute(*h), vs = distribute(*w);
  // The side names stand for corners here: top is top-left, right is top-right, bottom is
  // bottom-right and left is bottom-left.
  return spec_radii{spec_radius(spec_radius::radius{hs.top, vs.top}),
                    spec_radius(spec_radius::radius{hs.right, vs.right}),
                    spec_radius(spec_radius::radius{hs.bottom, vs.bottom}),
                    spec_radius(spec_radius::radius{hs.left, vs.left})};
}

// Only a plain length or percentage can count as zero; any other alternative answers false.
bool radius0_is_zero(const radius0& r) {
  if (auto l = std::get_if<radius_length>(&r)) return l->value == 0;
  if (auto p = std::get_if<radius_percent>(&r)) return p->value == 0;
  return false;
}

// Keeps the start half of an insert mode: margin modes that touch the start become
// insert_margin_only_start, padding modes likewise, and end-only modes become insert_none.
// Applying it twice changes nothing more.
resize_insert resize_insert_start_part(resize_insert r) {
  using enum resize_insert;
  // Has no default label, so compilers that check enum switches can point out an enumerator added
  // later.
  switch (r) {
    case insert_margin_equal:
    case insert_margin_prefer_start:
    case insert_margin_prefer_end:
    case insert_margin_only_start: return insert_margin_only_start;
    case insert_padding_equal:
    case insert_padding_prefer_start:
    case insert_padding_prefer_end:
    case insert_padding_only_start: return insert_padding_only_start;
    case insert_margin_only_end:
    case insert_padding_only_end:
    case insert_none: return insert_none;
  }
  // Reached only if r holds a value that is none of the enumerators.
  return insert_none;
}

// The mirror of the start part. insert_margin_equal splits into insert_margin_only_start there and
// insert_margin_only_end here, while a start-only mode leaves insert_none for the end. A new mode
// needs a case in both switches.
resize_insert resize_insert_end_part(resize_insert r) {
  using enum resize_insert;
  switch (r) {
    case insert_margin_equal:
    case insert_margin_prefer_start:
    case insert_margin_prefer_end:
    case insert_margin_only_end: return insert_margin_only_end;
    case insert_padding_equal:
    case insert_padding_prefer_start:
    case insert_padding_prefer_end:
    case insert_padding_only_end: return insert_padding_only_end;
    case insert_margin_only_start:
    case insert_padding_only_start:
    case insert_none: return insert_none;
  }
  return insert_none;
}

}  // namespace zelvar::css::box
