// Shaped records to graphemes, and shaping one run through the switches or
// an explicit feature list.
#include <gtest/gtest.h>

#include <time.h>

#include "fixture.h"
#include "fonts/shaping/shape_run.h"
#include "support/time_bound.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::tag::make;
namespace E = glyphery::gpos;

class string_stream : public log::out_stream {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  std::string text_;
};

// Glyph g advances g units; nothing cached at first.
class test_source : public fonts::grapheme_source {
 public:
  const fonts::grapheme* lookup(uint16_t glyph) override { return cache_.lookup(glyph); }
  fonts::grapheme new_glyph_grapheme(uint16_t glyph, char32_t origin, std::u32string unicodes, bool vert,
                                     uint8_t variation) override {
    auto g = std::make_shared<fonts::shaped_glyph>();
    g->glyph.index = glyph;
    g->origin = origin;
    g->unicodes = std::move(unicodes);
    g->is_vert_alt = vert;
    g->variation = variation;
    fonts::grapheme out{g, fonts::adjust_none{}, 0, {}};
    cache_.insert(glyph, out);
    return out;
  }
  std::string display_name() const override { return "Test"; }
  glyph_cache::glyph_cache cache_;
};

E::info rec(uint16_t glyph, E::placement p = E::placement_none{}, int16_t kerning = 0) {
  E::info i;
  i.glyph.glyph_index = glyph;
  i.place = p;
  i.kerning = kerning;
  return i;
}

std::vector<uint32_t> ids(const std::vector<fonts::grapheme>& gs) {
  std::vector<uint32_t> v;
  for (const auto& g : gs) v.push_back(g.base_glyph->glyph.index);
  return v;
}

TEST(Graphemes, MarksRideOnTheirBase) {
  test_source s;
  glyphery::layout::anchor a{100, 700}, m{50, 0};
  auto out = shaping::gpos::positions_to_graphemes(
      s, {rec(1), rec(2, E::mark_anchor{0, a, m}), rec(3, E::mark_anchor{1, a, m}), rec(4, E::mark_overprint{0})},
      1000);
  ASSERT_EQ(ids(out), (std::vector<uint32_t>{1}));
  const auto& marks = out[0].marks;
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].first.base_glyph->glyph.index, 2u);
  EXPECT_EQ(marks[0].second, fonts::mark_adjust(fonts::adjust_anchor{{0.1, 0.7}, {0.05, 0}}));
  ASSERT_EQ(marks[0].first.marks.size(), 1u);  // the mark on the mark
  EXPECT_EQ(marks[0].first.marks[0].first.base_glyph->glyph.index, 3u);
  EXPECT_EQ(marks[1].first.base_glyph->glyph.index, 4u);
  EXPECT_EQ(marks[1].second, fonts::mark_adjust(fonts::adjust_none{}));
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A long stack of marks, each on the one before (combining marks repeated
// in a font that stacks them), and a long word whose glyphs each join the
// next: every record is read once, so both come out whole and in order at a
// cost near-linear in their length. Copying each level's marks into the
// level below left a copy of the stack above behind at every level
// (19 GB for 20,000 marks), and building each join's list afresh moved the
// whole chain so far at every glyph and kept the room of each list emptied
// (over a second and a gigabyte here).
TEST(Graphemes, TallStacksAndLongJoinsStayLinear) {
  test_source s;
  glyphery::layout::anchor a{0, 700}, m{0, 0};
  const size_t height = 3000;
  std::vector<E::info> recs{rec(1)};
  for (size_t i = 0; i < height; ++i) recs.push_back(rec(static_cast<uint16_t>(2 + i % 2), E::mark_anchor{i, a, m}));
  recs.push_back(rec(1));
  double start = cpu_seconds();
  const auto out = shaping::gpos::positions_to_graphemes(s, recs, 1000);
  double spent = cpu_seconds() - start;
  ASSERT_EQ(ids(out), (std::vector<uint32_t>{1, 1}));
  const fonts::grapheme* g = &out[0];
  for (size_t level = 0; level < height; ++level) {
    ASSERT_EQ(g->marks.size(), 1u) << "level " << level;
    g = &g->marks[0].first;
    ASSERT_EQ(g->base_glyph->glyph.index, 2 + level % 2) << "level " << level;
  }
  EXPECT_TRUE(g->marks.empty());
  EXPECT_TRUE(out[1].marks.empty());
  // Linear work is well under a millisecond here; the copying took seconds.
  EXPECT_LT(spent, 0.1 * test_support::time_bound_scale);

  // Glyph i joins glyph i + 1; the last stands alone, with a mark on the
  // first of the word riding along.
  const size_t length = 5000;
  std::vector<E::info> word;
  for (size_t i = 0; i + 1 < length; ++i)
    word.push_back(rec(static_cast<uint16_t>(10 + i % 50), E::cursive_anchor{i + 1, false, a, m}));
  word.push_back(rec(9));
  word.push_back(rec(8, E::mark_anchor{0, a, m}));
  start = cpu_seconds();
  const auto joined = shaping::gpos::positions_to_graphemes(s, word, 1000);
  spent = cpu_seconds() - start;
  ASSERT_EQ(joined.size(), length);
  for (size_t i = 0; i + 1 < length; ++i) {
    ASSERT_EQ(joined[i].base_glyph->glyph.index, 10 + i % 50) << "glyph " << i;
    ASSERT_TRUE(std::holds_alternative<fonts::adjust_anchor>(joined[i].place.value())) << "glyph " << i;
  }
  EXPECT_EQ(joined.back().base_glyph->glyph.index, 9u);
  ASSERT_EQ(joined[0].marks.size(), 1u);
  EXPECT_EQ(joined[0].marks[0].first.base_glyph->glyph.index, 8u);
  EXPECT_LT(spent, 0.1 * test_support::time_bound_scale);
}

TEST(Graphemes, PlacementsKerningAndChains) {
  test_source s;
  auto out = shaping::gpos::positions_to_graphemes(s, {rec(1, E::placement_none{}, -50), rec(2, E::distance{20, -100})}, 1000);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].kerning, -0.05);
  EXPECT_EQ(out[1].place, fonts::place_adjust(fonts::adjust_distance{0.02, -0.1}));
  // Plain graphemes are the cached ones.
  EXPECT_EQ(out[1].base_glyph, s.lookup(2)->base_glyph);

  glyphery::layout::anchor en{0, 10}, ex{500, 20};
  auto chain = shaping::gpos::positions_to_graphemes(
      s, {rec(5, E::cursive_anchor{1, false, en, ex}), rec(6, E::cursive_anchor{2, false, en, ex}), rec(7)}, 1000);
  EXPECT_EQ(ids(chain), (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_TRUE(std::holds_alternative<fonts::adjust_anchor>(chain[0].place.value()));
}

TEST(Graphemes, StrayTargetsKeepTheirGlyphs) {
  test_source s;
  glyphery::layout::anchor a{0, 0};
  // A mark on a glyph outside the run, a mark on a later mark and a cursive
  // join backwards would vanish; each stays as a plain grapheme in place.
  auto out = shaping::gpos::positions_to_graphemes(
      s, {rec(1), rec(2, E::mark_anchor{9, a, a}), rec(3, E::mark_anchor{3, a, a}), rec(4, E::mark_anchor{4, a, a}),
          rec(5, E::cursive_anchor{0, false, a, a})},
      1000);
  EXPECT_EQ(ids(out), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // A run with no attachment at all takes a shorter road: its records come
  // out as they do beside a stray one.
  const std::vector<E::info> placed = {rec(6, E::placement_none{}, -50), rec(7, E::distance{20, -100}), rec(8),
                                       rec(9, E::distance{0, 0}, 7)};
  std::vector<E::info> with_stray = placed;
  with_stray.push_back(rec(10, E::mark_anchor{12, a, a}));
  auto plain = shaping::gpos::positions_to_graphemes(s, placed, 1000);
  auto beside = shaping::gpos::positions_to_graphemes(s, with_stray, 1000);
  ASSERT_EQ(beside.size(), placed.size() + 1);
  beside.pop_back();
  EXPECT_EQ(plain, beside);
  EXPECT_EQ(ids(plain), (std::vector<uint32_t>{6, 7, 8, 9}));
}

TEST(Graphemes, SyntheticFlagsOnCachedGlyphs) {
  test_source s;
  (void)shaping::gpos::positions_to_graphemes(s, {rec(8)}, 1000);
  auto r = rec(8);
  r.glyph.small_caps = true;
  auto out = shaping::gpos::positions_to_graphemes(s, {r}, 1000);
  EXPECT_TRUE(out[0].base_glyph->small_caps);
  EXPECT_FALSE(s.lookup(8)->base_glyph->small_caps);
}

TEST(ShapeRun, SwitchesAndExplicitLists) {
  using namespace glyphery::gsub;
  using shaping::explicit_features, shaping::feature_switches, shaping::switch_mask;
  feature_switches none;
  none.common_ligatures = none.contextual_alternates = false;
  EXPECT_EQ(switch_mask(none, false), bit(ccmp) | bit(locl) | bit(rlig));
  feature_switches figures = none;
  figures.oldstyle_figures = figures.tabular_figures = true;
  EXPECT_EQ(switch_mask(figures, false), bit(ccmp) | bit(locl) | bit(rlig) | bit(onum) | bit(tnum));
  EXPECT_TRUE(switch_mask(none, true).contains(bit(vrt2_or_vert)));
  EXPECT_EQ(switch_mask({}, false), feature_mask::default_mask());

  auto list = explicit_features({{make("salt"), 3}, {make("liga"), 0}, {make("smcp"), std::nullopt}});
  EXPECT_EQ(list, (std::vector<feature_info>{{make("salt"), 2}, {make("liga"), std::nullopt},
                                              {make("smcp"), std::nullopt}}));
}

TEST(ShapeRun, ShapesAndWarns) {
  std::string why;
  auto f = load_fixture("context", why);
  if (!f) GTEST_SKIP() << why;
  auto stream = std::make_shared<string_stream>();
  const log::log g = log::new_log({}, {}, nullptr, log::console_log::console_log{"zelvar", nullptr, stream});
  shaping::font_graphemes font(f->font, "Fixture");

  // An explicit list replaces the switches for Latin.
  auto latin = shaping::shape_run(g, font, false, make("latn"), std::nullopt, {{make("smcp"), std::nullopt}}, {},
                                  true, map_text(*f->font, U"dx"));
  EXPECT_EQ(ids(latin), (std::vector<uint32_t>{f->id("d.sc"), f->id("x")}));
  EXPECT_EQ(stream->text_, "");

  // A complex script takes the switches, not the explicit list.
  auto arabic = shaping::shape_run(g, font, false, make("arab"), std::nullopt, {{make("smcp"), std::nullopt}}, {},
                                   true, map_text(*f->font, U"dx"));
  EXPECT_EQ(ids(arabic), (std::vector<uint32_t>{f->id("d"), f->id("x")}));
  EXPECT_EQ(stream->text_, "");
  // A shaping error is warned about in the font's name.
  auto empty = shaping::shape_run(g, font, false, make("deva"), std::nullopt, {}, {}, true, {});
  EXPECT_TRUE(empty.empty());
  EXPECT_NE(stream->text_.find("Fixture"), std::string::npos) << stream->text_;
  EXPECT_NE(stream->text_.find("empty buffer"), std::string::npos) << stream->text_;
}

// Which records of a run read as a cluster's text in text order: none where
// the records keep text order, the shortest stretch holding the next
// characters in another order, and nothing told apart where the records'
// characters are not the text's.
TEST(Graphemes, ClustersDrawnOutOfTextOrder) {
  using readings = std::vector<std::optional<std::u32string>>;
  struct case_t {
    const char* name;
    std::u32string text;
    std::vector<std::u32string> drawn;  // each record's characters
    readings want;
  };
  const std::optional<std::u32string> none;
  const std::vector<case_t> cases = {
      {"in order", U"kma", {U"k", U"m", U"a"}, {}},
      {"a ligature and a copy without text", U"kxm", {U"kx", U"", U"m"}, {}},
      {"a vowel sign before its consonant", U"kim", {U"i", U"k", U"m"}, {U"ki", U"", none}},
      {"a reph after its cluster", U"rvkm", {U"k", U"m", U"rv"}, {U"rvkm", U"", U""}},
      {"a ligature of the vowel sign and its consonant", U"aki", {U"a", U"ik"}, {none, U"ki"}},
      {"two clusters", U"kiti", {U"i", U"k", U"i", U"t"}, {U"ki", U"", U"ti", U""}},
      {"a character not in the text", U"ki", {U"o", U"i", U"k"}, {}},
      {"a character of the text left out", U"kim", {U"i", U"k"}, {}},
  };
  for (const case_t& c : cases) {
    std::vector<E::info> records;
    for (const std::u32string& d : c.drawn) {
      records.push_back(rec(1));
      records.back().glyph.unicodes = d;
    }
    EXPECT_EQ(shaping::gpos::reordered_readings(c.text, records), c.want) << c.name;
  }
  // The copies carry the readings; the font's record keeps its own text.
  test_source s;
  std::vector<E::info> records{rec(1), rec(2)};
  records[0].glyph.unicodes = U"i";
  records[1].glyph.unicodes = U"k";
  const readings r = shaping::gpos::reordered_readings(U"ki", records);
  const auto out = shaping::gpos::positions_to_graphemes(s, records, 1000, r);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].base_glyph->reordered);
  EXPECT_EQ(out[0].base_glyph->cluster_text, U"ki");
  EXPECT_EQ(out[0].base_glyph->unicodes, U"i");
  EXPECT_EQ(out[1].base_glyph->cluster_text, U"");
  EXPECT_FALSE(s.lookup(1)->base_glyph->reordered);
  EXPECT_EQ(s.lookup(1)->base_glyph->unicodes, U"i");
}

}  // namespace
}  // namespace zelvar::shaping_test
