// Compares the built-in list numbering with the CSS Counter Styles module.
// A small evaluator of that module's @counter-style rules (numeric,
// alphabetic, additive and cyclic systems with range, negative sign and
// pad) runs the rules in counter_styles.css over -100 to 5000, powers of
// ten and the 64-bit extremes; the Chinese and Japanese styles, which the
// module defines in prose, are checked against a table of its worked values.
// Where this formatter numbers differently on purpose, a named rule skips
// the case, and each rule checks on the case at hand that the two texts
// differ in exactly the way it names.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf8.h"
#include "css/props/list_styles.h"
#include "support/testdata.h"

namespace {

namespace ls = zelvar::css::list_styles;
using zelvar::codepoint::unicodes;

std::string text(const unicodes& u) { return zelvar::utf8::code_points_to_string(u); }

// ---- The rules ----

struct rule {
  // Never "extends" once read, because such a rule takes over the system of the rule it names.
  std::string system;
  std::vector<std::string> symbols;
  // Weight and symbol in file order. represent() works through them greedily, so the weights must
  // fall from high to low and be above zero.
  std::vector<std::pair<std::int64_t, std::string>> additive;
  // Both ends are inclusive. When absent, evaluate() uses the default range of the system.
  std::optional<std::pair<std::int64_t, std::int64_t>> range;
  // The minimum width in code points and the symbol that fills it up from the left.
  std::optional<std::pair<int, std::string>> pad;
};

// Words, quoted strings and the punctuation { } : ; , of the rule file.
std::vector<std::string> tokenize(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      i = i == std::string::npos ? s.size() : i + 2;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '"') {
      // A string runs to the next quote of the same kind. Backslash escapes are not interpreted,
      // so the rule file has to spell its symbols literally.
      std::size_t j = s.find(c, i + 1);
      // The mark also keeps a quoted "}" or ";" from being taken for punctuation by read_rules(),
      // which strips it again with substr(1).
      out.push_back("\"" + s.substr(i + 1, j - i - 1));  // a leading quote marks strings
      i = j + 1;
    } else if (std::string_view("{}:;,").find(c) != std::string_view::npos) {
      out.push_back(std::string(1, c));
      ++i;
    } else {
      // The first character has already failed all the tests above, so j moves at least one step
      // and the outer loop always advances.
      std::size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) &&
             std::string_view("{}:;,'\"").find(s[j]) == std::string_view::npos)
        ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// "infinite" stands for a different limit at each end, so the caller has to say which end it is
// reading.
std::int64_t bound(const std::string& w, bool upper) {
  if (w == "infinite") return upper ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return std::stoll(w);
}

// Expects the plain shape of name, brace and descriptors. Every descriptor, the last one included,
// must end with ";", since that token alone closes its word list.
std::map<std::string, rule> read_rules(const std::string& path) {
  auto t = tokenize(zelvar::test::read_file(path));
  std::map<std::string, rule> rules;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != "@counter-style") throw std::runtime_error("rule file: expected @counter-style at " + t[i]);
    rule r;
    std::string name = t[i + 1];
    i += 3;  // name, "{"
    while (t[i] != "}") {
      std::string desc = t[i];
      i += 2;  // descriptor, ":"
      std::vector<std::string> words;
      while (t[i] != ";") words.push_back(t[i++]);
      ++i;
      if (desc == "system" && words[0] == "extends") {
        // Copies the whole base rule, which has two consequences for the file: the base must come
        // earlier, or at() throws, and "system" must be the first descriptor, or the copy wipes
        // out those read before it.
        r = rules.at(words[1]);
      } else if (desc == "system") {
        r.system = words[0];
      } else if (desc == "symbols") {
        // Drops the string mark. An unquoted symbol would lose its first letter here, so symbols
        // must be quoted.
        for (const auto& w : words) r.symbols.push_back(w.substr(1));
      } else if (desc == "additive-symbols") {
        // Entries are three tokens apart: weight, symbol, comma. The last one has no comma, so the
        // condition asks only for the symbol to be there.
        for (std::size_t k = 0; k + 1 < words.size(); k += 3) r.additive.push_back({std::stoll(words[k]), words[k + 1].substr(1)});
      } else if (desc == "range") {
        r.range = {{bound(words[0], false), bound(words[1], true)}};
      } else if (desc == "pad") {
        r.pad = {{std::stoi(words[0]), words[1].substr(1)}};
      }
    }
    ++i;
    // A repeated name replaces the earlier rule, which then shows up in the rule count that the
    // test asserts.
    rules[name] = r;
  }
  return rules;
}

// ---- The evaluator ----

std::size_t length_in_code_points(const std::string& s) { return zelvar::utf8::string_to_list(s).size(); }

// The representation of a non-negative magnitude, or nothing when the
// system cannot represent it.
std::optional<std::string> represent(const rule& r, unsigned __int128 v) {
  // The numeric and alphabetic branches divide by n, so those rules need at least one symbol.
  const std::size_t n = r.symbols.size();
  if (r.system == "numeric") {
    std::string out;
    // Digits come out lowest first and are put in front. The do loop runs once even for 0, which
    // gives the zero digit instead of an empty text.
    do {
      out = r.symbols[static_cast<std::size_t>(v % n)] + out;
      v /= n;
    } while (v != 0);
    return out;
  }
  if (r.system == "alphabetic") {
    if (v < 1) return std::nullopt;
    std::string out;
    while (v != 0) {
      // There is no zero digit in this system, so the symbols stand for 1 to n and each step
      // shifts down by one. With 26 letters, 27 becomes 26, giving "a" and a carry of 1, which
      // becomes 0 and gives another "a": "aa".
      --v;
      out = r.symbols[static_cast<std::size_t>(v % n)] + out;
      v /= n;
    }
    return out;
  }
  // additive
  if (v == 0) return std::nullopt;
  std::string out;
  for (const auto& [weight, symbol] : r.additive) {
    unsigned __int128 w = static_cast<unsigned __int128>(weight);
    // Bounds the loop below, which adds one symbol per step. With a top weight of 1000, a value of
    // 10^18 would otherwise append 10^15 symbols.
    if (v / w > 10'000) return std::nullopt;  // nobody reads such a numeral
    // Takes each weight as often as it fits. With weights 10, 9 and 1 the value 19 uses 10 once
    // and 9 once, which reads "xix" in Roman numerals.
    for (; v >= w; v -= w) out += symbol;
  }
  return out;
}

// Negates in 128 bits, because the smallest 64-bit value has no positive counterpart in its own
// type.
unsigned __int128 magnitude(std::int64_t v) {
  return v < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(v)) : static_cast<unsigned __int128>(v);
}

// Departures from the module's rules, used by rule_based_skip() to predict what this formatter
// writes on purpose. The defaults give the module's own result.
struct options {
  // Sets a declared range aside, so an additive rule runs from 0 up to the largest value and 4000
  // comes out as "mmmm" in lower-roman.
  bool ignore_range = false;
  bool sign_outside_pad = false;
};

std::string evaluate(const rule& r, std::int64_t value, options o = {}) {
  const std::string fallback = std::to_string(value);
  if (r.system == "cyclic") {
    const __int128 n = static_cast<__int128>(r.symbols.size());
    // Value 1 picks the first symbol. Adding n and reducing again is needed as % keeps the sign in
    // C++: with three symbols, 0 gives -1, then 2, the last symbol. The wide type keeps value - 1
    // from overflowing at the lower limit. Range, sign and padding play no part in this system.
    return r.symbols[static_cast<std::size_t>(((static_cast<__int128>(value) - 1) % n + n) % n)];
  }
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  if (r.system == "alphabetic") low = 1;
  // Zero is within this range, but represent() has no additive text for it, so it still ends in
  // the decimal fallback.
  if (r.system == "additive") low = 0;
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  // A declared range replaces both default ends at once.
  if (r.range && !o.ignore_range) std::tie(low, high) = *r.range;
  if (o.ignore_range && r.range) high = std::numeric_limits<std::int64_t>::max();
  if (value < low || value > high) return fallback;
  auto rep = represent(r, magnitude(value));
  if (!rep) return fallback;
  const std::string sign = value < 0 ? "-" : "";
  if (r.pad) {
    std::size_t width = static_cast<std::size_t>(r.pad->first);
    // The sign counts toward the width by default. With width 2 and the symbol "0", -5 already
    // fills two places and stays "-5". With the sign outside only one place is filled, giving
    // "-05".
    std::size_t have = length_in_code_points(*rep) + (o.sign_outside_pad ? 0 : sign.size());
    for (; have < width; ++have) rep = r.pad->second + *rep;
  }
  return sign + *rep;
}

// ---- This formatter ----

std::optional<std::string> ours(const std::string& name, std::int64_t v) {
  using num = ls::list_style_numeric;
  using alpha = ls::list_style_alphabetic;
  using algo = ls::list_style_algorithmic;
  using glyph = ls::list_style_glyph;
  // The tables are static because this function runs once for each style and value, and building
  // them each time would be wasteful.
  static const std::map<std::string, num> numeric = {{"decimal", num::decimal},
                                                     {"decimal-leading-zero", num::decimal_leading_zero},
                                                     {"arabic-indic", num::arabic_indic},
                                                     {"persian", num::persian},
                                                     {"cjk-decimal", num::cjk_decimal}};
  static const std::map<std::string, alpha> alphabetic = {
      {"lower-alpha", alpha::lower_alpha}, {"upper-alpha", alpha::upper_alpha}, {"lower-greek", alpha::lower_greek}};
  static const std::map<std::string, algo> algorithmic = {
      {"lower-roman", algo::lower_roman},
      {"upper-roman", algo::upper_roman},
      {"japanese-informal", algo::japanese_informal},
      {"japanese-formal", algo::japanese_formal},
      {"simp-chinese-informal", algo::simp_chinese_informal},
      {"simp-chinese-formal", algo::simp_chinese_formal},
      {"trad-chinese-informal", algo::trad_chinese_informal},
      {"trad-chinese-formal", algo::trad_chinese_formal}};
  static const std::map<std::string, glyph> glyphs = {
      {"disc", glyph::disc}, {"circle", glyph::circle}, {"square", glyph::square}};
  if (auto it = numeric.find(name); it != numeric.end()) return text(ls::format_numeric(it->second, v));
  if (auto it = alphabetic.find(name); it != alphabetic.end()) return text(ls::format_alphabetic_style(it->second, v));
  if (auto it = algorithmic.find(name); it != algorithmic.end()) return text(ls::format_algorithmic(it->second, v));
  // Bullets ignore the number, so every value of such a style gets the same character.
  if (auto it = glyphs.find(name); it != glyphs.end()) return text({ls::glyph_char(it->second)});
  // No table knows the name. check() reports that as an assertion failure of its own, separate
  // from a wrong text.
  return std::nullopt;
}

// ---- Deliberate differences ----

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // cannot loop forever.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

bool is_roman(const std::string& name) { return name == "lower-roman" || name == "upper-roman"; }

// The reason a case is skipped, or nothing when the texts must be equal.
std::optional<std::string> rule_based_skip(const std::string& name, const rule* r, std::int64_t v,
                                           const std::string& expected, const std::string& got) {
  // Below, a null r marks a case from the worked table, and a set r one from the rule file. Each
  // test compares the actual text as well, so a wrong result in a listed style still fails.
  const std::string decimal = std::to_string(v);
  // Roman numerals have no upper range here: one "m" per thousand up to the
  // counter-text limit, the decimal text beyond.
  if (r && is_roman(name) && v > 3999 && expected == decimal) {
    std::string unlimited = evaluate(*r, v, {.ignore_range = true});
    // If the evaluator gives up on a huge value, unlimited is already the decimal text and the
    // first comparison covers it. The second covers numerals that can be written but exceed the
    // limit.
    if (got == unlimited || (got == decimal && length_in_code_points(unlimited) > ls::counter_text_limit))
      return "roman above 3999 (no upper range here)";
  }
  // The sign stands outside decimal-leading-zero's two digits here.
  if (r && name == "decimal-leading-zero" && v < 0 && got == evaluate(*r, v, {.sign_outside_pad = true}))
    return "the sign counting toward decimal-leading-zero's width";
  // cjk-decimal writes negative values with its own digits after the sign.
  if (r && name == "cjk-decimal" && v < 0 && expected == decimal && got == "-" + represent(*r, magnitude(v)).value())
    return "negative cjk-decimal values (digits after the sign here)";
  // The square bullet is U+25AA here, the module's is U+25FE.
  if (name == "square" && expected == "\u25FE" && got == "\u25AA") return "the square bullet (U+25AA here)";
  // The Chinese and Japanese styles take the decimal text below zero.
  if (!r && v < 0 && got == decimal) return "negative CJK values (decimal fallback)";
  if (!r && name == "japanese-informal" && replace_all(expected, "〇", "零") == got)
    return "japanese-informal's zero (零 here)";
  // Our formal symbols, and the one that this formatter drops before a
  // digit marker (Japanese) or before the tens at the start (Chinese).
  std::string s = expected;
  if (!r && name == "japanese-formal") {
    // Must run before the markers are handled, as the next loop looks for the replaced 千. So 壱阡
    // turns into 壱千 and then into 千.
    for (const auto& [from, to] : {std::pair{"阡", "千"}, {"伍", "五"}, {"萬", "万"}}) s = replace_all(s, from, to);
    for (const char* marker : {"拾", "百", "千"}) s = replace_all(s, std::string("壱") + marker, marker);
  } else if (!r && (name == "simp-chinese-formal" || name == "trad-chinese-formal")) {
    for (const auto& [from, to] : {std::pair{"万", "萬"}, {"亿", "億"}}) s = replace_all(s, from, to);
    // Only a leading one is dropped, and only before the tens: 壹拾 becomes 拾, while 壹佰零壹 stays as
    // it is.
    if (s.rfind("壹拾", 0) == 0) s = s.substr(std::string("壹").size());
  }
  if (s != expected && s == got) return "the formal styles' markers and the one before ten";
  return std::nullopt;
}

// Counts the outcome of every comparison, so that skipped cases are reported next to the passed
// ones instead of vanishing.
struct tally {
  int passed = 0, failed = 0, skipped = 0;
  std::map<std::string, int> by_reason;
  // Equality is tested first, so a skip reason is asked for only when the texts differ. It returns
  // void because ASSERT_TRUE needs that, and a failed assertion leaves only this call, not the
  // test.
  void check(const std::string& name, const rule* r, std::int64_t v, const std::string& expected) {
    auto got = ours(name, v);
    ASSERT_TRUE(got) << name;
    if (*got == expected) {
      ++passed;
    } else if (auto reason = rule_based_skip(name, r, v, expected, *got)) {
      ++skipped;
      ++by_reason[*reason];
    } else {
      ++failed;
      ADD_FAILURE() << name << " " << v << ": expected \"" << expected << "\", got \"" << *got << "\"";
    }
  }
};

// A dense run covers carries, padding and the range limits near zero. The powers of ten with their
// neighbours then probe every change in the number of digits.
std::vector<std::int64_t> sample_values() {
  std::vector<std::int64_t> vs;
  for (std::int64_t v = -100; v <= 5000; ++v) vs.push_back(v);
  // The powers of ten up to 10^18, the last one below the type's limit.
  for (std::int64_t p = 10;; p *= 10) {
    if (p > 5000) vs.insert(vs.end(), {p, p - 1, p + 1, -p});
    // Checked before the next multiplication, so p cannot overflow: 10^17 is still below a tenth
    // of the limit, 10^18 is above it and ends the loop.
    if (p > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
  vs.push_back(std::numeric_limits<std::int64_t>::max());
  // This value cannot be negated in 64 bits, and the one after it is the lowest that can.
  vs.push_back(std::numeric_limits<std::int64_t>::min());
  vs.push_back(std::numeric_limits<std::int64_t>::min() + 1);
  return vs;
}

// The module's worked values of the Chinese and Japanese styles.
struct worked {
  // Must be a name that ours() knows, or the case fails before any text is compared.
  const char* style;
  std::int64_t value;
  const char* text;
};
const worked k_worked[] = {
    {"japanese-informal", 0, "〇"},
    {"japanese-informal", 1, "一"},
    {"japanese-informal", 9, "九"},
    {"japanese-informal", 10, "十"},
    {"japanese-informal", 11, "十一"},
    {"japanese-informal", 20, "二十"},
    {"japanese-informal", 100, "百"},
    {"japanese-informal", 101, "百一"},
    {"japanese-informal", 111, "百十一"},
    {"japanese-informal", 1000, "千"},
    {"japanese-informal", 6001, "六千一"},
    {"japanese-informal", 10000, "一万"},
    {"japanese-informal", 11000, "一万千"},
    {"japanese-informal", 100000, "十万"},
    {"japanese-informal", 1000000, "百万"},
    {"japanese-informal", 100000000, "一億"},
    {"japanese-informal", 100000001, "一億一"},
    {"japanese-informal", 123456789, "一億二千三百四十五万六千七百八十九"},
    {"japanese-informal", -1, "マイナス一"},
    {"japanese-formal", 0, "零"},
    {"japanese-formal", 1, "壱"},
    {"japanese-formal", 5, "伍"},
    {"japanese-formal", 10, "壱拾"},
    {"japanese-formal", 11, "壱拾壱"},
    {"japanese-formal", 20, "弐拾"},
    {"japanese-formal", 43, "四拾参"},
    {"japanese-formal", 100, "壱百"},
    {"japanese-formal", 222, "弐百弐拾弐"},
    {"japanese-formal", 540, "伍百四拾"},
    {"japanese-formal", 1000, "壱阡"},
    {"japanese-formal", 10000, "壱萬"},
    {"japanese-formal", 12345, "壱萬弐阡参百四拾伍"},
    {"japanese-formal", -1, "マイナス壱"},
    {"simp-chinese-informal", 0, "零"},
    {"simp-chinese-informal", 1, "一"},
    {"simp-chinese-informal", 10, "十"},
    {"simp-chinese-informal", 15, "十五"},
    {"simp-chinese-informal", 20, "二十"},
    {"simp-chinese-informal", 100, "一百"},
    {"simp-chinese-informal", 101, "一百零一"},
    {"simp-chinese-informal", 110, "一百一十"},
    {"simp-chinese-informal", 1001, "一千零一"},
    {"simp-chinese-informal", 1010, "一千零一十"},
    {"simp-chinese-informal", 10000, "一万"},
    {"simp-chinese-informal", 10001, "一万零一"},
    {"simp-chinese-informal", 11000, "一万一千"},
    {"simp-chinese-informal", 100000000, "一亿"},
    {"simp-chinese-informal", 100000001, "一亿零一"},
    {"simp-chinese-informal", 100010000, "一亿零一万"},
    {"simp-chinese-informal", -1, "负一"},
    {"simp-chinese-formal", 0, "零"},
    {"simp-chinese-formal", 10, "壹拾"},
    {"simp-chinese-formal", 20, "贰拾"},
    {"simp-chinese-formal", 101, "壹佰零壹"},
    {"simp-chinese-formal", 10000, "壹万"},
    {"simp-chinese-formal", 100000000, "壹亿"},
    {"simp-chinese-formal", -1, "负壹"},
    {"trad-chinese-informal", 0, "零"},
    {"trad-chinese-informal", 10, "十"},
    {"trad-chinese-informal", 11, "十一"},
    {"trad-chinese-informal", 100, "一百"},
    {"trad-chinese-informal", 101, "一百零一"},
    {"trad-chinese-informal", 10000, "一萬"},
    {"trad-chinese-informal", 10001, "一萬零一"},
    {"trad-chinese-informal", 100000000, "一億"},
    {"trad-chinese-informal", -1, "負一"},
    {"trad-chinese-formal", 0, "零"},
    {"trad-chinese-formal", 10, "壹拾"},
    {"trad-chinese-formal", 20, "貳拾"},
    {"trad-chinese-formal", 101, "壹佰零壹"},
    {"trad-chinese-formal", 10000, "壹萬"},
    {"trad-chinese-formal", 123456789, "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖"},
    {"trad-chinese-formal", -1, "負壹"},
};

TEST(Conformance, CounterStyles) {
  const auto rules = read_rules(ZELVAR_COUNTER_STYLE_RULES);
  // Matches the styles that ours() knows apart from the Chinese and Japanese ones: 5 numeric, 3
  // alphabetic, 2 Roman and 3 bullets. Without this check a rule lost from the file would just
  // reduce the coverage unnoticed.
  ASSERT_EQ(rules.size(), 13u);
  tally t;
  const auto values = sample_values();
  for (const auto& [name, r] : rules)
    for (std::int64_t v : values) t.check(name, &r, v, evaluate(r, v));
  // The null rule tells rule_based_skip() that the expected text comes from the table and cannot
  // be evaluated again with other options.
  for (const worked& w : k_worked) t.check(w.style, nullptr, w.value, w.text);
  std::cout << "counter_styles: " << t.passed << " passed, " << t.failed << " failed, " << t.skipped << " skipped\n";
  for (const auto& [reason, n] : t.by_reason) std::cout << "  skipped " << n << ": " << reason << "\n";
  // Each mismatch has already been reported with its style and value. Skipped cases do not fail
  // the test, so the printed reasons are the place to notice when their number changes.
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
