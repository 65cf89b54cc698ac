/*
 * Turns 64-bit counter values into the code points of list markers: positional digits, bijective
 * alphabets, and roman, Chinese or Japanese numbers. The format functions pick a table by style
 * and hand it to a shared routine: signed_digits for most numeric styles, format_alphabetic for
 * the alphabets, roman or format_cjk for the rest. A value outside a style's range comes out as
 * plain decimal text. Several tables are indexed straight by enumerator value, so their row order
 * and the enum order in the header must change together. The alphabets are built once, on first
 * use, and stay constant afterwards.
 */
#include "css/props/list_styles.h"

#include <algorithm>

#include "unicode/unicode_case.h"

namespace zelvar::css::list_styles {
namespace {

unicodes ascii_to_unicodes(std::string_view s) { return unicodes(s.begin(), s.end()); }

// The magnitude without negating the value itself, so that INT64_MIN has one.
std::uint64_t magnitude(std::int64_t v) {
  // The unsigned subtraction wraps modulo 2^64, so -5 gives 5 and INT64_MIN gives 2^63, where a
  // plain negation would overflow.
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The digits of n in base b, most significant first, from the given table.
template <class Symbol>
std::vector<Symbol> digits_in_base(std::uint64_t n, unsigned base, std::span<const Symbol> table) {
  std::vector<Symbol> out;
  // Runs at least once, so that 0 yields table[0] rather than an empty text. The remainders come
  // out units first, hence the reversal below. The table needs at least base entries, as the index
  // goes up to base - 1.
  do {
    out.push_back(table[n % base]);
    n /= base;
  } while (n != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

constexpr std::array<char, 16> k_ascii_digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// The sign is written apart from the digits, which come from the magnitude: -10 in base 2 is a
// minus followed by 1010.
unicodes signed_digits(std::int64_t v, unsigned base, std::span<const unicode> table) {
  unicodes out;
  if (v < 0) out.push_back(U'-');
  auto d = digits_in_base(magnitude(v), base, table);
  out.insert(out.end(), d.begin(), d.end());
  return out;
}

// Fills all 16 entries whatever the base, of which digits_in_base reads just the first base; upper
// changes a to f and leaves 0 to 9 alone.
unicodes based(std::int64_t v, unsigned base, bool upper) {
  std::array<unicode, 16> table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    char c = k_ascii_digits[i];
    table[i] = static_cast<unicode>(upper && c >= 'a' ? c - 'a' + 'A' : c);
  }
  return signed_digits(v, base, table);
}

constexpr std::array<unicode, 10> k_arabic_indic = {0x0660, 0x0661, 0x0662, 0x0663, 0x0664,
                                                    0x0665, 0x0666, 0x0667, 0x0668, 0x0669};
constexpr std::array<unicode, 10> k_persian = {0x06F0, 0x06F1, 0x06F2, 0x06F3, 0x06F4,
                                               0x06F5, 0x06F6, 0x06F7, 0x06F8, 0x06F9};
constexpr std::array<unicode, 10> k_cjk_decimal = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                                   0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};

// ---- Alphabets ----

std::vector<unicode> range_of(unicode first, unicode last) {
  std::vector<unicode> out;
  for (unicode c = first; c <= last; ++c) out.push_back(c);
  return out;
}

std::vector<unicode> from_text(std::u32string_view s) { return {s.begin(), s.end()}; }

std::vector<unicode> upper_of(const std::vector<unicode>& lower) {
  std::vector<unicode> out;
  // Upper-casing may yield several code points. Taking the first keeps one symbol per letter, so
  // both cases have the same length and number alike.
  for (unicode c : lower) out.push_back(unicode_case::to_upper(c).front());
  return out;
}

struct alphabets {
  std::array<std::vector<unicode>, 16> by_style;
  alphabets() {
    std::vector<unicode> latin = range_of(U'a', U'z');
    std::vector<unicode> greek;
    // The range holds 25 code points; without 0x03C2 there are 24 letters, so omega stands for 24.
    for (unicode c = 0x03B1; c <= 0x03C9; ++c)
      if (c != 0x03C2) greek.push_back(c);  // no final sigma
    std::vector<unicode> norwegian = latin;
    norwegian.insert(norwegian.end(), {0x00E6, 0x00F8, 0x00E5});
    std::vector<unicode> lower[8] = {
        latin,
        greek,
        norwegian,
        from_text(U"абвгдежзиклмнопрстуфхцчшщэюя"),
        from_text(U"абвгдеєжзиіїйклмнопрстуфхцчшщюя"),
        from_text(U"абвгдежзіклмнопрстуфхцчшщэюя"),
        from_text(U"абвгдежзиклмнопрстуфхцчшщюя"),
        from_text(U"абвгдђежзијклљмнњопрстћуфхцчџш"),
    };
    // Lower case lands on even indexes and upper case on odd ones, as in the enum, where every
    // lower style is followed directly by its upper one: greek is i = 1, so lower_greek is 2 and
    // upper_greek 3. A new language needs the same place here and in the enum, and larger array
    // sizes.
    for (std::size_t i = 0; i < 8; ++i) {
      by_style[2 * i] = lower[i];
      by_style[2 * i + 1] = upper_of(lower[i]);
    }
  }
};

const alphabets& all_alphabets() {
  // Built on the first call and kept until the program ends, so the spans that alphabet() returns
  // stay valid after it returns.
  static const alphabets a;
  return a;
}

// ---- Roman numerals ----

// The numeral of 0 < v < 1000, appended.
void roman_below_thousand(std::uint64_t v, std::string& out) {
  struct step {
    std::uint64_t value;
    const char* text;
  };
  // Taken greedily from the largest down, with the subtractive pairs as steps of their own, so 944
  // is 900 + 40 + 4, cmxliv. The order must stay descending. A v of 0 appends nothing, which is
  // how 2000 becomes a bare mm.
  static constexpr step k_steps[] = {{900, "cm"}, {500, "d"},  {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                                     {40, "xl"},  {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},  {1, "i"}};
  for (const step& s : k_steps)
    while (v >= s.value) {
      out += s.text;
      v -= s.value;
    }
}

// ---- Chinese and Japanese numbers ----

struct cjk_tables {
  // Both marker arrays are indexed by marker power minus 2: groups for 10^4, 10^8 and 10^12,
  // digit_markers for tens, hundreds and thousands.
  std::array<unicode, 3> groups;
  std::array<unicode, 3> digit_markers;
  std::array<unicode, 10> digits;
  cjk_style style;
};

const cjk_tables& tables_of(list_style_algorithmic s) {
  static const cjk_tables k_tables[] = {
      {{0x4E07, 0x5104, 0x5146}, {0x5341, 0x767E, 0x5343},
       {0x96F6, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D}, cjk_style::japanese_style},
      {{0x4E07, 0x5104, 0x5146}, {0x62FE, 0x767E, 0x5343},
       {0x96F6, 0x58F1, 0x5F10, 0x53C2, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D}, cjk_style::japanese_style},
      {{0x4E07, 0x4EBF, 0x5146}, {0x5341, 0x767E, 0x5343},
       {0x96F6, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D}, cjk_style::chinese_style},
      {{0x842C, 0x5104, 0x5146}, {0x62FE, 0x4F70, 0x4EDF},
       {0x96F6, 0x58F9, 0x8D30, 0x53C1, 0x8086, 0x4F0D, 0x9646, 0x67D2, 0x634C, 0x7396}, cjk_style::chinese_style},
      {{0x842C, 0x5104, 0x5146}, {0x5341, 0x767E, 0x5343},
       {0x96F6, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D}, cjk_style::chinese_style},
      {{0x842C, 0x5104, 0x5146}, {0x62FE, 0x4F70, 0x4EDF},
       {0x96F6, 0x58F9, 0x8CB3, 0x53C3, 0x8086, 0x4F0D, 0x9678, 0x67D2, 0x634C, 0x7396}, cjk_style::chinese_style},
  };
  // Rows follow the enum from japanese_informal on. The roman styles would give a negative index;
  // format_algorithmic handles them before it comes here.
  return k_tables[static_cast<int>(s) - static_cast<int>(list_style_algorithmic::japanese_informal)];
}

using items = std::vector<cjk_item>;

bool is_digit(const cjk_item& i, char d) {
  auto p = std::get_if<cjk_digit>(&i);
  return p && p->digit == d;
}
bool is_nonzero_digit(const cjk_item& i) {
  auto p = std::get_if<cjk_digit>(&i);
  return p && p->digit != '0';
}

// A group's digits, most significant first, each non-zero digit above the
// units place followed by the marker of its place.
items mark_digits(std::string_view group) {
  // A group has at most four digits, so marker powers run from 2 to 4: 305 gives 3, marker 3, 0,
  // 5. Zeros stay, without a marker, for the caller to merge or drop.
  items out;
  for (std::size_t i = 0; i < group.size(); ++i) {
    out.push_back(cjk_digit{group[i]});
    int place = static_cast<int>(group.size() - 1 - i);
    if (group[i] != '0' && place >= 1) out.push_back(cjk_digit_marker{place + 1});
  }
  return out;
}

// A run of zeros leaves one zero when a non-zero digit follows it directly,
// nothing when a marker or the end follows.
items collapse_zeros(const items& in) {
  items out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (!is_digit(in[i], '0')) {
      out.push_back(in[i]);
      continue;
    }
    // Since in[i] is itself a zero, j ends at i + 1 or later, so j - 1 cannot underflow and the
    // loop's own increment lands on j. For 1005 the items 1, marker 4, 0, 0, 5 become 1, marker 4,
    // 0, 5; for 1050 the last zero goes.
    std::size_t j = i;
    while (j < in.size() && is_digit(in[j], '0')) ++j;
    if (j < in.size() && is_nonzero_digit(in[j])) out.push_back(cjk_digit{'0'});
    i = j - 1;
  }
  return out;
}

}  // namespace

unicodes decimal_fallback(std::int64_t value) { return ascii_to_unicodes(std::to_string(value)); }

unicodes format_numeric(list_style_numeric style, std::int64_t value) {
  switch (style) {
    case list_style_numeric::decimal:
      return decimal_fallback(value);
    case list_style_numeric::decimal_leading_zero:
      // One digit gets one zero, placed after the sign: 7 is 07, -5 is -05 and 0 is 00.
      if (magnitude(value) < 10) {
        unicodes out;
        if (value < 0) out.push_back(U'-');
        out.push_back(U'0');
        out.push_back(static_cast<unicode>(U'0' + magnitude(value)));
        return out;
      }
      return decimal_fallback(value);
    case list_style_numeric::binary:
      return based(value, 2, false);
    case list_style_numeric::octal:
      return based(value, 8, false);
    case list_style_numeric::lower_hexadecimal:
      return based(value, 16, false);
    case list_style_numeric::upper_hexadecimal:
      return based(value, 16, true);
    case list_style_numeric::arabic_indic:
      return signed_digits(value, 10, k_arabic_indic);
    case list_style_numeric::persian:
      return signed_digits(value, 10, k_persian);
    case list_style_numeric::cjk_decimal:
      return signed_digits(value, 10, k_cjk_decimal);
  }
  return decimal_fallback(value);
}

std::span<const unicode> alphabet(list_style_alphabetic style) {
  return all_alphabets().by_style[static_cast<std::size_t>(style)];
}

unicodes format_alphabetic(std::span<const unicode> symbols, std::int64_t value) {
  // Bijective base 1 would need one symbol per unit of the value.
  if (value < 1 || symbols.size() < 2) return decimal_fallback(value);
  const std::uint64_t n = symbols.size();
  std::uint64_t v = static_cast<std::uint64_t>(value);
  unicodes out;
  while (v > 0) {
    std::uint64_t r = v % n;
    std::uint64_t q = v / n;
    // Digits run from 1 to n with no zero, so a remainder of 0 means the last symbol and borrows
    // one from the quotient. With 26 letters, 28 gives b then a, reversed to ab. For 26 the borrow
    // leaves q = 0 and the text z; without it the result would be az.
    if (r == 0) {
      r = n;
      q -= 1;
    }
    out.push_back(symbols[r - 1]);
    v = q;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

unicodes format_alphabetic_style(list_style_alphabetic style, std::int64_t value) {
  return format_alphabetic(alphabet(style), value);
}

std::string roman(std::int64_t value) {
  if (value < 1) return std::to_string(value);
  const std::uint64_t v = static_cast<std::uint64_t>(value);
  std::string rest;
  // This part is at most 12 letters long (888, dccclxxxviii), so subtracting its size from the
  // limit below cannot wrap. Its length counts: 1000000 is exactly 1000 m and still fits, while
  // 999999 needs 999 + 6 letters and turns decimal.
  roman_below_thousand(v % 1000, rest);
  // One "m" per thousand: decided before building, so a huge value costs
  // nothing but its decimal text.
  if (v / 1000 > counter_text_limit - rest.size()) return std::to_string(value);
  return std::string(v / 1000, 'm') + rest;
}

unicodes format_cjk(const std::array<unicode, 3>& group_markers, const std::array<unicode, 3>& digit_markers,
                    const std::array<unicode, 10>& digits, cjk_style style, std::int64_t value) {
  // Group markers name powers up to 10^12, so four groups at most.
  constexpr std::int64_t k_limit = 10'000'000'000'000'000;
  // Below 10^16 there are at most 16 digits, so k stops at 3 and the highest group marker power is
  // 4, the last entry of group_markers.
  if (value < 0 || value >= k_limit) return decimal_fallback(value);
  const std::string dec = std::to_string(value);
  // Groups of four from the units end; group k stands for 10^(4k).
  std::vector<items> groups;
  std::size_t end = dec.size();
  // Cutting from the right turns 12345 into 2345 and then 1, so just the leading group can be
  // short. The vector holds the units group first and is read in reverse below.
  for (int k = 0; end > 0; ++k) {
    std::size_t begin = end >= 4 ? end - 4 : 0;
    std::string_view g = std::string_view(dec).substr(begin, end - begin);
    items group = mark_digits(g);
    if (style == cjk_style::chinese_style) {
      group = collapse_zeros(group);
      // An all-zero group keeps one zero as a placeholder: in 100001000 it puts a zero between the
      // 10^8 marker and the thousands.
      if (group.empty()) group.push_back(cjk_digit{'0'});
    }
    // Four zeros get no marker, or 10^8 would name the ten thousands too. The test reads g because
    // the items may already be collapsed.
    if (k >= 1 && g != "0000") group.push_back(cjk_group_marker{k + 1});
    groups.push_back(std::move(group));
    end = begin;
  }
  items all;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) all.insert(all.end(), it->begin(), it->end());

  items result;
  if (style == cjk_style::japanese_style) {
    // Japanese style writes no zeros and no 1 before tens, hundreds or thousands: 1100 is marker
    // 4, marker 3. A 1 before a group marker stays, so 10000 keeps its 1.
    for (const cjk_item& i : all)
      if (!is_digit(i, '0')) result.push_back(i);
    items kept;
    for (std::size_t i = 0; i < result.size(); ++i) {
      bool one_before_digit_marker =
          is_digit(result[i], '1') && i + 1 < result.size() && std::holds_alternative<cjk_digit_marker>(result[i + 1]);
      if (!one_before_digit_marker) kept.push_back(result[i]);
    }
    result = std::move(kept);
  } else {
    // The second pass merges zeros that meet across a group border: 100000001 has the placeholder
    // next to the zero of 0001, and one remains. It also drops placeholders at the end, as in
    // 10^8.
    result = collapse_zeros(all);
    // A leading 1 before tens is left out: 12 starts with the tens marker, while 110 keeps both
    // its ones.
    if (result.size() >= 2 && is_digit(result[0], '1') && result[1] == cjk_item{cjk_digit_marker{2}})
      result.erase(result.begin());
  }
  // Just the value 0 leaves nothing; other values keep at least a digit or a marker.
  if (result.empty()) return {digits[0]};

  unicodes out;
  for (const cjk_item& i : result) {
    if (auto d = std::get_if<cjk_digit>(&i))
      out.push_back(digits[static_cast<std::size_t>(d->digit - '0')]);
    else if (auto m = std::get_if<cjk_digit_marker>(&i))
      out.push_back(digit_markers[static_cast<std::size_t>(m->power - 2)]);
    else
      out.push_back(group_markers[static_cast<std::size_t>(std::get<cjk_group_marker>(i).power - 2)]);
  }
  return out;
}

unicodes format_algorithmic(list_style_algorithmic style, std::int64_t value) {
  switch (style) {
    case list_style_algorithmic::lower_roman:
      return ascii_to_unicodes(roman(value));
    case list_style_algorithmic::upper_roman: {
      std::string r = roman(value);
      // The decimal text that roman gives out of range has no letters and passes unchanged.
      for (char& c : r) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      return ascii_to_unicodes(r);
    }
    default: {
      const cjk_tables& t = tables_of(style);
      return format_cjk(t.groups, t.digit_markers, t.digits, t.style, value);
    }
  }
}

unicode glyph_char(list_style_glyph style) {
  // In enum order, as the enumerator value is the index.
  static constexpr unicode k_glyphs[] = {0x25AB, 0x2713, 0x25E6, 0x2666, 0x2022, 0x2043, 0x25AA};
  return k_glyphs[static_cast<std::size_t>(style)];
}

std::string_view algorithmic_suffix(list_style_algorithmic style) {
  return style == list_style_algorithmic::lower_roman || style == list_style_algorithmic::upper_roman ? "." : "";
}

std::string_view alphabetic_suffix(list_style_alphabetic style) {
  // Relies on the enum order: the Latin and Greek styles come first and take a full stop, and a
  // style inserted before upper_greek would get one too.
  return static_cast<int>(style) <= static_cast<int>(list_style_alphabetic::upper_greek) ? "." : "";
}

}  // namespace zelvar::css::list_styles
