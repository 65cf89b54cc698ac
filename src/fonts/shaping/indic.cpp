/*
 * Shapes the glyphs of ten Indic scripts syllable by syllable, turning text order into the order
 * and forms the font's GSUB lookups expect. gsub_apply_indic picks the font's script record, cuts
 * the glyphs into syllables, passes each to shape_syllable in text order and joins the results.
 * Within a syllable, find_base and assign_places give the glyphs a slot, a stable sort on the
 * slots makes the first order, and feature masks then limit where the basic features act. Later
 * steps read the slots and masks back from extra_data to move matras, reph and pre-base forms,
 * because lookups may have changed the run's length and indexes. An error inside a syllable is
 * counted and does not end the call.
 */
#include "fonts/shaping/indic.h"

#include <algorithm>

#include "base/abort.h"
#include "fonts/shaping/indic_class.h"
#include "unicode/unicode_category.h"

namespace zelvar::glyphery::indic {

using gsub::bit;
using gsub::feature_mask;
using gsub::raw_glyph;
using gsub::shape_error;
using gsub::shaper_error;
using slot = gsub::syllable_slot;
using C = indic_char_class;

namespace {

enum class script_id : uint8_t { deva, beng, guru, gujr, orya, taml, telu, knda, mlym, sinh };
// Implicit reph is Ra and virama, explicit reph needs a joiner after them, and logical_repha is a
// character of its own that opens the syllable.
enum class reph_kind : uint8_t { explicit_, implicit, logical_repha };

struct script_settings {
  script_id id;
  tag::tag indic1, indic2;
  reph_kind reph;
  // The last slot that reph may follow in final reordering; it is compared by the numeric order of
  // syllable_slot.
  slot reph_position;
  // Lets consonants before the base take below-base forms as well as half forms; it is read only
  // on the Indic2 path.
  bool blwf_pre_and_post;
  std::optional<slot> top_matra, right_matra, bottom_matra;  // right: by code point in Telugu and Kannada
};

constexpr auto none = std::nullopt;
// The rows are found by their Indic1 tag. Sinhala has one tag for both columns, so a font with
// that tag counts as Indic2. A matra slot of none means that assign_places gives such a matra no
// place from its position, except for right matras in Telugu and Kannada, which right_matra
// decides.
const script_settings settings_table[] = {
    {script_id::deva, tag::make("deva"), tag::make("dev2"), reph_kind::implicit, slot::after_post, true,
     slot::after_subjoined, slot::after_subjoined, slot::after_subjoined},
    {script_id::beng, tag::make("beng"), tag::make("bng2"), reph_kind::implicit, slot::after_subjoined, true, none,
     slot::after_post, slot::after_subjoined},
    {script_id::guru, tag::make("guru"), tag::make("gur2"), reph_kind::implicit, slot::before_subjoined, true,
     slot::after_post, slot::after_post, slot::after_post},
    {script_id::gujr, tag::make("gujr"), tag::make("gjr2"), reph_kind::implicit, slot::after_post, true,
     slot::after_subjoined, slot::after_post, slot::after_post},
    {script_id::orya, tag::make("orya"), tag::make("ory2"), reph_kind::implicit, slot::after_main, true,
     slot::after_main, slot::after_post, slot::after_subjoined},
    {script_id::taml, tag::make("taml"), tag::make("tml2"), reph_kind::implicit, slot::after_post, true,
     slot::after_subjoined, slot::after_post, slot::after_post},
    {script_id::telu, tag::make("telu"), tag::make("tel2"), reph_kind::explicit_, slot::after_post, false,
     slot::before_subjoined, none, slot::before_subjoined},
    {script_id::knda, tag::make("knda"), tag::make("knd2"), reph_kind::implicit, slot::after_post, false,
     slot::before_subjoined, none, slot::before_subjoined},
    {script_id::mlym, tag::make("mlym"), tag::make("mlm2"), reph_kind::logical_repha, slot::after_main, true, none,
     slot::after_post, slot::after_post},
    {script_id::sinh, tag::make("sinh"), tag::make("sinh"), reph_kind::explicit_, slot::after_main, true,
     slot::after_subjoined, slot::after_subjoined, slot::after_subjoined},
};

const script_settings* settings_of(tag::tag indic1) {
  for (const auto& s : settings_table)
    if (s.indic1 == indic1) return &s;
  return nullptr;
}

// Telugu and Kannada split their right matras by character, so 0x0C41 sorts before the subjoined
// consonants and 0x0C43 after them. A character of these scripts that is not listed gets no place.
std::optional<slot> right_matra(const script_settings& s, char32_t c) {
  if (s.id == script_id::telu) {
    if (c == 0x0C41 || c == 0x0C42) return slot::before_subjoined;
    if (c == 0x0C43 || c == 0x0C44) return slot::after_subjoined;
    return std::nullopt;
  }
  if (s.id == script_id::knda) {
    if (c == 0x0CBE || (c >= 0x0CC0 && c <= 0x0CC2)) return slot::before_subjoined;
    if (c == 0x0CC3 || c == 0x0CC4 || c == 0x0CD5 || c == 0x0CD6) return slot::after_subjoined;
    return std::nullopt;
  }
  return s.right_matra;
}

// The basic features in the order they apply; the index is the selector the
// engine's per-glyph test knows them by.
constexpr gsub::feature_bit basic_features[] = {
    gsub::locl, gsub::nukt, gsub::akhn, gsub::rphf, gsub::rkrf, gsub::pref, gsub::blwf,
    gsub::abvf, gsub::half, gsub::pstf, gsub::vatu, gsub::cjct, gsub::cfar,
};

// Each thread has its own count, and it only grows.
thread_local uint64_t failures = 0;

// What one run needs of the font.
struct context {
  const script_settings& script;
  // True when the font has the script's Indic2 tag. It decides whether the font is shown a virama
  // before its consonant (true) or after it (false).
  bool indic2;
  tag::tag lookup_tag;
  std::optional<tag::tag> lang;
  const layout::lang_sys& sys;
  uint16_t dotted_circle;
  layout::table_cache& cache;
  const layout::glyph_definitions* gdef;
};

using glyphs_t = std::vector<raw_glyph>;

std::optional<C> cls(const raw_glyph& g) { return class_of(g); }
bool has(const raw_glyph& g, C c) { return cls(g) == c; }
bool base_capable(const raw_glyph& g) {
  auto c = cls(g);
  return c && indic::base_capable(*c);
}
bool matra(const raw_glyph& g) {
  auto c = cls(g);
  return c && is_matra(*c);
}
// A glyph without a slot matches no slot, so this can be asked before places are given.
bool at(const raw_glyph& g, slot s) { return g.extra_data.slot == static_cast<uint8_t>(s); }
void place(raw_glyph& g, slot s) { g.extra_data.slot = static_cast<uint8_t>(s); }
// Places are given once by the steps before the backward pass; a glyph
// that already has one keeps it.
void place_once(raw_glyph& g, slot s) {
  if (!g.extra_data.slot) place(g, s);
}
void add_mask(raw_glyph& g, gsub::feature_bit b) { g.extra_data.mask = g.extra_data.mask | bit(b); }

using step_result = binary::basic_result<void, shape_error>;

binary::basic_result<bool, shape_error> would_apply(const context& cx, tag::tag feature, const glyphs_t& g,
                                                    size_t index) {
  auto r = gsub::feature_would_apply(cx.cache, cx.gdef, cx.sys, feature, g, index);
  if (!r) return shape_error{r.error()};
  return *r;
}

// The run may grow or shrink here, so indexes taken before the call no longer hold after it.
step_result apply_list(const context& cx, feature_mask mask, glyphs_t& run,
                       const std::function<gsub::glyph_predicate(tag::tag)>& pred) {
  auto r = gsub::apply_shaper_lookups({cx.cache, cx.gdef}, cx.lookup_tag, cx.lang, mask, run, pred);
  if (!r) return shape_error{r.error()};
  return {};
}

// Moves the glyph at `from` to `to`, the glyphs between shifting by one.
void move_glyph(glyphs_t& g, size_t from, size_t to) {
  // The moved glyph ends exactly at index `to`. Moving 1 to 3 in A B C D gives A C D B, and moving
  // 3 to 1 gives A D B C. Equal indexes change nothing.
  if (from < to) std::rotate(g.begin() + static_cast<ptrdiff_t>(from), g.begin() + static_cast<ptrdiff_t>(from) + 1,
                             g.begin() + static_cast<ptrdiff_t>(to) + 1);
  else if (to < from)
    std::rotate(g.begin() + static_cast<ptrdiff_t>(to), g.begin() + static_cast<ptrdiff_t>(from),
                g.begin() + static_cast<ptrdiff_t>(from) + 1);
}

// Looks at the last glyph of the run before, which has already been shaped. If a substitution set
// that glyph, its origin is no longer a character and the answer is false. Letters, marks and
// format characters also continue a word, while a space or punctuation ends it.
bool word_initial(const std::vector<syllable_run>& runs, size_t r) {
  if (r == 0 || runs[r - 1].glyphs.empty()) return true;
  const auto& last = runs[r - 1].glyphs.back();
  if (!last.origin.is_char) return false;
  using gc = unicode_category::general_category;
  switch (unicode_category::char_category(last.origin.c)) {
    case gc::category_cf: case gc::category_cn: case gc::category_co: case gc::category_cs: case gc::category_ll:
    case gc::category_lm: case gc::category_lo: case gc::category_lt: case gc::category_lu: case gc::category_mc:
    case gc::category_me: case gc::category_mn:
      return false;
    default:
      return true;
  }
}

// The base search from the end: the base's index, or none. Below-base and
// post-base consonants found on the way get their places.
binary::basic_result<std::optional<size_t>, shape_error> find_base(const context& cx, glyphs_t& run, size_t start,
                                                                   bool has_reph) {
  const auto& s = cx.script;
  ptrdiff_t i = static_cast<ptrdiff_t>(run.size()) - 1;
  auto st = static_cast<ptrdiff_t>(start);
  bool seen_below = false;
  if (s.id == script_id::sinh) {
    while (i > st) {
      if (base_capable(run[i])) {
        // A base-capable glyph without a joiner before it is the base; one that follows a joiner
        // is taken as below-base and the search goes on.
        if (!has(run[i - 1], C::joiner)) return std::optional<size_t>(i);
        place_once(run[i], slot::belowbase_consonant);
      }
      --i;
    }
  } else {
    while (i > st) {
      if (base_capable(run[i])) {
        // Without a virama before it, nothing ties this consonant to an earlier one, so it is the
        // base.
        if (!has(run[i - 1], C::virama)) return std::optional<size_t>(i);
        // The font's below-base, post-base or pre-base form decides whether
        // the consonant still belongs after the base; old fonts see the
        // pair as consonant, virama.
        if (!cx.indic2) std::swap(run[i - 1], run[i]);
        std::optional<slot> found;
        const tag::tag tests[] = {tag::make("blwf"), tag::make("pstf"), tag::make("pref")};
        const slot gives[] = {slot::belowbase_consonant, slot::postbase_consonant, slot::postbase_consonant};
        // Once a below-base consonant has been found, the consonants before it can only be
        // below-base too, so just 'blwf' is tried. Otherwise 'pstf' follows, and 'pref' only in
        // Telugu and Malayalam.
        size_t count = seen_below ? 1 : (s.id == script_id::telu || s.id == script_id::mlym) ? 3 : 2;
        std::optional<shape_error> failed;
        for (size_t k = 0; k < count && !found; ++k) {
          auto r = would_apply(cx, tests[k], run, static_cast<size_t>(i - 1));
          if (!r) {
            failed = r.error();
            break;
          }
          if (*r) found = gives[k];
        }
        // The swap is undone before any return, so a failed test also leaves the glyphs in their
        // order.
        if (!cx.indic2) std::swap(run[i - 1], run[i]);
        if (failed) return *failed;
        if (!found) return std::optional<size_t>(i);
        place_once(run[i], *found);
        if (*found == slot::belowbase_consonant) seen_below = true;
        // Steps over the consonant and its virama together. This can carry i below the start, in
        // which case the check after the loop finds no base there.
        i -= 2;
        continue;
      }
      // A virama followed by a joiner asks for a half form, so the syllable is left without a
      // base.
      if (has(run[i], C::joiner) && has(run[i - 1], C::virama)) return std::optional<size_t>();
      --i;
    }
  }
  // The loops stop before the start glyph because they look at the glyph before i, so the start is
  // tested here.
  if (i == st && st < static_cast<ptrdiff_t>(run.size()) && base_capable(run[start])) return std::optional<size_t>(start);
  // With nothing else to stand on, the Ra itself becomes the base. assign_places then overwrites
  // its reph slot, so it gets no 'rphf' mask.
  if (s.reph == reph_kind::implicit && has_reph) return std::optional<size_t>(0);
  return std::optional<size_t>();
}

// Steps h: the places of every glyph around the base at b.
step_result assign_places(const context& cx, glyphs_t& run, size_t start, size_t b) {
  const auto& s = cx.script;
  // Overwrites any earlier slot, which matters when the base is the Ra first placed as reph.
  place(run[b], slot::syllable_base);
  for (size_t k = start; k < b; ++k)
    if (base_capable(run[k])) place_once(run[k], slot::prebase_consonant);
  for (auto& g : run) {
    if (g.extra_data.slot || !g.origin.is_char) continue;
    char32_t c = g.origin.c;
    // These two characters take a fixed place, whatever the script's matra settings say.
    if (c == 0x0AC9 || c == 0x0B57) {
      place(g, slot::after_post);
      continue;
    }
    auto info = indic_char_class_of(c);
    if (info.cls != C::vowel_dependent || !info.placement) continue;
    std::optional<slot> p;
    switch (*info.placement) {
      case mark_placement::top: p = s.top_matra; break;
      case mark_placement::right: p = right_matra(s, c); break;
      case mark_placement::bottom: p = s.bottom_matra; break;
      case mark_placement::left: p = slot::prebase_matra; break;
      default: break;
    }
    if (p) place(g, *p);
  }
  for (auto& g : run) {
    auto c = cls(g);
    if (g.extra_data.slot || !c || !is_smvd(*c)) continue;
    // This one sign sorts ahead of the below-base consonants; the others go to the end of the
    // syllable.
    place(g, g.origin.c == 0x0B01 ? slot::before_subjoined : slot::smvd);
  }
  // Attaching marks go with the glyph before them...
  std::optional<uint8_t> last;
  for (size_t k = 0; k < run.size(); ++k) {
    auto& g = run[k];
    auto c = cls(g);
    if (c && is_smvd(*c)) continue;
    if (c && is_attaching(*c) && last) {
      if (g.extra_data.slot) continue;
      // A virama must not travel to the front with a left matra. It takes the nearest earlier slot
      // that is not prebase_matra, and if there is none it stays unplaced and the last check
      // reports it.
      if (*c == C::virama && *last == static_cast<uint8_t>(slot::prebase_matra)) {
        for (size_t j = k; j > 0; --j) {
          const auto& e = run[j - 1].extra_data.slot;
          if (e && *e != static_cast<uint8_t>(slot::prebase_matra)) {
            g.extra_data.slot = e;
            break;
          }
        }
      } else {
        g.extra_data.slot = last;
      }
      continue;
    }
    // Only glyphs that attach may borrow a slot; any other glyph without one ends the syllable,
    // since the sort needs a slot on each.
    if (!g.extra_data.slot) return shape_error{shaper_error::missing_tags};
    last = g.extra_data.slot;
  }
  // ...except after the base, where they go with the consonant that follows.
  std::optional<uint8_t> next;
  // Walks backward so that the consonant is met before its marks. For base, virama, below-base
  // consonant, the forward pass gave the virama the base's slot; here it takes
  // belowbase_consonant, so the sort keeps the pair together.
  for (size_t k = run.size(); k > b + 1; --k) {
    auto& g = run[k - 1];
    auto c = cls(g);
    if (!c) continue;
    if (is_attaching(*c) && next) g.extra_data.slot = next;
    else if (indic::base_capable(*c)) next = g.extra_data.slot;
  }
  // The sort in shape_syllable reads the slots without testing them and relies on this check.
  for (const auto& g : run)
    if (!g.extra_data.slot) return shape_error{shaper_error::missing_tags};
  return {};
}

step_result shape_syllable(const context& cx, glyphs_t& run, syllable_kind kind, bool word_start) {
  const auto& s = cx.script;
  // Starts every glyph with an empty mask and no slot, which place_once depends on.
  for (auto& g : run) g.extra_data = {gsub::script_data::kind::indic, 0, {}, std::nullopt, 0, 0};

  // b. A broken syllable gets a dotted circle to stand on.
  if (kind == syllable_kind::broken) {
    if (cx.dotted_circle == 0) return shape_error{shaper_error::missing_dotted_circle};
    raw_glyph dc;
    dc.unicodes = U"\u25CC";
    dc.glyph_index = cx.dotted_circle;
    dc.origin = gsub::glyph_origin::from_char(0x25CC);
    dc.extra_data.k = gsub::script_data::kind::indic;
    // In Malayalam a leading repha stays first and the circle goes after it, so that the reph test
    // still finds it at index 0.
    size_t at_ = s.id == script_id::mlym && has(run[0], C::consonant_pre_repha) ? 1 : 0;
    run.insert(run.begin() + static_cast<ptrdiff_t>(at_), std::move(dc));
  }
  if (run.empty()) return shape_error{shaper_error::empty_buffer};

  // c. Reph.
  size_t start = 0;
  switch (s.reph) {
    case reph_kind::implicit:
    case reph_kind::explicit_: {
      // The number of glyphs that form the reph. They are skipped as base candidates only if the
      // font's 'rphf' would act on them; otherwise Ra stays an ordinary consonant.
      size_t n = s.reph == reph_kind::implicit ? 2 : 3;
      if (run.size() < 3 || !is_ra(run[0]) || !has(run[1], C::virama)) break;
      // A joiner or non-joiner after the virama asks for Ra not to become reph.
      if (s.reph == reph_kind::implicit && (has(run[2], C::joiner) || has(run[2], C::non_joiner))) break;
      if (s.reph == reph_kind::explicit_ && !has(run[2], C::joiner)) break;
      auto r = would_apply(cx, tag::make("rphf"), run, 0);
      if (!r) return r.error();
      if (*r) start = n;
      break;
    }
    case reph_kind::logical_repha:
      if (has(run[0], C::consonant_pre_repha)) start = 1;
      break;
  }
  bool has_reph = start > 0;
  if (has_reph) place(run[0], slot::ra_to_become_reph);

  // d, e. The base consonant.
  auto found = find_base(cx, run, start, has_reph);
  if (!found) return found.error();
  std::optional<size_t> base = *found;

  // f. Gurmukhi's medial consonants sit below the base.
  if (s.id == script_id::guru)
    for (auto& g : run)
      if (has(g, C::consonant_medial)) place_once(g, slot::belowbase_consonant);

  if (!base) {
    // g. Without a base everything may take half forms; nothing moves yet.
    for (auto& g : run) add_mask(g, at(g, slot::ra_to_become_reph) ? gsub::rphf : gsub::half);
  } else {
    // h, i. Places, then the order they give.
    if (auto r = assign_places(cx, run, start, *base); !r) return r;
    // The sort must be stable: glyphs with equal slots, such as a consonant and the virama that
    // took its slot, keep their text order. The reph slot is the lowest, so a reph stays at index
    // 0, with left matras next.
    std::stable_sort(run.begin(), run.end(),
                     [](const raw_glyph& a, const raw_glyph& b) { return *a.extra_data.slot < *b.extra_data.slot; });
    auto bi = std::find_if(run.begin(), run.end(), [](const raw_glyph& g) { return at(g, slot::syllable_base); });
    if (bi == run.end()) return shape_error{shaper_error::missing_base_consonant};
    size_t b = static_cast<size_t>(bi - run.begin());

    // j. Old fonts want the virama after the last consonant.
    if (!cx.indic2) {
      std::optional<size_t> virama;
      for (size_t k = b + 1; k < run.size() && !virama; ++k)
        if (has(run[k], C::virama)) virama = k;
      std::optional<size_t> last_consonant;
      for (size_t k = run.size(); k > 0 && !last_consonant; --k) {
        // In Kannada the search from the end stops at a virama, so a virama with no consonant
        // after it stays where it is.
        if (base_capable(run[k - 1])) last_consonant = k - 1;
        else if (s.id == script_id::knda && has(run[k - 1], C::virama))
          break;
      }
      // For example, base, virama, consonant becomes base, consonant, virama. The virama keeps its
      // slot, so the masks below still treat it by its place.
      if (virama && last_consonant && *last_consonant > *virama) move_glyph(run, *virama, *last_consonant);
    }

    // k. What the places allow.
    for (auto& g : run) {
      if (at(g, slot::ra_to_become_reph)) add_mask(g, gsub::rphf);
      else if (at(g, slot::prebase_consonant)) {
        // A virama that shares its consonant's slot gets the same mask.
        add_mask(g, gsub::half);
        if (cx.indic2 && s.blwf_pre_and_post) add_mask(g, gsub::blwf);
      } else if (at(g, slot::belowbase_consonant))
        add_mask(g, gsub::blwf);
      else if (at(g, slot::postbase_consonant))
        add_mask(g, gsub::pstf);
    }
    // l. A virama and joiner ask for half forms before them, not below-base ones.
    for (size_t k = b; k >= 2; --k) {
      if (has(run[k - 2], C::virama) && has(run[k - 1], C::joiner)) {
        // Clears everything from the start through the joiner. This has to precede the next step,
        // whose 'blwf' masks would otherwise be lost.
        for (size_t j = 0; j < k; ++j) run[j].extra_data.mask.bits &= ~bit(gsub::blwf).bits;
        break;
      }
    }
    // m. The old Devanagari eyelash Ra.
    if (!cx.indic2 && s.id == script_id::deva)
      for (size_t m = 0; m + 2 <= b; ++m)
        if (is_ra(run[m]) && has(run[m + 1], C::virama) && !has(run[m + 2], C::joiner)) {
          add_mask(run[m], gsub::blwf);
          add_mask(run[m + 1], gsub::blwf);
        }
    // n. The pre-base-reordering consonant of Telugu and Malayalam.
    if ((s.id == script_id::telu || s.id == script_id::mlym) && run.size() >= b + 3) {
      // A copy, so that the 'pref' test sees only the glyphs after the base; after[k] is run[b + 1
      // + k].
      glyphs_t after(run.begin() + static_cast<ptrdiff_t>(b) + 1, run.end());
      for (size_t k = 0; k + 1 < after.size(); ++k) {
        bool pair = cx.indic2 ? has(after[k], C::virama) && is_ra(after[k + 1])
                              : is_ra(after[k]) && has(after[k + 1], C::virama);
        if (!pair) continue;
        auto r = would_apply(cx, tag::make("pref"), after, k);
        if (!r) return r.error();
        if (*r) {
          add_mask(run[b + 1 + k], gsub::pref);
          add_mask(run[b + 2 + k], gsub::pref);
        }
        // Only the first pair is considered, whether or not the font would act on it.
        break;
      }
    }
  }

  // o. The basic features, one list each.
  for (size_t f = 0; f < std::size(basic_features); ++f) {
    // The array index doubles as the selector: 3 is 'rphf' and 8 is 'half', as
    // glyph_predicate::indic numbers them. Reordering basic_features would test glyphs against the
    // wrong mask. Running the features apart lets each one see the results of those before it.
    auto pred = gsub::glyph_predicate::indic(static_cast<uint8_t>(f));
    if (auto r = apply_list(cx, bit(basic_features[f]), run, [&](tag::tag) { return pred; }); !r) return r;
  }

  // p. Final reordering.
  auto first_at = [&](slot sl) -> std::optional<size_t> {
    for (size_t k = 0; k < run.size(); ++k)
      if (at(run[k], sl)) return k;
    return std::nullopt;
  };
  // Looked up again by slot, since the basic features may have changed the run's length.
  std::optional<size_t> fb = first_at(slot::syllable_base);
  if (fb && s.id == script_id::mlym && *fb + 1 < run.size()) {
    for (size_t k = run.size(); k > 0; --k)
      if (base_capable(run[k - 1]) && at(run[k - 1], slot::belowbase_consonant)) {
        // In Malayalam the last below-base consonant stands in as the base, so matras, reph and
        // pre-base forms are placed against it.
        fb = k - 1;
        break;
      }
  }
  if (fb) {
    size_t b = *fb;
    std::optional<size_t> first_matra, last_matra;
    for (size_t k = 0; k < b; ++k)
      if (at(run[k], slot::prebase_matra)) {
        if (!first_matra) first_matra = k;
        last_matra = k;
      }
    if (first_matra) {
      std::optional<size_t> target;
      if (s.id == script_id::mlym || s.id == script_id::taml) {
        if (b > 0) target = b - 1;
      } else {
        // Finds the last virama before the base that has no joiner after it. For matra, consonant,
        // virama, base (b = 3) the target is 2, and the rotation gives consonant, virama, matra,
        // base.
        for (size_t k = b; k >= 2; --k)
          if (has(run[k - 1], C::virama) && !has(run[k], C::joiner)) {
            target = k - 1;
            break;
          }
      }
      // The rotation ends before b, so the base index stays valid.
      if (target && *target > *last_matra)
        std::rotate(run.begin() + static_cast<ptrdiff_t>(*first_matra),
                    run.begin() + static_cast<ptrdiff_t>(*last_matra) + 1,
                    run.begin() + static_cast<ptrdiff_t>(*target) + 1);
    }
  }
  if (run.size() >= 2 && at(run[0], slot::ra_to_become_reph)) {
    std::optional<size_t> target;
    if (fb && *fb >= 2) {
      for (size_t k = 1; k < *fb; ++k)
        if (has(run[k], C::virama)) {
          // Puts reph straight after the first virama before the base, or after the joiner or
          // non-joiner that follows it.
          target = k + 1 < run.size() && (has(run[k + 1], C::joiner) || has(run[k + 1], C::non_joiner)) ? k + 1 : k;
          break;
        }
    }
    if (!target) {
      size_t d = 0;
      for (size_t k = run.size(); k > 0; --k) {
        const auto& sl = run[k - 1].extra_data.slot;
        // Searches from the end for the last glyph that reph may follow. A glyph without a slot
        // also stops the search, so in a syllable without a base reph usually goes to the end.
        // Index 0 holds the lowest slot, so the search always ends with a match.
        if (!sl || *sl <= static_cast<uint8_t>(s.reph_position)) {
          d = k - 1;
          break;
        }
      }
      // When the glyph found is a virama after a matra, reph goes between the two.
      target = d >= 1 && matra(run[d - 1]) && has(run[d], C::virama) ? d - 1 : d;
    }
    move_glyph(run, 0, *target);
    // Reph left index 0 and passed the base, so the base moved down by one.
    if (fb && *target >= *fb && *fb > 0) --*fb;
  }
  if (fb && (s.id == script_id::telu || s.id == script_id::mlym)) {
    size_t b = *fb, count = 0, q = 0;
    for (size_t k = 0; k < run.size(); ++k)
      if (run[k].extra_data.mask.contains(bit(gsub::pref))) {
        ++count;
        q = k;
      }
    // Exactly one masked glyph means that 'pref' merged the pair; two mean that it did not act,
    // and then nothing moves.
    if (count == 1) {
      size_t target = b;
      if (s.id == script_id::telu) {
        for (size_t j = b; j >= 1; --j)
          if (has(run[j - 1], C::virama)) {
            // In Telugu the form goes after the nearest virama before the base, and past a joiner
            // there; in Malayalam it takes the base's own index and pushes the base on by one.
            target = j < run.size() && has(run[j], C::joiner) ? j + 1 : j;
            break;
          }
      }
      // Stepping past a joiner at the end of the run would give an index one too far, hence the
      // limit.
      move_glyph(run, q, std::min(target, run.size() - 1));
    }
  }

  // q. Presentation forms.
  feature_mask pres = bit(gsub::abvs) | bit(gsub::blws) | bit(gsub::calt) | bit(gsub::haln) | bit(gsub::pres) |
                      bit(gsub::psts);
  // 'init' is wanted only on a left matra that opens a word, so both the mask and the feature are
  // added just then.
  if (word_start && at(run[0], slot::prebase_matra)) {
    add_mask(run[0], gsub::init);
    pres = pres | bit(gsub::init);
  }
  // These features run as one list over the whole run; the predicate holds back only 'init', which
  // needs its mask.
  return apply_list(cx, pres, run, [](tag::tag feature) { return gsub::glyph_predicate::indic_feature(feature); });
}

}  // namespace

// Accepts only the Indic1 tags of the table: 'deva' gives 'dev2' and 'sinh' gives itself. Any
// other tag aborts, Indic2 tags such as 'dev2' included.
tag::tag to_indic2_tag(tag::tag indic1) {
  const auto* s = settings_of(indic1);
  if (!s) abort::abort("to_indic2_tag: Expected an Indic1 script tag");
  return s->indic2;
}

// Counts for the calling thread only; a caller can compare the value before and after a call.
uint64_t failed_syllables() { return failures; }

std::optional<shape_error> gsub_apply_indic(uint16_t dotted_circle, layout::table_cache& cache,
                                            const layout::glyph_definitions* gdef, tag::tag script,
                                            std::optional<tag::tag> lang, std::vector<raw_glyph>& glyphs) {
  if (glyphs.empty()) return shape_error{shaper_error::empty_buffer};
  const auto* settings = settings_of(script);
  const auto& scripts = cache.layout_table.scripts;
  // A script outside the table, or a font without a script list, is no error: the glyphs stay as
  // they are.
  if (!settings || !scripts) return std::nullopt;
  bool indic2 = true;
  tag::tag lookup_tag = settings->indic2;
  // The Indic2 record is preferred. Falling back to the Indic1 or 'DFLT' record also switches the
  // syllable steps to the old glyph order.
  const auto* rec = layout::script_by_tag(*scripts, settings->indic2);
  if (!rec) {
    indic2 = false;
    lookup_tag = settings->indic1;
    rec = layout::script_by_tag(*scripts, settings->indic1);
    if (!rec) rec = layout::script_by_tag(*scripts, tag::make("DFLT"));
  }
  if (!rec) return std::nullopt;
  const auto* sys = layout::lang_sys_or_default(rec->table, lang);
  if (!sys) return std::nullopt;
  context cx{*settings, indic2, lookup_tag, lang, *sys, dotted_circle, cache, gdef};

  // Refused before the glyphs are handed over, so that they stay in place.
  for (const auto& g : glyphs)
    if (!g.origin.is_char) return shape_error{shaper_error::unexpected_glyph_origin};
  auto cut = cut_indic_syllables(std::move(glyphs));
  if (!cut) return shape_error{cut.error()};
  auto& runs = *cut;
  for (size_t r = 0; r < runs.size(); ++r) {
    auto& run = runs[r];
    // Runs that are no syllable, and symbols, pass through unshaped.
    if (!run.kind || *run.kind == syllable_kind::symbol) continue;
    // Taken before this run is shaped but after the one before it, so the runs must be handled in
    // order.
    bool word_start = word_initial(runs, r);
    // A failed syllable keeps its glyphs as they stood at the error, perhaps partly reordered or
    // substituted, and the following ones are still shaped.
    if (!shape_syllable(cx, run.glyphs, *run.kind, word_start)) ++failures;
  }
  glyphs.clear();
  for (auto& run : runs)
    for (auto& g : run.glyphs) {
      // Slots and masks have meaning only within this call, so they are cleared before the glyphs
      // go back.
      g.extra_data = {};
      glyphs.push_back(std::move(g));
    }
  return std::nullopt;
}

}  // namespace zelvar::glyphery::indic
