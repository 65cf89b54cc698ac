/*
 * Turns parsed CSS values into the display, position, float, footnote and flow types. The parsers
 * return nullopt for a value they don't accept, and most try a keyword table first, then numbers,
 * calc, attr() or a function form where the property has one. The float shorthand builds on the
 * single-property float parsers, which tell by the word itself whether it is a reference, a
 * placement or a modifier. It keeps the text of each part beside the parsed result, so defaults
 * and combined keywords have to supply both.
 */
#include "css/props/box_display.h"

#include <limits>
#include <utility>

namespace zelvar::css::box {
namespace {

// Covers the displays that a `display_kind` alone describes. The two footnote keywords are missing
// because they also carry a float reference; `parse_display` handles them itself.
constexpr std::pair<std::string_view, display_kind> display_keywords[] = {
    {"block", display_kind::block},
    {"inline", display_kind::inline_},
    {"inline-block", display_kind::inline_block},
    {"inline-table", display_kind::inline_table},
    {"list-item", display_kind::list_item},
    {"none", display_kind::none},
    {"run-in", display_kind::run_in},
    {"flex", display_kind::flex},
    {"inline-flex", display_kind::inline_flex},
    {"table", display_kind::table},
    {"table-caption", display_kind::table_caption},
    {"table-cell", display_kind::table_cell},
    {"table-column", display_kind::table_column},
    {"table-column-group", display_kind::table_column_group},
    {"table-footer-group", display_kind::table_footer_group},
    {"table-header-group", display_kind::table_header_group},
    {"table-row", display_kind::table_row},
    {"table-row-group", display_kind::table_row_group},
};

// "end" and "column-end" both give `clear::end`, so the parsed value does not tell which of them
// was written.
constexpr std::pair<std::string_view, clear> clear_keywords[] = {
    {"none", clear::none},       {"left", clear::left},   {"right", clear::right},
    {"inside", clear::inside},   {"outside", clear::outside}, {"both", clear::both},
    {"page", clear::page},       {"column", clear::column}, {"end", clear::end},
    {"column-end", clear::end},
};

// The words here must stay distinct from those in `placement_keywords` and `modifier_keywords`.
// The float shorthand accepts its parts in any order and sorts them by table, references first, so
// a word present in two tables would be taken for the earlier kind.
const std::pair<std::string_view, float_reference> reference_keywords[] = {
    {"column", float_reference_column{}},
    {"page", float_reference_on_page{float_reference_page::normal}},
    {"wide", float_reference_on_page{float_reference_page::wide}},
    {"wide-left", float_reference_on_page{float_reference_page::wide_left}},
    {"wide-right", float_reference_on_page{float_reference_page::wide_right}},
    {"wide-inside", float_reference_on_page{float_reference_page::wide_inside}},
    {"wide-outside", float_reference_on_page{float_reference_page::wide_outside}},
    {"leftnote", float_reference_side{sidenote_region::leftnote}},
    {"rightnote", float_reference_side{sidenote_region::rightnote}},
    {"insidenote", float_reference_side{sidenote_region::insidenote}},
    {"outsidenote", float_reference_side{sidenote_region::outsidenote}},
    {"sidenote", float_reference_side{sidenote_region::sidenote}},
};

// The flag of a footnote placement is true for the inline form. The region() placement takes an
// argument and so is parsed in `parse_float_placement`, not looked up here.
const std::pair<std::string_view, float_placement> placement_keywords[] = {
    {"none", float_placement_none{}},
    {"left", float_placement_left{}},
    {"right", float_placement_right{}},
    {"inside", float_placement_inside{}},
    {"outside", float_placement_outside{}},
    {"top", float_placement_page{float_position::top}},
    {"bottom", float_placement_page{float_position::bottom}},
    {"top-bottom", float_placement_page{float_position::top_bottom}},
    {"snap", float_placement_page{float_position::snap}},
    {"align-top", float_placement_page{float_position::align_top}},
    {"align-bottom", float_placement_page{float_position::align_bottom}},
    {"footnote", float_placement_footnote{false}},
    {"inline-footnote", float_placement_footnote{true}},
};

// The page-margin boxes region() may name.
constexpr std::pair<std::string_view, page::region> margin_box_keywords[] = {
    {"top-left-corner", page::region::top_left_corner},
    {"top-left", page::region::top_left},
    {"top-center", page::region::top_center},
    {"top-right", page::region::top_right},
    {"top-right-corner", page::region::top_right_corner},
    {"bottom-left-corner", page::region::bottom_left_corner},
    {"bottom-left", page::region::bottom_left},
    {"bottom-center", page::region::bottom_center},
    {"bottom-right", page::region::bottom_right},
    {"bottom-right-corner", page::region::bottom_right_corner},
    {"left-top", page::region::left_top},
    {"left-middle", page::region::left_middle},
    {"left-bottom", page::region::left_bottom},
    {"right-top", page::region::right_top},
    {"right-middle", page::region::right_middle},
    {"right-bottom", page::region::right_bottom},
};

constexpr std::pair<std::string_view, float_modifier> modifier_keywords[] = {
    {"normal", float_modifier::normal},
    {"unless-fit", float_modifier::unless_fit},
    {"next", float_modifier::next},
};

// Keywords that name a reference and a placement at once.
struct combined_keyword {
  std::string_view name;
  // The spelled-out form of the two fields below, from which `from_combined` builds ident values.
  // Text and parsed value have to agree in each row: "column" with `float_reference_column`, "top"
  // with `float_position::top`.
  std::string_view reference_text, placement_text;
  float_reference reference;
  float_placement placement;
};
// None of these names occurs in the reference or placement tables, so a combined keyword cannot be
// joined with a separate reference or placement. "column-top" and "column-top next" parse,
// "column-top left" does not.
const combined_keyword combined_keywords[] = {
    {"column-bottom", "column", "bottom", float_reference_column{}, float_placement_page{float_position::bottom}},
    {"column-top", "column", "top", float_reference_column{}, float_placement_page{float_position::top}},
    {"zelvar-column-bottom", "column", "bottom", float_reference_column{},
     float_placement_page{float_position::bottom}},
    {"zelvar-column-top", "column", "top", float_reference_column{}, float_placement_page{float_position::top}},
    {"zelvar-inline-footnote", "page", "inline-footnote", float_reference_on_page{float_reference_page::normal},
     float_placement_footnote{true}},
    {"zelvar-snap", "column", "snap", float_reference_column{}, float_placement_page{float_position::snap}},
};

// Returns a pointer into the static table, valid for the whole run, or null if the value is not an
// ident or names no combined keyword.
const combined_keyword* combined_of(const value& v) {
  auto id = v.get_if<values::ident>();
  if (!id) return nullptr;
  for (const auto& c : combined_keywords)
    if (c.name == id->name) return &c;
  return nullptr;
}

// Expands the keyword as if its parts had been written out. "zelvar-snap" becomes the texts
// "column" and "snap" with the matching parsed values, plus the modifier the caller supplies as
// both text and value. The two modifier arguments must describe the same modifier.
float_parts from_combined(const combined_keyword& c, value modifier_text, float_modifier m) {
  return {ident(c.reference_text), ident(c.placement_text), std::move(modifier_text),
          floaty{c.reference, c.placement, m}};
}

// `float_defer_side::either` has no keyword. It is what `parse_float_defer_page` fills in when no
// side was written.
std::optional<float_defer_side> side_of(const value& v) {
  static constexpr std::pair<std::string_view, float_defer_side> sides[] = {
      {"left", float_defer_side::left}, {"right", float_defer_side::right}};
  return keyword_of(v, sides);
}

}  // namespace

std::optional<display> parse_display(const value& v) {
  if (auto k = keyword_of(v, display_keywords)) return display(*k);
  if (is_keyword(v, "zelvar-footnote"))
    return display::footnote(float_reference_on_page{float_reference_page::wide}, false);
  if (is_keyword(v, "zelvar-column-footnote")) return display::footnote(float_reference_column{}, false);
  return std::nullopt;
}

std::optional<position> parse_position(const value& v) {
  static const std::pair<std::string_view, position> keywords[] = {
      {"static", position_static{}},
      {"relative", position_relative{}},
      {"absolute", position_absolute{}},
      {"fixed", position_fixed{}},
  };
  if (auto k = keyword_of(v, keywords)) return k;
  auto f = v.get_if<values::function>();
  // running() takes exactly one argument, and it must be an ident; a string or a second argument
  // makes the whole value invalid.
  if (!f || f->name != "running" || f->args.size() != 1) return std::nullopt;
  auto name = f->args[0].get_if<values::ident>();
  if (!name) return std::nullopt;
  return position(position_running{name->name});
}

std::optional<spec_z_index> parse_z_index(const value& v) {
  if (is_keyword(v, "auto")) return spec_z_index(spec_z_index::computed{z_index_auto{}});
  // A literal integer is stored as a computed value right away, whereas a calc is kept as an
  // expression. What is left goes to `attr_value`, which gets the integer type, auto as the value
  // to use and this same function as parser.
  if (auto i = integer_of(v)) return spec_z_index(spec_z_index::computed{z_index_number{*i}});
  if (auto c = number_calc(v)) return spec_z_index(spec_z_index::calc_expr{std::move(*c)});
  return attr_value<spec_z_index>(v, expr::accepted_types::integer, spec_z_index::computed{z_index_auto{}},
                                  parse_z_index);
}

std::optional<clear> parse_clear(const value& v) { return keyword_of(v, clear_keywords); }

std::optional<float_reference> parse_float_reference(const value& v) { return keyword_of(v, reference_keywords); }

// Accepts a plain placement keyword or region() with one page-margin box, as in
// "region(top-left)". The name inside region() is looked up in its own table, so "region(top)" is
// refused although "top" is a valid placement.
std::optional<float_placement> parse_float_placement(const value& v) {
  if (auto k = keyword_of(v, placement_keywords)) return k;
  auto f = v.get_if<values::function>();
  if (!f || f->name != "region" || f->args.size() != 1) return std::nullopt;
  auto r = keyword_of(f->args[0], margin_box_keywords);
  if (!r) return std::nullopt;
  return float_placement(float_placement_region{*r});
}

std::optional<float_modifier> parse_float_modifier(const value& v) { return keyword_of(v, modifier_keywords); }

std::optional<float_policy> parse_float_policy(const value& v) {
  static constexpr std::pair<std::string_view, float_policy> keywords[] = {{"normal", float_policy::normal},
                                                                           {"in-order", float_policy::in_order}};
  return keyword_of(v, keywords);
}

std::optional<float_tail> parse_float_tail(const value& v) {
  static constexpr std::pair<std::string_view, float_tail> keywords[] = {{"keep", float_tail::keep},
                                                                         {"fill-page", float_tail::fill_page}};
  return keyword_of(v, keywords);
}

std::optional<spec_float_defer_column> parse_float_defer_column(const value& v) {
  using S = spec_float_defer_column;
  // "none" is stored as a count of 0, so it gives the same value as a written 0. The other three
  // keywords have types of their own and carry no count.
  static const std::pair<std::string_view, float_defer_column> keywords[] = {
      {"inside", defer_column_inside{}},
      {"last", defer_column_last{}},
      {"none", defer_column{0}},
      {"outside", defer_column_outside{}},
  };
  if (auto k = keyword_of(v, keywords)) return S(S::computed{*k});
  // The sign is left alone: a negative count defers nothing.
  if (auto i = integer_of(v)) return S(S::computed{defer_column{*i}});
  if (auto c = number_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::integer, S::computed{defer_column{0}}, parse_float_defer_column);
}

// Accepts "none", a side, a count, a calc, an attr(), or a count and a side in either order. What
// is not written is filled in: "left" gives {0, left} and "2" gives {2, either}.
std::optional<spec_float_defer_page> parse_float_defer_page(const value& v) {
  using S = spec_float_defer_page;
  if (is_keyword(v, "none")) return S(S::computed{float_defer_page{0, float_defer_side::either}});
  if (auto side = side_of(v)) return S(S::computed{float_defer_page{0, *side}});
  if (auto i = integer_of(v)) {
    // Negative counts are refused here, while `parse_float_defer_column` lets them through.
    if (*i < 0) return std::nullopt;
    return S(S::computed{float_defer_page{*i, float_defer_side::either}});
  }
  if (auto c = number_calc(v)) return S(S::calc_expr{std::move(*c)});
  // Tested before the call because the result of `attr_value` is returned directly. Without the
  // test, a list such as "2 left" would end here and not reach the code below.
  if (v.is<values::attr>())
    return attr_value<S>(v, expr::accepted_types::integer, S::computed{float_defer_page{}}, parse_float_defer_page);
  auto items = list_items(v);
  if (!items || items->size() != 2) return std::nullopt;
  const value* count = nullptr;
  // The second item is tried as the side first. For "2 left" that succeeds and the count is item
  // 0; for "left 2" it fails, the first item gives the side and the count is item 1. `count`
  // points into `items`, which has to stay alive until the count is parsed.
  auto side = side_of((*items)[1]);
  if (side) {
    count = &(*items)[0];
  } else if ((side = side_of((*items)[0]))) {
    count = &(*items)[1];
  } else {
    return std::nullopt;
  }
  auto n = parse_spec_int(0, 0, *count);
  if (!n) return std::nullopt;
  // The two-part form is stored as `expr2` even when the count is a literal. "2" alone becomes a
  // computed value but "2 left" does not, so code reading the result must be ready for a plain
  // number inside `expr2`.
  return S(S::expr2{std::move(*n), *side});
}

// Tries the combined keywords first, alone or with a modifier, and then sorts the items into three
// slots and fills the empty ones with defaults. "next" alone gives column, top-bottom, next;
// "wide" alone gives wide, align-top, normal.
std::optional<float_parts> parse_float_shorthand_parts(const value& v) {
  if (auto c = combined_of(v)) return from_combined(*c, ident("normal"), float_modifier::normal);
  auto items = list_items(v);
  if (items && items->size() == 2) {
    const value& a = (*items)[0];
    const value& b = (*items)[1];
    // The combined keyword and the modifier may come in either order. If the other item is no
    // modifier, control falls through to the general case, where the combined keyword matches no
    // table and the value is refused.
    if (auto c = combined_of(a))
      if (auto m = parse_float_modifier(b)) return from_combined(*c, b, *m);
    if (auto c = combined_of(b))
      if (auto m = parse_float_modifier(a)) return from_combined(*c, a, *m);
  }
  // Each slot pairs the value as written with its parsed form, and an empty slot means that part
  // has not been seen yet.
  std::optional<std::pair<value, float_reference>> reference;
  std::optional<std::pair<value, float_placement>> placement;
  std::optional<std::pair<value, float_modifier>> modifier;
  // Puts one item into the slot of its kind. It fails on an unknown item and on a second item of
  // the same kind, so "left right" is refused, as is any list of more than three items, since
  // there are just three slots.
  auto take = [&](const value& item) -> bool {
    if (auto r = parse_float_reference(item)) {
      if (reference) return false;
      reference.emplace(item, *r);
    } else if (auto p = parse_float_placement(item)) {
      if (placement) return false;
      placement.emplace(item, *p);
    } else if (auto m = parse_float_modifier(item)) {
      if (modifier) return false;
      modifier.emplace(item, *m);
    } else {
      return false;
    }
    return true;
  };
  if (items) {
    // Without this test an empty list would skip the loop and come out as all defaults.
    if (items->empty()) return std::nullopt;
    for (const auto& item : *items)
      if (!take(item)) return std::nullopt;
  } else if (!take(v)) {
    return std::nullopt;
  }
  // The reference has to be settled before the placement, because the default placement below
  // depends on it and reads `reference` without a further test.
  if (!reference) reference.emplace(ident("column"), float_reference_column{});
  if (!placement) {
    const auto& r = reference->second;
    // A float to the column or to the normal page area defaults to top-bottom. The wide areas and
    // the sidenote regions default to align-top, so "page" gives top-bottom and "sidenote" gives
    // align-top.
    const bool column_like =
        std::holds_alternative<float_reference_column>(r) ||
        r == float_reference(float_reference_on_page{float_reference_page::normal});
    if (column_like)
      placement.emplace(ident("top-bottom"), float_placement_page{float_position::top_bottom});
    else
      placement.emplace(ident("align-top"), float_placement_page{float_position::align_top});
  }
  if (!modifier) modifier.emplace(ident("normal"), float_modifier::normal);
  return float_parts{reference->first, placement->first, modifier->first,
                     floaty{reference->second, placement->second, modifier->second}};
}

// Accepts exactly what `parse_float_shorthand_parts` accepts and drops the texts of the parts, for
// callers that need just the combined value.
std::optional<floaty> parse_float_shorthand(const value& v) {
  auto p = parse_float_shorthand_parts(v);
  if (!p) return std::nullopt;
  return p->parsed;
}

std::optional<spec_int> parse_order_value(const value& v) {
  // Passes the lowest 64-bit integer as first argument, where the count in
  // `parse_float_defer_page` passes 0, because an order may be negative.
  return parse_spec_int(std::numeric_limits<std::int64_t>::min(), 0, v);
}

std::optional<flowy> parse_flow(const value& v) {
  if (is_keyword(v, "normal")) return flowy(flow_normal{});
  auto f = v.get_if<values::function>();
  // static() takes a name and optionally which occurrence to use. The argument count is tested
  // first, so the accesses to the first and second argument below stay within range.
  if (!f || f->name != "static" || f->args.empty() || f->args.size() > 2) return std::nullopt;
  auto name = f->args[0].get_if<values::ident>();
  if (!name) return std::nullopt;
  // Used when the second argument is left out, so "static(title)" and "static(title, current)"
  // give the same value. A second argument other than "start" or "current" is an error and does
  // not fall back to this.
  flow_when when = flow_when::current;
  if (f->args.size() == 2) {
    static constexpr std::pair<std::string_view, flow_when> whens[] = {{"start", flow_when::start},
                                                                       {"current", flow_when::current}};
    auto w = keyword_of(f->args[1], whens);
    if (!w) return std::nullopt;
    when = *w;
  }
  return flowy(flow_static{name->name, when});
}

std::optional<req_footnote_display> parse_footnote_display(const value& v) {
  static constexpr std::pair<std::string_view, req_footnote_display> keywords[] = {
      {"block", req_footnote_display::block_footnote}, {"inline", req_footnote_display::inline_footnote}};
  return keyword_of(v, keywords);
}

// Accepts three keywords and nothing else. There is no attr() or calc form here, so the result is
// a plain enum and not a `spec_` type.
std::optional<zelvar_footnote_policy> parse_footnote_policy(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_footnote_policy> keywords[] = {
      {"auto", zelvar_footnote_policy::auto_},
      {"keep-with-line", zelvar_footnote_policy::keep_with_line},
      {"keep-with-block", zelvar_footnote_policy::keep_with_block}};
  return keyword_of(v, keywords);
}

// Fixed counts as absolutely positioned too. Static, relative and running positions do not, and an
// alternative added to `position` gives false until it is listed here.
bool is_absolutely_positioned(const position& p) {
  return std::holds_alternative<position_absolute>(p) || std::holds_alternative<position_fixed>(p);
}

}  // namespace zelvar::css::box
