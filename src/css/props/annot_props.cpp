/*
 * Reads parsed CSS values into the typed values of the PDF annotation properties; nullopt means
 * that the value does not fit. The keyword parsers share a binary search over small constant
 * tables, some lower-casing the identifier first. The position parser walks its components with
 * one index that its lambdas share, and a parser that finds an edge or offset moves that index on.
 * The contents and string parsers pass what they do not recognise to box::attr_value, along with
 * themselves as the parser to use.
 */
#include "css/props/annot_props.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "base/keyword.h"

namespace zelvar::css::annot_props {

namespace {

// Binary search in a table sorted by keyword.
template <class E, std::size_t N>
std::optional<E> sorted_lookup(std::string_view key, const std::pair<std::string_view, E> (&table)[N]) {
  // The search relies on ascending order of the keywords. An entry added out of order can make
  // itself or its neighbours unfindable, with no error to show it.
  auto it = std::lower_bound(std::begin(table), std::end(table), key,
                             [](const auto& entry, std::string_view k) { return entry.first < k; });
  // lower_bound stops at the first entry not less than the key, so equality still has to be
  // tested: "line" stops at "line-through" and is refused. The end test comes first because end
  // must not be dereferenced.
  if (it == std::end(table) || it->first != key) return std::nullopt;
  return it->second;
}

// Lower-cases the identifier but not the table, so the table's keywords must be lower case
// themselves: "NONE" finds "none". Strings and other kinds of value give nullopt.
template <class E, std::size_t N>
std::optional<E> lower_cased_keyword(const value& v, const std::pair<std::string_view, E> (&table)[N]) {
  const auto* id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  return sorted_lookup(keyword::ascii_lower(id->name), table);
}

// Compares the name as it stands, so "left" matches and "Left" does not.
template <class E, std::size_t N>
std::optional<E> exact_keyword(const value& v, const std::pair<std::string_view, E> (&table)[N]) {
  const auto* id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  return sorted_lookup(id->name, table);
}

using S = spec_zelvar_pdf_annotation_position::annotation_position;

}  // namespace

std::optional<zelvar_pdf_annotation_type> parse_annotation_type(const value& v) {
  using T = zelvar_pdf_annotation_type;
  static constexpr std::pair<std::string_view, T> table[] = {{"highlight", T::highlight}, {"line-through", T::line_through},
                                                            {"none", T::none},           {"text", T::text},
                                                            {"underline", T::underline}, {"wavy", T::wavy}};
  return lower_cased_keyword(v, table);
}

std::optional<zelvar_pdf_annotation_icon> parse_annotation_icon(const value& v) {
  using I = zelvar_pdf_annotation_icon;
  // Sorted by keyword for the binary search, not in enum order: the enum begins with icon_note,
  // the table with "comment".
  static constexpr std::pair<std::string_view, I> table[] = {
      {"comment", I::icon_comment},     {"help", I::icon_help},
      {"insert", I::icon_insert},       {"key", I::icon_key},
      {"new-paragraph", I::icon_new_paragraph}, {"note", I::icon_note},
      {"paragraph", I::icon_paragraph}};
  return lower_cased_keyword(v, table);
}

std::optional<spec_zelvar_pdf_annotation_color> parse_annotation_color(const value& v) {
  using C = spec_zelvar_pdf_annotation_color;
  // The keyword needs no further work and is stored as computed at once; a colour stays in its
  // specified form under spec_color.
  if (box::is_keyword(v, "auto")) return C(C::computed{zelvar_pdf_annotation_color(ac::auto_{})});
  auto c = css::color::parse_spec_color(v);
  if (!c) return std::nullopt;
  return C(C::spec_color{std::move(*c)});
}

std::optional<annotation_position_edge_x> parse_annotation_edge_x(const value& v) {
  using X = annotation_position_edge_x;
  static constexpr std::pair<std::string_view, X> table[] = {
      {"left", X::left}, {"page-left", X::page_left}, {"page-right", X::page_right}, {"right", X::right}};
  return exact_keyword(v, table);
}

std::optional<annotation_position_edge_y> parse_annotation_edge_y(const value& v) {
  using Y = annotation_position_edge_y;
  static constexpr std::pair<std::string_view, Y> table[] = {
      {"bottom", Y::bottom}, {"page-bottom", Y::page_bottom}, {"page-top", Y::page_top}, {"top", Y::top}};
  return exact_keyword(v, table);
}

std::optional<spec_annotation_position_offset> parse_annotation_offset(const value& v) {
  using O = spec_annotation_position_offset;
  // No branch tests the sign, so negative offsets pass. A value that is no offset gives nullopt
  // rather than ao::none, which lets the position parser leave that component for the next edge.
  if (auto p = box::percent_of(v)) return O(O::percent{*p});
  if (auto c = box::length_percentage_calc(v)) return O(O::calc_expr{std::move(*c)});
  if (auto l = units::parse_length(v)) return O(O::length{*l});
  return std::nullopt;
}

// Takes an edge with an optional offset, then optionally the same for the other axis, in either
// order. "left 10pt top" gives left with 10pt and top with none; "top" alone keeps the default
// left.
std::optional<spec_zelvar_pdf_annotation_position> parse_annotation_position(const value& v) {
  // A lone value is viewed as a list of one, so both forms take the same path. The span borrows
  // from v and copies nothing.
  std::span<const value> items(&v, 1);
  if (const auto* l = box::list_items(v)) items = *l;
  std::size_t i = 0;
  S out;
  // An edge and the offset after it, when the next component is one.
  auto offset = [&]() -> spec_annotation_position_offset {
    // The index advances only past a real offset. In "left top" this sees "top", returns none and
    // leaves i at 1 for read_y.
    if (i < items.size())
      if (auto o = parse_annotation_offset(items[i])) {
        ++i;
        return *o;
      }
    return ao::none{};
  };
  auto read_x = [&] {
    if (i == items.size()) return false;
    auto x = parse_annotation_edge_x(items[i]);
    if (!x) return false;
    // Must come before the offset() call, which reads the component at i.
    ++i;
    out.edge_x = *x;
    out.offset_x = offset();
    return true;
  };
  auto read_y = [&] {
    if (i == items.size()) return false;
    auto y = parse_annotation_edge_y(items[i]);
    if (!y) return false;
    ++i;
    out.edge_y = *y;
    out.offset_y = offset();
    return true;
  };
  // The first edge is required and the second optional, so the second result is ignored here; the
  // check below catches leftovers. "left right" stops with i at 1 of 2 and is refused.
  if (read_x()) read_y();
  else if (read_y()) read_x();
  else return std::nullopt;
  if (i != items.size()) return std::nullopt;
  return spec_zelvar_pdf_annotation_position(std::move(out));
}

std::optional<spec_zelvar_pdf_annotation_content0> parse_annotation_content_item(const value& v) {
  using C = spec_zelvar_pdf_annotation_content0;
  if (const auto* s = v.get_if<values::string>()) return C(C::string{s->text});
  return box::attr_value<C>(v, expr::accepted_types::string, C(C::string{""}), parse_annotation_content_item);
}

std::optional<spec_zelvar_pdf_annotation_contents> parse_annotation_contents(const value& v) {
  using C = spec_zelvar_pdf_annotation_contents;
  std::span<const value> items(&v, 1);
  if (const auto* l = box::list_items(v)) items = *l;
  // The keyword counts only as the sole component and becomes a computed empty list. Beside other
  // items it goes to the item parser like the rest.
  if (items.size() == 1 && box::is_keyword(items[0], "none")) return C(C::computed{{}});
  std::vector<spec_zelvar_pdf_annotation_content0> out;
  out.reserve(items.size());
  for (const value& item : items) {
    auto c = parse_annotation_content_item(item);
    // One refused item refuses the whole list, so no partial contents are returned.
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return C(C::contents{std::move(out)});
}

std::optional<spec_zelvar_pdf_annotation_string> parse_annotation_string(const value& v) {
  using A = spec_zelvar_pdf_annotation_string;
  if (const auto* s = v.get_if<values::string>()) return A(A::computed{zelvar_pdf_annotation_string(as::string{s->text})});
  if (box::is_keyword(v, "none")) return A(A::computed{zelvar_pdf_annotation_string(as::none{})});
  return box::attr_value<A>(v, expr::accepted_types::string, A(A::computed{zelvar_pdf_annotation_string(as::none{})}),
                            parse_annotation_string);
}

}  // namespace zelvar::css::annot_props
