/*
 * Reads the OpenType layout tables and answers look-ups on them. The parse functions work on a
 * cursor and leave by a failure; the public readers wrap them in catch_read and return a result
 * instead. Script, feature and lookup lists are read up front, but a lookup's subtables are parsed
 * at its first use and kept in the table cache, as are the coverage and class tables they point
 * to. The query functions then work on the parsed structures: a coverage index comes first, and
 * with it the entry in the parallel array, checked against that array's length.
 */
#include "fonts/shaping/layout.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace zelvar::glyphery::layout {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;

namespace {

std::vector<uint16_t> u16s(read_cursor& c, size_t n) { return c.array<uint16_t>(n).to_vector(); }

// A list entry of six bytes, a four-byte tag and a two-byte offset. What the offset counts from
// depends on the list holding it.
struct tag_offset {
  uint32_t t = 0;
  uint16_t offset = 0;
  static constexpr size_t size = 6;
  static tag_offset decode(const uint8_t* p) { return {binary::be32(p), binary::be16(p + 4)}; }
};

// ---- coverage and class definitions (throwing forms) ----

// Whether each range is well formed and ends before the next one starts.
template <class Range>
bool ranges_rise(const std::vector<Range>& ranges) {
  for (size_t k = 0; k < ranges.size(); ++k) {
    if (ranges[k].start_glyph > ranges[k].end_glyph) return false;
    // Touching is allowed, sharing a glyph is not: 5-9 then 10-12 rise, 5-9 then 9-12 do not.
    if (k > 0 && ranges[k - 1].end_glyph >= ranges[k].start_glyph) return false;
  }
  return true;
}

// The range holding the glyph: over ordered ranges the first few are
// tried in turn (fonts number the glyphs of common text low, so that is
// where most look-ups end) and the rest halved; else the first in stored
// order.
template <class Range>
const Range* range_holding(const std::vector<Range>& ranges, bool ordered, uint16_t glyph) {
  if (ordered) {
    constexpr size_t tried_in_turn = 4;
    auto it = ranges.begin();
    // Skips ranges that end before the glyph. With ranges ending at 9, 20 and 30 and glyph 15, one
    // is skipped and the search stops at the second.
    for (size_t k = 0; k < tried_in_turn && it != ranges.end() && it->end_glyph < glyph; ++k) ++it;
    // Still below the glyph after the four tries, so the halving starts from here and not from the
    // beginning.
    if (it != ranges.end() && it->end_glyph < glyph)
      it = std::lower_bound(it, ranges.end(), glyph, [](const Range& r, uint16_t g) { return r.end_glyph < g; });
    // Ordered ranges do not overlap, so the first one ending at or after the glyph is the only
    // candidate; if it starts later, the glyph lies in a gap. The pointer refers into the caller's
    // vector.
    return it != ranges.end() && it->start_glyph <= glyph ? &*it : nullptr;
  }
  // Unordered ranges may overlap, and then the stored order decides which one wins.
  for (const auto& r : ranges)
    if (r.start_glyph <= glyph && glyph <= r.end_glyph) return &r;
  return nullptr;
}

coverage parse_coverage(read_scope s) {
  read_cursor c = s.cursor();
  coverage cov;
  cov.format = c.u16();
  if (cov.format == 1) {
    // The glyph ids are kept as stored. coverage_index searches them by halving, which relies on
    // their rising order.
    cov.glyph_array = u16s(c, c.u16());
  } else if (cov.format == 2) {
    cov.range_records = c.array<range_record>(c.u16()).to_vector();
    // A range running backwards refuses the whole table, while ranges out of order only clear the
    // flag and make look-ups go through them one by one.
    for (const auto& r : cov.range_records) c.check(r.start_glyph <= r.end_glyph);
    cov.ranges_ordered = ranges_rise(cov.range_records);
  } else {
    fail(read_error::bad_version);
  }
  return cov;
}

class_def parse_class_def(read_scope s) {
  read_cursor c = s.cursor();
  class_def cd;
  cd.format = c.u16();
  if (cd.format == 1) {
    cd.start_glyph = c.u16();
    cd.class_value_array = u16s(c, c.u16());
  } else if (cd.format == 2) {
    size_t count = c.u16();
    // Fonts in the wild announce more ranges than they hold: read the whole
    // records that are there.
    count = std::min(count, c.remaining() / class_range_record::size);
    // The division rounds down, so a record cut off by the end of the data is left out.
    cd.class_range_records = c.array<class_range_record>(count).to_vector();
    // Backwards ranges are tolerated here, unlike in a coverage: they make the flag false, and in
    // the plain scan they match no glyph.
    cd.ranges_ordered = ranges_rise(cd.class_range_records);
  } else {
    fail(read_error::bad_version);
  }
  return cd;
}

coverage_ref cov_at(const read_scope& base, uint16_t offset, table_cache& cache) {
  // Bridges the cached readers, which return a result, to the parse functions, which return plain
  // values. The offset counts from the start of the subtable.
  return read_coverage_cached(base.offset(offset), cache).take();
}
class_def_ref cd_at(const read_scope& base, uint16_t offset, table_cache& cache) {
  return read_class_def_cached(base.offset(offset), cache).take();
}
std::vector<coverage_ref> covs_at(const read_scope& base, read_cursor& c, size_t n, table_cache& cache) {
  std::vector<coverage_ref> out;
  for (uint16_t o : c.array<uint16_t>(n)) out.push_back(cov_at(base, o, cache));
  return out;
}

// ---- lists ----

lang_sys parse_lang_sys(read_scope s) {
  read_cursor c = s.cursor();
  // The three fixed fields take six bytes; the feature indices come after them.
  if (c.remaining() < 6) fail(read_error::bad_eof);
  lang_sys l;
  l.lookup_order = c.u16();
  l.required_feature_index = c.u16();
  l.feature_indices = u16s(c, c.u16());
  return l;
}

script_table parse_script_table(read_scope s) {
  read_cursor c = s.cursor();
  script_table t;
  uint16_t def = c.u16();
  // Offset 0 means there is no default language system. The offsets here count from the script
  // table, not from the list that holds it.
  if (def != 0) t.default_lang_sys = parse_lang_sys(s.offset(def));
  for (tag_offset r : c.array<tag_offset>(c.u16()))
    t.lang_sys_records.push_back({r.t, parse_lang_sys(s.offset(r.offset))});
  return t;
}

script_list parse_script_list(read_scope s) {
  read_cursor c = s.cursor();
  script_list l;
  for (tag_offset r : c.array<tag_offset>(c.u16()))
    l.records.push_back({r.t, parse_script_table(s.offset(r.offset))});
  return l;
}

feature_list parse_feature_list(read_scope s) {
  read_cursor c = s.cursor();
  feature_list l;
  for (tag_offset r : c.array<tag_offset>(c.u16())) {
    read_cursor f = s.offset(r.offset).cursor();
    // Four bytes cover the parameters field and the count of lookup indices.
    if (f.remaining() < 4) fail(read_error::bad_eof);
    feature_table t;
    t.feature_params = f.u16();
    t.lookup_indices = u16s(f, f.u16());
    l.records.push_back({r.t, std::move(t)});
  }
  return l;
}

lookup_list parse_lookup_list(read_scope s) {
  read_cursor c = s.cursor();
  lookup_list l;
  // Only the offsets are read now. The scope is kept because fetch_lookup resolves them later, so
  // the bytes behind it must outlive this list.
  l.scope = s;
  l.lookup_offsets = u16s(c, c.u16());
  return l;
}

// ---- GSUB subtables ----

single_subst parse_single_subst(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  single_subst t;
  t.format = c.u16();
  if (t.format != 1 && t.format != 2) fail(read_error::bad_version);
  t.cov = cov_at(s, c.u16(), cache);
  // Format 1 has one difference for all covered glyphs, format 2 one substitute for each coverage
  // index.
  if (t.format == 1) t.delta_glyph_id = c.u16();
  else t.substitute_glyph_ids = u16s(c, c.u16());
  return t;
}

// A table of glyph-id arrays at offsets from the subtable (sequences,
// alternate sets); empty arrays refused when `nonempty`.
std::vector<std::vector<uint16_t>> parse_glyph_sets(read_scope s, read_cursor& c, bool nonempty) {
  std::vector<std::vector<uint16_t>> out;
  for (uint16_t o : c.array<uint16_t>(c.u16())) {
    // Each set is read through its own cursor, from an offset counted from s, so the caller's
    // cursor moves only over the offset array.
    read_cursor g = s.offset(o).cursor();
    uint16_t n = g.u16();
    if (nonempty && n == 0) fail(read_error::bad_value);
    out.push_back(u16s(g, n));
  }
  return out;
}

// Multiple and alternate substitution share one layout: format 1, a
// coverage and glyph sets by coverage index.
template <class T>
T parse_set_subst(read_scope s, table_cache& cache, bool nonempty) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  // Coverage and sets are read in separate statements, because both take from the same cursor and
  // the coverage offset comes first.
  coverage_ref cov = cov_at(s, c.u16(), cache);
  return T{cov, parse_glyph_sets(s, c, nonempty)};
}

ligature_subst parse_ligature_subst(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  ligature_subst t;
  t.cov = cov_at(s, c.u16(), cache);
  for (uint16_t so : c.array<uint16_t>(c.u16())) {
    // Offsets nest: a set's offset counts from the subtable, a ligature's from its set.
    read_scope set_scope = s.offset(so);
    read_cursor sc = set_scope.cursor();
    std::vector<ligature> set;
    for (uint16_t lo : sc.array<uint16_t>(sc.u16())) {
      read_cursor lc = set_scope.offset(lo).cursor();
      if (lc.remaining() < 4) fail(read_error::bad_eof);
      ligature l;
      l.ligature_glyph = lc.u16();
      uint16_t count = lc.u16();
      // The count includes the first glyph, which the coverage already names, so a count of 3 is
      // followed by two ids. Zero has to be refused, since count - 1u would wrap to a huge length.
      if (count == 0) fail(read_error::bad_value);
      l.component_glyphs = u16s(lc, count - 1u);
      set.push_back(std::move(l));
    }
    t.ligature_sets.push_back(std::move(set));
  }
  return t;
}

// ---- contextual subtables ----

std::vector<sequence_lookup_record> lookup_records(read_cursor& c, size_t n) {
  return c.array<sequence_lookup_record>(n).to_vector();
}

template <class Rule, class ReadRule>
std::vector<std::optional<std::vector<Rule>>> parse_rule_sets(read_scope s, read_cursor& c, ReadRule read_rule) {
  std::vector<std::optional<std::vector<Rule>>> sets;
  for (uint16_t o : c.array<uint16_t>(c.u16())) {
    // An absent set keeps an empty place in the vector, since sets are found by position and
    // dropping one would shift all later ones.
    if (o == 0) {
      sets.emplace_back();
      continue;
    }
    read_scope set_scope = s.offset(o);
    read_cursor sc = set_scope.cursor();
    std::vector<Rule> rules;
    for (uint16_t ro : sc.array<uint16_t>(sc.u16())) {
      read_cursor rc = set_scope.offset(ro).cursor();
      rules.push_back(read_rule(rc));
    }
    sets.emplace_back(std::move(rules));
  }
  return sets;
}

sequence_rule parse_sequence_rule(read_cursor& c) {
  sequence_rule r;
  // Both counts stand before the two arrays here, so they are read together; in the chained form
  // each count stands right before its own array.
  uint16_t glyphs = c.u16();
  uint16_t lookups = c.u16();
  if (glyphs == 0) fail(read_error::bad_value);
  // The first input glyph is matched before a rule is tried and is not stored, so three glyphs
  // leave two ids. A count of zero was refused above, as subtracting would wrap.
  r.input_sequence = u16s(c, glyphs - 1u);
  r.lookup_records = lookup_records(c, lookups);
  return r;
}

chained_sequence_rule parse_chained_rule(read_cursor& c) {
  chained_sequence_rule r;
  // The arrays lie one after another and each starts where the last one ended, so the statements
  // must keep this order.
  r.backtrack_sequence = u16s(c, c.u16());
  uint16_t input = c.u16();
  if (input == 0) fail(read_error::bad_value);
  r.input_sequence = u16s(c, input - 1u);
  r.lookahead_sequence = u16s(c, c.u16());
  r.lookup_records = lookup_records(c, c.u16());
  return r;
}

sequence_context parse_context(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  sequence_context t;
  t.format = c.u16();
  if (t.format == 1) {
    t.cov = cov_at(s, c.u16(), cache);
    t.rule_sets = parse_rule_sets<sequence_rule>(s, c, parse_sequence_rule);
  } else if (t.format == 2) {
    // Format 2 has the same layout for its rules as format 1, but the numbers in them are classes
    // and the sets are found by class.
    t.cov = cov_at(s, c.u16(), cache);
    t.cls = cd_at(s, c.u16(), cache);
    t.rule_sets = parse_rule_sets<sequence_rule>(s, c, parse_sequence_rule);
  } else if (t.format == 3) {
    uint16_t glyphs = c.u16();
    uint16_t lookups = c.u16();
    // At least one coverage must exist, because first_coverage takes the front of this list
    // without looking at its length.
    if (glyphs == 0) fail(read_error::bad_value);
    t.coverages = covs_at(s, c, glyphs, cache);
    t.lookup_records = lookup_records(c, lookups);
  } else {
    fail(read_error::bad_version);
  }
  return t;
}

chained_sequence_context parse_chain_context(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  chained_sequence_context t;
  t.format = c.u16();
  if (t.format == 1) {
    t.cov = cov_at(s, c.u16(), cache);
    t.rule_sets = parse_rule_sets<chained_sequence_rule>(s, c, parse_chained_rule);
  } else if (t.format == 2) {
    t.cov = cov_at(s, c.u16(), cache);
    // Three separate class tables: the same glyph may have one class as input and another before
    // or after it.
    t.backtrack_class_def = cd_at(s, c.u16(), cache);
    t.input_class_def = cd_at(s, c.u16(), cache);
    t.lookahead_class_def = cd_at(s, c.u16(), cache);
    t.rule_sets = parse_rule_sets<chained_sequence_rule>(s, c, parse_chained_rule);
  } else if (t.format == 3) {
    t.backtrack_coverages = covs_at(s, c, c.u16(), cache);
    uint16_t input = c.u16();
    // As in parse_context, the first input coverage must exist for first_coverage.
    if (input == 0) fail(read_error::bad_value);
    t.input_coverages = covs_at(s, c, input, cache);
    t.lookahead_coverages = covs_at(s, c, c.u16(), cache);
    t.lookup_records = lookup_records(c, c.u16());
  } else {
    fail(read_error::bad_version);
  }
  return t;
}

reverse_chain_single_subst parse_reverse_chain(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  reverse_chain_single_subst t;
  t.cov = cov_at(s, c.u16(), cache);
  t.backtrack_coverages = covs_at(s, c, c.u16(), cache);
  t.lookahead_coverages = covs_at(s, c, c.u16(), cache);
  t.substitute_glyphs = u16s(c, c.u16());
  // There must be one substitute for each covered glyph: ranges 3-5 and 9-9 cover four glyphs and
  // need four entries.
  c.check(coverage_glyph_count(*t.cov) == t.substitute_glyphs.size());
  return t;
}

// ---- GPOS subtables ----

uint16_t value_format(read_cursor& c) {
  uint16_t f = c.u16();
  // Only the low eight bits describe fields. A higher bit would be ignored by both the reader and
  // the size count, so it is refused here.
  if (f & 0xFF00) fail(read_error::bad_value);
  return f;
}

opt_adjust value_record(read_cursor& c, uint16_t format) { return read_value_record(c, format).take(); }

anchor parse_anchor(read_scope s) {
  read_cursor c = s.cursor();
  uint16_t f = c.u16();
  // All three formats begin with the two coordinates, which are all that is kept; whatever formats
  // 2 and 3 add is not read.
  if (f < 1 || f > 3) fail(read_error::bad_version);
  anchor a;
  a.x = c.i16();
  a.y = c.i16();
  return a;
}
opt_anchor anchor_at(const read_scope& base, uint16_t offset) {
  // Offset 0 is an anchor left out on purpose, which the queries report as no attachment and not
  // as an error.
  if (offset == 0) return std::nullopt;
  return parse_anchor(base.offset(offset));
}

single_pos parse_single_pos(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  single_pos t;
  t.format = c.u16();
  if (t.format != 1 && t.format != 2) fail(read_error::bad_version);
  uint16_t cov = c.u16();
  // The format word has to be known before any value, since it sets how many bytes each value
  // takes.
  uint16_t vf = value_format(c);
  t.cov = cov_at(s, cov, cache);
  // Format 1 gives all covered glyphs one value; format 2 has one for each coverage index, all in
  // the same value format.
  if (t.format == 1) {
    t.value = value_record(c, vf);
  } else {
    uint16_t n = c.u16();
    for (uint16_t i = 0; i < n; ++i) t.values.push_back(value_record(c, vf));
  }
  return t;
}

pair_pos parse_pair_pos(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  pair_pos t;
  t.format = c.u16();
  if (t.format != 1 && t.format != 2) fail(read_error::bad_version);
  uint16_t cov = c.u16();
  uint16_t vf1 = value_format(c);
  uint16_t vf2 = value_format(c);
  t.cov = cov_at(s, cov, cache);
  if (t.format == 1) {
    for (uint16_t o : c.array<uint16_t>(c.u16())) {
      // Each first glyph has its own pair set, whose offset counts from the subtable; the value
      // formats are shared by all of them.
      read_cursor pc = s.offset(o).cursor();
      uint16_t n = pc.u16();
      std::vector<pair_value_record> set;
      set.reserve(n);
      for (uint16_t i = 0; i < n; ++i) {
        pair_value_record r;
        r.second_glyph = pc.u16();
        r.first = value_record(pc, vf1);
        r.second = value_record(pc, vf2);
        set.push_back(r);
      }
      t.pair_sets.push_back(std::move(set));
    }
  } else {
    uint16_t cd1 = c.u16(), cd2 = c.u16();
    t.class1_count = c.u16();
    t.class2_count = c.u16();
    t.class_def1 = cd_at(s, cd1, cache);
    t.class_def2 = cd_at(s, cd2, cache);
    // The cast makes the multiplication unsigned and wide: two 16-bit counts would otherwise be
    // multiplied as int, which 65535 times 65535 overflows.
    size_t pairs = size_t{t.class1_count} * t.class2_count;
    size_t rec = value_record_size(vf1) + value_record_size(vf2);
    // Two empty value formats make every pair an absent value; nothing is
    // stored for them, whatever the class counts say.
    if (rec == 0) return t;
    // Checked before the reserve, so that false class counts cannot ask for memory the table does
    // not back up. With 100 by 100 classes and two bytes a pair, 20000 bytes must remain. Dividing
    // avoids a product that could overflow.
    if (pairs > c.remaining() / rec) fail(read_error::bad_eof);
    t.class_values.reserve(pairs);
    for (size_t i = 0; i < pairs; ++i) {
      // Two statements, because the order in which call arguments are evaluated is not fixed and
      // the first value lies first in the data.
      opt_adjust a = value_record(c, vf1);
      opt_adjust b = value_record(c, vf2);
      t.class_values.emplace_back(a, b);
    }
  }
  return t;
}

cursive_pos parse_cursive_pos(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  cursive_pos t;
  t.cov = cov_at(s, c.u16(), cache);
  // Two offsets for each record, so a count of 3 reads six numbers. Either anchor of a record may
  // be absent.
  auto offsets = c.array<uint16_t>(size_t{c.u16()} * 2);
  for (size_t i = 0; i + 1 < offsets.len(); i += 2)
    t.records.push_back({anchor_at(s, offsets[i]), anchor_at(s, offsets[i + 1])});
  return t;
}

std::vector<mark_record> parse_mark_array(read_scope s) {
  read_cursor c = s.cursor();
  std::vector<mark_record> out;
  uint16_t n = c.u16();
  // Each mark has a class and an anchor offset counted from the start of this array. The anchor is
  // read without a test for 0, as a mark must have one.
  auto recs = c.array<uint16_t>(size_t{n} * 2);
  for (size_t i = 0; i + 1 < recs.len(); i += 2)
    out.push_back({recs[i], parse_anchor(s.offset(recs[i + 1]))});
  return out;
}

// A count, then that many rows of `classes` anchor offsets, relative to `s`.
std::vector<std::vector<opt_anchor>> parse_anchor_matrix(read_scope s, uint16_t classes) {
  read_cursor c = s.cursor();
  uint16_t n = c.u16();
  // The matrix lies row by row: with two classes, row 1 class 0 is number 2. Each row gets exactly
  // one entry per class, empty where the offset is 0.
  auto offsets = c.array<uint16_t>(size_t{n} * classes);
  std::vector<std::vector<opt_anchor>> out(n);
  for (size_t r = 0; r < n; ++r)
    for (size_t k = 0; k < classes; ++k) out[r].push_back(anchor_at(s, offsets[r * classes + k]));
  return out;
}

mark_base_pos parse_mark_base_pos(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  mark_base_pos t;
  // The header fields are taken in stored order before any of the tables they point to. The class
  // count must be known before the base array, because it is the width of that array's rows.
  uint16_t mc = c.u16(), bc = c.u16();
  t.mark_class_count = c.u16();
  uint16_t ma = c.u16(), ba = c.u16();
  t.mark_coverage = cov_at(s, mc, cache);
  t.base_coverage = cov_at(s, bc, cache);
  t.marks = parse_mark_array(s.offset(ma));
  t.bases = parse_anchor_matrix(s.offset(ba), t.mark_class_count);
  return t;
}

mark_lig_pos parse_mark_lig_pos(read_scope s, table_cache& cache) {
  read_cursor c = s.cursor();
  if (c.u16() != 1) fail(read_error::bad_version);
  mark_lig_pos t;
  uint16_t mc = c.u16(), lc = c.u16();
  t.mark_class_count = c.u16();
  uint16_t ma = c.u16(), la = c.u16();
  t.mark_coverage = cov_at(s, mc, cache);
  t.ligature_coverage = cov_at(s, lc, cache);
  t.marks = parse_mark_array(s.offset(ma));
  // One level deeper than for bases: each ligature has a matrix of its own, with a row for each
  // component, and its offset counts from the ligature array.
  read_scope lig_array = s.offset(la);
  read_cursor ac = lig_array.cursor();
  for (uint16_t o : ac.array<uint16_t>(ac.u16()))
    t.ligatures.push_back(parse_anchor_matrix(lig_array.offset(o), t.mark_class_count));
  return t;
}

// ---- lookup fetching ----

// GSUB lookup type to kind (-1: extension, -2: unknown).
int subst_kind_of(uint16_t type) {
  // The kind is the place of the subtable list in the variant, so type 4 becomes 3. Type 8 closes
  // the gap left by the extension type and becomes 6.
  if (type >= 1 && type <= 6) return type - 1;
  if (type == 7) return -1;
  if (type == 8) return 6;
  return -2;
}
int pos_kind_of(uint16_t type) {
  // Positioning types 1 to 8 map straight to 0 to 7, and type 9 is the extension.
  if (type >= 1 && type <= 8) return type - 1;
  if (type == 9) return -1;
  return -2;
}

template <class S, size_t I>
void read_into(S& subtables, int kind, const read_scope& s, table_cache& cache) {
  // Turns the kind, known only at run time, into a compile-time index by trying I, I + 1 and so
  // on. The order of the variant's alternatives must therefore agree with the numbers
  // subst_kind_of and pos_kind_of return.
  if constexpr (I < std::variant_size_v<S>) {
    if (static_cast<int>(I) != kind) return read_into<S, I + 1>(subtables, kind, s, cache);
    // Emplacing would empty the list, so it is done only when another kind is active; later
    // subtables of the same lookup join those already read.
    if (subtables.index() != I) subtables.template emplace<I>();
    auto& v = std::get<I>(subtables);
    using T = typename std::decay_t<decltype(v)>::value_type;
    // The element type of the chosen list picks the parser. Alternate sets must not be empty,
    // while the sequences of a multiple substitution may be.
    auto r = catch_read([&]() -> T {
      if constexpr (std::is_same_v<T, single_subst>) return parse_single_subst(s, cache);
      else if constexpr (std::is_same_v<T, multiple_subst>) return parse_set_subst<multiple_subst>(s, cache, false);
      else if constexpr (std::is_same_v<T, alternate_subst>) return parse_set_subst<alternate_subst>(s, cache, true);
      else if constexpr (std::is_same_v<T, ligature_subst>) return parse_ligature_subst(s, cache);
      else if constexpr (std::is_same_v<T, sequence_context>) return parse_context(s, cache);
      else if constexpr (std::is_same_v<T, chained_sequence_context>) return parse_chain_context(s, cache);
      else if constexpr (std::is_same_v<T, reverse_chain_single_subst>) return parse_reverse_chain(s, cache);
      else if constexpr (std::is_same_v<T, single_pos>) return parse_single_pos(s, cache);
      else if constexpr (std::is_same_v<T, pair_pos>) return parse_pair_pos(s, cache);
      else if constexpr (std::is_same_v<T, cursive_pos>) return parse_cursive_pos(s, cache);
      else if constexpr (std::is_same_v<T, mark_base_pos>) return parse_mark_base_pos(s, cache);
      else return parse_mark_lig_pos(s, cache);
    });
    // A damaged subtable disables only itself: the rest of the lookup stays
    // usable. The library's warning channel is not routed anywhere, so the
    // skip leaves no trace.
    if (r) v.push_back(std::move(r).value());
  }
}

// The coverage table a subtable looks the glyph it is applied at up in
// (see glyph_set).
template <class T>
const coverage& first_coverage(const T& s) {
  if constexpr (std::is_same_v<T, sequence_context>) return s.format == 3 ? *s.coverages.front() : *s.cov;
  else if constexpr (std::is_same_v<T, chained_sequence_context>)
    return s.format == 3 ? *s.input_coverages.front() : *s.cov;
  else if constexpr (std::is_same_v<T, mark_base_pos> || std::is_same_v<T, mark_lig_pos>) return *s.mark_coverage;
  else return *s.cov;
}

template <class S>
glyph_set first_glyphs(const S& subtables) {
  // The union over all subtables that could be read; a glyph outside it is in none of their first
  // coverages.
  glyph_set out;
  std::visit(
      [&](const auto& list) {
        for (const auto& s : list) out.add(first_coverage(s));
      },
      subtables);
  return out;
}

template <class S>
read_result<std::shared_ptr<const cached_lookup<S>>> fetch_lookup(
    const lookup_list& list, table_cache& cache, size_t index,
    std::vector<std::shared_ptr<const cached_lookup<S>>>& slots, int (*kind_of)(uint16_t)) {
  if (index >= slots.size()) slots.resize(index + 1);
  // A lookup already parsed is shared, not read again.
  if (slots[index]) return slots[index];
  if (index >= list.lookup_offsets.size()) return read_error::bad_index;
  read_scope ls = list.scope.offset(list.lookup_offsets[index]);
  // Failures in here concern the lookup itself, its header or its extension wrappers; those inside
  // a subtable are caught by read_into.
  auto r = catch_read([&] {
    read_cursor c = ls.cursor();
    uint16_t type = c.u16();
    int kind = kind_of(type);
    if (kind == -2) fail(read_error::bad_version);
    if (c.remaining() < 4) fail(read_error::bad_eof);
    auto lookup = std::make_shared<cached_lookup<S>>();
    lookup->lookup_flag = c.u16();
    auto offsets = c.array<uint16_t>(c.u16());
    std::vector<read_scope> scopes;
    if (kind == -1) {
      // The real kind of an extension lookup is known only from its subtables, so an empty one has
      // none to take.
      if (offsets.empty()) fail(read_error::bad_value);
      // The value -3 means no wrapper has been seen yet; it differs from all the values the kind
      // functions return.
      int ext_kind = -3;
      for (uint16_t o : offsets) {
        read_scope es = ls.offset(o);
        read_cursor ec = es.cursor();
        if (ec.u16() != 1) fail(read_error::bad_version);
        int k = kind_of(ec.u16());
        // Refuses an unknown type and also an extension inside an extension, as both give a
        // negative kind.
        if (k < 0) fail(read_error::bad_version);
        uint32_t off32 = ec.u32();
        // The first wrapper sets the kind and the others must agree, because the lookup holds a
        // single list of one type.
        if (ext_kind == -3) ext_kind = k;
        else if (k != ext_kind) fail(read_error::bad_version);
        // The 32-bit offset counts from the wrapper, not from the lookup, which lets subtables lie
        // beyond the reach of 16 bits.
        scopes.push_back(es.offset(off32));
      }
      kind = ext_kind;
    } else {
      for (uint16_t o : offsets) scopes.push_back(ls.offset(o));
    }
    // Reading an empty scope fails inside read_into and adds no subtable, but the variant has
    // changed by then. A lookup whose subtables are absent or all damaged thus still has the right
    // kind.
    read_into<S, 0>(lookup->subtables, kind, read_scope(), cache);  // select the kind
    for (const auto& s : scopes) read_into<S, 0>(lookup->subtables, kind, s, cache);
    // Must follow the loop above, since it gathers from the subtables that were kept.
    lookup->firsts = first_glyphs(lookup->subtables);
    return std::shared_ptr<const cached_lookup<S>>(std::move(lookup));
  });
  if (!r) return r.error();
  // Only a success is stored; after an error the slot stays empty and the next call reads again.
  slots[index] = r.value();
  return r;
}

}  // namespace

// ---- public readers ----

read_result<coverage> read_coverage(read_scope s) { return catch_read([&] { return parse_coverage(s); }); }

std::optional<uint16_t> coverage_index(const coverage& c, uint16_t glyph) {
  if (c.format == 1) {
    const auto& a = c.glyph_array;
    // Finds the place after the last equal id and steps back, so of repeated ids the last one
    // counts: in 3, 7, 7, 9 glyph 7 gives index 2. If nothing is at or below the glyph, the step
    // back would leave the array, hence the test.
    auto it = std::upper_bound(a.begin(), a.end(), glyph);
    if (it == a.begin()) return std::nullopt;
    --it;
    if (*it != glyph) return std::nullopt;
    return static_cast<uint16_t>(it - a.begin());
  }
  // The index runs on through the range: with 20-29 starting at index 5, glyph 23 has index 8.
  if (const range_record* r = range_holding(c.range_records, c.ranges_ordered, glyph))
    return static_cast<uint16_t>(glyph - r->start_glyph + r->start_coverage_index);
  return std::nullopt;
}

void glyph_set::add(const coverage& c) {
  // Each word holds 64 glyphs, so the vector is only as long as the highest glyph added requires:
  // glyph 130 is bit 2 of word 2 and takes three words.
  auto reach = [&](uint16_t last) {
    if (words.size() <= size_t{last} >> 6) words.resize((size_t{last} >> 6) + 1);
  };
  if (c.format == 1) {
    for (uint16_t g : c.glyph_array) {
      reach(g);
      words[g >> 6] |= uint64_t{1} << (g & 63);
    }
    return;
  }
  for (const auto& r : c.range_records) {
    // A backwards range covers nothing, and the mask arithmetic below relies on the start not
    // passing the end.
    if (r.start_glyph > r.end_glyph) continue;
    reach(r.end_glyph);
    // Fills whole words at a time: for 60-130, word 0 gets bits 60 to 63, word 1 all of them and
    // word 2 bits 0 to 2. Both shift counts stay within 0 to 63, as a shift by 64 would be
    // undefined.
    for (size_t w = r.start_glyph >> 6; w <= size_t{r.end_glyph} >> 6; ++w) {
      const size_t lo = std::max<size_t>(r.start_glyph, w << 6) - (w << 6);
      const size_t hi = std::min<size_t>(r.end_glyph, (w << 6) + 63) - (w << 6);
      words[w] |= (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
    }
  }
}

size_t coverage_glyph_count(const coverage& c) {
  if (c.format == 1) return c.glyph_array.size();
  size_t n = 0;
  // Ends are included, hence the 1. The unsigned difference relies on the start not passing the
  // end, which parse_coverage ensures; overlapping ranges count shared glyphs twice.
  for (const auto& r : c.range_records) n += size_t{r.end_glyph} - r.start_glyph + 1;
  return n;
}

read_result<class_def> read_class_def(read_scope s) { return catch_read([&] { return parse_class_def(s); }); }

uint16_t glyph_class(const class_def& c, uint16_t glyph) {
  if (c.format == 1) {
    // With a start of 50 and three values, glyph 52 takes the last value and glyph 53 falls to
    // class 0, the class of every glyph not listed.
    if (glyph >= c.start_glyph && size_t{glyph} - c.start_glyph < c.class_value_array.size())
      return c.class_value_array[glyph - c.start_glyph];
    return 0;
  }
  if (const class_range_record* r = range_holding(c.class_range_records, c.ranges_ordered, glyph))
    return r->class_value;
  return 0;
}

read_result<glyph_definitions> read_gdef_table(read_scope s) {
  return catch_read([&] {
    // All six header fields are read in turn to reach the last one, the ones not needed being
    // passed over. A table too short for them thus fails before its version is judged.
    read_cursor c = s.cursor();
    uint16_t major = c.u16();
    c.u16();
    uint16_t glyph_class_offset = c.u16();
    c.u16();
    c.u16();
    uint16_t mark_attach_offset = c.u16();
    c.check(major == 1);
    glyph_definitions g;
    // An offset into the 12-byte header (0 included) names no table.
    if (glyph_class_offset >= 12) g.glyph_class_def = parse_class_def(s.offset(glyph_class_offset));
    if (mark_attach_offset >= 12) g.mark_attach_class_def = parse_class_def(s.offset(mark_attach_offset));
    return g;
  });
}

uint16_t gdef_glyph_class(const glyph_definitions* gdef, uint16_t glyph) {
  // Without the table or its class definition, every glyph counts as class 0, the same as an
  // unlisted glyph.
  if (!gdef || !gdef->glyph_class_def) return 0;
  return glyph_class(*gdef->glyph_class_def, glyph);
}

read_result<layout_lists> read_layout_table(read_scope s) {
  return catch_read([&] {
    read_cursor c = s.cursor();
    uint16_t major = c.u16();
    c.u16();
    // Braces evaluate their items from left to right, so the offsets arrive in stored order:
    // scripts, features, lookups.
    uint16_t offsets[3] = {c.u16(), c.u16(), c.u16()};
    c.check_version(major == 1);
    layout_lists l;
    for (int k = 0; k < 3; ++k) {
      uint16_t o = offsets[k];
      // An offset at or past the end refuses the whole table, whereas 0 only leaves that list
      // unset.
      if (o >= s.size()) fail(read_error::bad_offset);
      if (o == 0) continue;
      if (k == 0) l.scripts = parse_script_list(s.offset(o));
      else if (k == 1) l.features = parse_feature_list(s.offset(o));
      else l.lookups = parse_lookup_list(s.offset(o));
    }
    return l;
  });
}

const script_record* script_by_tag(const script_list& l, tag::tag t) {
  for (const auto& r : l.records)
    if (r.script_tag == t) return &r;
  return nullptr;
}

const script_record* script_or_dflt(const script_list& l, tag::tag t) {
  // The exact script wins; DFLT is tried only when the font does not list it, and the answer is
  // null if neither is there.
  if (auto r = script_by_tag(l, t)) return r;
  return script_by_tag(l, tag::make("DFLT"));
}

const lang_sys_record* lang_sys_by_tag(const script_table& s, tag::tag t) {
  for (const auto& r : s.lang_sys_records)
    if (r.lang_sys_tag == t) return &r;
  return nullptr;
}

const lang_sys* lang_sys_or_default(const script_table& s, std::optional<tag::tag> t) {
  // A language the script does not list gets the default, just as when no language is asked for.
  // Null means the script has no default either.
  if (t)
    if (auto r = lang_sys_by_tag(s, *t)) return &r->sys;
  return s.default_lang_sys ? &*s.default_lang_sys : nullptr;
}

read_result<const feature_record*> feature_by_tag(const layout_lists& l, const lang_sys& sys, tag::tag t) {
  if (!l.features) return static_cast<const feature_record*>(nullptr);
  const auto& recs = l.features->records;
  // Only the features this language system names are searched, so one with the same tag meant for
  // another language is not picked up. A null success means the feature is not there; an index
  // past the list is an error. The required feature is not considered here.
  for (uint16_t i : sys.feature_indices) {
    if (i >= recs.size()) return read_error::bad_index;
    if (recs[i].feature_tag == t) return &recs[i];
  }
  return static_cast<const feature_record*>(nullptr);
}

read_result<const feature_record*> feature_by_index(const layout_lists& l, size_t index) {
  if (!l.features || index >= l.features->records.size()) return read_error::bad_index;
  return &l.features->records[index];
}

read_result<std::optional<uint16_t>> single_substitute(const single_subst& s, uint16_t glyph) {
  // Three outcomes, shared by the queries below: empty for a glyph not covered, an error when the
  // coverage index lies past the array, else the value.
  auto i = coverage_index(*s.cov, glyph);
  if (!i) return std::optional<uint16_t>();
  // The sum is cut to 16 bits, which is how a downward step is stored: glyph 10 with 0xFFFF gives
  // 9.
  if (s.format == 1) return std::optional<uint16_t>(static_cast<uint16_t>(glyph + s.delta_glyph_id));
  if (*i >= s.substitute_glyph_ids.size()) return read_error::bad_index;
  return std::optional<uint16_t>(s.substitute_glyph_ids[*i]);
}

read_result<const std::vector<ligature>*> ligature_set_of(const ligature_subst& s, uint16_t glyph) {
  auto i = coverage_index(*s.cov, glyph);
  if (!i) return static_cast<const std::vector<ligature>*>(nullptr);
  if (*i >= s.ligature_sets.size()) return read_error::bad_index;
  return &s.ligature_sets[*i];
}

read_result<opt_adjust> single_value(const single_pos& s, uint16_t glyph) {
  auto i = coverage_index(*s.cov, glyph);
  // An empty value means either that the glyph is not covered or that its record has no fields;
  // the caller cannot tell the two apart.
  if (!i) return opt_adjust();
  if (s.format == 1) return s.value;
  if (*i >= s.values.size()) return read_error::bad_index;
  return s.values[*i];
}

read_result<std::optional<std::pair<opt_adjust, opt_adjust>>> pair_values(const pair_pos& s, uint16_t first,
                                                                          uint16_t second) {
  using out = std::optional<std::pair<opt_adjust, opt_adjust>>;
  auto i = coverage_index(*s.cov, first);
  if (!i) return out();
  if (s.format == 1) {
    if (*i >= s.pair_sets.size()) return read_error::bad_index;
    // Pairs are tried in stored order, and the first with this second glyph wins.
    for (const auto& r : s.pair_sets[*i])
      if (r.second_glyph == second) return out(std::pair(r.first, r.second));
    return out();
  }
  uint16_t c1 = glyph_class(*s.class_def1, first);
  uint16_t c2 = glyph_class(*s.class_def2, second);
  // A class definition may hold numbers the matrix has no row or column for; this test must come
  // before the index below is formed.
  if (c1 >= s.class1_count || c2 >= s.class2_count) return read_error::bad_index;
  // No values are stored when both formats are empty. The pair still counts as found, with two
  // absent adjustments, which differs from the empty result for a first glyph not covered.
  if (s.class_values.empty()) return out(std::pair(opt_adjust(), opt_adjust()));
  // The matrix lies row by row under the first class: with four second classes, classes 2 and 1
  // give entry 9.
  return out(s.class_values[size_t{c1} * s.class2_count + c2]);
}

read_result<std::optional<std::pair<anchor, anchor>>> cursive_anchors(const cursive_pos& s, uint16_t first,
                                                                      uint16_t second) {
  using out = std::optional<std::pair<anchor, anchor>>;
  auto i = coverage_index(*s.cov, first);
  auto j = coverage_index(*s.cov, second);
  if (!i || !j) return out();
  if (*i >= s.records.size() || *j >= s.records.size()) return read_error::bad_index;
  // The first glyph's exit meets the second one's entry, so each comes from a different record and
  // both must be present.
  const auto& exit = s.records[*i].exit;
  const auto& entry = s.records[*j].entry;
  if (!exit || !entry) return out();
  return out(std::pair(*exit, *entry));
}

namespace {
// The mark's record and the row of the base, checked against their arrays.
template <class Rows>
read_result<std::optional<std::pair<const mark_record*, size_t>>> mark_and_row(
    const coverage& base_cov, const coverage& mark_cov, const std::vector<mark_record>& marks,
    const Rows& rows, uint16_t mark_class_count, uint16_t base, uint16_t mark) {
  using out = std::optional<std::pair<const mark_record*, size_t>>;
  // The mark first: a base followed by another base, the common case, is
  // turned away by the one look-up.
  auto m = coverage_index(mark_cov, mark);
  if (!m) return out();
  auto b = coverage_index(base_cov, base);
  if (!b) return out();
  if (*b >= rows.size() || *m >= marks.size()) return read_error::bad_index;
  const mark_record& mr = marks[*m];
  // Checks against the declared class count, which was the width used to read the rows. The record
  // pointer handed back refers into marks and lasts only as long as the subtable.
  if (mr.mark_class >= mark_class_count) return read_error::bad_index;
  return out(std::pair(&mr, size_t{*b}));
}
}  // namespace

read_result<std::optional<std::pair<anchor, anchor>>> mark_base_anchors(const mark_base_pos& s, uint16_t base,
                                                                        uint16_t mark) {
  using out = std::optional<std::pair<anchor, anchor>>;
  auto r = mark_and_row(*s.base_coverage, *s.mark_coverage, s.marks, s.bases, s.mark_class_count, base, mark);
  if (!r) return r.error();
  if (!*r) return out();
  auto [mr, row] = **r;
  const auto& slot = s.bases[row];
  // A base may lack an anchor for this class of mark; that is no attachment, not an error.
  // Otherwise the base's anchor comes first in the pair and the mark's second.
  if (mr->mark_class >= slot.size() || !slot[mr->mark_class]) return out();
  return out(std::pair(*slot[mr->mark_class], mr->mark_anchor));
}

read_result<std::optional<std::pair<anchor, anchor>>> mark_ligature_anchors(const mark_lig_pos& s,
                                                                            uint16_t ligature, uint16_t mark,
                                                                            uint16_t component) {
  using out = std::optional<std::pair<anchor, anchor>>;
  auto r = mark_and_row(*s.ligature_coverage, *s.mark_coverage, s.marks, s.ligatures, s.mark_class_count,
                        ligature, mark);
  if (!r) return r.error();
  if (!*r) return out();
  auto [mr, row] = **r;
  const auto& comps = s.ligatures[row];
  // Components count from 0. One past the ligature's rows gives no attachment, unlike a coverage
  // index past its array, which is an error.
  if (component >= comps.size()) return out();
  const auto& slot = comps[component];
  if (mr->mark_class >= slot.size() || !slot[mr->mark_class]) return out();
  return out(std::pair(*slot[mr->mark_class], mr->mark_anchor));
}

std::shared_ptr<table_cache> new_table_cache(layout_lists lists, std::shared_ptr<const void> keep_alive) {
  auto c = std::make_shared<table_cache>();
  c->layout_table = std::move(lists);
  // The lookup list still points into the font's bytes and is read from later, so the cache holds
  // on to their owner.
  c->keep_alive = std::move(keep_alive);
  return c;
}

read_result<coverage_ref> read_coverage_cached(read_scope s, table_cache& cache) {
  // The key is where the table starts, so subtables pointing at the same coverage share one parsed
  // copy. Failures are not remembered.
  auto it = cache.coverage_cache.find(s.base());
  if (it != cache.coverage_cache.end()) return it->second;
  auto r = read_coverage(s);
  if (!r) return r.error();
  auto ref = std::make_shared<const coverage>(std::move(r).value());
  cache.coverage_cache.emplace(s.base(), ref);
  return ref;
}

read_result<class_def_ref> read_class_def_cached(read_scope s, table_cache& cache) {
  // Works as the coverage cache does, but in a map of its own, so the two kinds of table are kept
  // apart.
  auto it = cache.class_def_cache.find(s.base());
  if (it != cache.class_def_cache.end()) return it->second;
  auto r = read_class_def(s);
  if (!r) return r.error();
  auto ref = std::make_shared<const class_def>(std::move(r).value());
  cache.class_def_cache.emplace(s.base(), ref);
  return ref;
}

read_result<std::shared_ptr<const subst_lookup>> fetch_subst_lookup(const lookup_list& list, table_cache& cache,
                                                                    size_t index) {
  // Substitution and positioning keep separate slots, since lookup numbers start from 0 in both
  // tables.
  return fetch_lookup<subst_subtables>(list, cache, index, cache.subst_lookups, subst_kind_of);
}

read_result<std::shared_ptr<const pos_lookup>> fetch_pos_lookup(const lookup_list& list, table_cache& cache,
                                                               size_t index) {
  return fetch_lookup<pos_subtables>(list, cache, index, cache.pos_lookups, pos_kind_of);
}

read_result<opt_adjust> read_value_record(read_cursor& c, uint16_t format) {
  return catch_read([&]() -> opt_adjust {
    // Format 0 takes no bytes and yields an absent value, not one filled with zeros.
    if (format == 0) return std::nullopt;
    adjust a;
    if (format & 0x01) a.x_placement = c.i16();
    if (format & 0x02) a.y_placement = c.i16();
    if (format & 0x04) a.x_advance = c.i16();
    if (format & 0x08) a.y_advance = c.i16();
    // The upper four bits each announce two more bytes, which must be passed over for the next
    // record to be read from the right place. Format 0x15 reads two numbers and skips one, six
    // bytes in all.
    for (uint16_t bit = 0x10; bit <= 0x80; bit <<= 1)
      if (format & bit) c.skip(2);
    return a;
  });
}

// Two bytes for each bit set, so 0x15 gives 6. It must agree with what read_value_record consumes,
// as parse_pair_pos checks its matrix against this size.
size_t value_record_size(uint16_t format) { return 2 * std::popcount(static_cast<unsigned>(format & 0xFF)); }

}  // namespace zelvar::glyphery::layout
