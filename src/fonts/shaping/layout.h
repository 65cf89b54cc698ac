#pragma once
// The OpenType layout tables (GDEF, GSUB, GPOS) as the shaping engine sees
// them, and the per-table cache that remembers everything read from them.
//
// GDEF is read whole into two class definitions. GSUB and GPOS share one
// model: the script, feature and lookup lists are read eagerly; lookups are
// read the first time a driver asks for one and then kept for the cache's
// lifetime, as are the coverage and class-definition tables, which are shared
// by their position in the table so that subtables pointing at one table share
// one copy. Nothing is ever evicted.
//
// A table_cache and everything it hands out belong to one thread at a time.
// The records borrow the table bytes: the cache holds a keep_alive reference
// to whatever owns them. Readers report the first read_error they meet and
// keep nothing of a failed read; a lookup subtable that fails to read is left
// out of its lookup and the rest of the lookup is kept.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fonts/glyphery/read.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::layout {

using binary::read_error;
using binary::read_result;
using binary::read_scope;

// ---- coverage and class definitions ----

struct range_record {
  uint16_t start_glyph = 0, end_glyph = 0, start_coverage_index = 0;
  static constexpr size_t size = 6;
  static range_record decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), binary::be16(p + 4)};
  }
};

// A format 2 table whose ranges rise without overlapping (as fonts are
// required to store them, and as the reader marks them) is searched by
// trying its first four ranges in turn, then halving the rest; any other is
// scanned in stored order, first match winning, which on ordered ranges
// finds the same one.
struct coverage {
  uint16_t format = 1;
  std::vector<uint16_t> glyph_array;         // format 1, as stored
  std::vector<range_record> range_records;   // format 2, as stored
  bool ranges_ordered = false;
};

struct class_range_record {
  uint16_t start_glyph = 0, end_glyph = 0, class_value = 0;
  static constexpr size_t size = 6;
  static class_range_record decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), binary::be16(p + 4)};
  }
};

struct class_def {
  uint16_t format = 1;
  uint16_t start_glyph = 0;                           // format 1
  std::vector<uint16_t> class_value_array;            // format 1
  std::vector<class_range_record> class_range_records;  // format 2
  bool ranges_ordered = false;                          // as coverage's
};

using coverage_ref = std::shared_ptr<const coverage>;
using class_def_ref = std::shared_ptr<const class_def>;

read_result<coverage> read_coverage(read_scope s);
std::optional<uint16_t> coverage_index(const coverage& c, uint16_t glyph);
size_t coverage_glyph_count(const coverage& c);
read_result<class_def> read_class_def(read_scope s);
// 0 for a glyph the table does not list.
uint16_t glyph_class(const class_def& c, uint16_t glyph);

// ---- GDEF ----

struct glyph_definitions {
  std::optional<class_def> glyph_class_def;
  std::optional<class_def> mark_attach_class_def;
};
read_result<glyph_definitions> read_gdef_table(read_scope s);
// The GDEF glyph class (1 base, 2 ligature, 3 mark, 4 component), 0 when unknown.
uint16_t gdef_glyph_class(const glyph_definitions* gdef, uint16_t glyph);

// ---- script, feature and lookup lists ----

struct lang_sys {
  uint16_t lookup_order = 0;
  uint16_t required_feature_index = 0xFFFF;
  std::vector<uint16_t> feature_indices;
};
struct lang_sys_record {
  tag::tag lang_sys_tag = 0;
  lang_sys sys;
};
struct script_table {
  std::optional<lang_sys> default_lang_sys;
  std::vector<lang_sys_record> lang_sys_records;
};
struct script_record {
  tag::tag script_tag = 0;
  script_table table;
};
struct script_list {
  std::vector<script_record> records;
};
struct feature_table {
  uint16_t feature_params = 0;
  std::vector<uint16_t> lookup_indices;
};
struct feature_record {
  tag::tag feature_tag = 0;
  feature_table table;
};
struct feature_list {
  std::vector<feature_record> records;
};
struct lookup_list {
  read_scope scope;
  std::vector<uint16_t> lookup_offsets;
};
struct layout_lists {
  std::optional<script_list> scripts;
  std::optional<feature_list> features;
  std::optional<lookup_list> lookups;
};

read_result<layout_lists> read_layout_table(read_scope s);

const script_record* script_by_tag(const script_list& l, tag::tag t);
const script_record* script_or_dflt(const script_list& l, tag::tag t);
const lang_sys_record* lang_sys_by_tag(const script_table& s, tag::tag t);
const lang_sys* lang_sys_or_default(const script_table& s, std::optional<tag::tag> t);
// The first record the language system's feature indices reach with tag t;
// bad_index for an index past the feature list, met before the match.
read_result<const feature_record*> feature_by_tag(const layout_lists& l, const lang_sys& sys,
                                                  tag::tag t);
read_result<const feature_record*> feature_by_index(const layout_lists& l, size_t index);

// ---- GSUB subtables ----

struct single_subst {
  uint16_t format = 1;
  coverage_ref cov;
  uint16_t delta_glyph_id = 0;
  std::vector<uint16_t> substitute_glyph_ids;
};
struct multiple_subst {
  coverage_ref cov;
  std::vector<std::vector<uint16_t>> sequences;
};
struct alternate_subst {
  coverage_ref cov;
  std::vector<std::vector<uint16_t>> alternate_sets;
};
struct ligature {
  uint16_t ligature_glyph = 0;
  std::vector<uint16_t> component_glyphs;  // after the covered first glyph
};
struct ligature_subst {
  coverage_ref cov;
  std::vector<std::vector<ligature>> ligature_sets;
};

read_result<std::optional<uint16_t>> single_substitute(const single_subst& s, uint16_t glyph);
read_result<const std::vector<ligature>*> ligature_set_of(const ligature_subst& s, uint16_t glyph);

// ---- contextual subtables (shared by GSUB and GPOS) ----

struct sequence_lookup_record {
  uint16_t sequence_index = 0;
  uint16_t lookup_list_index = 0;
  static constexpr size_t size = 4;
  static sequence_lookup_record decode(const uint8_t* p) { return {binary::be16(p), binary::be16(p + 2)}; }
};
struct sequence_rule {
  std::vector<uint16_t> input_sequence;  // from the second input glyph
  std::vector<sequence_lookup_record> lookup_records;
};
struct chained_sequence_rule {
  std::vector<uint16_t> backtrack_sequence;  // closest glyph first
  std::vector<uint16_t> input_sequence;
  std::vector<uint16_t> lookahead_sequence;
  std::vector<sequence_lookup_record> lookup_records;
};
struct sequence_context {
  uint16_t format = 1;
  coverage_ref cov;                 // formats 1 and 2
  class_def_ref cls;                // format 2
  std::vector<std::optional<std::vector<sequence_rule>>> rule_sets;  // formats 1 and 2
  std::vector<coverage_ref> coverages;                             // format 3
  std::vector<sequence_lookup_record> lookup_records;              // format 3
};
struct chained_sequence_context {
  uint16_t format = 1;
  coverage_ref cov;
  class_def_ref backtrack_class_def, input_class_def, lookahead_class_def;
  std::vector<std::optional<std::vector<chained_sequence_rule>>> rule_sets;
  std::vector<coverage_ref> backtrack_coverages, input_coverages, lookahead_coverages;
  std::vector<sequence_lookup_record> lookup_records;
};
struct reverse_chain_single_subst {
  coverage_ref cov;
  std::vector<coverage_ref> backtrack_coverages, lookahead_coverages;
  std::vector<uint16_t> substitute_glyphs;
};

// ---- GPOS subtables ----

struct adjust {
  int16_t x_placement = 0, y_placement = 0, x_advance = 0, y_advance = 0;
  friend bool operator==(const adjust&, const adjust&) = default;
};
struct anchor {
  int16_t x = 0, y = 0;
  friend bool operator==(const anchor&, const anchor&) = default;
};
using opt_adjust = std::optional<adjust>;
using opt_anchor = std::optional<anchor>;

struct single_pos {
  uint16_t format = 1;
  coverage_ref cov;
  opt_adjust value;                 // format 1
  std::vector<opt_adjust> values;   // format 2
};
struct pair_value_record {
  uint16_t second_glyph = 0;
  opt_adjust first, second;
};
struct pair_pos {
  uint16_t format = 1;
  coverage_ref cov;
  std::vector<std::vector<pair_value_record>> pair_sets;  // format 1
  class_def_ref class_def1, class_def2;                  // format 2
  uint16_t class1_count = 0, class2_count = 0;
  std::vector<std::pair<opt_adjust, opt_adjust>> class_values;  // class-1 major
};
struct entry_exit {
  opt_anchor entry, exit;
};
struct cursive_pos {
  coverage_ref cov;
  std::vector<entry_exit> records;
};
struct mark_record {
  uint16_t mark_class = 0;
  anchor mark_anchor;
};
struct mark_base_pos {
  coverage_ref mark_coverage, base_coverage;
  uint16_t mark_class_count = 0;
  std::vector<mark_record> marks;
  std::vector<std::vector<opt_anchor>> bases;
};
struct mark_lig_pos {
  coverage_ref mark_coverage, ligature_coverage;
  uint16_t mark_class_count = 0;
  std::vector<mark_record> marks;
  std::vector<std::vector<std::vector<opt_anchor>>> ligatures;  // ligature, component, class
};

read_result<opt_adjust> single_value(const single_pos& s, uint16_t glyph);
// none: not found; else the two optional values.
read_result<std::optional<std::pair<opt_adjust, opt_adjust>>> pair_values(const pair_pos& s,
                                                                          uint16_t first,
                                                                          uint16_t second);
// (exit anchor of the first glyph, entry anchor of the second)
read_result<std::optional<std::pair<anchor, anchor>>> cursive_anchors(const cursive_pos& s,
                                                                      uint16_t first,
                                                                      uint16_t second);
// (base anchor, mark anchor)
read_result<std::optional<std::pair<anchor, anchor>>> mark_base_anchors(const mark_base_pos& s,
                                                                        uint16_t base,
                                                                        uint16_t mark);
read_result<std::optional<std::pair<anchor, anchor>>> mark_ligature_anchors(const mark_lig_pos& s,
                                                                            uint16_t ligature,
                                                                            uint16_t mark,
                                                                            uint16_t component);

// ---- lookups and the cache ----

// Kinds in the order of the variant alternatives.
using subst_subtables =
    std::variant<std::vector<single_subst>, std::vector<multiple_subst>, std::vector<alternate_subst>,
                 std::vector<ligature_subst>, std::vector<sequence_context>,
                 std::vector<chained_sequence_context>, std::vector<reverse_chain_single_subst>>;
enum class subst_kind : uint8_t { single, multiple, alternate, ligature, context, chain_context, reverse_chain };

using pos_subtables =
    std::variant<std::vector<single_pos>, std::vector<pair_pos>, std::vector<cursive_pos>,
                 std::vector<mark_base_pos>, std::vector<mark_lig_pos>, std::vector<mark_base_pos>,
                 std::vector<sequence_context>, std::vector<chained_sequence_context>>;
enum class pos_kind : uint8_t { single, pair, cursive, mark_base, mark_lig, mark_mark, context, chain_context };

// The glyphs a lookup may act at: those of its subtables' first coverage
// tables. Every subtable looks the glyph it is applied at up in one before
// it reads or changes anything else (for mark attachment that glyph is the
// mark), so at a glyph outside the set the lookup does nothing and fails
// nothing. A pass tests this one bit before it asks the subtables, and
// passes over a run with no glyph in it at all: most lookups of a font
// (ligatures, marks) touch few of the glyphs of a word.
struct glyph_set {
  std::vector<uint64_t> words;  // bit g % 64 of word g / 64: glyph g
  bool holds(uint16_t g) const {
    const size_t w = g >> 6;
    return w < words.size() && (words[w] >> (g & 63) & 1) != 0;
  }
  void add(const coverage& c);
  void add(const glyph_set& other) {
    if (words.size() < other.words.size()) words.resize(other.words.size());
    for (size_t w = 0; w < other.words.size(); ++w) words[w] |= other.words[w];
  }
};

// The glyphs any lookup of a list or plan may act at: the union of their
// firsts. A run holding none of them passes every lookup unchanged (each
// tests its own set first), so the run skips the lookups altogether. Only
// known once every lookup of the list has been read without error: a list
// with a lookup that fails to read takes the lookups one by one, so that
// it fails where it did.
struct list_firsts {
  enum class state : uint8_t { unknown, known, unusable } s = state::unknown;
  glyph_set glyphs;
};

template <class S>
struct cached_lookup {
  uint16_t lookup_flag = 0;
  S subtables;
  glyph_set firsts;  // of the subtables, filled when the lookup is read
};
using subst_lookup = cached_lookup<subst_subtables>;
using pos_lookup = cached_lookup<pos_subtables>;

// One lookup-list entry of the GSUB selection: the lookup and the feature tag
// it was recorded with.
struct lookup_entry {
  uint16_t lookup_index = 0;
  tag::tag feature_tag = 0;
  friend bool operator==(const lookup_entry&, const lookup_entry&) = default;
};

struct selection_key {
  tag::tag script = 0, language = 0;
  uint64_t mask = 0;
  friend bool operator==(const selection_key&, const selection_key&) = default;
};
struct selection_key_hash {
  size_t operator()(const selection_key& k) const {
    return std::hash<uint64_t>()((uint64_t{k.script} << 32 | k.language) ^ (k.mask * 0x9E3779B97F4A7C15ull));
  }
};

// What a positioning pass applies for one script, language, kerning switch
// and feature mask: the lookups in their order, and the read error that
// stopped the choice after them, if one did. Choosing reads only the
// table's lists, so a pass asked the same again applies the same.
struct position_plan_key {
  tag::tag script = 0, language = 0;
  bool has_language = false, kerning = false;
  uint64_t mask = 0;
  friend bool operator==(const position_plan_key&, const position_plan_key&) = default;
};
struct position_plan_key_hash {
  size_t operator()(const position_plan_key& k) const {
    return std::hash<uint64_t>()((uint64_t{k.script} << 32 | k.language) ^ (k.mask * 0x9E3779B97F4A7C15ull) ^
                                 (uint64_t{k.has_language} << 1 | uint64_t{k.kerning}));
  }
};
struct position_plan {
  std::vector<uint16_t> lookups;
  std::optional<read_error> error;
  list_firsts firsts;
};

struct table_cache {
  layout_lists layout_table;
  // Whatever owns the bytes the layout_table borrows.
  std::shared_ptr<const void> keep_alive;
  std::unordered_map<size_t, coverage_ref> coverage_cache;
  std::unordered_map<size_t, class_def_ref> class_def_cache;
  std::vector<std::shared_ptr<const subst_lookup>> subst_lookups;
  std::vector<std::shared_ptr<const pos_lookup>> pos_lookups;
  // The GSUB selection, filled by the substitution driver: supported feature
  // masks by (script, language, 0), lookup-list indices by (script, language,
  // mask), and the lookup lists themselves (list 0 applies nothing).
  std::unordered_map<selection_key, uint64_t, selection_key_hash> supported_features;
  std::unordered_map<selection_key, size_t, selection_key_hash> lookup_list_index;
  std::vector<std::vector<lookup_entry>> lookup_lists{std::vector<lookup_entry>{}};
  std::vector<list_firsts> lookup_list_firsts;  // by lookup list, as far as asked
  // The mask driver's last choice, (script, language, asked mask) to the
  // list index the two maps above give: nearly every run asks what the one
  // before it asked, and the two searches cost a new text some 180
  // instructions. Kept only when both searches succeeded and no fraction
  // feature was left in, so it answers what the maps would.
  struct mask_choice {
    selection_key key;
    size_t index = 0;
    bool known = false;
  } last_mask_choice;
  // The positioning driver's plans for feature masks.
  std::unordered_map<position_plan_key, position_plan, position_plan_key_hash> position_plans;
};

std::shared_ptr<table_cache> new_table_cache(layout_lists lists,
                                             std::shared_ptr<const void> keep_alive = nullptr);

read_result<coverage_ref> read_coverage_cached(read_scope s, table_cache& cache);
read_result<class_def_ref> read_class_def_cached(read_scope s, table_cache& cache);

read_result<std::shared_ptr<const subst_lookup>> fetch_subst_lookup(const lookup_list& list, table_cache& cache,
                                                                    size_t index);
read_result<std::shared_ptr<const pos_lookup>> fetch_pos_lookup(const lookup_list& list, table_cache& cache,
                                                               size_t index);

// GPOS value records.
read_result<opt_adjust> read_value_record(binary::read_cursor& c, uint16_t value_format);
size_t value_record_size(uint16_t value_format);

}  // namespace zelvar::glyphery::layout
