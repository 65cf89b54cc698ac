// The compound search over tiny tables and spell dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "dictbuild/ro_string_trie.h"
#include "hyph/enc_hyphenations.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphsearch_encode.h"
#include "hyph/search_split.h"
#include "hyph_fixture.h"

namespace zelvar {
namespace {

namespace ss = search_split;
namespace ho = hyphen_opportunity;
using hyphsearch::hyphsearch_lang;

// Confirmed, no capital needed, no points / one point at 2 (code 4).
const std::string no_points = "\x48";
// In the second byte the high nibble 4 is the cost code and the low nibble 2 the distance from the
// start of the word.
const std::string point_2 = "\x48\x42";
// The cost of code 4, raised by the 4.0 that a point inside a compound component is expected to
// pay on top.
const double c4_plus = 15.7036 + 4.0;

// Members are initialised in declaration order, and each is built from the one before: e encodes
// utf8, and lower is taken from e. Reordering them would read a member before it exists. The word
// must be encodable, since the result is dereferenced at once.
struct encoded {
  std::string utf8;
  hyphsearch_encode::encoded_word e;
  std::string lower;
  explicit encoded(std::string w)
      : utf8(std::move(w)), e(*hyphsearch_encode::encode_word(utf8)), lower(hyphsearch_encode::lower_and_count(e.word()).word) {}
  ss::word_view view() const { return {lower, e.map(), utf8}; }
  // Counts units of the lowered encoded word, not UTF-8 bytes. Part bounds passed to valid_part
  // use the same units.
  long len() const { return static_cast<long>(lower.size()); }
};

// Writes a table and a spell dictionary for one language into its own prefix and opens both, so a
// test controls exactly which parts are known.
struct search_fixture {
  test::hyph_prefix p;
  std::optional<hyphsearch::hyph_table> table;
  std::optional<spellcheck::spell_dict> spell;
  // Two patterns only: a break between t and a, and one between u and b. Any pattern point in
  // these tests comes from one of them.
  hyphen_parser::hyphen_rules trie = hyphen_parser::parse_patterns("t1a\nu1b\n");

  // The count has to match the number of lines in words, as in "Wasser\nKeller\n" with 2.
  search_fixture(const std::string& lang, const std::map<std::string, std::string>& entries, const std::string& words,
                 int count) {
    p.table(lang, entries);
    auto o = ro_string_trie::open(test::linked_datrie(), (p.dir.path / "hyph" / (lang + ".hdic")).string());
    // If opening fails the table stays empty and ctx passes a null pointer instead, so a test that
    // depends on the table has to assert it.
    if (o.ok) table = o.handle;
    p.spell(lang, words, count);
    spell = spellcheck::get_spell_dict(p.log.g, p.l, lang);
  }
  // The context points into this fixture's members, so the fixture must outlive it.
  ss::search_context ctx(hyphsearch_lang lang) const {
    return {lang, table ? &*table : nullptr, spell ? &*spell : nullptr};
  }
  // Passes no known points, so points inside components have to come from the table or the
  // patterns.
  ho::hyphen_opportunities run(hyphsearch_lang lang, const encoded& w, ss::range r) const {
    return ss::search_split(ctx(lang), trie, r, std::nullopt, w.view());
  }
};

TEST(CompoundSplit, GermanTwoParts) {
  search_fixture f("de", {{"haus", no_points}, {"tuer", point_2}}, "Haus\n", 1);
  ASSERT_TRUE(f.table && f.spell);
  encoded w("haustuer");
  // Both ends of the range count: the point at 6 is still reported.
  auto got = f.run(hyphsearch_lang::de, w, {1, 6});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (ho::hyphen_opportunity{4, 25.07373046875}));
  // tuer starts at 4 and has its own point at 2, which gives 4 + 2 = 6 in the whole word.
  EXPECT_EQ(got[1].location_ix, 6);
  EXPECT_NEAR(got[1].cost, c4_plus, 1e-3);
  // A range without the cut keeps the component's own point.
  auto narrow = f.run(hyphsearch_lang::de, w, {5, 6});
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].location_ix, 6);
  // Three letters: no candidates, patterns over the whole word.
  encoded tab("tab");
  // t1a breaks "tab" after the t, at position 1, with the pattern cost 60.
  EXPECT_EQ(f.run(hyphsearch_lang::de, tab, {1, 1}), (ho::hyphen_opportunities{{1, 60}}));
}

TEST(CompoundSplit, GermanPartTests) {
  search_fixture f("de", {{"wandern", no_points}, {"arbeit", no_points}, {"laufen", no_points}, {"lich", no_points},
                          {"haus", no_points}},
                   "Wasser\nKeller\n", 2);
  auto ctx = f.ctx(hyphsearch_lang::de);
  // The part tested runs from 0 up to b. What follows it is not judged, so weg or amt need not be
  // known.
  struct row {
    const char* word;
    long b;
    bool final_part, valid;
  };
  const row rows[] = {
      {"wanderweg", 6, false, true},    // wander from wandern
      {"arbeitsamt", 7, false, true},   // the linking s
      {"laufband", 4, false, true},     // lauf from laufen
      {"xyzwander", 6, false, false},   // (a part that starts later is tested below)
      {"lichtung", 4, false, false},    // in the reject list, whatever the table says
      {"hausboot", 4, false, true},
      {"kellerraum", 6, false, true},   // the spell checker knows Keller
      {"wassersport", 7, false, true},  // Wassers without its s
      {"ha", 2, false, false},
  };
  for (const auto& r : rows) {
    encoded w(r.word);
    EXPECT_EQ(ss::valid_part(ctx, w.view(), 0, r.final_part, r.b), r.valid) << r.word;
  }
  // Linking forms are not accepted for the last part.
  for (const char* word : {"xxwander", "xxarbeits", "xxlauf"}) {
    // The same forms pass above as earlier parts; here they start at 2 and reach the end of the
    // word.
    encoded w(word);
    EXPECT_FALSE(ss::valid_part(ctx, w.view(), 2, true, w.len())) << word;
  }
  encoded w("xxhaus");
  // haus is a table entry in its own right, so it needs no linking form and may stand last.
  EXPECT_TRUE(ss::valid_part(ctx, w.view(), 2, true, w.len()));
}

TEST(CompoundSplit, EnglishPrefixesAndFinalParts) {
  search_fixture f("en", {{"thesis", no_points}}, "magnetic\nfix\n", 2);
  // electro is a listed prefix of seven letters and magnetic comes from the spell dictionary, so
  // the only cut is at 7.
  auto got = f.run(hyphsearch_lang::en, encoded("electromagnetic"), {1, 13});
  ASSERT_FALSE(got.empty());
  bool cut = false;
  for (const auto& o : got) {
    if (o.location_ix == 7) {
      cut = true;
      EXPECT_EQ(o.cost, hyphen_costs::sole_compound_boundary());
    } else {
      // Other points are not required, but one that appears must carry the pattern cost and not
      // that of a boundary.
      EXPECT_EQ(o.cost, hyphen_costs::split_pattern_hyphen());
    }
  }
  EXPECT_TRUE(cut);
  auto ctx = f.ctx(hyphsearch_lang::en);
  encoded prefix("prefix"), anti("antithesis");
  // fix is in the spell dictionary, so this refusal does not come from an unknown word.
  EXPECT_FALSE(ss::valid_part(ctx, prefix.view(), 3, true, 6));  // fix is too short
  EXPECT_TRUE(ss::valid_part(ctx, anti.view(), 0, false, 4));
  // thesis has a table entry but is not in the spell dictionary, and for an English final part the
  // entry alone is not enough.
  EXPECT_FALSE(ss::valid_part(ctx, anti.view(), 4, true, 10));    // thesis is refused in the table
  EXPECT_FALSE(ss::valid_part(ctx, anti.view(), 0, false, 3));    // ant is no prefix
}

TEST(CompoundSplit, ManyPartsAndCrossingCuts) {
  const std::map<std::string, std::string> base = {{"haus", no_points}, {"tuer", no_points}, {"rahmen", no_points}};
  {
    search_fixture f("de", base, "", 0);
    auto got = f.run(hyphsearch_lang::de, encoded("haustuerrahmen"), {1, 12});
    // The only path is 0, 4, 8, 14, so both cuts are certain.
    EXPECT_EQ(got, (ho::hyphen_opportunities{{4, hyphen_costs::certain_compound_boundary()},
                                             {8, hyphen_costs::certain_compound_boundary()}}));
  }
  {
    auto finer = base;
    // The extra entry opens a second path straight from 0 to 8. The cut at 4 is then avoidable and
    // becomes optional, while 8 stays on both paths.
    finer["haustuer"] = no_points;
    search_fixture f("de", finer, "", 0);
    auto got = f.run(hyphsearch_lang::de, encoded("haustuerrahmen"), {1, 12});
    EXPECT_EQ(got, (ho::hyphen_opportunities{{4, hyphen_costs::optional_compound_boundary()},
                                             {8, hyphen_costs::certain_compound_boundary()}}));
  }
  {
    // stau-becken and staub-ecken never occur together: one component,
    // hyphenated by the patterns (t1a, u1b).
    search_fixture f("de", {{"stau", no_points}, {"becken", no_points}, {"staub", no_points}, {"ecken", no_points}},
                     "", 0);
    // The cuts would be 4 and 5, with no path through both. The result has 4 only because u1b
    // matches there, at the pattern cost, and 2 because of t1a.
    EXPECT_EQ(f.run(hyphsearch_lang::de, encoded("staubecken"), {1, 8}), (ho::hyphen_opportunities{{2, 60}, {4, 60}}));
  }
}

TEST(CompoundSplit, KnownPointsTakeThePlaceOfComponents) {
  search_fixture f("de", {{"haus", no_points}, {"tuer", point_2}}, "", 0);
  encoded w("haustuer");
  double code10 = enc_hyphenations::code_to_cost(10);
  // 45 and the cost of code 10 both become 50.9375, while the cheaper 30 is kept.
  EXPECT_EQ(ss::recost_known_points({{3, 45}, {5, code10}, {7, 30}}),
            (ho::hyphen_opportunities{{3, 50.9375}, {5, 50.9375}, {7, 30}}));
  auto run = [&](const ho::hyphen_opportunities& known) {
    return ss::search_split(f.ctx(hyphsearch_lang::de), f.trie, {1, 6}, known, w.view());
  };
  // The cut needs a known point at 4. Position 6 gets the recosted known value, not the cost from
  // tuer's table entry.
  EXPECT_EQ(run({{2, 45}, {4, 45}, {6, 45}}),
            (ho::hyphen_opportunities{{2, 50.9375}, {4, hyphen_costs::known_sole_boundary()}, {6, 50.9375}}));
  // A point marked as no split is no candidate: no cut, the points as given.
  EXPECT_EQ(run({{2, 45}, {4, 58}, {6, 45}}), (ho::hyphen_opportunities{{2, 50.9375}, {4, 58}, {6, 50.9375}}));

  search_fixture three("de", {{"haus", no_points}, {"tuer", no_points}, {"rahmen", no_points}}, "", 0);
  encoded long_word("haustuerrahmen");
  // 4 and 8 are known points as well as cuts. 2 lies inside haus and 10 inside rahmen, so those
  // two are only recosted.
  auto got = ss::search_split(three.ctx(hyphsearch_lang::de), three.trie, {1, 12}, ho::hyphen_opportunities{{2, 45}, {4, 45}, {8, 45}, {10, 45}},
                              long_word.view());
  EXPECT_EQ(got, (ho::hyphen_opportunities{{2, 50.9375},
                                           {4, hyphen_costs::known_certain_boundary()},
                                           {8, hyphen_costs::known_certain_boundary()},
                                           {10, 50.9375}}));
}

TEST(CompoundSplit, MandatoryPositions) {
  // 0 -> 4 -> 8 -> 14 and 0 -> 8: only 8 is on every path.
  std::vector<ss::simple_node> g = {{0, {}}, {4, {0}}, {8, {4, 0}}, {14, {8}}};
  // Positions are listed from the end of the word back to 0, both ends included.
  EXPECT_EQ(ss::mandatory_positions(g), (std::vector<long>{14, 8, 0}));
  std::vector<ss::simple_node> crossing = {{0, {}}, {4, {0}}, {5, {0}}, {10, {5, 4}}};
  // One path goes through 4 and the other through 5, so only the two ends are shared. This is the
  // shape of staubecken above.
  EXPECT_EQ(ss::mandatory_positions(crossing), (std::vector<long>{10, 0}));
}

}  // namespace
}  // namespace zelvar
