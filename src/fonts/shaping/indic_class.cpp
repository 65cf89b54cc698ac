/*
 * Looks up the shaping class and mark placement of a character, and splits a glyph run into
 * syllables by matching a grammar over those classes. Lookup goes to a flat array for the main
 * Indic blocks and to a binary search elsewhere; both draw on one range table. For cutting, each
 * glyph is first reduced to its class and a ra flag. Five syllable rules are then tried at the
 * current position, the longest match is taken, and the glyphs are moved into the resulting run.
 */
#include "fonts/shaping/indic_class.h"

#include <algorithm>
#include <array>

#include "fonts/shaping/syllable.h"

namespace zelvar::glyphery::indic {

namespace {

using C = indic_char_class;
using P = mark_placement;

struct class_range {
  char32_t first, last;
  C cls;
  P placement;
};

// The ranges must be in ascending order and must not overlap, because lookup() finds a range by
// binary search on its first character.
constexpr class_range table[] = {
#include "fonts/shaping/indic_class_table.inc"
};

// The Indic blocks U+0900 to U+0DFF are asked about on every glyph: a flat
// array answers them; the few other ranges are searched.
struct flat_blocks {
  static constexpr char32_t from = 0x0900, to = 0x0E00;
  std::array<std::pair<C, P>, to - from> v;
  flat_blocks() {
    v.fill({C::none, P::none});
    // Ranges that straddle a block edge are clipped to the array. A range starting below 0x0900 is
    // entered from 0x0900 on, and characters in no range keep the none filled in above.
    for (const auto& r : table)
      for (char32_t c = std::max(r.first, from); c <= r.last && c < to; ++c) v[c - from] = {r.cls, r.placement};
  }
};
const flat_blocks& flat() {
  static const flat_blocks f;
  return f;
}

std::pair<C, P> lookup(char32_t c) {
  if (c >= flat_blocks::from && c < flat_blocks::to) return flat().v[c - flat_blocks::from];
  // Finds the first range starting after c, so the range before it is the only one that can hold
  // c. If there is none before it, c lies below the whole table.
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t x, const class_range& r) { return x < r.first; });
  if (it == std::begin(table)) return {C::none, P::none};
  --it;
  // The candidate starts at or before c but may end before it, which means c falls in a gap
  // between ranges.
  if (c > it->last) return {C::none, P::none};
  return {it->cls, it->placement};
}

}  // namespace

char_info indic_char_class_of(char32_t c) {
  auto [cls, placement] = lookup(c);
  char_info out;
  // The table's none mark becomes an empty optional here, so callers never receive none as a
  // class.
  if (cls != C::none) out.cls = cls;
  if (placement != P::none) out.placement = placement;
  return out;
}

std::optional<indic_char_class> class_of(const gsub::raw_glyph& g) {
  if (!g.origin.is_char) return std::nullopt;
  C c = lookup(g.origin.c).first;
  if (c == C::none) return std::nullopt;
  return c;
}

// One letter for each of the ten scripts, plus U+09F0, the second ra of the Bengali block.
bool is_ra(char32_t c) {
  switch (c) {
    case 0x0930: case 0x09B0: case 0x09F0: case 0x0A30: case 0x0AB0: case 0x0B30: case 0x0BB0: case 0x0C30:
    case 0x0CB0: case 0x0D30: case 0x0DBB:
      return true;
    default:
      return false;
  }
}
bool is_ra(const gsub::raw_glyph& g) { return g.origin.is_char && is_ra(g.origin.c); }

bool base_capable(C c) {
  switch (c) {
    case C::consonant: case C::vowel_independent: case C::consonant_dead: case C::consonant_placeholder:
    case C::consonant_with_stacker: case C::placeholder: case C::number: case C::dotted_circle:
      return true;
    default:
      return false;
  }
}
// A pure killer counts as a matra, so the grammar accepts it wherever a dependent vowel may stand.
bool is_matra(C c) { return c == C::vowel_dependent || c == C::pure_killer; }
bool is_syllable_modifier(C c) {
  return c == C::bindu || c == C::visarga || c == C::gemination_mark || c == C::syllable_modifier;
}
bool is_smvd(C c) {
  switch (c) {
    case C::bindu: case C::visarga: case C::avagraha: case C::cantillation: case C::gemination_mark:
    case C::syllable_modifier: case C::symbol:
      return true;
    default:
      return false;
  }
}
bool is_attaching(C c) {
  return c == C::nukta || c == C::virama || c == C::pure_killer || c == C::joiner || c == C::non_joiner;
}

namespace {

// What the grammar reads of a glyph.
struct item {
  C cls = C::none;
  bool ra = false;
};
using slice = std::span<const item>;

template <class F>
auto is(F f) {
  return syllable::one<item>(f);
}
auto cls(C c) {
  return is([c](const item& i) { return i.cls == c; });
}

struct grammar {
  // A ra is accepted as a consonant whatever class the table gives it.
  static constexpr auto C_ = [](const item& i) { return i.cls == C::consonant || i.cls == C::consonant_dead || i.ra; };
  // Each rule is built once; the closures are small and copied into the
  // rules that use them.
  static auto rules() {
    using namespace syllable;
    auto c = is(C_);
    auto v = cls(C::vowel_independent);
    auto n = cls(C::nukta);
    auto h = cls(C::virama);
    auto zwj = cls(C::joiner);
    auto zwnj = cls(C::non_joiner);
    auto z = is([](const item& i) { return i.cls == C::joiner || i.cls == C::non_joiner; });
    auto m = is([](const item& i) { return is_matra(i.cls); });
    auto sm = is([](const item& i) { return is_syllable_modifier(i.cls); });
    auto a = cls(C::cantillation);
    auto cm = cls(C::consonant_medial);
    auto repha = cls(C::consonant_pre_repha);
    auto cs = cls(C::consonant_with_stacker);
    auto placeholder = is([](const item& i) {
      return i.cls == C::consonant_placeholder || i.cls == C::placeholder || i.cls == C::number;
    });
    auto dotted = cls(C::dotted_circle);
    auto ra = is([](const item& i) { return i.ra; });

    auto reph = either(seq(ra, h), repha);
    auto cn = seq(c, optional(zwj), optional(n));
    auto halant_group = seq(optional(z), h, optional(seq(zwj, optional(n))));
    auto final_halant_group = either(halant_group, seq(h, zwnj));
    auto matra_group = seq(m, optional(n), optional(either(h, seq(zwj, h, zwj, ra))));
    auto halant_or_matra_group = either(final_halant_group, repeat_upto(4, repeat_then(3, z, matra_group)));
    auto syllable_tail = seq(optional(seq(optional(z), sm, optional(sm), optional(zwnj))), repeat_upto(3, a));
    auto medial_tail = seq(optional(cm), halant_or_matra_group, syllable_tail);
    auto complex_syllable_tail = repeat_then(4, seq(halant_group, cn), medial_tail);
    auto prefix = either(repha, cs);

    // Consonant, virama, consonant, dependent vowel is one syllable of length 4: the first two are
    // a cn with its halant_group, the third is the final cn, and the vowel falls to medial_tail.
    auto consonant = optional_prefix(prefix, repeat_then(4, seq(cn, halant_group), seq(cn, medial_tail)));
    auto vowel = optional_prefix(reph, seq(v, optional(n), either(zwj, complex_syllable_tail)));
    auto standalone = either(seq(optional(prefix), placeholder, optional(n), complex_syllable_tail),
                             seq(optional(reph), dotted, optional(n), complex_syllable_tail));
    auto symbol = seq(either(cls(C::symbol), cls(C::avagraha)), optional(n), syllable_tail);
    // This rule has no base, and all its parts can be absent, so an empty match has to be refused.
    auto broken = nonempty(optional_prefix(reph, seq(optional(n), complex_syllable_tail)));
    return [=](slice s) -> std::pair<std::optional<syllable_kind>, size_t> {
      // The order must be that of syllable_kind, since the winning index is cast to it below.
      const syllable::match found[] = {consonant(s), vowel(s), standalone(s), symbol(s), broken(s)};
      // 5 stands for no match yet. Only a strictly longer match replaces the best, so the earlier
      // rule wins a tie: lengths 3, none, 3, none, 2 give a consonant syllable of 3.
      size_t best = 5;
      for (size_t k = 0; k < 5; ++k)
        if (found[k] && *found[k] > 0 && (best == 5 || *found[k] > *found[best])) best = k;
      if (best == 5) return {std::nullopt, 0};
      return {static_cast<syllable_kind>(best), *found[best]};
    };
  }
};

}  // namespace

binary::basic_result<std::vector<syllable_run>, gsub::shaper_error> cut_indic_syllables(
    std::vector<gsub::raw_glyph> glyphs) {
  std::vector<item> items(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const auto& g = glyphs[i];
    // This loop ends before any glyph is moved, so one glyph without a character fails the whole
    // run and no partial result is returned.
    if (!g.origin.is_char) return gsub::shaper_error::unexpected_glyph_origin;
    items[i] = {lookup(g.origin.c).first, is_ra(g.origin.c)};
  }
  // Built on the first call and reused by later ones.
  static const auto match = grammar::rules();
  std::vector<syllable_run> runs;
  size_t p = 0;
  while (p < glyphs.size()) {
    auto [kind, length] = match(slice(items).subspan(p));
    // An unmatched position comes back with length 0; taking one glyph keeps the loop advancing.
    if (!kind) length = 1;
    // Neighbouring unmatched glyphs share one run without a kind. A syllable of 3 followed by two
    // unmatched glyphs gives two runs, of 3 and 2 glyphs.
    if (!kind && !runs.empty() && !runs.back().kind) {
      runs.back().glyphs.push_back(std::move(glyphs[p]));
    } else {
      syllable_run r{{}, kind};
      r.glyphs.reserve(length);
      for (size_t k = p; k < p + length; ++k) r.glyphs.push_back(std::move(glyphs[k]));
      runs.push_back(std::move(r));
    }
    p += length;
  }
  return runs;
}

}  // namespace zelvar::glyphery::indic
