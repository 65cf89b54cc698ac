/*
 * Reads the structure type and the two replacement texts from parsed CSS values, and gives a
 * structure type its PDF name back. One array of names serves both directions: tag_type_name
 * indexes it by enumerator, and the parser turns a matching index into the enumerator. The two
 * text parsers share one template.
 */
#include "css/props/structure_tree_props.h"

#include <array>
#include <vector>

namespace zelvar::css::structure_tree_props {
namespace {

// Must stay in the order of zelvar_pdf_tag_type, since positions are cast to and from it.
constexpr std::array<std::string_view, 35> k_names = {
    "auto", "none", "Artifact", "Part", "Art",  "Sect", "Div",   "Index", "BlockQuote", "Caption", "TOC", "TOCI",
    "P",    "H1",   "H2",       "H3",   "H4",   "H5",   "H6",    "OL",    "UL",         "LI",      "Lbl", "DL",
    "DL-Div", "DT", "DD",       "Table", "Span", "Quote", "BibEntry", "Code", "Figure", "Formula", "Form",
};

// The names grouped by their first byte, so that a lookup tests one
// character and compares with the few names that start with it.
const std::array<std::vector<std::uint8_t>, 128>& by_first_byte() {
  // 'T', for instance, gets the positions 10, 11 and 27: TOC, TOCI and Table.
  static const auto table = [] {
    std::array<std::vector<std::uint8_t>, 128> t;
    for (std::size_t i = 0; i < k_names.size(); ++i)
      t[static_cast<unsigned char>(k_names[i][0])].push_back(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

template <class T, class Text>
std::optional<spec_text<T>> parse_text(const value& v) {
  using S = spec_text<T>;
  // An empty string is still a text, not "none".
  if (auto s = v.get_if<values::string>()) return S(typename S::computed{T(Text{s->text})});
  if (box::is_keyword(v, "none")) return S(typename S::computed{T(text_none{})});
  // The function passes itself on as the parser for the fallback.
  return box::attr_value<S>(v, expr::accepted_types::string, S(typename S::computed{T(text_none{})}),
                            parse_text<T, Text>);
}

}  // namespace

std::string_view tag_type_name(zelvar_pdf_tag_type t) { return k_names[static_cast<std::size_t>(t)]; }

std::optional<zelvar_pdf_tag_type> parse_zelvar_pdf_tag_type(const value& v) {
  auto id = v.get_if<values::ident>();
  if (!id || id->name.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(id->name[0]);
  // There are only 128 groups, so a byte beyond ASCII must stop here.
  if (first >= 128) return std::nullopt;
  for (std::uint8_t i : by_first_byte()[first])
    if (k_names[i] == id->name) return static_cast<zelvar_pdf_tag_type>(i);
  return std::nullopt;
}

std::optional<spec_zelvar_alt_text> parse_spec_zelvar_alt_text(const value& v) {
  return parse_text<zelvar_alt_text, alt_text>(v);
}

std::optional<spec_zelvar_expansion_text> parse_spec_zelvar_expansion_text(const value& v) {
  return parse_text<zelvar_expansion_text, expansion_text>(v);
}

}  // namespace zelvar::css::structure_tree_props
