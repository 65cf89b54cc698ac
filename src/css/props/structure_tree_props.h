#pragma once
// The properties that steer the structure tree of a tagged PDF: the
// structure type of an element's boxes, and the alternate and expansion
// texts, written as strings or as attr() references read when the element
// is styled. "auto" is only ever the initial value of the two texts.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "css/props/box_model.h"

namespace zelvar::css::structure_tree_props {

enum class zelvar_pdf_tag_type : std::uint8_t {
  auto_, none, artifact, part, art, sect, div, index, block_quote, caption, toc, toci, p, h1, h2, h3, h4, h5,
  h6, ol, ul, li, lbl, dl, dl_div, dt, dd, table, span, quote, bib_entry, code, figure, formula, form,
};
using spec_zelvar_pdf_tag_type = zelvar_pdf_tag_type;

// The keyword of each structure type: its name in the PDF.
std::string_view tag_type_name(zelvar_pdf_tag_type t);

template <class Tag>
struct text_alt {
  std::string text;
  friend bool operator==(const text_alt&, const text_alt&) = default;
  friend auto operator<=>(const text_alt&, const text_alt&) = default;
};

using text_auto = keyword_alt<struct text_auto_tag>;
using text_none = keyword_alt<struct text_none_tag>;
using alt_text = text_alt<struct alt_text_tag>;
using expansion_text = text_alt<struct expansion_text_tag>;

struct zelvar_alt_text : one_of<text_auto, text_none, alt_text> {
  using one_of::one_of;
};
struct zelvar_expansion_text : one_of<text_auto, text_none, expansion_text> {
  using one_of::one_of;
};

template <class T>
struct spec_text : one_of<box::computed_alt<T>, box::expr_alt<spec_text<T>>> {
  using computed = box::computed_alt<T>;
  using expr = box::expr_alt<spec_text>;
  using one_of<computed, expr>::one_of;
};
using spec_zelvar_alt_text = spec_text<zelvar_alt_text>;
using spec_zelvar_expansion_text = spec_text<zelvar_expansion_text>;

// Exactly one of the 35 names, letter case included.
std::optional<zelvar_pdf_tag_type> parse_zelvar_pdf_tag_type(const value& v);
// A string, "none", or attr() of type string whose fallback reads the same.
std::optional<spec_zelvar_alt_text> parse_spec_zelvar_alt_text(const value& v);
std::optional<spec_zelvar_expansion_text> parse_spec_zelvar_expansion_text(const value& v);

}  // namespace zelvar::css::structure_tree_props
