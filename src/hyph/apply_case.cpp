#include "hyph/apply_case.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "base/require_sorted.h"
#include "base/stage_clock.h"
#include "base/utf8.h"
#include "hyph/hyphen_dict.h"
#include "unicode/grapheme_clusters.h"
#include "unicode/unicode_category.h"
#include "unicode/unicode_props.h"

namespace zelvar::apply_case {

namespace {

using hyphen_parser::pattern_type;

struct composition {
  char32_t base, mark, composed;
};
// Base letter (lower case) and combining mark -> the precomposed small
// letter, sorted by base then mark.
constexpr composition compositions[] = {
    {'a', 0x300, 0xE0},    {'a', 0x301, 0xE1},    {'a', 0x302, 0xE2},   {'a', 0x303, 0xE3},
    {'a', 0x308, 0xE4},    {'a', 0x30A, 0xE5},    {'a', 0x328, 0x105},  {'c', 0x301, 0x107},
    {'c', 0x30C, 0x10D},   {'c', 0x327, 0xE7},    {'e', 0x300, 0xE8},   {'e', 0x301, 0xE9},
    {'e', 0x302, 0xEA},    {'e', 0x307, 0x117},   {'e', 0x308, 0xEB},   {'e', 0x328, 0x119},
    {'i', 0x300, 0xEC},    {'i', 0x301, 0xED},    {'i', 0x302, 0xEE},   {'i', 0x308, 0xEF},
    {'i', 0x328, 0x12F},   {'n', 0x301, 0x144},   {'n', 0x303, 0xF1},   {'o', 0x300, 0xF2},
    {'o', 0x301, 0xF3},    {'o', 0x302, 0xF4},    {'o', 0x303, 0xF5},   {'o', 0x308, 0xF6},
    {'s', 0x301, 0x15B},   {'s', 0x30C, 0x161},   {'u', 0x300, 0xF9},   {'u', 0x301, 0xFA},
    {'u', 0x302, 0xFB},    {'u', 0x304, 0x16B},   {'u', 0x308, 0xFC},   {'u', 0x328, 0x173},
    {'y', 0x301, 0xFD},    {'y', 0x308, 0xFF},    {'z', 0x301, 0x17A},  {'z', 0x307, 0x17C},
    {'z', 0x30C, 0x17E},   {0x435, 0x300, 0x450}, {0x435, 0x308, 0x451}, {0x438, 0x306, 0x439},
};

char32_t compose(char32_t base, char32_t mark) {
  for (const auto& c : compositions)
    if (c.base == base && c.mark == mark) return c.composed;
  return 0;
}

// General categories as unicode_props numbers them.
constexpr uint32_t first_letter = 1, last_letter = 5, first_control = 26;

struct filtered {
  std::vector<char32_t> lowered;  // each code point lowered; 0 when it lowers to more than one
  std::vector<size_t> origin;     // index in the word of the code point it came from
};

// Buffers reused from word to word: running text hands the matcher hundreds
// of thousands of short words, and allocating these afresh for each cost
// more than the matching itself.
struct scratch {
  std::vector<char32_t> cps;
  std::vector<int64_t> starts;
  filtered f;
  std::vector<int> best;
  std::vector<uint32_t> ids;
  std::vector<size_t> points;
};
scratch& thread_scratch() {
  thread_local scratch s;
  return s;
}

char32_t lower_single(char32_t c) {
  auto m = unicode_props::to_lower(c);
  if (m[0] == 0) return c;
  return m[1] == 0 ? m[0] : 0;
}

void filter_and_fold(std::span<const char32_t> word, filtered& f) {
  f.lowered.clear();
  f.origin.clear();
  for (size_t i = 0; i < word.size(); ++i) {
    char32_t c = word[i];
    bool next_is_mark = i + 1 < word.size() && word[i + 1] >= 0x300 && word[i + 1] <= 0x328;
    if (c < 0x80 && !next_is_mark) {
      // Most letters of most words: no property lookup needed.
      if (c < 0x20 || c == 0x7F) continue;
      f.lowered.push_back(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      f.origin.push_back(i);
      continue;
    }
    uint32_t cat = unicode_props::general_category(c);
    if (cat >= first_control) continue;
    if (cat >= first_letter && cat <= last_letter) {
      auto m = unicode_props::to_lower(c);
      if (m[1] != 0 && !(m[0] == 'i' && m[1] == 0x307)) require_sorted::fail("unexpected lowercase form");
      char32_t first = m[0] == 0 ? c : m[0];
      if (i + 1 < word.size() && word[i + 1] >= 0x300 && word[i + 1] <= 0x328) {
        if (char32_t composed = compose(first, word[i + 1])) {
          f.lowered.push_back(composed);
          f.origin.push_back(i);
          ++i;
          continue;
        }
      }
    }
    f.lowered.push_back(lower_single(c));
    f.origin.push_back(i);
  }
}

bool type_allows(pattern_type t, bool at_front, bool at_end) {
  switch (t) {
    case pattern_type::any: return true;
    case pattern_type::front: return at_front;
    case pattern_type::end: return at_end;
    case pattern_type::whole: return at_front && at_end;
  }
  return false;
}

}  // namespace

bool in_limits(const limits& l, int64_t location) { return l.lo <= location && location <= l.hi; }

namespace {

// The highest priority at each place 0 .. n of the word's n letters, into
// s.best. In the automaton and double-array forms the letters are given as
// letter ids (s.ids; 0 for a letter no pattern holds or one that lowers to
// several), in the edge form as the lowered letters (f.lowered).
//
// A pattern's points lie at most its length past its start, and a pattern
// that matched ends inside the word, so every point falls on 0 .. n.
void fill_best(const hyphen_parser::hyphen_rules& trie, const filtered& f, size_t n, scratch& s) {
  std::vector<int>& best = s.best;
  // No priority counts as 0: both are even, and every priority is at least 0.
  best.assign(n + 1, 0);
  if (trie.automaton()) {
    const uint32_t* ids = s.ids.data();
    const uint16_t* delta = trie.ac_delta();
    const size_t width = trie.ac_width();
    const auto* states = trie.ac_states();
    const auto* points = trie.ac_points();
    int* b = best.data();
    uint32_t state = 0;
    for (size_t k = 0; k < n; ++k) {
      state = delta[state * width + ids[k]];
      const auto& st = states[state];
      // A match ending at letter k, with its point d back, breaks at k+1-d;
      // no pattern is longer than the letters read, so that is never below 0.
      int* at = b + k + 1;
      const auto* p = points + st.out;
      // The points of patterns tied to the end follow the others, and count
      // only at the last letter.
      const auto* stop = p + st.any_count + (k + 1 == n ? st.end_count : 0);
      for (; p != stop; ++p) {
        int& place = *(at - p->back);
        place = std::max<int>(place, p->prio);
      }
    }
    // Patterns tied to the start: one walk from the first letter.
    const auto* cells = trie.dense_cells();
    const auto* cell_points = trie.dense_points();
    state = 0;
    for (size_t k = 0; k < n && ids[k] != 0; ++k) {
      uint32_t t = cells[state].base + ids[k];
      if (cells[t].parent != state + 1) break;
      state = t;
      const auto& c = cells[t];
      const auto* p = cell_points + c.points + c.any_count;
      for (const auto* e = p + c.typed_count; p != e; ++p)
        if (type_allows(p->type, true, k + 1 == n)) b[p->ix] = std::max<int>(b[p->ix], p->prio);
    }
    return;
  }
  if (trie.dense()) {
    // Raw arrays in locals: the stores into best would otherwise make the
    // compiler fetch the arrays' addresses again on every step.
    const uint32_t* ids = s.ids.data();
    const auto* cells = trie.dense_cells();
    const auto* points = trie.dense_points();
    int* b = best.data();
    for (size_t a = 0; a < n; ++a) {
      uint32_t state = 0;
      for (size_t k = a; k < n && ids[k] != 0; ++k) {
        uint32_t t = cells[state].base + ids[k];
        if (cells[t].parent != state + 1) break;
        state = t;
        const auto& c = cells[t];
        const auto* p = points + c.points;
        const auto* any_end = p + c.any_count;
        const auto* typed_end = any_end + c.typed_count;
        int* at = b + a;
        for (; p != any_end; ++p) at[p->ix] = std::max<int>(at[p->ix], p->prio);
        for (; p != typed_end; ++p)
          if (type_allows(p->type, a == 0, k + 1 == n)) at[p->ix] = std::max<int>(at[p->ix], p->prio);
      }
    }
    return;
  }
  for (size_t a = 0; a < n; ++a) {
    uint32_t node = 0;
    for (size_t k = a; k < n; ++k) {
      char32_t c = f.lowered[k];
      if (c == 0) break;
      node = trie.child(node, c);
      if (node == 0) break;
      for (const auto& info : trie.endable(node)) {
        if (!type_allows(info.type, a == 0, k + 1 == n)) continue;
        for (const auto& p : trie.points(info)) {
          size_t ix = a + static_cast<size_t>(p.ix);
          best[ix] = std::max(best[ix], p.prio);
        }
      }
    }
  }
}

// The letter ids of the lowered letters, for the dense form.
void fill_ids(const hyphen_parser::hyphen_rules& trie, const filtered& f, scratch& s) {
  size_t n = f.lowered.size();
  s.ids.resize(n);
  for (size_t k = 0; k < n; ++k) s.ids[k] = f.lowered[k] == 0 ? 0 : trie.letter_id(f.lowered[k]);
}

bool allows_break(const std::vector<int>& best, size_t p) { return (best[p] & 1) != 0; }

void match_points(const hyphen_parser::hyphen_rules& trie, std::span<const char32_t> word, scratch& s,
                  std::vector<size_t>& out) {
  out.clear();
  filtered& f = s.f;
  filter_and_fold(word, f);
  size_t n = f.lowered.size();
  if (n < 3) return;
  if (trie.dense()) fill_ids(trie, f, s);  // the automaton form is dense too
  fill_best(trie, f, n, s);
  for (size_t p = 1; p + 2 <= n; ++p) {
    if (!allows_break(s.best, p)) continue;
    if (p >= f.origin.size()) require_sorted::fail("R2286");
    out.push_back(f.origin[p]);
  }
}

// A word of ASCII letters only: in the dense form their letter ids go to
// s.ids, otherwise the lowered letters to s.f.lowered. False for any other
// word.
bool ascii_letters(const hyphen_parser::hyphen_rules& trie, std::string_view word, scratch& s) {
  if (trie.dense()) {
    s.ids.resize(word.size());
    uint32_t* ids = s.ids.data();
    unsigned bad = 0;
    for (size_t k = 0; k < word.size(); ++k) {
      unsigned b = static_cast<unsigned char>(word[k]) | 0x20u;
      bad |= static_cast<unsigned>(b - 'a' > 'z' - 'a');
      ids[k] = trie.letter_id(b);
    }
    return bad == 0;
  }
  s.f.lowered.clear();
  for (char ch : word) {
    auto b = static_cast<unsigned char>(ch);
    if ((b | 0x20) < 'a' || (b | 0x20) > 'z') return false;
    s.f.lowered.push_back(b | 0x20);
  }
  return true;
}

}  // namespace

std::vector<size_t> pattern_hyphen_points(const hyphen_parser::hyphen_rules& trie,
                                          const std::vector<char32_t>& word) {
  std::vector<size_t> out;
  match_points(trie, word, thread_scratch(), out);
  return out;
}

namespace {
// Start offsets of the word's code points, one per stray byte as the
// decoder counts them, and the code points themselves.
void decode_with_offsets(std::string_view word, std::vector<char32_t>& cps, std::vector<int64_t>& starts) {
  cps.clear();
  starts.clear();
  size_t i = 0;
  while (i < word.size()) {
    starts.push_back(static_cast<int64_t>(i));
    if (auto b = static_cast<unsigned char>(word[i]); b < 0x80) {
      cps.push_back(b);
      i += 1;
    } else if (auto d = utf8::decode_one(word.substr(i))) {
      cps.push_back(d->c);
      i += d->length;
    } else {
      cps.push_back(utf8::replacement_character);
      i += 1;
    }
  }
}
}  // namespace

std::vector<int64_t> points_to_offsets(std::string_view word, const std::vector<size_t>& points) {
  std::vector<char32_t> cps;
  std::vector<int64_t> starts;
  decode_with_offsets(word, cps, starts);
  require_sorted::require_strictly_ascending_above("R9425", size_t{0}, points);
  std::vector<int64_t> out;
  out.reserve(points.size());
  for (size_t p : points) {
    if (p < 1 || p >= cps.size()) require_sorted::fail("R3066");
    out.push_back(starts[p]);
  }
  require_sorted::require_strictly_ascending_above("E3205", int64_t{0}, out);
  return out;
}

void pattern_hyphen_offsets_into(const hyphen_parser::hyphen_rules& trie, const limits& l, std::string_view word,
                                 std::vector<int64_t>& out) {
  scratch& s = thread_scratch();
  out.clear();
  if (ascii_letters(trie, word, s)) {
    // Most words of most texts: each letter is one byte and one code point
    // and none is dropped or folded, so places are byte offsets.
    size_t n = word.size();
    if (n < 3) return;
    fill_best(trie, s.f, n, s);
    // Without a branch per place: whether a place breaks is data the
    // processor cannot foresee.
    int64_t from = std::max<int64_t>(l.lo, 1), to = std::min<int64_t>(l.hi, static_cast<int64_t>(n) - 2);
    if (from > to) return;
    out.resize(static_cast<size_t>(to - from + 1));
    size_t m = 0;
    for (int64_t p = from; p <= to; ++p) {
      out[m] = p;
      m += static_cast<size_t>(s.best[static_cast<size_t>(p)] & 1);
    }
    out.resize(m);
    return;
  }
  auto& cps = s.cps;
  auto& starts = s.starts;
  decode_with_offsets(word, cps, starts);
  match_points(trie, cps, s, s.points);
  for (size_t p : s.points) {
    if (p < 1 || p >= cps.size()) require_sorted::fail("R3066");
    if (in_limits(l, starts[p])) out.push_back(starts[p]);
  }
}

std::vector<int64_t> pattern_hyphen_offsets(const hyphen_parser::hyphen_rules& trie, const limits& l,
                                            std::string_view word) {
  std::vector<int64_t> out;
  pattern_hyphen_offsets_into(trie, l, word, out);
  return out;
}

hyphen_opportunity::hyphen_opportunities hyphenate_words(const hyphen_dict::hyphen_dict& d, long before, long after,
                                                         std::string_view text) {
  hyphen_opportunity::hyphen_opportunities out;
  // English text gives about one break per seven bytes; reserving for one
  // per four spares the copies of a growing list on long texts, and the
  // pages of the reserve that stay unused are never touched.
  out.reserve(text.size() / 4);
  size_t need = static_cast<size_t>(before + after);
  // Cluster moves see the text up to its first NUL; words after it get no
  // limits and so no breaks.
  size_t visible = std::min(text.find('\0'), text.size());
  size_t p = 0, prev_start = 0;
  auto word_char_at = [&](size_t i, size_t& length) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      length = 1;
      return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    }
    auto dec = utf8::decode_one(text.substr(i));
    length = dec ? dec->length : 1;
    return dec && unicode_category::is_word_char(dec->c);
  };
  while (p < text.size() && text.size() - p >= need) {
    size_t step = 0;
    if (!word_char_at(p, step)) {
      prev_start = p;
      p += step;
      continue;
    }
    size_t q = p + step;
    bool ascii = step == 1;
    while (q < text.size() && word_char_at(q, step)) {
      q += step;
      ascii = ascii && step == 1;
    }
    // Every cluster takes at least one byte, so a word of fewer bytes than
    // the clusters kept on both sides has no break to offer.
    if (p < visible && q - p >= need) {
      // The clusters of the word, counted in a window from the character
      // before it to its end: inside a word (letters, marks, joiners) no
      // boundary depends on text further back, and a move that leaves the
      // word gives no limits either way. Counting over the whole text would
      // make long texts quadratic.
      size_t w0 = p == 0 ? 0 : prev_start;
      std::optional<size_t> lo, hi;
      if (ascii && static_cast<unsigned char>(text[w0]) < 0x80) {
        // ASCII letters after an ASCII character (or none): every character
        // is a cluster of its own, as no cluster rule joins two of them.
        lo = p + before - w0;
        hi = q - after - w0;
      } else {
        std::string_view window = text.substr(w0, q - w0);
        lo = grapheme_clusters::move_clusters(window, p - w0, before);
        hi = grapheme_clusters::move_clusters(window, q - w0, -after);
      }
      if (lo && hi && *hi >= *lo)
        hyphen_dict::append_word(d, {static_cast<int64_t>(*lo + w0 - p), static_cast<int64_t>(*hi + w0 - p)},
                                 text.substr(p, q - p), static_cast<int64_t>(p), out);
    }
    p = q;
  }
  return out;
}

hyphen_opportunity::hyphen_opportunities find_hyphen_opportunities(const hyphen_dict::hyphen_dict& d, long before,
                                                                   long after, std::string_view text) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  hyphen_dict::check_dict("R3815", d);
  return hyphenate_words(d, std::max(before, 1L), std::max(after, 2L), text);
}

std::vector<piece> pieces_at_opportunities(std::string_view text, const hyphen_opportunity::hyphen_opportunities& list) {
  require_sorted::require_strictly_ascending_above("R4781", int64_t{0}, hyphen_opportunity::locations(list));
  std::vector<piece> out;
  size_t from = 0;
  for (const auto& o : list) {
    if (!(o.cost > 0)) require_sorted::fail("R8325");
    auto at = static_cast<size_t>(o.location_ix);
    out.push_back({utf8::string_to_list(text.substr(from, at - from)), o.cost});
    from = at;
  }
  out.push_back({utf8::string_to_list(text.substr(from)), 0});
  return out;
}

std::vector<piece> split_at_hyphens(const hyphen_dict::hyphen_dict& d, long before, long after,
                                    const std::vector<char32_t>& text) {
  hyphen_dict::check_dict("R3815", d);
  std::string utf8_text;
  for (char32_t c : text) utf8::append_encoded(utf8_text, c);
  return pieces_at_opportunities(utf8_text, find_hyphen_opportunities(d, before, after, utf8_text));
}

}  // namespace zelvar::apply_case
