/*
 * Shapes Khmer in two stages that share one character classification. The first cuts the glyphs
 * into runs by matching character classes against a syllable pattern; the second takes each
 * syllable by itself, reorders it, marks its glyphs and applies the lookups. Runs that are not
 * syllables pass through without lookups, and everything is joined again in order. The text should
 * have gone through preprocess_khmer before mapping, since the reordering moves only vowel signs
 * placed purely on the left.
 */
#include "fonts/shaping/khmer.h"

#include <algorithm>

#include "fonts/shaping/char_class.h"
#include "fonts/shaping/syllable.h"

namespace zelvar::glyphery::khmer {

using gsub::bit;
using gsub::raw_glyph;
using C = khmer_char_class;
using P = khmer_mark_placement;

khmer_info khmer_char_class_of(char32_t c) {
  // A code point that no test below accepts gets neither class nor placement; it can then be
  // neither a base nor part of the pattern, and ends up in a run that is not a syllable.
  auto both = [](C cls, std::optional<P> p = std::nullopt) { return khmer_info{cls, p}; };
  if (c == 0x00A0 || (c >= 0x2010 && c <= 0x2014)) return both(C::placeholder);
  if (c >= 0x1780 && c <= 0x17A2) return both(C::consonant);
  if (c >= 0x17A3 && c <= 0x17B3) return both(C::vowel_independent);
  if (c == 0x17B6 || c == 0x17C8) return both(C::vowel_dependent, P::right);
  if (c >= 0x17B7 && c <= 0x17BA) return both(C::vowel_dependent, P::top);
  if (c >= 0x17BB && c <= 0x17BD) return both(C::vowel_dependent, P::bottom);
  if (c == 0x17BE) return both(C::vowel_dependent, P::top_and_left);
  if (c == 0x17BF) return both(C::vowel_dependent, P::top_and_left_and_right);
  if (c == 0x17C0 || c == 0x17C4 || c == 0x17C5) return both(C::vowel_dependent, P::left_and_right);
  if (c >= 0x17C1 && c <= 0x17C3) return both(C::vowel_dependent, P::left);
  if (c == 0x17C6) return both(C::nukta, P::top);
  if (c == 0x17C7) return both(C::visarga, P::right);
  if (c == 0x17C9 || c == 0x17CA) return both(C::register_shifter, P::top);
  if (c == 0x17CB || (c >= 0x17CE && c <= 0x17D0) || c == 0x17D3 || c == 0x17DD)
    return both(C::syllable_modifier, P::top);
  if (c == 0x17CC) return both(C::consonant_post_repha, P::top);
  if (c == 0x17CD) return both(C::consonant_killer, P::top);
  if (c == 0x17D1) return both(C::pure_killer, P::top);
  if (c == 0x17D2) return both(C::invisible_stacker);
  if (c == 0x17DB) return both(C::symbol);
  if (c == 0x17DC) return both(C::avagraha);
  if (c >= 0x17E0 && c <= 0x17E9) return both(C::number);
  if (c == 0x200C) return both(C::non_joiner);
  if (c == 0x200D) return both(C::joiner);
  if (c == 0x25CC) return both(C::dotted_circle);
  return {};
}

void preprocess_khmer(std::u32string& cps) {
  std::u32string out;
  out.reserve(cps.size() + cps.size() / 4);
  for (char32_t c : cps) {
    // The whole sign stays and 17C1 goes in before it: 17C4 becomes 17C1 17C4. The added sign is
    // the one shape_syllable later moves to the front, and the pair fills two of the vowel places
    // in the syllable pattern.
    if (c == 0x17BE || c == 0x17BF || c == 0x17C0 || c == 0x17C4 || c == 0x17C5) out.push_back(0x17C1);
    out.push_back(c);
  }
  char_class::sort_mark_runs(out);
  cps = std::move(out);
}

namespace {

// What the syllable matcher sees of a glyph. The flag ro marks 0x179A, which has the class
// consonant as well.
struct item {
  std::optional<C> cls;
  bool ro = false;
};
using slice = std::span<const item>;

auto is_cls(std::initializer_list<C> set) {
  // The set is copied because the array behind an initializer_list ends with the calling
  // expression, while the matcher lives on.
  std::vector<C> v(set);
  return syllable::one<item>([v](const item& i) { return i.cls && std::find(v.begin(), v.end(), *i.cls) != v.end(); });
}

bool is_base(const item& i) {
  if (i.ro) return true;
  if (!i.cls) return false;
  switch (*i.cls) {
    case C::consonant: case C::vowel_independent: case C::consonant_placeholder: case C::placeholder:
    case C::dotted_circle:
      return true;
    default:
      return false;
  }
}

auto rest_matcher() {
  using namespace syllable;
  // The pattern for what follows a base. It can match nothing at all, so a caller without a base
  // must check the length. For 1780 17D2 179A 17C1 the base is the first glyph and the pattern
  // takes the other three: a coeng group, then a vowel sign.
  auto n_or_cpr = is_cls({C::nukta, C::consonant_post_repha});
  auto modifiers = either(repeat_upto(2, n_or_cpr),
                          seq(optional(is_cls({C::non_joiner})), is_cls({C::register_shifter}), repeat_upto(2, n_or_cpr)));
  auto cn = seq(one<item>([](const item& i) { return i.ro || i.cls == C::consonant || i.cls == C::vowel_independent; }),
                modifiers);
  auto z = is_cls({C::joiner, C::non_joiner});
  auto m = is_cls({C::vowel_dependent, C::consonant_killer, C::pure_killer});
  auto sm = is_cls({C::bindu, C::syllable_modifier, C::visarga});
  auto coeng = is_cls({C::invisible_stacker});
  auto matra = seq(optional(z), m, modifiers);
  // A coeng group may also come after the vowel signs, hence the second form of the ending.
  auto end = either(repeat_upto(2, sm), seq(coeng, cn, repeat_upto(2, sm)));
  auto tail = repeat_then(4, seq(coeng, cn), repeat_then(4, matra, end));
  return seq(optional(modifiers), tail);
}

bool has_char(const raw_glyph& g, char32_t c) { return g.origin.is_char && g.origin.c == c; }

// Bits are added to the mask, so one glyph can be open to several features.
void add(raw_glyph& g, gsub::feature_bit b) { g.extra_data.mask = g.extra_data.mask | bit(b); }

// The basic feature a lookup was recorded for, as the engine's selector.
uint8_t selector_of(tag::tag t) {
  // The position in this list is the number given to glyph_predicate::khmer, so pref is 2;
  // reordering the list changes which glyphs a feature reaches.
  static constexpr tag::tag order[] = {tag::make("locl"), tag::make("ccmp"), tag::make("pref"), tag::make("blwf"),
                                       tag::make("abvf"), tag::make("pstf"), tag::make("cfar")};
  for (uint8_t k = 0; k < 7; ++k)
    if (order[k] == t) return k;
  // The list holds only lookups of the seven features asked for.
  return 0;
}

std::optional<gsub::shape_error> shape_syllable(const gsub::gsub_table& t, tag::tag script,
                                                std::optional<tag::tag> lang, std::vector<raw_glyph>& s) {
  // The first glyph that can be a base counts, and an inserted dotted circle qualifies. Without a
  // base, the subscript move and the marking are skipped.
  std::optional<size_t> base;
  for (size_t k = 0; k < s.size() && !base; ++k) {
    auto c = s[k].origin.is_char ? khmer_char_class_of(s[k].origin.c).cls : std::nullopt;
    if (is_base({c, has_char(s[k], 0x179A)})) base = k;
  }
  if (base) {
    size_t b = *base;
    std::optional<size_t> pair;
    // The first Ro after the base settles the matter: if no coeng stands right before it, later
    // ones are not tried.
    for (size_t k = b + 1; k < s.size(); ++k)
      if (has_char(s[k], 0x179A)) {
        if (k - 1 > b && has_char(s[k - 1], 0x17D2)) pair = k - 1;
        break;
      }
    if (pair) {
      size_t p = *pair;
      // Done before the move, while p still locates the pair; the glyphs from p + 2 on are outside
      // the rotated stretch. With base, coeng, ro, vowel, the vowel gets cfar and the order
      // becomes coeng, ro, base, vowel.
      for (size_t k = p + 2; k < s.size(); ++k) add(s[k], gsub::cfar);
      std::rotate(s.begin() + static_cast<ptrdiff_t>(b), s.begin() + static_cast<ptrdiff_t>(p),
                  s.begin() + static_cast<ptrdiff_t>(p) + 2);
      add(s[b], gsub::pref);
      add(s[b + 1], gsub::pref);
      // Follows the base to its new place, so that the loop below marks only what comes after it.
      b += 2;
    }
    for (size_t k = b + 1; k < s.size(); ++k) {
      add(s[k], gsub::abvf);
      add(s[k], gsub::blwf);
      add(s[k], gsub::pstf);
    }
  }
  // Comes after the marking, so the sign takes its mask along. It goes to the very front, ahead of
  // a moved coeng and ro, and only the first such sign is moved.
  for (size_t k = 0; k < s.size(); ++k) {
    if (!s[k].origin.is_char) continue;
    auto info = khmer_char_class_of(s[k].origin.c);
    bool killer_or_vowel = info.cls == C::vowel_dependent || info.cls == C::consonant_killer ||
                           info.cls == C::pure_killer;
    if (killer_or_vowel && info.placement == P::left) {
      std::rotate(s.begin(), s.begin() + static_cast<ptrdiff_t>(k), s.begin() + static_cast<ptrdiff_t>(k) + 1);
      break;
    }
  }
  auto basic = bit(gsub::locl) | bit(gsub::ccmp) | bit(gsub::pref) | bit(gsub::blwf) | bit(gsub::abvf) |
               bit(gsub::pstf) | bit(gsub::cfar);
  // The first pass limits each lookup to glyphs marked for its feature; the second uses an empty
  // predicate. The order matters, because the presentation lookups work on what the basic ones
  // produced.
  auto r = gsub::apply_shaper_lookups(t, script, lang, basic, s,
                                      [](tag::tag f) { return gsub::glyph_predicate::khmer(selector_of(f)); });
  if (!r) return gsub::shape_error{r.error()};
  auto presentation = bit(gsub::abvs) | bit(gsub::blws) | bit(gsub::calt) | bit(gsub::clig) | bit(gsub::liga) |
                      bit(gsub::pres) | bit(gsub::psts);
  r = gsub::apply_shaper_lookups(t, script, lang, presentation, s, [](tag::tag) { return gsub::glyph_predicate{}; });
  if (!r) return gsub::shape_error{r.error()};
  return std::nullopt;
}

}  // namespace

binary::basic_result<std::vector<khmer_run>, gsub::shaper_error> cut_khmer_syllables(std::vector<raw_glyph> glyphs,
                                                                                     uint16_t dotted_circle) {
  // Every glyph is classified before any is moved, so a wrong origin ends the work before a run is
  // built.
  std::vector<item> items(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (!glyphs[i].origin.is_char) return gsub::shaper_error::unexpected_glyph_origin;
    items[i] = {khmer_char_class_of(glyphs[i].origin.c).cls, glyphs[i].origin.c == 0x179A};
  }
  static const auto rest = rest_matcher();
  std::vector<khmer_run> runs;
  size_t p = 0;
  // Moves the next n glyphs into a run and steps past them; as all cutting goes through here, each
  // glyph lands in one run, in order.
  auto take = [&](size_t n, khmer_run& into) {
    for (size_t k = p; k < p + n; ++k) into.glyphs.push_back(std::move(glyphs[k]));
    p += n;
  };
  while (p < glyphs.size()) {
    slice s = slice(items).subspan(p);
    if (is_base(s[0])) {
      khmer_run r{{}, true};
      // A base with nothing matching after it is still a syllable of one glyph.
      take(1 + rest(s.subspan(1)).value_or(0), r);
      runs.push_back(std::move(r));
      continue;
    }
    // An empty match must not be accepted here: nothing would be taken, p would stay put and the
    // loop would not end.
    if (auto n = rest(s); n && *n > 0) {
      khmer_run r{{}, true};
      if (dotted_circle != 0) {
        raw_glyph dc;
        dc.unicodes = U"\u25CC";
        dc.glyph_index = dotted_circle;
        dc.origin = gsub::glyph_origin::from_char(0x25CC);
        r.glyphs.push_back(std::move(dc));
      }
      take(*n, r);
      runs.push_back(std::move(r));
      continue;
    }
    // Neighbouring glyphs that fit no syllable share one run; a new one is opened only at the
    // start or after a syllable.
    if (runs.empty() || runs.back().syllable) runs.push_back({});
    take(1, runs.back());
  }
  return runs;
}

std::optional<gsub::shape_error> gsub_apply_khmer(uint16_t dotted_circle, layout::table_cache& cache,
                                                  const layout::glyph_definitions* gdef, tag::tag script,
                                                  std::optional<tag::tag> lang, std::vector<raw_glyph>& glyphs) {
  auto cut = cut_khmer_syllables(glyphs, dotted_circle);
  if (!cut) return gsub::shape_error{cut.error()};
  gsub::gsub_table t{cache, gdef};
  std::vector<raw_glyph> out;
  out.reserve(glyphs.size());
  for (auto& run : *cut) {
    if (run.syllable) {
      // Set before shaping, since shape_syllable adds its feature bits to this same data.
      for (auto& g : run.glyphs) g.extra_data.k = gsub::script_data::kind::khmer;
      if (auto e = shape_syllable(t, script, lang, run.glyphs)) return e;
    }
    for (auto& g : run.glyphs) {
      // The masks mean something only inside this stage, so they are cleared before the glyphs go
      // back.
      g.extra_data = {};
      out.push_back(std::move(g));
    }
  }
  glyphs = std::move(out);
  return std::nullopt;
}

}  // namespace zelvar::glyphery::khmer
