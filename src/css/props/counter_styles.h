#pragma once
// Counter styles: how a counter value becomes text, for counter() items,
// list markers and the page and footnote counters. A style is one of the
// built-in list styles, a symbols() or repeat() list, or none; the
// specified value is the computed value.
//
// Every counter text is bounded by list_styles::counter_text_limit code
// points: a repeat() text that would pass it is written in decimal, decided
// before anything is built, so a value of 10^18 costs no more than 1.
// Formatting takes any 64-bit value and never fails. Styles compare by
// alternative, then by enumeration or symbol list (strings byte-wise).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/props/list_styles.h"
#include "css/syntax/css.h"
#include "css/syntax/one_of.h"

namespace zelvar::css::counter_styles {

using codepoint::unicode;
using codepoint::unicodes;

namespace cs {
template <class Tag, class E>
struct of {
  E style{};
  friend bool operator==(const of&, const of&) = default;
  friend auto operator<=>(const of&, const of&) = default;
};
using algorithmic = of<struct algorithmic_tag, list_styles::list_style_algorithmic>;
using alphabetic = of<struct alphabetic_tag, list_styles::list_style_alphabetic>;
using glyph = of<struct glyph_tag, list_styles::list_style_glyph>;
using numeric = of<struct numeric_tag, list_styles::list_style_numeric>;
template <class Tag>
struct symbol_list {
  std::vector<std::string> symbols;  // UTF-8, as written
  friend bool operator==(const symbol_list&, const symbol_list&) = default;
  friend auto operator<=>(const symbol_list&, const symbol_list&) = default;
};
using repeat = symbol_list<struct repeat_tag>;
using symbols = symbol_list<struct symbols_tag>;
using none = keyword_alt<struct none_tag>;
}  // namespace cs

struct counter_style : one_of<cs::algorithmic, cs::alphabetic, cs::glyph, cs::numeric, cs::repeat, cs::symbols, cs::none> {
  using algorithmic = cs::algorithmic;
  using alphabetic = cs::alphabetic;
  using glyph = cs::glyph;
  using numeric = cs::numeric;
  using repeat = cs::repeat;
  using symbols = cs::symbols;
  using none = cs::none;
  using one_of::one_of;
};
using spec_counter_style = counter_style;

// The keyword a built-in style is written as; nothing for repeat() and
// symbols(), which are written as functions.
std::optional<std::string_view> counter_style_keyword(const counter_style& style);

// The style of counter items written without one.
counter_style decimal_style();

// One of the 45 style names (exact spelling), or symbols()/repeat() whose
// arguments are all strings; nothing for anything else.
std::optional<counter_style> parse_counter_style(const value& v);

unicodes format_counter(const counter_style& style, std::int64_t value);
// `values` innermost first; the text has the outermost first, `separator`
// between neighbours.
unicodes format_counters(const counter_style& style, std::string_view separator,
                         std::span<const std::int64_t> values);
unicodes join_with_separator(std::span<const unicode> separator, std::span<const unicodes> texts);

std::string marker_suffix(const counter_style& style);
// 1 to 23, numbered as unicode_props::bidi_class numbers them.
std::uint32_t marker_bidi_class(const counter_style& style);

}  // namespace zelvar::css::counter_styles
