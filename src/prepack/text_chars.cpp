/*
 * Rewrites, cuts and classifies text one code point at a time, building each result anew and
 * leaving the input untouched. The break hints rest on Unicode categories and, for quotation
 * marks, on the language in the style. Whole words and pieces of words go through one shared
 * case-mapping template, so both follow the same rules. No state is kept between calls; the one
 * order that matters is asking takes_capital about the pieces of a word before transform_piece is
 * told which of them gets the capital.
 */
#include "prepack/text_chars.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "unicode/bidi.h"
#include "unicode/language_tag.h"
#include "unicode/unicode_case.h"
#include "unicode/unicode_category.h"

namespace zelvar::prepack::text {

namespace {

using unicode_category::general_category;

constexpr unicode zwsp = codepoint::zero_width_space;
constexpr unicode en_dash = 0x2013;
constexpr unicode em_dash = 0x2014;

general_category category(unicode c) { return unicode_category::char_category(c); }

// Wider than the test for slashes, since a dash may also follow a closed bracket, a sentence mark
// or a closing quote. Quotes come last because they alone need the language of the style.
bool is_em_dash_left(const css::style::style& s, unicode h) {
  if (is_alnum(h) || category(h) == general_category::category_pe) return true;
  switch (h) {
    case ',': case ';': case ':': case '!': case '?': case '.': return true;
    default: return is_closing_quote(s, h);
  }
}

}  // namespace

bool is_alnum(unicode c) { return unicode_category::is_alphanumeric(c); }

// The category alone cannot tell the role: U+201C is Pi, so it opens a quotation in English but
// closes one in the accepted German variants. With no language, or any other one, nothing counts
// as a quote.
bool is_quote(const css::style::style& s, unicode c, open_close role) {
  if (c >= 0x2E00 || !s.zelvar_lang_value) return false;
  const language_tag::language_tag& tag = *s.zelvar_lang_value;
  std::optional<std::string> primary = language_tag::primary_language(tag);
  if (!primary) return false;
  general_category g = category(c);
  general_category closing, opening;
  if (*primary == "en" || *primary == "fr" || *primary == "zh") {
    closing = general_category::category_pf;
    opening = general_category::category_pi;
  } else if (*primary == "de" && language_tag::is_german_region(tag)) {
    closing = general_category::category_pi;
    opening = general_category::category_pf;
  } else {
    return false;
  }
  return g == (role == open_close::closing ? closing : opening);
}

namespace {
bool is_magic_candidate(unicode t) {
  return t == codepoint::solidus || t == codepoint::reverse_solidus || t == en_dash || t == em_dash;
}
}  // namespace

bool has_linebreak_magic_candidate(std::span<const unicode> text) {
  return std::any_of(text.begin(), text.end(), is_magic_candidate);
}

unicodes apply_linebreak_magic(const css::style::style& s, bool fraction_mode, const unicodes& text) {
  const auto is_candidate = is_magic_candidate;
  if (!has_linebreak_magic_candidate(text)) return text;
  unicodes out;
  out.reserve(text.size() + 4);
  size_t n = text.size();
  size_t start = 0;  // where the scan last began: no character before it is looked at
  for (size_t i = 0; i < n; ++i) {
    unicode t = text[i];
    // Guards the reads of text[i - 1] and text[i + 2] below. It also means a candidate needs two
    // characters after it: "a/b" gets no hint, "a/bc" does.
    if (!is_candidate(t) || i == start || i + 2 >= n) {
      out.push_back(t);
      continue;
    }
    unicode h = text[i - 1], u = text[i + 1], w = text[i + 2];
    bool left;
    if (t == en_dash) {
      // An en dash needs three alphanumerics before it, counted back no further than the last
      // break, and alphanumerics in the second and third places after it. So "1914–1918" may break
      // (run is 4), while "10–12" may not (run is 2).
      size_t run = 0;
      for (size_t k = i; k > start && is_alnum(text[k - 1]); --k) ++run;
      left = run >= 3 && i + 3 < n && is_alnum(w) && is_alnum(text[i + 3]);
    } else if (t == em_dash) {
      left = is_em_dash_left(s, h);
    } else {
      left = is_alnum(h);
    }
    if (fraction_mode && is_ascii_digit(h)) left = false;
    bool right = (is_alnum(u) && !(fraction_mode && is_ascii_digit(u))) ||
                 category(u) == general_category::category_ps || is_opening_quote(s, u);
    // White space two places on means a single character follows the dash or slash, as in "a/b c";
    // a break there would gain only that character.
    right = right && !codepoint::is_white_space(w);
    if (!left || !right) {
      out.push_back(t);
      continue;
    }
    // Dashes may go to either line, so they get a break on both sides, except that an em dash
    // after a colon stays with the colon. Slashes get only the break after them.
    if (t == en_dash || (t == em_dash && h != codepoint::colon)) out.push_back(zwsp);
    out.push_back(t);
    out.push_back(zwsp);
    // The character after the break opens a fresh scan.
    start = i + 1;
  }
  return out;
}

// Walks the word once, with `prev` telling whether a hyphen-minus at this point may end a piece:
// only prev_char_other allows it. "well-known" gives "well-" (hard) and "known" (none); "covid-19"
// and "3-d" stay whole because of the digit beside the hyphen. An empty word gives an empty list.
std::vector<hyphen_piece> hyphen_pieces(const unicodes& word) {
  std::vector<hyphen_piece> pieces;
  hyphen_piece current;
  prev_char prev = prev_char::no_prev_char;
  size_t n = word.size();
  for (size_t i = 0; i < n; ++i) {
    unicode c = word[i];
    if (c == 0xAD) {
      // A soft hyphen is dropped in every case, but it cuts only when something other than a
      // no-break space follows; at the end of the word it just vanishes.
      if (i + 1 < n && word[i + 1] == codepoint::no_break_space) {
        prev = prev_char::prev_char_other;
      } else if (i + 1 < n) {
        current.hyphen = piece_hyphen::soft;
        pieces.push_back(std::move(current));
        // Moving from the piece leaves its hyphen value behind, so without this reset the next
        // piece would start out marked soft.
        current = {};
        prev = prev_char::prev_char_other;
      }
      continue;
    }
    if (c == codepoint::hyphen_minus) {
      current.text.push_back(c);
      bool next_ok = i + 1 < n && word[i + 1] != codepoint::hyphen_minus && word[i + 1] != codepoint::no_break_space &&
                     !is_ascii_digit(word[i + 1]);
      if (prev == prev_char::prev_char_other && next_ok) {
        current.hyphen = piece_hyphen::hard;
        pieces.push_back(std::move(current));
        current = {};
        prev = prev_char::no_prev_char;
      } else {
        // A hyphen that does not end a piece does not let the next one end
        // a piece either: "a--b" is a dash, not a place to break.
        prev = prev_char::no_prev_char;
      }
      continue;
    }
    current.text.push_back(c);
    prev = is_ascii_digit(c) ? prev_char::prev_char_digit : prev_char::prev_char_other;
  }
  if (!current.text.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// The answer is either a share of the em or the width of another character named in `like`, which
// the caller has to measure in its font. Characters not listed give nullopt.
std::optional<charlike_width> charlike_space_info(unicode c) {
  using k = space_width_kind;
  switch (c) {
    case 0x00A0: return charlike_width{k::equal_to, 0, 0x20, false};
    case 0x2000: case 0x2002: return charlike_width{k::ems, 0.5, 0, true};
    case 0x2001: case 0x2003: return charlike_width{k::ems, 1.0, 0, true};
    case 0x2004: return charlike_width{k::ems, 1.0 / 3.0, 0, true};
    case 0x2005: return charlike_width{k::ems, 0.25, 0, true};
    case 0x2006: return charlike_width{k::ems, 1.0 / 6.0, 0, true};
    case 0x2008: return charlike_width{k::equal_to, 0, 0x2E, true};
    case 0x2009: return charlike_width{k::ems, 0.2, 0, true};
    case 0x200A: return charlike_width{k::ems, 0.1, 0, true};
    case 0x202F: return charlike_width{k::equal_to_half, 0, 0x20, false};
    case 0x205F: return charlike_width{k::ems, 4.0 / 18.0, 0, true};
    case 0x2060: case 0x2062: case 0xFEFF: return charlike_width{k::zero, 0, 0, false};
    case 0x2061: return charlike_width{k::ems, 0.2, 0, false};
    // Names itself as the character to measure, so looking up `like` here again would never come
    // to an end.
    case 0x3000: return charlike_width{k::equal_to, 0, 0x3000, true};
    default: return std::nullopt;
  }
}

namespace {

// transform_word's characters for t, into `out`, which is empty: for code
// point lists and strings alike.
template <class Out>
void transform_into(css::text::text_transform t, std::span<const unicode> word, Out& out) {
  using tt = css::text::text_transform;
  // Cases that `break` reach the plain copy at the end; those that fill `out` themselves must
  // return, or the copy would overwrite their work.
  switch (t) {
    case tt::none: break;
    case tt::lowercase:
    case tt::uppercase:
      out.reserve(word.size());
      for (unicode c : word) {
        // One character may map to several, as ß does to SS in upper case, so the result can be
        // longer than the word.
        unicodes m = t == tt::lowercase ? unicode_case::to_lower(c) : unicode_case::to_upper(c);
        out.insert(out.end(), m.begin(), m.end());
      }
      return;
    case tt::capitalize: {
      // Leading punctuation is passed over, so "(hello" becomes "(Hello". A digit is no
      // punctuation: in "3rd" it takes the mapping and the letters stay as they are.
      auto first = std::find_if(word.begin(), word.end(), [](unicode c) { return !unicode_category::is_punctuation(c); });
      if (first == word.end()) break;
      out.assign(word.begin(), first);
      unicodes m = unicode_case::to_title(*first);
      out.insert(out.end(), m.begin(), m.end());
      out.insert(out.end(), first + 1, word.end());
      return;
    }
  }
  out.assign(word.begin(), word.end());
}

}  // namespace

unicodes transform_word(css::text::text_transform t, const unicodes& word) {
  if (t == css::text::text_transform::none) return word;
  unicodes out;
  transform_into(t, word, out);
  return out;
}

// Must stay the same test as the search in transform_into, or the capital would go to a piece in
// which capitalizing finds no character to change.
bool takes_capital(std::u32string_view piece) {
  return std::any_of(piece.begin(), piece.end(), [](unicode c) { return !unicode_category::is_punctuation(c); });
}

std::u32string transform_piece(css::text::text_transform t, std::u32string_view piece, bool capital) {
  std::u32string out;
  // Only capitalize looks at `capital`. Without this copy each piece would get its own capital,
  // and "foo" and "bar" would join as "FooBar".
  if (t == css::text::text_transform::capitalize && !capital) out.assign(piece);
  else transform_into(t, std::span<const unicode>(piece.data(), piece.size()), out);
  return out;
}

bool is_strong_rtl(unicode c) {
  auto b = zelvar::unicode::bidi::char_bidi_class(c);
  return b == zelvar::unicode::bidi::bidi_class::r || b == zelvar::unicode::bidi::bidi_class::al;
}

bool has_strong_rtl(const unicodes& text) { return std::any_of(text.begin(), text.end(), is_strong_rtl); }

unicodes apply_text_replace(const css::text::text_replace& pairs, const unicodes& text) {
  if (pairs.empty()) return text;
  std::string s;
  s.reserve(text.size());
  for (unicode c : text) utf8::append_encoded(s, c);
  // Each pair may multiply the text; past this size further pairs are not
  // applied, so a hostile list of doubling pairs cannot exhaust memory.
  const size_t limit = std::max<size_t>(s.size() * 16, 1 << 20);
  // Each pair works on the result of the pairs before it: a to b, then b to c, turns "a" into "c".
  for (const auto& [from, to] : pairs) {
    if (from.empty()) continue;
    if (s.find(from) == std::string::npos) continue;
    std::string next;
    size_t pos = 0;
    // The search runs over the old string, never over what was inserted, so replacing "a" with
    // "aa" ends after one pass.
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
      next.append(s, pos, hit - pos);
      next.append(to);
      if (next.size() > limit) break;
    }
    // Leaves the outer loop as well: the oversized result is thrown away and the text stays as the
    // earlier pairs made it.
    if (next.size() > limit) break;
    next.append(s, pos, std::string::npos);
    s = std::move(next);
  }
  return utf8::string_to_list(s);
}

}  // namespace zelvar::prepack::text
