#pragma once
// Glyph substitution: the shaping buffer's glyph record, the feature
// requests, the shaping errors, and the application of GSUB lookups to a run.
//
// shape_gsub substitutes one run of one font in place, by a feature mask (the
// font's lookups for the masked features, with fractions treated apart) or
// by a custom feature list. Work that depends only on the font, script,
// language and mask (supported features, lookup lists) is cached in the
// font's GSUB table_cache. Every lookup makes one pass over its range, and a
// pass is linear in the run whatever it inserts or removes (glyph_buffer).
// The first error ends the call; substitutions already made stay, and glyph
// ids the font lacks are reset to glyph 0 in every case, keeping their
// characters so that no text is lost.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fonts/shaping/context.h"
#include "fonts/shaping/glyph_buffer.h"
#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::gsub {

using layout::read_error;
using layout::read_result;

enum class variation_selector : uint8_t { vs01, vs02, vs03, vs15, vs16 };

// Char: mapped from the character c; Direct: set by a substitution or a reset.
struct glyph_origin {
  bool is_char = false;
  char32_t c = 0;
  static glyph_origin from_char(char32_t c) { return {true, c}; }
  static glyph_origin direct() { return {}; }
  friend bool operator==(const glyph_origin&, const glyph_origin&) = default;
};

// ---- feature masks ----

struct feature_mask {
  uint64_t bits = 0;
  static constexpr uint64_t defined = (uint64_t{1} << 45) - 1;
  // A stored mask keeps only the defined bits.
  static feature_mask from_stored(uint64_t v) { return {v & defined}; }
  static feature_mask default_mask();
  bool contains(feature_mask m) const { return (bits & m.bits) == m.bits; }
  feature_mask operator|(feature_mask o) const { return {bits | o.bits}; }
  feature_mask operator&(feature_mask o) const { return {bits & o.bits}; }
  friend bool operator==(const feature_mask&, const feature_mask&) = default;
};

// Bit numbers of the mask.
enum feature_bit : uint8_t {
  abvf, abvs, afrc, akhn, blwf, blws, c2sc, calt, ccmp, cfar, cjct, clig, dlig, fina, fin2, fin3,
  frac, half, haln, hlig, init, isol, liga, lnum, locl, medi, med2, mset, nukt, onum, ordn, pnum,
  pref, pres, pstf, psts, rclt, rkrf, rlig, rphf, smcp, tnum, vatu, vrt2_or_vert, zero,
};
constexpr size_t feature_bit_count = 45;
inline feature_mask bit(feature_bit b) { return {uint64_t{1} << b}; }

// The bit of a tag ('vert' and 'vrt2' both give VRT2_OR_VERT); empty for others.
feature_mask feature_mask_bit(tag::tag t);
// The tag of a single-bit mask ('vrt2' for VRT2_OR_VERT); none otherwise.
std::optional<tag::tag> feature_mask_tag(feature_mask m);
// "CALT | CCMP", "(empty)", with "0x.." for undefined bits; for debugging.
std::string to_text(feature_mask m);

// What a complex-script shaper keeps on each glyph: its positional form
// feature (Arabic, Syriac) or the features that may still act on it (Indic,
// Khmer). A multiple substitution copies it to the glyphs it inserts.
struct script_data {
  enum class kind : uint8_t { none, arabic, syriac, khmer, indic };
  kind k = kind::none;
  tag::tag form = 0;
  feature_mask mask;
  // Indic: the glyph's place in its syllable (a syllable_slot), absent
  // until the shaper's initial reordering sets it.
  std::optional<uint8_t> slot;
  // Arabic and Syriac: the character's joining type and (Syriac) group,
  // taken before 'ccmp' so that copies and ligatures keep them.
  uint8_t joining_type = 0;
  uint8_t joining_group = 0;
  friend bool operator==(const script_data&, const script_data&) = default;
};

// The places of a glyph in an Indic syllable, in the order initial
// reordering sorts by; the reph position of a script compares on it too.
enum class syllable_slot : uint8_t {
  ra_to_become_reph, prebase_matra, prebase_consonant, syllable_base, after_main, abovebase_consonant,
  before_subjoined, belowbase_consonant, after_subjoined, before_post, postbase_consonant, after_post,
  final_consonant, smvd,
};
// The extra data a ligature keeps when it absorbs a component: the Indic
// pair (mask, slot) from whichever glyph carries the syllable's structure;
// every other kind keeps its own.
void merge_ligature_data(script_data& first, const script_data& absorbed);

struct raw_glyph {
  // The characters the glyph stands for, in text order (a few held inline).
  std::u32string unicodes;
  uint16_t glyph_index = 0;
  // After or between a ligature's components: how many components precede it.
  uint16_t liga_component_pos = 0;
  glyph_origin origin;
  bool small_caps = false;
  bool multi_subst_dup = false;
  bool is_vert_alt = false;
  bool fake_bold = false;
  bool fake_italic = false;
  std::optional<variation_selector> variation;
  script_data extra_data;
};

// Which glyphs a shaper lets a lookup act on, asked only about glyphs the
// lookup's own skip rule keeps, and only at the position the pass stands on
// (components and context further along are matched by the skip rule alone).
// The selectors are the shapers' numbering of their basic features.
struct glyph_predicate {
  enum class kind : uint8_t { every, form, khmer_selector, indic_selector, indic_feature };
  kind k = kind::every;
  tag::tag t = 0;          // form: the wanted form tag; indic_feature: the feature
  bool all_forms = false;  // form: the shaper wants every glyph this time
  uint8_t selector = 0;

  static glyph_predicate form_is(tag::tag form, bool all_forms) { return {kind::form, form, all_forms, 0}; }
  // 2 PREF, 3 BLWF, 4 ABVF, 6 CFAR; other selectors accept every glyph.
  static glyph_predicate khmer(uint8_t selector) { return {kind::khmer_selector, 0, false, selector}; }
  // 3 RPHF, 5 PREF, 6 BLWF, 8 HALF, 9 PSTF; other selectors accept every glyph.
  static glyph_predicate indic(uint8_t selector) { return {kind::indic_selector, 0, false, selector}; }
  // 'init' accepts only glyphs masked INIT; other features every glyph.
  static glyph_predicate indic_feature(tag::tag feature) { return {kind::indic_feature, feature, false, 0}; }
  bool accepts(const raw_glyph& g) const;
};

struct feature_info {
  tag::tag feature_tag = 0;
  std::optional<size_t> alternate;  // 0-based; absent means the first
  friend bool operator==(const feature_info&, const feature_info&) = default;
};
using feature_request = std::variant<feature_mask, std::vector<feature_info>>;

// The default mask as a request.
feature_request default_feature_selection();
// The entry of a bit set in the mask (its tag, no alternate); none for a
// clear bit or an index past the defined bits.
std::optional<feature_info> mask_bit_feature_info(feature_mask m, size_t bit_index);

// ---- errors ----

enum class shaper_error : uint8_t {
  empty_buffer,
  missing_base_consonant,
  missing_dotted_circle,
  missing_tags,
  unexpected_glyph_origin,
};
std::string_view message(shaper_error e);

struct shape_error {
  std::variant<shaper_error, read_error> kind;
  std::string message() const;
};

using buffer = glyph_buffer<raw_glyph>;
context::glyph_view view(const buffer& b);

// The largest run a substitution may grow to: 32 times the input, plus 8,192.
size_t growth_limit(size_t input_length);

// ---- per-position substitutions ----

// Without GDEF glyph classes a ligature marks every later glyph of the run
// with its component count; a contextual pass forming many ligatures would
// rewrite the rest of the run for each. It owes the marking instead: the
// glyphs from `from` on are owed `value`, and an edit at or past `from`
// first pays what lies before it, so each glyph is written about once.
struct deferred_tail {
  bool active = false;
  uint16_t value = 0;
  size_t from = 0;
  void restart(size_t pos, uint16_t v) { *this = {true, v, pos}; }
  void pay(buffer& buf, size_t to);
  void before_erase(buffer& buf, size_t pos);
  void before_insert(buffer& buf, size_t pos);
  void before_write(buffer& buf, size_t pos) {
    if (active && pos >= from) pay(buf, pos + 1);
  }
  void finish(buffer& buf) {
    pay(buf, buf.size());
    active = false;
  }
};

// none: no subtable covers the glyph; else how many glyphs now stand at i
// (0: removed). limit_exceeded when the buffer is at its limit.
read_result<std::optional<size_t>> apply_multiple_subst(const std::vector<layout::multiple_subst>& subtables,
                                                        size_t i, buffer& buf, deferred_tail* tail = nullptr);
struct ligature_applied {
  size_t absorbed = 0;  // components absorbed
  size_t stepped = 0;   // ignored glyphs stepped over
};
// With mark_following false the caller marks the glyphs after the ligature
// itself (the pass does it lazily; see gsub.cpp). With a tail (only for
// fonts without glyph classes) the marking is owed to it.
read_result<std::optional<ligature_applied>> apply_ligature_subst(
    const layout::glyph_definitions* gdef, const std::vector<layout::ligature_subst>& subtables,
    const context::match_flags& flags, size_t i, buffer& buf, bool mark_following = true,
    deferred_tail* tail = nullptr);
size_t form_ligature(const layout::ligature& lig, const context::match_flags& flags,
                     const layout::glyph_definitions* gdef, size_t i, buffer& buf, bool mark_following = true,
                     deferred_tail* tail = nullptr);

// ---- lookups over a range ----

struct gsub_table {
  layout::table_cache& cache;
  const layout::glyph_definitions* gdef = nullptr;
};

// The matched range's new length and the change in glyph count; none when the
// rule's input could not be found again.
read_result<std::optional<std::pair<size_t, ptrdiff_t>>> apply_subst_context(
    const gsub_table& t, unsigned budget, tag::tag feature, const context::match_flags& outer,
    const context::matched_rule& rule, size_t start, buffer& buf, deferred_tail* tail = nullptr);

// One lookup over [start, start + length) with the given alternate, acting
// only where the predicate accepts the glyph; the new length.
read_result<size_t> apply_lookup(const gsub_table& t, size_t lookup_index, tag::tag feature, size_t alternate,
                                 buffer& buf, size_t start, size_t length, const glyph_predicate& pred = {});
read_result<size_t> apply_lookup_list(const gsub_table& t, const std::vector<layout::lookup_entry>& list,
                                      buffer& buf, size_t start, size_t length);

// The shapers' road: every lookup of the list for (script, language, mask),
// in list order over all the glyphs, each acting only where the predicate
// made for its recorded feature tag accepts the glyph. The glyphs keep
// every change made before an error.
read_result<bool> apply_shaper_lookups(const gsub_table& t, tag::tag script, std::optional<tag::tag> lang,
                                       feature_mask mask, std::vector<raw_glyph>& glyphs,
                                       const std::function<glyph_predicate(tag::tag)>& pred);

// ---- selection and entry ----

read_result<feature_mask> supported_feature_mask(layout::table_cache& cache, tag::tag script,
                                                 std::optional<tag::tag> lang);
read_result<size_t> mask_lookup_list_index(layout::table_cache& cache, tag::tag script,
                                           std::optional<tag::tag> lang, feature_mask mask);
// Whether the font offers every feature of the mask for the script and language.
binary::basic_result<bool, shape_error> has_gsub_features(layout::table_cache& cache, tag::tag script,
                                                          std::optional<tag::tag> lang, feature_mask mask);

// The fraction in a span: (numerator start, last denominator digit), as
// offsets from the span's start.
std::optional<std::pair<size_t, size_t>> find_fraction_span(const buffer& buf, size_t start);

std::optional<shape_error> shape_gsub(uint16_t dotted_circle, layout::table_cache& cache,
                                      const layout::glyph_definitions* gdef, tag::tag script,
                                      std::optional<tag::tag> lang, const feature_request& features,
                                      uint16_t glyph_count, std::vector<raw_glyph>& glyphs);

// Whether the feature (the first of the system's features with the tag)
// would substitute at glyph `index` of the sequence; nothing is changed.
read_result<bool> feature_would_apply(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                      const layout::lang_sys& sys, tag::tag feature,
                                      const std::vector<raw_glyph>& glyphs, size_t index);

void remove_joiner_glyphs(std::vector<raw_glyph>& glyphs);
// Glyph ids not below the font's glyph count become glyph 0, keeping their characters.
void reset_missing_glyphs(std::vector<raw_glyph>& glyphs, uint16_t glyph_count);

}  // namespace zelvar::glyphery::gsub
