/*
 * Parses the multi-column, page and column break, and table properties. Two templates carry the
 * common shapes: keyword_or_length for a keyword or a non-negative length, and counted for an
 * integer with a lower bound. Both also take calc() and attr(), and receive the calling parser as
 * an argument so that attr_value can be given it as a callback. Properties with a fixed set of
 * words look them up in a local table. The parsers keep no state between calls and return nullopt
 * for what they refuse.
 */
#include "css/props/box_columns.h"

#include <functional>
#include <limits>

namespace zelvar::css::box {
namespace {

// A calc() of number or percentage type.
std::optional<calc::spec_calc_expr> number_or_percent_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  // Conversion can fail, and it also works out the type of the whole expression. A length such as
  // calc(1px + 2px) converts but is turned away by the type test.
  auto t = calc::convert_calc_expr(c->expr);
  if (!t) return std::nullopt;
  if (!std::holds_alternative<calc::types::number>(t->type) && !std::holds_alternative<calc::types::percent>(t->type))
    return std::nullopt;
  // Only the tree is returned; whether it was a number or a percentage is not passed on.
  return std::move(t->tree);
}

// The shape of column-width and column-gap: a keyword, a length calc(),
// attr() of a length type, a length that is not negative.
template <class S, class Keyword>
std::optional<S> keyword_or_length(const value& v, std::string_view keyword, typename S::computed attr_fallback,
                                   std::optional<S> (*self)(const value&)) {
  if (is_keyword(v, keyword)) return S(typename S::computed{Keyword{}});
  if (auto c = length_calc(v)) return S(typename S::calc_expr{std::move(*c)});
  // The attr() fallback is separate from the keyword because the two can differ: column-gap has
  // the keyword normal but falls back to a length of 0.
  if (v.is<values::attr>()) return attr_value<S>(v, expr::accepted_types::length, std::move(attr_fallback), self);
  auto l = units::parse_length(v);
  // Written as a negated >= so that a NaN is refused along with negative lengths.
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return S(spec_length{*l});
}

// An integer of at least `minimum`, a number calc() or an integer attr().
template <class S, class Make>
std::optional<S> counted(const value& v, std::int64_t minimum, Make make, typename S::computed attr_fallback,
                         const std::function<std::optional<S>(const value&)>& self) {
  // An integer is settled here: one below the minimum refuses the value and is not tried as
  // anything else. With a minimum of 1, "0" fails and "1" passes.
  if (auto i = integer_of(v)) {
    if (*i < minimum) return std::nullopt;
    // make wraps the plain integer in the property's own computed type.
    return S(typename S::computed{make(*i)});
  }
  // The minimum is not applied to a calc(), which is kept as an expression.
  if (auto c = number_calc(v)) return S(typename S::calc_expr{std::move(*c)});
  // Unlike keyword_or_length, this does not test for attr() first, so attr_value has the last word
  // on every value that is neither an integer nor a number calc().
  return attr_value<S>(v, expr::accepted_types::integer, std::move(attr_fallback), self);
}

}  // namespace

std::optional<spec_column_count> parse_column_count(const value& v) {
  using S = spec_column_count;
  // The keyword must be handled before counted, which knows integers, calc() and attr() but no
  // words.
  if (is_keyword(v, "auto")) return S(S::computed{column_count_auto{}});
  return counted<S>(
      v, 1, [](std::int64_t n) { return column_count(column_count_number{n}); }, S::computed{column_count_auto{}},
      parse_column_count);
}

std::optional<spec_column_width> parse_column_width(const value& v) {
  return keyword_or_length<spec_column_width, column_width_auto>(
      v, "auto", spec_column_width::computed{column_width_auto{}}, parse_column_width);
}

std::optional<spec_column_gap> parse_column_gap(const value& v) {
  // The attr() fallback is a computed length of 0 and not the keyword normal.
  return keyword_or_length<spec_column_gap, column_gap_normal>(v, "normal", spec_column_gap::computed{column_gap_length{0}},
                                                               parse_column_gap);
}

std::optional<column_fill> parse_column_fill(const value& v) {
  static constexpr std::pair<std::string_view, column_fill> keywords[] = {{"auto", column_fill::auto_},
                                                                          {"balance", column_fill::balance}};
  return keyword_of(v, keywords);
}

std::optional<column_break> parse_column_break(const value& v) {
  static constexpr std::pair<std::string_view, column_break> keywords[] = {{"auto", column_break::auto_},
                                                                           {"always", column_break::always}};
  return keyword_of(v, keywords);
}

std::optional<spec_column_span> parse_column_span(const value& v) {
  using S = spec_column_span;
  if (is_keyword(v, "all")) return S(S::computed{span_all{}});
  // "none" is stored as a span of one column, so it cannot be told from "1" afterwards.
  if (is_keyword(v, "none")) return S(S::computed{span_cols{1}});
  return counted<S>(
      v, 1, [](std::int64_t n) { return column_span(span_cols{n}); }, S::computed{span_cols{1}}, parse_column_span);
}

std::optional<spec_column_props_with_value> parse_columns_parts(const value& v) {
  using count_part = with_value<spec_column_count>;
  using width_part = with_value<spec_column_width>;
  // These two stand in for the half that was not written and are used only when the value is a
  // single item.
  const count_part auto_count{ident("auto"), value_type::implied, spec_column_count::computed{column_count_auto{}}};
  const width_part auto_width{ident("auto"), value_type::implied, spec_column_width::computed{column_width_auto{}}};
  if (auto items = list_items(v)) {
    // A list must hold exactly two items, one for the count and one for the width.
    if (items->size() != 2) return std::nullopt;
    const value& a = (*items)[0];
    const value& b = (*items)[1];
    // Count then width is tried first, so "auto auto" is settled in this order.
    auto c = parse_column_count(a);
    auto w = parse_column_width(b);
    if (c && w) return spec_column_props_with_value{{a, value_type::specified, *c}, {b, value_type::specified, *w}};
    // Both results are overwritten, so nothing from the first attempt can leak into the second.
    // "12em 3" fails as count then width and succeeds here with the width 12em and the count 3.
    // Each source value is swapped along with its result.
    w = parse_column_width(a);
    c = parse_column_count(b);
    if (c && w) return spec_column_props_with_value{{b, value_type::specified, *c}, {a, value_type::specified, *w}};
    return std::nullopt;
  }
  // The count has first claim on a single item. A lone "auto" therefore becomes a specified count
  // with an implied width.
  if (auto c = parse_column_count(v)) return spec_column_props_with_value{{v, value_type::specified, *c}, auto_width};
  if (auto w = parse_column_width(v)) return spec_column_props_with_value{auto_count, {v, value_type::specified, *w}};
  return std::nullopt;
}

// Goes through parse_columns_parts so that both forms accept the same values.
std::optional<spec_column_props> parse_columns_shorthand(const value& v) {
  auto p = parse_columns_parts(v);
  if (!p) return std::nullopt;
  return spec_column_props{p->count.parsed, p->width.parsed};
}

// One keyword sets both a page break and a column break. Each row that forces a page break also
// forces a column break, while "column" forces only the latter. The three avoid forms all become
// avoid on the page side and leave the column side at auto.
std::optional<std::pair<page_break, column_break>> parse_break_before_after(const value& v) {
  using pb = page_break;
  using cb = column_break;
  static constexpr std::pair<std::string_view, std::pair<pb, cb>> keywords[] = {
      {"auto", {pb::auto_, cb::auto_}},       {"avoid", {pb::avoid, cb::auto_}},
      {"avoid-page", {pb::avoid, cb::auto_}}, {"avoid-column", {pb::avoid, cb::auto_}},
      {"page", {pb::always, cb::always}},     {"column", {pb::auto_, cb::always}},
      {"left", {pb::left, cb::always}},       {"right", {pb::right, cb::always}},
      {"recto", {pb::recto, cb::always}},     {"verso", {pb::verso, cb::always}},
  };
  return keyword_of(v, keywords);
}

// The avoid forms are merged into one value, so later code cannot tell which of them was written.
std::optional<page_break> parse_break_inside(const value& v) {
  static constexpr std::pair<std::string_view, page_break> keywords[] = {{"auto", page_break::auto_},
                                                                         {"avoid", page_break::avoid},
                                                                         {"avoid-page", page_break::avoid},
                                                                         {"avoid-column", page_break::avoid}};
  return keyword_of(v, keywords);
}

// Here the forcing word is "always", where parse_break_before_after has "page" for the same
// page_break value.
std::optional<page_break> parse_page_break(const value& v) {
  static constexpr std::pair<std::string_view, page_break> keywords[] = {
      {"auto", page_break::auto_}, {"always", page_break::always}, {"avoid", page_break::avoid},
      {"left", page_break::left},  {"right", page_break::right},   {"recto", page_break::recto},
      {"verso", page_break::verso}};
  return keyword_of(v, keywords);
}

std::optional<page_group> parse_page_group(const value& v) {
  static constexpr std::pair<std::string_view, page_group> keywords[] = {{"start", page_group::start},
                                                                         {"auto", page_group::auto_}};
  return keyword_of(v, keywords);
}

std::optional<page_name> parse_page_name(const value& v) {
  auto id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  // The word auto is reserved, so a page cannot be given that name; any other identifier is taken
  // as a name.
  if (id->name == "auto") return page_name(page_name_auto{});
  return page_name(page_named{id->name});
}

// Also serves as the attr() fallback in parse_widows, so a change here alters both.
widows initial_widows() { return widows_lines{1}; }

std::optional<spec_widows> parse_widows(const value& v) {
  using S = spec_widows;
  if (auto i = integer_of(v)) {
    // A line count must be at least 1, though the percentage branch below does accept 0%.
    if (*i <= 0) return std::nullopt;
    return S(S::computed{widows_lines{*i}});
  }
  if (auto p = percent_of(v)) {
    // Both ends of the range are allowed, and a NaN fails the comparisons and is refused. The
    // percentage is stored as a fraction: 25% becomes 0.25.
    if (!(*p >= 0 && *p <= 100)) return std::nullopt;
    return S(S::computed{widows_frac{*p / 100}});
  }
  // Since widows takes a count or a percentage, a calc() of either type is accepted. The range
  // tests above are not applied to it.
  if (auto c = number_or_percent_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::integer_percent, S::computed{initial_widows()}, parse_widows);
}

std::optional<spec_orphans> parse_orphans(const value& v) {
  using S = spec_orphans;
  // Takes whole lines only, with no percentage branch like that of parse_widows. The computed type
  // is built from the integer itself, so make returns it unchanged.
  return counted<S>(v, 1, [](std::int64_t n) { return n; }, S::computed{1}, parse_orphans);
}

std::optional<border_collapse> parse_border_collapse(const value& v) {
  static constexpr std::pair<std::string_view, border_collapse> keywords[] = {
      {"collapse", border_collapse::collapse}, {"separate", border_collapse::separate}};
  return keyword_of(v, keywords);
}

namespace {
// Parses one direction of the spacing. It has no keyword to offer, which is why it does not use
// keyword_or_length, but it applies the same length rule.
std::optional<spec_cellspacing_length> parse_cellspacing_length(const value& v) {
  using S = spec_cellspacing_length;
  if (auto c = length_calc(v)) return S(S::calc_expr{std::move(*c)});
  if (v.is<values::attr>())
    return attr_value<S>(v, expr::accepted_types::length, S(spec_length{units::points{0}}), parse_cellspacing_length);
  auto l = units::parse_length(v);
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return S(spec_length{*l});
}
}  // namespace

std::optional<spec_cellspacing> parse_border_spacing(const value& v) {
  // Both pointers start at the whole value, so a single length is parsed twice and used in both
  // directions. With two items, "2px 4px" puts 2px in the first half of the pair and 4px in the
  // second.
  const value* h = &v;
  const value* w = &v;
  if (auto items = list_items(v)) {
    if (items->size() != 2) return std::nullopt;
    h = &(*items)[0];
    w = &(*items)[1];
  }
  auto a = parse_cellspacing_length(*h);
  auto b = parse_cellspacing_length(*w);
  if (!a || !b) return std::nullopt;
  return spec_cellspacing(spec_cellspacing_pair{std::move(*a), std::move(*b)});
}

// The lower bound comes from the caller: a minimum of 0 lets "0" through, and a minimum of 1
// refuses it. The lambda carries the bound along, so a value parsed through the callback is held
// to it too. This capture is why counted takes a std::function and not a plain function pointer.
std::optional<spec_cellspan> parse_cellspan(std::int64_t minimum, const value& v) {
  using S = spec_cellspan;
  return counted<S>(
      v, minimum, [](std::int64_t n) { return n; }, S::computed{1},
      [minimum](const value& fb) { return parse_cellspan(minimum, fb); });
}

std::optional<table_layout> parse_table_layout(const value& v) {
  static constexpr std::pair<std::string_view, table_layout> keywords[] = {{"fixed", table_layout::fixed},
                                                                           {"auto", table_layout::auto_}};
  return keyword_of(v, keywords);
}

std::optional<spec_table_baseline> parse_table_baseline(const value& v) {
  using S = spec_table_baseline;
  // The smallest 64-bit integer as the minimum switches the lower bound off, so 0 and negative
  // integers are accepted. The attr() fallback is 1.
  return counted<S>(
      v, std::numeric_limits<std::int64_t>::min(), [](std::int64_t n) { return n; }, S::computed{1},
      parse_table_baseline);
}

std::optional<empty_cells> parse_empty_cells(const value& v) {
  static constexpr std::pair<std::string_view, empty_cells> keywords[] = {{"show", empty_cells::show},
                                                                          {"hide", empty_cells::hide}};
  return keyword_of(v, keywords);
}

std::optional<caption_side> parse_caption_side(const value& v) {
  static constexpr std::pair<std::string_view, caption_side> keywords[] = {{"top", caption_side::top},
                                                                           {"bottom", caption_side::bottom}};
  return keyword_of(v, keywords);
}

std::optional<caption_page> parse_caption_page(const value& v) {
  static constexpr std::pair<std::string_view, caption_page> keywords[] = {
      {"first", caption_page::first}, {"following", caption_page::following}, {"all", caption_page::all_pages}};
  return keyword_of(v, keywords);
}

// Defined by exclusion: always, left, right, recto and verso all count as forced, and so would any
// value added to page_break later.
bool is_forced_page_break(page_break b) { return b != page_break::auto_ && b != page_break::avoid; }

}  // namespace zelvar::css::box
