/*
 * Reads counter styles from CSS values, writes built-in ones back as keywords, and turns counter
 * values into code points. One static table serves both directions between names and styles.
 * format_counter is the centre: it picks the formatter for the style's alternative,
 * format_counters calls it for each nested value, and marker_bidi_class calls it to inspect a
 * sample text. Symbol lists go through a length check before their text is built, and decimal text
 * stands in where a list can't express the value.
 */
#include "css/props/counter_styles.h"

#include <array>
#include <span>
#include <utility>

#include "base/utf8.h"
#include "unicode/unicode_props.h"

namespace zelvar::css::counter_styles {

namespace {

using namespace list_styles;

// The 45 names; "urdu", "lower-latin", "upper-latin" and "asterisks" are
// other spellings of styles named here too.
std::span<const std::pair<std::string_view, counter_style>> name_table() {
  using S = counter_style;
  using A = list_style_algorithmic;
  using B = list_style_alphabetic;
  using G = list_style_glyph;
  using N = list_style_numeric;
  // Order matters: counter_style_keyword returns the first entry with an equal style, so an alias
  // has to stay below the main name. With "persian" above "urdu", both parse to the same style and
  // it is written back as "persian".
  static const std::pair<std::string_view, counter_style> table[] = {
      {"arabic-indic", S::numeric{N::arabic_indic}},
      {"binary", S::numeric{N::binary}},
      {"cjk-decimal", S::numeric{N::cjk_decimal}},
      {"decimal", S::numeric{N::decimal}},
      {"decimal-leading-zero", S::numeric{N::decimal_leading_zero}},
      {"octal", S::numeric{N::octal}},
      {"persian", S::numeric{N::persian}},
      {"urdu", S::numeric{N::persian}},
      {"lower-hexadecimal", S::numeric{N::lower_hexadecimal}},
      {"upper-hexadecimal", S::numeric{N::upper_hexadecimal}},
      {"lower-alpha", S::alphabetic{B::lower_alpha}},
      {"lower-latin", S::alphabetic{B::lower_alpha}},
      {"upper-alpha", S::alphabetic{B::upper_alpha}},
      {"upper-latin", S::alphabetic{B::upper_alpha}},
      {"lower-greek", S::alphabetic{B::lower_greek}},
      {"upper-greek", S::alphabetic{B::upper_greek}},
      {"lower-norwegian", S::alphabetic{B::lower_norwegian}},
      {"upper-norwegian", S::alphabetic{B::upper_norwegian}},
      {"lower-russian", S::alphabetic{B::lower_russian}},
      {"upper-russian", S::alphabetic{B::upper_russian}},
      {"lower-ukrainian", S::alphabetic{B::lower_ukrainian}},
      {"upper-ukrainian", S::alphabetic{B::upper_ukrainian}},
      {"lower-belarusian", S::alphabetic{B::lower_belarusian}},
      {"upper-belarusian", S::alphabetic{B::upper_belarusian}},
      {"lower-bulgarian", S::alphabetic{B::lower_bulgarian}},
      {"upper-bulgarian", S::alphabetic{B::upper_bulgarian}},
      {"lower-serbian", S::alphabetic{B::lower_serbian}},
      {"upper-serbian", S::alphabetic{B::upper_serbian}},
      {"lower-roman", S::algorithmic{A::lower_roman}},
      {"upper-roman", S::algorithmic{A::upper_roman}},
      {"japanese-informal", S::algorithmic{A::japanese_informal}},
      {"japanese-formal", S::algorithmic{A::japanese_formal}},
      {"simp-chinese-informal", S::algorithmic{A::simp_chinese_informal}},
      {"simp-chinese-formal", S::algorithmic{A::simp_chinese_formal}},
      {"trad-chinese-informal", S::algorithmic{A::trad_chinese_informal}},
      {"trad-chinese-formal", S::algorithmic{A::trad_chinese_formal}},
      {"box", S::glyph{G::box}},
      {"check", S::glyph{G::check}},
      {"circle", S::glyph{G::circle}},
      {"diamond", S::glyph{G::diamond}},
      {"disc", S::glyph{G::disc}},
      {"hyphen", S::glyph{G::hyphen}},
      {"square", S::glyph{G::square}},
      {"asterisks", S::repeat{{"*"}}},
      {"none", S::none{}},
  };
  return table;
}

// The returned pointer stays valid, since it points into the static table.
const std::pair<std::string_view, counter_style>* find_name(std::string_view name) {
  for (const auto& entry : name_table())
    if (entry.first == name) return &entry;
  return nullptr;
}

// A symbol's text when it fits `times` times within the limit; nothing when
// the result would pass it.
std::optional<unicodes> repeated(std::string_view symbol, std::int64_t times) {
  // Size is counted in code points, not bytes, to match the unit of the limit.
  unicodes one = utf8::string_to_list(symbol);
  // An empty symbol repeats to nothing, however often.
  if (one.empty()) return unicodes{};
  // Dividing the limit instead of multiplying the size by `times` avoids overflow for huge counts.
  // A three-code-point symbol may repeat at most a third of the limit, rounded down. `times` must
  // not be negative, as the cast would make it enormous; the callers here pass 1 or more.
  if (static_cast<std::uint64_t>(times) > counter_text_limit / one.size()) return std::nullopt;
  unicodes out;
  out.reserve(one.size() * static_cast<std::size_t>(times));
  for (std::int64_t i = 0; i < times; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

}  // namespace

std::optional<std::string_view> counter_style_keyword(const counter_style& style) {
  // repeat("*") has a keyword too, but it is written back as the function.
  if (std::holds_alternative<counter_style::repeat>(style.v)) return std::nullopt;
  // A style's first spelling in the table is its own name.
  for (const auto& entry : name_table())
    if (entry.second == style) return entry.first;
  return std::nullopt;
}

counter_style decimal_style() { return counter_style::numeric{list_style_numeric::decimal}; }

// An identifier has to be in the table, and a function has to be one of the two named below. An
// empty argument list is accepted; formatting such a style then gives decimal text.
std::optional<counter_style> parse_counter_style(const value& v) {
  if (const auto* id = v.get_if<values::ident>()) {
    const auto* entry = find_name(id->name);
    if (!entry) return std::nullopt;
    return entry->second;
  }
  const auto* f = v.get_if<values::function>();
  if (!f || (f->name != "symbols" && f->name != "repeat")) return std::nullopt;
  std::vector<std::string> symbols;
  symbols.reserve(f->args.size());
  for (const value& a : f->args) {
    const auto* s = a.get_if<values::string>();
    if (!s) return std::nullopt;
    symbols.push_back(s->text);
  }
  if (f->name == "symbols") return counter_style(counter_style::symbols{std::move(symbols)});
  return counter_style(counter_style::repeat{std::move(symbols)});
}

unicodes format_counter(const counter_style& style, std::int64_t n) {
  return std::visit(
      [n](const auto& s) -> unicodes {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, cs::algorithmic>) {
          return format_algorithmic(s.style, n);
        } else if constexpr (std::is_same_v<T, cs::alphabetic>) {
          return format_alphabetic(alphabet(s.style), n);
        } else if constexpr (std::is_same_v<T, cs::glyph>) {
          return unicodes{glyph_char(s.style)};
        } else if constexpr (std::is_same_v<T, cs::numeric>) {
          return format_numeric(s.style, n);
        } else if constexpr (std::is_same_v<T, cs::repeat>) {
          // repeat() with no symbols has nothing to repeat: the decimal
          // text, as for the values below 1.
          const auto k = static_cast<std::int64_t>(s.symbols.size());
          // This guard comes before the arithmetic: k == 0 would divide by zero, and n - 1 would
          // overflow for the lowest 64-bit value or give a negative index.
          if (n < 1 || k == 0) return decimal_fallback(n);
          // The symbols are cycled through, with one more copy on each round. For two symbols a
          // and b, the values 1 to 5 give a, b, aa, bb, aaa: at n = 5 the index is 4 % 2 = 0 and
          // the count 4 / 2 + 1 = 3.
          const std::int64_t i = (n - 1) % k;
          auto text = repeated(s.symbols[static_cast<std::size_t>(i)], (n - 1) / k + 1);
          return text ? std::move(*text) : decimal_fallback(n);
        } else if constexpr (std::is_same_v<T, cs::symbols>) {
          const auto k = static_cast<std::int64_t>(s.symbols.size());
          // Each symbol serves one value and there is no wrapping round: with three symbols, 4 is
          // written in decimal. An empty list has k = 0, so every value ends here.
          if (n < 1 || n > k) return decimal_fallback(n);
          // A single copy still goes through the length check, so one symbol longer than the limit
          // also falls back to decimal.
          auto text = repeated(s.symbols[static_cast<std::size_t>(n - 1)], 1);
          return text ? std::move(*text) : decimal_fallback(n);
        } else {
          // The alternative left is none, whose text is empty for every value.
          return unicodes{};
        }
      },
      style.v);
}

unicodes join_with_separator(std::span<const unicode> separator, std::span<const unicodes> texts) {
  unicodes out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The separator goes before each text but the first, even when a neighbouring text is empty,
    // so n texts always get n - 1 separators and an empty list gives empty text.
    if (i > 0) out.insert(out.end(), separator.begin(), separator.end());
    out.insert(out.end(), texts[i].begin(), texts[i].end());
  }
  return out;
}

unicodes format_counters(const counter_style& style, std::string_view separator,
                         std::span<const std::int64_t> values) {
  const unicodes sep = utf8::string_to_list(separator);
  std::vector<unicodes> texts;
  texts.reserve(values.size());
  // Walked backwards to turn innermost-first into outermost-first: values {3, 1} in decimal with
  // separator "." give "1.3".
  for (auto it = values.rbegin(); it != values.rend(); ++it) texts.push_back(format_counter(style, *it));
  return join_with_separator(sep, texts);
}

// Glyph, repeat(), symbols() and none styles reach the end and get no suffix.
std::string marker_suffix(const counter_style& style) {
  if (std::holds_alternative<cs::numeric>(style.v)) return ".";
  if (const auto* a = std::get_if<cs::algorithmic>(&style.v)) return std::string(algorithmic_suffix(a->style));
  if (const auto* a = std::get_if<cs::alphabetic>(&style.v)) return std::string(alphabetic_suffix(a->style));
  return "";
}

std::uint32_t marker_bidi_class(const counter_style& style) {
  // These must agree with the numbering of unicode_props::bidi_class, whose result is returned
  // alongside them below.
  constexpr std::uint32_t european_number = 4, other_neutral = 14;
  if (const auto* n = std::get_if<cs::numeric>(&style.v); n && n->style == list_style_numeric::decimal)
    return european_number;
  // Judged from the first code point of the text for 1, whatever value the marker really shows, so
  // the class depends on the style alone.
  const unicodes one = format_counter(style, 1);
  // Text can be empty for none, or for a list whose first symbol is an empty string; front() must
  // not be called then.
  if (one.empty()) return other_neutral;
  return unicode_props::bidi_class(static_cast<std::uint32_t>(one.front()));
}

}  // namespace zelvar::css::counter_styles
