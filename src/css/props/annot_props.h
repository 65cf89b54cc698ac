/*
 * Declares the finished and the specified types of these properties, with the parsers that produce
 * the specified ones. A specified type is mostly a one_of that sets a finished value, wrapped in
 * box::computed_alt, beside forms that still need work, such as an expression, a calc() or a
 * specified colour. Type and icon have no such forms, so their specified names are plain aliases
 * of the enums. Positions use one template for both stages, and the offset type tells them apart.
 */
#pragma once
// The values of the PDF annotation properties: the kind of annotation an
// element becomes (or none), its icon, colour, position, contents and the
// four text fields (author, title, creation and modification dates, kept as
// written). Type and icon keywords match in any ASCII case; every other
// keyword matches exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "css/props/box_model.h"
#include "css/syntax/color.h"

namespace zelvar::css::annot_props {

enum class zelvar_pdf_annotation_type : std::uint8_t { none, text, highlight, underline, wavy, line_through };
// icon_note has the value 0, so a value-initialised icon is a note. Comparisons follow this order,
// not the alphabetical one of the parser's table.
enum class zelvar_pdf_annotation_icon : std::uint8_t {
  icon_note,
  icon_comment,
  icon_key,
  icon_help,
  icon_new_paragraph,
  icon_paragraph,
  icon_insert
};
using spec_zelvar_pdf_annotation_type = zelvar_pdf_annotation_type;
using spec_zelvar_pdf_annotation_icon = zelvar_pdf_annotation_icon;

namespace ac {
using auto_ = keyword_alt<struct color_auto_tag>;
// Wraps the colour as an alternative of its own beside auto_; equality and ordering are those of
// the wrapped value.
struct color {
  css::color::color value;
  friend bool operator==(const color&, const color&) = default;
  friend auto operator<=>(const color&, const color&) = default;
};
}  // namespace ac
// The inherited constructors let an alternative be passed directly, as in
// zelvar_pdf_annotation_color(ac::auto_{}).
struct zelvar_pdf_annotation_color : one_of<ac::auto_, ac::color> {
  using one_of::one_of;
};
// Both alternatives come from computed_alt, but over different types, so they stay distinct. The
// parser uses computed for "auto" and spec_color for a colour, even a constant one.
struct spec_zelvar_pdf_annotation_color
    : one_of<box::computed_alt<zelvar_pdf_annotation_color>, box::computed_alt<css::color::spec_color>> {
  using computed = box::computed_alt<zelvar_pdf_annotation_color>;
  using spec_color = box::computed_alt<css::color::spec_color>;
  using one_of::one_of;
};

namespace as {
using none = keyword_alt<struct string_none_tag>;
// Serves both the text fields and the single items of the contents property.
struct string {
  std::string text;
  friend bool operator==(const string&, const string&) = default;
  friend auto operator<=>(const string&, const string&) = default;
};
}  // namespace as
// Keeps the keyword apart from text that spells it: the identifier none gives as::none, the quoted
// string "none" gives as::string.
struct zelvar_pdf_annotation_string : one_of<as::none, as::string> {
  using one_of::one_of;
};
// Names itself as the argument of expr_alt while still incomplete, so expr_alt has to accept an
// incomplete type.
struct spec_zelvar_pdf_annotation_string
    : one_of<box::computed_alt<zelvar_pdf_annotation_string>, box::expr_alt<spec_zelvar_pdf_annotation_string>> {
  using computed = box::computed_alt<zelvar_pdf_annotation_string>;
  using expr = box::expr_alt<spec_zelvar_pdf_annotation_string>;
  using one_of::one_of;
};

using zelvar_pdf_annotation_contents = std::vector<std::string>;
// Has no computed alternative: an item is either literal text or an expression.
struct spec_zelvar_pdf_annotation_content0
    : one_of<as::string, box::expr_alt<spec_zelvar_pdf_annotation_content0>> {
  using string = as::string;
  using expr = box::expr_alt<spec_zelvar_pdf_annotation_content0>;
  using one_of::one_of;
};
// The parser fills computed only for "none", as an empty list. A list made up wholly of literal
// strings still arrives as contents.
struct spec_zelvar_pdf_annotation_contents
    : one_of<box::computed_alt<zelvar_pdf_annotation_contents>,
             box::computed_alt<std::vector<spec_zelvar_pdf_annotation_content0>>> {
  using computed = box::computed_alt<zelvar_pdf_annotation_contents>;
  using contents = box::computed_alt<std::vector<spec_zelvar_pdf_annotation_content0>>;
  using one_of::one_of;
};

enum class annotation_position_edge_x : std::uint8_t { left, right, page_left, page_right };
enum class annotation_position_edge_y : std::uint8_t { top, bottom, page_top, page_bottom };

namespace ao {
using none = keyword_alt<struct offset_none_tag>;
using length = box::float_alt<struct offset_length_tag>;    // points
using percent = box::float_alt<struct offset_percent_tag>;  // as written
using percent_plus_length = box::percent_plus_length_alt<struct offset_ppl_tag>;
}  // namespace ao
// The finished form can hold a percentage and a length together, where the specified form below
// holds a calc() expression.
struct annotation_position_offset : one_of<ao::none, ao::length, ao::percent, ao::percent_plus_length> {
  using one_of::one_of;
};
// ao::percent is shared with the finished type, while a length here is a box::spec_length and not
// yet a plain number of points.
struct spec_annotation_position_offset : one_of<ao::none, box::spec_length, ao::percent, box::calc_alt> {
  using none = ao::none;
  using length = box::spec_length;
  using percent = ao::percent;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

// Offset must be constructible from ao::none, which the defaults use. Those defaults also supply
// an axis that the value leaves out: "bottom" alone means left and bottom, both without offset.
template <class Offset>
struct position_of {
  annotation_position_edge_x edge_x = annotation_position_edge_x::left;
  Offset offset_x = ao::none{};
  annotation_position_edge_y edge_y = annotation_position_edge_y::top;
  Offset offset_y = ao::none{};
  friend bool operator==(const position_of&, const position_of&) = default;
  friend auto operator<=>(const position_of&, const position_of&) = default;
};
using zelvar_pdf_annotation_position = position_of<annotation_position_offset>;
// The parser returns the annotation_position alternative for every value it accepts, even one
// without a calc(), so code that reads a parsed value has to handle that form.
struct spec_zelvar_pdf_annotation_position
    : one_of<box::computed_alt<zelvar_pdf_annotation_position>, position_of<spec_annotation_position_offset>> {
  using computed = box::computed_alt<zelvar_pdf_annotation_position>;
  using annotation_position = position_of<spec_annotation_position_offset>;
  using one_of::one_of;
};

std::optional<zelvar_pdf_annotation_type> parse_annotation_type(const value& v);
std::optional<zelvar_pdf_annotation_icon> parse_annotation_icon(const value& v);
std::optional<spec_zelvar_pdf_annotation_color> parse_annotation_color(const value& v);
std::optional<spec_zelvar_pdf_annotation_position> parse_annotation_position(const value& v);
// For the two edge parsers nullopt just means "not an edge of this axis"; the position parser then
// tries the other axis or refuses the value.
std::optional<annotation_position_edge_x> parse_annotation_edge_x(const value& v);
std::optional<annotation_position_edge_y> parse_annotation_edge_y(const value& v);
std::optional<spec_annotation_position_offset> parse_annotation_offset(const value& v);
std::optional<spec_zelvar_pdf_annotation_contents> parse_annotation_contents(const value& v);
// Takes a single component; lists are split by parse_annotation_contents.
std::optional<spec_zelvar_pdf_annotation_content0> parse_annotation_content_item(const value& v);
std::optional<spec_zelvar_pdf_annotation_string> parse_annotation_string(const value& v);

}  // namespace zelvar::css::annot_props
