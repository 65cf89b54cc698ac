// Reading the layout tables from hand-made bytes: the damaged and unusual
// tables that a font compiler would not produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fonts/shaping/glyph_buffer.h"
#include "fonts/shaping/gpos.h"
#include "fonts/shaping/gsub.h"
#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::layout {
namespace {

using bytes = std::vector<uint8_t>;

struct builder {
  bytes b;
  builder& u16(unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  builder& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  builder& raw(const bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

bytes u16s(std::initializer_list<unsigned> vs) {
  builder w;
  for (unsigned v : vs) w.u16(v);
  return w.b;
}

read_scope scope(const bytes& b) { return read_scope(std::span<const uint8_t>(b)); }

TEST(LayoutTables, CoverageIndexes) {
  struct cov_case {
    bytes table;
    uint16_t glyph;
    std::optional<uint16_t> index;
  };
  const bytes three = u16s({2, 3, 5, 7, 0, 10, 12, 3, 20, 20, 6});
  const bytes six = u16s({2, 6, 2, 3, 0, 5, 5, 2, 8, 9, 3, 12, 12, 5, 20, 24, 6, 30, 31, 11});
  const cov_case cases[] = {
      {u16s({1, 3, 5, 9, 12}), 9, 1},
      {u16s({1, 3, 5, 9, 12}), 10, std::nullopt},
      {u16s({1, 0}), 0, std::nullopt},
      // Ordered ranges: their edges, the gaps and beyond.
      {three, 4, std::nullopt},
      {three, 5, 0},
      {three, 7, 2},
      {three, 8, std::nullopt},
      {three, 12, 5},
      {three, 20, 6},
      {three, 21, std::nullopt},
      // Past the first few ordered ranges the rest are halved.
      {six, 12, 5},
      {six, 22, 8},
      {six, 26, std::nullopt},
      {six, 31, 12},
      {six, 40, std::nullopt},
      // Ranges out of order are still all searched.
      {u16s({2, 2, 20, 25, 0, 5, 7, 6}), 6, 7},
      {u16s({2, 2, 20, 25, 0, 5, 7, 6}), 22, 2},
      // Overlapping ranges: the first that holds the glyph answers.
      {u16s({2, 2, 10, 20, 0, 15, 30, 100}), 16, 6},
      {u16s({2, 2, 10, 20, 0, 15, 30, 100}), 25, 110},
      // Past the ranges tried in turn, one that overlaps the next: halving
      // over them would miss it.
      {u16s({2, 9, 1, 1, 0, 2, 2, 1, 3, 3, 2, 4, 4, 3, 5, 5, 4, 6, 100, 5, 7, 7, 6, 8, 8, 7, 9, 9, 8}), 50, 49},
      // The index wraps at 16 bits.
      {u16s({2, 1, 40, 50, 65535}), 42, 1},
  };
  for (const auto& c : cases) {
    auto cov = read_coverage(scope(c.table));
    ASSERT_TRUE(cov);
    EXPECT_EQ(coverage_index(*cov, c.glyph), c.index) << c.glyph;
  }
  auto reversed = read_coverage(scope(u16s({2, 1, 20, 10, 0})));
  ASSERT_FALSE(reversed);
  EXPECT_EQ(reversed.error(), read_error::bad_value);
  auto format3 = read_coverage(scope(u16s({3, 0})));
  ASSERT_FALSE(format3);
  EXPECT_EQ(format3.error(), read_error::bad_version);
  EXPECT_EQ(read_coverage(scope(u16s({1, 4, 1}))).error(), read_error::bad_eof);
}

TEST(LayoutTables, ClassDefinitions) {
  auto f1 = read_class_def(scope(u16s({1, 100, 3, 7, 8, 9})));
  ASSERT_TRUE(f1);
  EXPECT_EQ(glyph_class(*f1, 102), 9);
  EXPECT_EQ(glyph_class(*f1, 99), 0);
  EXPECT_EQ(glyph_class(*f1, 103), 0);
  // Ten ranges announced, three and a bit present: the whole ones are read.
  bytes ten = u16s({2, 10, 1, 1, 5, 2, 2, 6, 3, 3, 7, 4});
  auto f2 = read_class_def(scope(ten));
  ASSERT_TRUE(f2);
  EXPECT_EQ(f2->class_range_records.size(), 3u);
  EXPECT_EQ(glyph_class(*f2, 3), 7);
  // Ordered ranges, out of order ones and overlapping ones, the first in
  // stored order answering.
  struct class_case {
    bytes table;
    uint16_t glyph;
    uint16_t cls;
  };
  const bytes ordered = u16s({2, 3, 1, 2, 5, 4, 4, 6, 9, 12, 7});
  const bytes ordered6 = u16s({2, 6, 1, 1, 1, 3, 3, 2, 5, 5, 3, 7, 7, 4, 9, 12, 5, 20, 21, 6});
  const class_case classes[] = {
      {ordered, 0, 0},
      {ordered, 3, 0},
      {ordered, 4, 6},
      {ordered, 12, 7},
      {ordered, 13, 0},
      {ordered6, 11, 5},
      {ordered6, 15, 0},
      {ordered6, 21, 6},
      {u16s({2, 2, 9, 12, 7, 1, 2, 5}), 1, 5},
      {u16s({2, 2, 1, 10, 3, 5, 6, 4}), 5, 3},
      // A range that ends before it starts holds nothing; the next one answers.
      {u16s({2, 2, 6, 2, 3, 1, 8, 4}), 2, 4},
      // Past the ranges tried in turn, one ending before it starts: halving
      // over it would land on the range after the one holding the glyph.
      {u16s({2, 9, 1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 5, 5, 1, 6, 8, 2, 10, 3, 3, 12, 14, 4, 16, 16, 5}), 7, 2},
  };
  for (const auto& c : classes) {
    auto cd = read_class_def(scope(c.table));
    ASSERT_TRUE(cd);
    EXPECT_EQ(glyph_class(*cd, c.glyph), c.cls) << c.glyph;
  }
  auto short_ranges = read_class_def(scope(u16s({2, 10, 1, 1})));
  ASSERT_TRUE(short_ranges);
  EXPECT_EQ(glyph_class(*short_ranges, 1), 0);
  EXPECT_EQ(read_class_def(scope(u16s({3}))).error(), read_error::bad_version);
}

TEST(LayoutTables, GdefAndHeaders) {
  EXPECT_EQ(read_gdef_table(scope(u16s({2, 0, 0, 0, 0, 0}))).error(), read_error::bad_value);
  // An offset into the header names no table.
  auto gdef = read_gdef_table(scope(u16s({1, 0, 8, 0, 0, 0})));
  ASSERT_TRUE(gdef);
  EXPECT_FALSE(gdef->glyph_class_def);
  EXPECT_EQ(read_gdef_table(scope(u16s({1, 0, 40, 0, 0, 0}))).error(), read_error::bad_eof);

  EXPECT_EQ(read_layout_table(scope(u16s({2, 0, 0, 0, 0}))).error(), read_error::bad_version);
  EXPECT_EQ(read_layout_table(scope(u16s({1, 0, 10, 0, 0}))).error(), read_error::bad_offset);
  auto minor1 = read_layout_table(scope(u16s({1, 1, 0, 0, 0, 0, 0})));
  ASSERT_TRUE(minor1);
  EXPECT_FALSE(minor1->scripts);
  // A language system pointing past its script table fails the whole table.
  builder t;
  t.u16(1).u16(0).u16(10).u16(0).u16(0);
  t.u16(1).u32(0x6C61746E).u16(8);  // script list: 'latn' at 8
  t.u16(0).u16(1).u32(0x454E4720).u16(200);
  EXPECT_EQ(read_layout_table(scope(t.b)).error(), read_error::bad_eof);
}

// A GSUB table with no scripts or features and the given lookups.
bytes gsub_with(const std::vector<bytes>& lookups) {
  builder lookup_list;
  lookup_list.u16(static_cast<unsigned>(lookups.size()));
  size_t at = 2 + 2 * lookups.size();
  for (const auto& l : lookups) {
    lookup_list.u16(static_cast<unsigned>(at));
    at += l.size();
  }
  for (const auto& l : lookups) lookup_list.raw(l);
  builder t;
  t.u16(1).u16(0).u16(0).u16(0).u16(10).raw(lookup_list.b);
  return t.b;
}

// A lookup of `type` whose subtables follow its header.
bytes lookup_of(unsigned type, const std::vector<bytes>& subtables, unsigned flag = 0) {
  builder l;
  l.u16(type).u16(flag).u16(static_cast<unsigned>(subtables.size()));
  size_t at = 6 + 2 * subtables.size();
  for (const auto& s : subtables) {
    l.u16(static_cast<unsigned>(at));
    at += s.size();
  }
  for (const auto& s : subtables) l.raw(s);
  return l.b;
}

// Single substitution format 1 over one glyph with a delta.
bytes single1(unsigned glyph, unsigned delta) { return u16s({1, 6, delta, 1, 1, glyph}); }

bytes extension(unsigned type, const bytes& sub) {
  builder e;
  e.u16(1).u16(type).u32(8).raw(sub);
  return e.b;
}

TEST(LayoutTables, FetchingLookups) {
  bytes table = gsub_with({
      lookup_of(1, {single1(10, 65535), u16s({3, 6, 0}), single1(20, 1)}),
      lookup_of(9, {}),
      lookup_of(7, {extension(1, single1(5, 1)), extension(4, single1(5, 1))}),
      lookup_of(7, {extension(7, single1(5, 1))}),
      lookup_of(1, {single1(10, 1)}, 0x0010),
  });
  auto lists = read_layout_table(scope(table));
  ASSERT_TRUE(lists);
  auto cache = new_table_cache(*lists);
  const auto& ll = *cache->layout_table.lookups;

  auto first = fetch_subst_lookup(ll, *cache, 0);
  ASSERT_TRUE(first);
  // The damaged second subtable is left out; the others stay.
  const auto& singles = std::get<0>((*first)->subtables);
  ASSERT_EQ(singles.size(), 2u);
  EXPECT_EQ(*single_substitute(singles[0], 10), std::optional<uint16_t>(9));
  auto again = fetch_subst_lookup(ll, *cache, 0);
  EXPECT_EQ(again->get(), first->get());

  EXPECT_EQ(fetch_subst_lookup(ll, *cache, 1).error(), read_error::bad_version);
  EXPECT_EQ(fetch_subst_lookup(ll, *cache, 2).error(), read_error::bad_version);
  EXPECT_EQ(fetch_subst_lookup(ll, *cache, 3).error(), read_error::bad_version);
  EXPECT_EQ(fetch_subst_lookup(ll, *cache, 9).error(), read_error::bad_index);
  auto filtered = fetch_subst_lookup(ll, *cache, 4);
  ASSERT_TRUE(filtered);
  EXPECT_EQ((*filtered)->lookup_flag, 0x0010);

  bytes gpos = gsub_with({lookup_of(9, {})});
  auto gpos_cache = new_table_cache(*read_layout_table(scope(gpos)));
  EXPECT_EQ(fetch_pos_lookup(*gpos_cache->layout_table.lookups, *gpos_cache, 0).error(), read_error::bad_value);
}

// Glyph ids as raw glyphs, and back.
std::vector<gsub::raw_glyph> glyphs_of(std::initializer_list<uint16_t> ids) {
  std::vector<gsub::raw_glyph> out;
  for (uint16_t id : ids) {
    gsub::raw_glyph g;
    g.glyph_index = id;
    out.push_back(g);
  }
  return out;
}
std::vector<uint16_t> ids_of(const std::vector<gsub::raw_glyph>& glyphs) {
  std::vector<uint16_t> out;
  for (const auto& g : glyphs) out.push_back(g.glyph_index);
  return out;
}

// A lookup's first glyphs come from the coverage each subtable looks the
// glyph it stands on up in: the input's first for contexts (not the
// backtrack's), the mark's for mark attachment (not the base's). Over both
// coverage formats, ranges across the set's 64-glyph words, a list out of
// order, two subtables and a subtable behind an extension, the set holds
// exactly the listed glyphs.
TEST(LayoutTables, LookupFirstGlyphs) {
  const bytes ranges = u16s({2, 3, 60, 70, 0, 127, 129, 11, 190, 190, 14});
  const bytes listed = u16s({1, 3, 9, 3, 250});
  // Chaining context format 3: backtrack {1}, input {2, 3}, lookahead {4}, no records.
  builder chain;
  chain.u16(3).u16(1).u16(18).u16(2).u16(24).u16(30).u16(1).u16(36).u16(0);
  chain.raw(u16s({1, 1, 1})).raw(u16s({1, 1, 2})).raw(u16s({1, 1, 3})).raw(u16s({1, 1, 4}));
  // Context format 3: input {7}, then {8}.
  builder context;
  context.u16(3).u16(2).u16(0).u16(10).u16(16).raw(u16s({1, 1, 7})).raw(u16s({1, 1, 8}));
  // Mark to base: marks {40}, bases {5}, one class.
  builder mark_base;
  mark_base.u16(1).u16(12).u16(18).u16(1).u16(24).u16(36);
  mark_base.raw(u16s({1, 1, 40})).raw(u16s({1, 1, 5}));
  mark_base.raw(u16s({1, 0, 6, 1, 0, 0}));  // mark array: class 0, anchor (0, 0)
  mark_base.raw(u16s({1, 4, 1, 0, 0}));     // base array: anchor (0, 0)
  struct firsts_case {
    bool positioning;
    bytes lookup;
    std::vector<uint16_t> glyphs;
  };
  std::vector<uint16_t> in_ranges = {190};
  for (uint16_t g = 60; g <= 70; ++g) in_ranges.push_back(g);
  for (uint16_t g = 127; g <= 129; ++g) in_ranges.push_back(g);
  std::vector<uint16_t> both = in_ranges;
  both.insert(both.end(), {3, 9, 250});
  // Ligature 10 11 -> 12.
  builder ligature;
  ligature.u16(1).u16(8).u16(1).u16(14).raw(u16s({1, 1, 10}));
  ligature.raw(u16s({1, 4, 12, 2, 11}));
  const firsts_case cases[] = {
      {false, lookup_of(1, {builder().u16(1).u16(6).u16(1).raw(ranges).b}), in_ranges},
      {false, lookup_of(1, {builder().u16(1).u16(6).u16(1).raw(listed).b}), {3, 9, 250}},
      {false, lookup_of(1, {builder().u16(1).u16(6).u16(1).raw(ranges).b, builder().u16(1).u16(6).u16(1).raw(listed).b}),
       both},
      {false, lookup_of(6, {chain.b}), {2}},
      {false, lookup_of(5, {context.b}), {7}},
      {true, lookup_of(4, {mark_base.b}), {40}},
      // Through an extension, the subtable it wraps.
      {false, lookup_of(7, {extension(4, ligature.b)}), {10}},
  };
  for (const auto& c : cases) {
    const bytes table = gsub_with({c.lookup});
    auto lists = read_layout_table(scope(table));
    ASSERT_TRUE(lists);
    auto cache = new_table_cache(*lists);
    const auto& ll = *cache->layout_table.lookups;
    const glyph_set* firsts = nullptr;
    std::shared_ptr<const void> hold;
    if (c.positioning) {
      auto l = fetch_pos_lookup(ll, *cache, 0);
      ASSERT_TRUE(l);
      firsts = &(*l)->firsts;
      hold = *l;
    } else {
      auto l = fetch_subst_lookup(ll, *cache, 0);
      ASSERT_TRUE(l);
      firsts = &(*l)->firsts;
      hold = *l;
    }
    for (unsigned g = 0; g < 320; ++g) {
      const bool expected = std::find(c.glyphs.begin(), c.glyphs.end(), g) != c.glyphs.end();
      EXPECT_EQ(firsts->holds(static_cast<uint16_t>(g)), expected) << g << " of case " << (&c - cases);
    }
  }
}

// A pass stands on every glyph, but asks the subtables only at the first
// glyphs: what it does must not change for the glyphs around them. A chain
// matched behind its backtrack glyph, a ligature after other glyphs, a mark
// attached to a base its mark coverage does not hold, kerning by the first
// glyph of a pair, and runs with no first glyph at all.
TEST(LayoutTables, PassesActAtFirstGlyphsOnly) {
  // GSUB: 0 = single 2 -> 3 (reached through 1 only), 1 = chain: backtrack
  // {1}, input {2}, record (0, lookup 0); 2 = ligature 10 11 -> 12.
  builder chain;
  chain.u16(3).u16(1).u16(18).u16(1).u16(24).u16(0).u16(1).u16(0).u16(0);
  chain.raw(u16s({1, 1, 1})).raw(u16s({1, 1, 2}));
  builder ligature;
  ligature.u16(1).u16(8).u16(1).u16(14).raw(u16s({1, 1, 10}));
  ligature.raw(u16s({1, 4, 12, 2, 11}));
  const bytes subst_table =
      gsub_with({lookup_of(1, {single1(2, 1)}), lookup_of(6, {chain.b}), lookup_of(4, {ligature.b})});
  auto subst_lists = read_layout_table(scope(subst_table));
  ASSERT_TRUE(subst_lists);
  auto subst = new_table_cache(*subst_lists);
  struct subst_case {
    size_t lookup;
    std::initializer_list<uint16_t> in;
    std::vector<uint16_t> out;
  };
  const subst_case substs[] = {
      {1, {1, 2}, {1, 3}},          {1, {4, 2}, {4, 2}},  {1, {2, 2, 1}, {2, 2, 1}},  {1, {5, 1, 2, 2}, {5, 1, 3, 2}},
      {2, {5, 10, 11}, {5, 12}},    {2, {10, 5, 11}, {10, 5, 11}},  {2, {5, 6, 7}, {5, 6, 7}},
  };
  for (const auto& c : substs) {
    gsub::buffer buf(glyphs_of(c.in));
    auto r = gsub::apply_lookup({*subst, nullptr}, c.lookup, tag::make("test"), 0, buf, 0, buf.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.out.size());
    EXPECT_EQ(ids_of(buf.take()), c.out) << "case " << (&c - substs);
  }

  // GPOS: 0 = mark to base (marks {40}, bases {5}); 1 = pair 7 then 8, x
  // advance -50 on the first.
  builder mark_base;
  mark_base.u16(1).u16(12).u16(18).u16(1).u16(24).u16(36);
  mark_base.raw(u16s({1, 1, 40})).raw(u16s({1, 1, 5}));
  mark_base.raw(u16s({1, 0, 6, 1, 3, 4}));  // mark class 0 at (3, 4)
  mark_base.raw(u16s({1, 4, 1, 30, 60}));   // base anchor (30, 60)
  builder pair;
  pair.u16(1).u16(12).u16(0x0004).u16(0).u16(1).u16(18).raw(u16s({1, 1, 7})).raw(u16s({1, 8, 0xFFCE}));
  const bytes pos_table = gsub_with({lookup_of(4, {mark_base.b}), lookup_of(2, {pair.b})});
  auto pos_lists = read_layout_table(scope(pos_table));
  ASSERT_TRUE(pos_lists);
  auto pos = new_table_cache(*pos_lists);
  {
    auto recs = gpos::init_infos(nullptr, glyphs_of({9, 5, 40}));
    ASSERT_TRUE(gpos::apply_gpos_lookup(*pos, nullptr, 0, recs));
    EXPECT_TRUE(std::holds_alternative<gpos::placement_none>(recs[1].place));
    EXPECT_EQ(recs[2].place, gpos::placement(gpos::mark_anchor{1, {30, 60}, {3, 4}}));
    EXPECT_TRUE(recs[2].is_mark);
  }
  {
    auto recs = gpos::init_infos(nullptr, glyphs_of({5, 9, 6}));
    ASSERT_TRUE(gpos::apply_gpos_lookup(*pos, nullptr, 0, recs));
    for (const auto& r : recs) EXPECT_TRUE(std::holds_alternative<gpos::placement_none>(r.place));
  }
  struct pair_case {
    std::initializer_list<uint16_t> in;
    std::vector<int16_t> kerning;
  };
  const pair_case pairs[] = {
      {{7, 8}, {-50, 0}}, {{8, 7}, {0, 0}}, {{8, 7, 8}, {0, -50, 0}}, {{9, 9}, {0, 0}}, {{7}, {0}},
  };
  for (const auto& c : pairs) {
    auto recs = gpos::init_infos(nullptr, glyphs_of(c.in));
    ASSERT_TRUE(gpos::apply_gpos_lookup(*pos, nullptr, 1, recs));
    std::vector<int16_t> kerning;
    for (const auto& r : recs) kerning.push_back(r.kerning);
    EXPECT_EQ(kerning, c.kerning) << "case " << (&c - pairs);
  }
}

TEST(LayoutTables, FeatureIndexesAreChecked) {
  layout_lists l;
  l.features = feature_list{};
  for (uint32_t t = 0; t < 5; ++t) l.features->records.push_back({t, {}});
  lang_sys sys;
  sys.feature_indices = {7, 2};
  EXPECT_EQ(feature_by_tag(l, sys, 2).error(), read_error::bad_index);
  sys.feature_indices = {2, 7};
  EXPECT_EQ(*feature_by_tag(l, sys, 2), &l.features->records[2]);
}

// A feature listing a lookup more than once, or out of order, applies each
// of its lookups once.
TEST(LayoutTables, FeatureLookupsApplyOnce) {
  // Single positioning format 1: x advance 10 on glyph 5.
  const bytes advance10 = u16s({1, 8, 0x0004, 10, 1, 1, 5});
  bytes table = gsub_with({lookup_of(1, {advance10}), lookup_of(1, {advance10})});
  struct listed_case {
    std::vector<uint16_t> lookups;
    int16_t kerning;
  };
  const listed_case cases[] = {
      {{0, 1}, 20},
      {{0, 0}, 10},
      {{1, 0, 1}, 20},
  };
  for (const auto& c : cases) {
    auto lists = read_layout_table(scope(table));
    ASSERT_TRUE(lists);
    lists->scripts = script_list{{{tag::make("DFLT"), {lang_sys{0, 0xFFFF, {0}}, {}}}}};
    lists->features = feature_list{{{tag::make("kern"), {0, c.lookups}}}};
    auto cache = new_table_cache(*lists);
    gsub::raw_glyph g;
    g.glyph_index = 5;
    auto recs = gpos::init_infos(nullptr, {g});
    auto r = gpos::apply_gpos(*cache, nullptr, true, std::vector<gsub::feature_info>{}, tag::make("latn"),
                              std::nullopt, recs);
    ASSERT_TRUE(r);
    EXPECT_EQ(recs[0].kerning, c.kerning) << c.lookups.size();
  }
}

// The lookups a positioning pass applies for a feature mask are chosen
// once and kept: asked again with another mask, kerning switch, script or
// language the pass applies what those choose, and a feature index past the
// list still fails the pass after the features before it applied.
TEST(LayoutTables, PositioningPlansPerMaskAndKerning) {
  auto advance = [](unsigned v) { return u16s({1, 8, 0x0004, v, 1, 1, 5}); };
  bytes table = gsub_with({lookup_of(1, {advance(1)}), lookup_of(1, {advance(10)}), lookup_of(1, {advance(100)})});
  auto lists = read_layout_table(scope(table));
  ASSERT_TRUE(lists);
  lists->features = feature_list{{{tag::make("dist"), {0, {0}}},
                                  {tag::make("kern"), {0, {1}}},
                                  {tag::make("liga"), {0, {2}}}}};
  auto with_indices = [&](std::vector<uint16_t> indices) {
    layout_lists l = *lists;
    l.scripts = script_list{{{tag::make("DFLT"), {lang_sys{0, 0xFFFF, std::move(indices)}, {}}}}};
    return new_table_cache(l);
  };
  auto run = [](table_cache& cache, bool kerning, gsub::feature_request features, tag::tag script = tag::make("latn"),
                std::optional<tag::tag> lang = std::nullopt) {
    auto recs = gpos::init_infos(nullptr, glyphs_of({5}));
    auto r = gpos::apply_gpos(cache, nullptr, kerning, features, script, lang, recs);
    return std::pair(r ? std::optional<read_error>() : r.error(), recs[0].kerning);
  };
  const gsub::feature_mask liga = gsub::feature_mask_bit(tag::make("liga"));
  const gsub::feature_mask none{};
  auto cache = with_indices({0, 1, 2});
  struct plan_case {
    bool kerning;
    gsub::feature_request features;
    int16_t kerning_out;
  };
  const plan_case cases[] = {
      {true, liga, 111},  {true, none, 11},   {false, liga, 101},
      {false, none, 1},   {true, liga, 111},  {true, std::vector<gsub::feature_info>{{tag::make("liga"), {}}}, 111},
      {false, none, 1},
  };
  for (const auto& c : cases) {
    auto [error, kerning] = run(*cache, c.kerning, c.features);
    EXPECT_FALSE(error);
    EXPECT_EQ(kerning, c.kerning_out) << "case " << (&c - cases);
  }
  // Arabic asks no 'dist'; the Turkish system lists 'liga' alone. Each
  // script and language asked again after another keeps its own plan.
  {
    layout_lists l = *lists;
    l.scripts = script_list{
        {{tag::make("DFLT"), {lang_sys{0, 0xFFFF, {0, 1, 2}}, {{tag::make("TRK "), lang_sys{0, 0xFFFF, {2}}}}}}}};
    auto scripts = new_table_cache(l);
    const auto latn = tag::make("latn"), arab = tag::make("arab");
    const std::optional<tag::tag> trk = tag::make("TRK "), dflt;
    struct script_case {
      tag::tag script;
      std::optional<tag::tag> lang;
      int16_t kerning_out;
    };
    const script_case by_script[] = {
        {latn, dflt, 111}, {arab, dflt, 110}, {latn, trk, 100}, {latn, dflt, 111}, {arab, trk, 100}, {arab, dflt, 110},
    };
    for (const auto& c : by_script) {
      auto [error, kerning] = run(*scripts, true, liga, c.script, c.lang);
      EXPECT_FALSE(error);
      EXPECT_EQ(kerning, c.kerning_out) << "case " << (&c - by_script);
    }
  }
  // 'dist' is found before the bad index, 'kern' is not.
  auto bad = with_indices({0, 7, 1});
  for (int again = 0; again < 2; ++again) {
    auto [error, kerning] = run(*bad, true, none);
    EXPECT_EQ(error, std::optional<read_error>(read_error::bad_index));
    EXPECT_EQ(kerning, 1);
  }
}

TEST(LayoutTables, ValueRecords) {
  struct value_case {
    uint16_t format;
    bytes data;
    opt_adjust value;
    size_t size;
  };
  const value_case cases[] = {
      {0x0005, u16s({0x000A, 0xFFF6}), adjust{10, 0, -10, 0}, 4},
      {0x0010, u16s({0x1234}), adjust{}, 2},
      {0x0100, {}, adjust{}, 0},
      {0x0000, {}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    binary::read_cursor cur = scope(c.data).cursor();
    auto v = read_value_record(cur, c.format);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, c.value);
    EXPECT_EQ(cur.position(), c.size);
    EXPECT_EQ(value_record_size(c.format), c.size);
  }
  const bytes one = u16s({1});
  binary::read_cursor short_cur = scope(one).cursor();
  EXPECT_EQ(read_value_record(short_cur, 0x0003).error(), read_error::bad_eof);
}

}  // namespace
}  // namespace zelvar::glyphery::layout
