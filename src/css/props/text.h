#pragma once
// The text properties: white space, alignment, indent, case, tabs and
// replacements; hyphenation, line breaking and justification; and the two
// layers of text decoration (the standard line/style/colour and the
// per-line colour and style of underline, overline and line-through).
//
// Specified values keep what only the element can settle (font-relative
// lengths, calc(), attr()); keyword properties need no computing, so their
// specified type is the computed one. Every type has structural equality
// and a total order: alternatives by position, then fields in order; floats
// in the total order of float_util.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "css/props/box_model.h"
#include "css/syntax/color.h"
#include "resource/locator.h"

namespace zelvar::css::text {

// ---- White space, alignment, indent, case, tabs, replacements ----

enum class white_space : std::uint8_t { normal, pre, nowrap, pre_wrap, pre_line };
using spec_white_space = white_space;

enum class text_align : std::uint8_t { auto_, start, end, left, right, inside, outside, center, justify };
using text_align_all = text_align;
using text_align_last = text_align;
using spec_text_align_last = text_align;

using align_match_parent = keyword_alt<struct align_match_parent_tag>;
struct spec_text_align_all : one_of<box::computed_alt<text_align>, align_match_parent> {
  using computed = box::computed_alt<text_align>;
  using match_parent = align_match_parent;
  using one_of::one_of;
};

using indent_percent = box::float_alt<struct indent_percent_tag>;
using indent_length = box::float_alt<struct indent_length_tag>;  // points
using indent_percent_plus_length = box::percent_plus_length_alt<struct indent_pl_tag>;
struct text_indent0 : one_of<indent_percent, indent_length, indent_percent_plus_length> {
  using one_of::one_of;
};

// The indent, and whether it was written with "hanging".
template <class Tag, class T>
struct indent_form {
  T measure;
  friend bool operator==(const indent_form&, const indent_form&) = default;
  friend auto operator<=>(const indent_form&, const indent_form&) = default;
};
using indent = indent_form<struct indent_tag, text_indent0>;
using hanging = indent_form<struct hanging_tag, text_indent0>;
struct text_indent : one_of<indent, hanging> {
  using one_of::one_of;
};

struct spec_text_indent0 : one_of<box::spec_length, box::calc_alt> {
  using one_of::one_of;
};
using spec_indent = indent_form<struct indent_tag, spec_text_indent0>;
using spec_hanging = indent_form<struct hanging_tag, spec_text_indent0>;
struct spec_text_indent : one_of<box::computed_alt<text_indent>, spec_indent, spec_hanging> {
  using computed = box::computed_alt<text_indent>;
  using one_of::one_of;
};

enum class text_transform : std::uint8_t { none, lowercase, uppercase, capitalize };
using spec_text_transform = text_transform;

using tab_size = std::int64_t;
using spec_tab_size = box::spec_int;

// (text to find, its replacement), in the declaration's order.
using text_replace = std::vector<std::pair<std::string, std::string>>;
using spec_text_replace = text_replace;

// ---- Hyphenation, line breaking, justification ----

enum class hyphens : std::uint8_t { none, manual, auto_, zelvar_expand_all };
using spec_hyphens = hyphens;

using spec_hyphenate_before = box::spec_int;
using spec_hyphenate_after = box::spec_int;
// No value: no limit.
using spec_hyphenate_lines = std::optional<box::spec_int>;

using patterns_none = keyword_alt<struct patterns_none_tag>;
struct patterns_url {
  resource::locator::locator loc;
  friend bool operator==(const patterns_url&, const patterns_url&) = default;
  friend auto operator<=>(const patterns_url&, const patterns_url&) = default;
};
struct hyphenate_patterns : one_of<patterns_none, patterns_url> {
  using one_of::one_of;
};
using spec_hyphenate_patterns = hyphenate_patterns;

// No value: "auto".
using hyphenate_character = std::optional<std::string>;

enum class line_break_choices : std::uint8_t {
  body_greedy,
  body_lookahead,
  heading_lookahead,
  heading_greedy,
  title_page_lookahead,
  title_page_greedy,
  pie_crust,
  fast,
};
using spec_line_break_choices = line_break_choices;

using n_lines_auto = keyword_alt<struct n_lines_auto_tag>;
using n_lines_relative = box::int_alt<struct n_lines_relative_tag>;
using n_lines_change = keyword_alt<struct n_lines_change_tag>;
using n_lines_absolute = box::int_alt<struct n_lines_absolute_tag>;
struct n_lines : one_of<n_lines_auto, n_lines_relative, n_lines_change, n_lines_absolute> {
  using one_of::one_of;
};

// The direction of a count: 0 a plain count, 1 "longer", -1 "shorter".
struct spec_n_lines;
struct n_lines_expr {
  int direction = 0;
  css::expr::expr<boxed<spec_n_lines>> ref;
  friend bool operator==(const n_lines_expr&, const n_lines_expr&) = default;
  friend auto operator<=>(const n_lines_expr&, const n_lines_expr&) = default;
};
struct n_lines_calc {
  int direction = 0;
  calc::spec_calc_expr tree;
  friend bool operator==(const n_lines_calc&, const n_lines_calc&) = default;
  friend auto operator<=>(const n_lines_calc&, const n_lines_calc&) = default;
};
struct spec_n_lines : one_of<box::computed_alt<n_lines>, n_lines_expr, n_lines_calc> {
  using computed = box::computed_alt<n_lines>;
  using one_of::one_of;
};

enum class zelvar_wrap_inside : std::uint8_t { auto_, phrase, avoid };
enum class zelvar_forced_breaks : std::uint8_t { short_, full };
enum class zelvar_linebreak_magic : std::uint8_t { none, auto_ };
enum class word_break : std::uint8_t { normal, keep_all, break_all };
enum class overflow_wrap : std::uint8_t { normal, break_word };
enum class text_justify : std::uint8_t { auto_, cjk };
using spec_zelvar_wrap_inside = zelvar_wrap_inside;
using spec_zelvar_forced_breaks = zelvar_forced_breaks;
using spec_zelvar_linebreak_magic = zelvar_linebreak_magic;
using spec_word_break = word_break;
using spec_overflow_wrap = overflow_wrap;
using spec_text_justify = text_justify;

// ---- Decoration ----

struct text_decoration_line {
  bool underline = false;
  bool overline = false;
  bool line_through = false;
  bool blink = false;
  friend bool operator==(const text_decoration_line&, const text_decoration_line&) = default;
  friend auto operator<=>(const text_decoration_line&, const text_decoration_line&) = default;
};
using spec_text_decoration_line = text_decoration_line;

enum class text_decoration_style : std::uint8_t { solid, double_, dotted, dashed, wavy };
using spec_text_decoration_style = text_decoration_style;

// none_defer (no keyword) follows text-decoration-line; none_override is
// "none" and hides the line whatever that says.
enum class text_line_style : std::uint8_t {
  none_defer,
  none_override,
  dashed,
  dotted,
  dot_dash,
  dot_dot_dash,
  double_,
  solid,
  wave,
};
using spec_text_line_style = text_line_style;

// The value of a per-line shorthand ("text-underline" and the others).
struct spec_text_line {
  color::spec_color text_line_color;
  css::text::text_line_style text_line_style = css::text::text_line_style::solid;
  friend bool operator==(const spec_text_line&, const spec_text_line&) = default;
  friend auto operator<=>(const spec_text_line&, const spec_text_line&) = default;
};
// The same with what was written for each part, for scripts.
struct spec_text_line_with_value {
  box::with_value<color::spec_color> value_text_line_color;
  box::with_value<text_line_style> value_text_line_style;
  friend bool operator==(const spec_text_line_with_value&, const spec_text_line_with_value&) = default;
  friend auto operator<=>(const spec_text_line_with_value&, const spec_text_line_with_value&) = default;
};

struct text_decoration {
  text_decoration_line line;
  text_decoration_style style = text_decoration_style::solid;
  color::spec_color color;
};
struct text_decoration_with_values {
  box::with_value<text_decoration_line> line;
  box::with_value<text_decoration_style> style;
  box::with_value<color::spec_color> color;
};

enum class text_underline_position_horizontal : std::uint8_t { auto_, under };
enum class text_underline_position_vertical : std::uint8_t { default_, left, right };
struct text_underline_position {
  text_underline_position_horizontal horizontal = text_underline_position_horizontal::auto_;
  text_underline_position_vertical vertical = text_underline_position_vertical::default_;
  friend bool operator==(const text_underline_position&, const text_underline_position&) = default;
  friend auto operator<=>(const text_underline_position&, const text_underline_position&) = default;
};
using spec_text_underline_position = text_underline_position;

// ---- The computed text record of a style ----

struct text_props {
  css::text::overflow_wrap overflow_wrap = overflow_wrap::normal;
  css::text::tab_size tab_size = 8;
  text_align text_align_all = text_align::start;
  text_align text_align_last = text_align::auto_;
  css::text::text_indent text_indent = indent{indent_length{0}};
  css::text::text_justify text_justify = text_justify::auto_;
  text_replace zelvar_text_replace;
  css::text::text_transform text_transform = text_transform::none;
  css::text::zelvar_forced_breaks zelvar_forced_breaks = zelvar_forced_breaks::short_;
  css::text::word_break word_break = word_break::normal;
  friend bool operator==(const text_props&, const text_props&) = default;
  friend auto operator<=>(const text_props&, const text_props&) = default;
};

// ---- Parsers: the specified value, or nothing ----

std::optional<white_space> parse_white_space(const value& v);
// "text-align": (text-align-all, text-align-last).
std::optional<std::pair<spec_text_align_all, text_align>> parse_text_align(const value& v);
std::optional<spec_text_align_all> parse_text_align_all(const value& v);
std::optional<spec_text_indent> parse_text_indent(const value& v);
std::optional<text_transform> parse_text_transform(const value& v);
std::optional<spec_tab_size> parse_tab_size(const value& v);
std::optional<text_replace> parse_text_replace(const value& v);

std::optional<hyphens> parse_hyphens(const value& v);
std::optional<box::spec_int> parse_hyphenate_before(const value& v);
std::optional<box::spec_int> parse_hyphenate_after(const value& v);
std::optional<spec_hyphenate_lines> parse_hyphenate_lines(const value& v);
std::optional<hyphenate_patterns> parse_hyphenate_patterns(const value& v);
std::optional<hyphenate_character> parse_hyphenate_character(const value& v);
std::optional<line_break_choices> parse_line_break_choices(const value& v);
std::optional<spec_n_lines> parse_n_lines(const value& v);
std::optional<zelvar_wrap_inside> parse_zelvar_wrap_inside(const value& v);
std::optional<zelvar_forced_breaks> parse_zelvar_forced_breaks(const value& v);
std::optional<zelvar_linebreak_magic> parse_zelvar_linebreak_magic(const value& v);
std::optional<word_break> parse_word_break(const value& v);
std::optional<overflow_wrap> parse_overflow_wrap(const value& v);
std::optional<text_justify> parse_text_justify(const value& v);

// The leading run of line keywords of a list ("none", or distinct ones of
// underline, overline, line-through, blink) and the items after it.
struct line_prefix {
  box::with_value<text_decoration_line> line;
  std::span<const value> rest;
};
std::optional<line_prefix> parse_text_decoration_line_prefix(std::span<const value> items);
std::optional<text_decoration_line> parse_text_decoration_line(const value& v);
std::optional<text_decoration_style> parse_text_decoration_style(const value& v);
std::optional<text_decoration_with_values> parse_text_decoration_with_values(const value& v);
std::optional<text_decoration> parse_text_decoration(const value& v);
std::optional<spec_text_line_with_value> parse_text_line_with_value(const value& v);
std::optional<spec_text_line> parse_text_line(const value& v);
std::optional<text_line_style> parse_text_line_style(const value& v);
std::optional<text_underline_position> parse_text_underline_position(const value& v);

// ---- White-space predicates of line breaking ----

bool white_space_collapses(white_space w);  // normal, nowrap, pre-line
bool white_space_is_pre(white_space w);     // pre only
bool white_space_wraps(white_space w);      // normal, pre-wrap, pre-line

}  // namespace zelvar::css::text
