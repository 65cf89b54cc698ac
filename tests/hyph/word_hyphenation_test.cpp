// Hyphenation dictionaries per layout run, and words and texts hyphenated
// by table, compound search or patterns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "hyph/apply_case.h"
#include "hyph/hyph.h"
#include "hyph/hyphen_costs.h"
#include "hyph_fixture.h"

namespace zelvar {
namespace {

namespace ho = hyphen_opportunity;

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HyphStore, LoadsEachPatternFileOncePerRun) {
  test::hyph_prefix p;
  auto good = p.patterns("x.pat", "m1e\n");
  auto store = hyph::new_hyph();
  auto first = hyph::get_hyphen_dict(p.log.g, p.l, good, "fr", store);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->search);
  std::filesystem::remove(p.dir.path / "x.pat");
  auto again = hyph::get_hyphen_dict(p.log.g, p.l, good, "de", store);  // the first language decided
  ASSERT_TRUE(again);
  EXPECT_EQ(again->trie, first->trie);
  EXPECT_FALSE(again->search);

  auto missing = resource::locator::parse_absolute((p.dir.path / "none.pat").string());
  EXPECT_FALSE(hyph::get_hyphen_dict(p.log.g, p.l, missing, "fr", store));
  std::string after_first = p.log.text();
  EXPECT_EQ(count(after_first, "none.pat"), 2u) << after_first;  // the loader's line and one error
  EXPECT_FALSE(hyph::get_hyphen_dict(p.log.g, p.l, missing, "fr", store));
  EXPECT_EQ(p.log.text(), after_first);
}

TEST(HyphStore, DictionarySearchesOncePerProcess) {
  test::hyph_prefix p;
  p.dir.write("hyph/de.hdic", "not a table at all");
  p.spell("de", "Haus\n", 1);
  auto patterns = p.patterns("de.pat", "m1e\n");
  for (const char* lang : {"fr", "deu"}) {
    auto store = hyph::new_hyph();
    EXPECT_FALSE(hyph::get_hyphen_dict(p.log.g, p.l, patterns, lang, store)->search) << lang;
  }
  for (const char* lang : {"de-at", "de", "en-gb", "en"}) {
    auto store = hyph::new_hyph();  // a new layout run each time
    auto d = hyph::get_hyphen_dict(p.log.g, p.l, patterns, lang, store);
    ASSERT_TRUE(d && d->search) << lang;
    EXPECT_FALSE(d->search->table);
    EXPECT_EQ(d->search->spell.has_value(), lang[0] == 'd') << lang;
  }
  std::string log = p.log.text();
  EXPECT_EQ(count(log, "Cannot load de hyphenation table: not a string trie file"), 1u) << log;
  EXPECT_EQ(count(log, "Cannot load en hyphenation table: No such file or directory"), 1u) << log;
  EXPECT_EQ(count(log, "warning"), 1u) << "a table that is not installed is no warning\n" << log;
}

TEST(HyphStore, WithoutTheTrieLibrary) {
  test::hyph_prefix p;
  std::filesystem::remove(p.dir.path / "lib" / "libdatrie.so.1");
  auto store = hyph::new_hyph();
  auto d = hyph::get_hyphen_dict(p.log.g, p.l, p.patterns("de.pat", "m1e\n"), "de", store);
  ASSERT_TRUE(d && d->search);
  EXPECT_FALSE(d->search->table);
  EXPECT_EQ(count(p.log.text(), "Could not load libdatrie for hyphenation"), 1u) << p.log.text();
}

struct dicts {
  test::hyph_prefix p;
  hyph::hyph store = hyph::new_hyph();
  hyphen_dict::hyphen_dict get(const std::string& patterns, const std::string& lang) {
    return *hyph::get_hyphen_dict(p.log.g, p.l, p.patterns(lang + ".pat", patterns), lang, store);
  }
};

TEST(WordHyphenation, PatternsCamelCaseAndWordEdges) {
  dicts t;
  auto d = t.get("m1e\na1s\ne1l\no1w\n", "fr");
  using apply_case::find_hyphen_opportunities;
  ho::hyphen_opportunities camel = {{3, 172}, {5, 127}, {7, 172}};
  EXPECT_EQ(find_hyphen_opportunities(d, 1, 2, "camelCase"), camel);
  EXPECT_EQ(find_hyphen_opportunities(d, 0, 1, "camelCase"), camel);
  EXPECT_EQ(find_hyphen_opportunities(d, 1, 2, "ab"), ho::hyphen_opportunities{});
  // Each word by itself, none at the hyphen.
  EXPECT_EQ(find_hyphen_opportunities(d, 1, 2, "well-known"), (ho::hyphen_opportunities{{2, 52}, {8, 52}}));
  EXPECT_EQ(hyphen_dict::camel_case_splits("twoWordsHere", 12), (std::vector<int64_t>{3, 8}));
  for (const char* none : {"aBcd", "ABcd", "eMail"}) EXPECT_TRUE(hyphen_dict::camel_case_splits(none, std::strlen(none)).empty()) << none;

  using apply_case::piece;
  EXPECT_EQ(apply_case::split_at_hyphens(d, 1, 2, {'a', 'b', 'c'}), (std::vector<piece>{{{'a', 'b', 'c'}, 0}}));
  EXPECT_EQ(apply_case::split_at_hyphens(d, 1, 2, {'c', 'a', 'm', 'e', 'l'}),
            (std::vector<piece>{{{'c', 'a', 'm'}, 52}, {{'e', 'l'}, 0}}));
}

TEST(HyphStore, WordsAreCutOncePerDictionaryAndLimits) {
  dicts t;
  auto loc = t.p.patterns("fr.pat", "m1e\na1s\ne1l\no1w\n");
  auto split = [&](long before, long after, std::u32string_view word) {
    return hyph::split_word(t.p.log.g, t.p.l, loc, "fr", t.store, before, after, word);
  };
  auto d = *hyph::get_hyphen_dict(t.p.log.g, t.p.l, loc, "fr", t.store);
  struct case_ {
    long before, after;
    std::u32string word;
  };
  for (const case_& c : {case_{1, 2, U"camel"}, case_{1, 3, U"camel"}, case_{1, 2, U"cam\u00E9lCase"},
                         case_{2, 3, U"well-known"},
                         case_{1, 2, U"camelmellowcamelmellowcamel"}}) {
    auto got = split(c.before, c.after, c.word);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pieces, apply_case::split_at_hyphens(d, c.before, c.after, {c.word.begin(), c.word.end()}));
    EXPECT_EQ(split(c.before, c.after, c.word), got);  // remembered
    if (got->pieces.size() < 2) continue;
    ASSERT_EQ(got->texts.size(), got->pieces.size());
    for (std::size_t i = 0; i < got->pieces.size(); ++i) {
      EXPECT_EQ(got->texts[i], std::u32string(got->pieces[i].text.begin(), got->pieces[i].text.end()));
      EXPECT_EQ(got->clusters[i], static_cast<std::int64_t>(got->texts[i].size()));
      EXPECT_EQ(hyph::piece_text(got, i).get(), &got->texts[i]);
    }
  }
  // The limits are part of the key: "camel" breaks after "cam" with two
  // clusters kept behind, not with three.
  EXPECT_EQ(split(1, 2, U"camel")->pieces.size(), 2u);
  EXPECT_EQ(split(1, 3, U"camel")->pieces.size(), 1u);
  // ...and so is the limit before the first break, on a word long enough
  // for both.
  EXPECT_EQ(split(1, 2, U"camelmellow")->pieces.size(), 5u);
  EXPECT_EQ(split(4, 2, U"camelmellow")->pieces.size(), 4u);
  // Words kept before the table grows are found after it, as their own cut.
  std::vector<std::shared_ptr<const hyph::word_pieces>> kept;
  auto word_of = [](std::size_t i) {
    std::u32string w = U"cam";
    for (std::size_t n = i + 1; n; n /= 26) w += static_cast<char32_t>(U'a' + n % 26);
    return w;
  };
  for (std::size_t i = 0; i < 3000; ++i) kept.push_back(split(1, 2, word_of(i)));
  for (std::size_t i = 0; i < kept.size(); i += 11) {
    ASSERT_EQ(split(1, 2, word_of(i)), kept[i]) << i;
    const std::u32string w = word_of(i);
    EXPECT_EQ(kept[i]->pieces, apply_case::split_at_hyphens(d, 1, 2, {w.begin(), w.end()}));
  }
  // Past its bound the memo starts again and still answers each word. A
  // piece's text holds its cut after the memo lets it go, as an item made
  // from it does.
  const auto piece_text = hyph::piece_text(split(1, 2, U"camel"), 1);
  for (std::size_t i = kept.size(); i <= hyph::word_memo_max_entries; ++i) split(1, 2, word_of(i));
  EXPECT_EQ(*piece_text, U"el");
  EXPECT_LT(t.store.entries.front().memo.size(), hyph::word_memo_max_entries);
  EXPECT_NE(split(1, 2, word_of(0)), kept[0]);
  EXPECT_EQ(split(1, 2, word_of(0))->pieces, kept[0]->pieces);
  // A long word is cut anew each time rather than kept.
  std::u32string long_word;
  while (long_word.size() <= hyph::word_memo_max_word) long_word += U"camel";
  EXPECT_NE(split(1, 2, long_word), split(1, 2, long_word));
  EXPECT_EQ(split(1, 2, long_word)->pieces, split(1, 2, long_word)->pieces);
  // No dictionary, nothing to cut with.
  auto missing = resource::locator::parse_absolute((t.p.dir.path / "none.pat").string());
  EXPECT_FALSE(hyph::split_word(t.p.log.g, t.p.l, missing, "fr", t.store, 1, 2, U"camel"));
}

// A lent cut is the memo's own handle when the memo keeps the word, with no
// count taken on it, and otherwise one made for the call; either way the
// cut split_word shares.
TEST(HyphStore, LentCutsAreTheMemosOwnOrMadeForTheCall) {
  dicts t;
  auto loc = t.p.patterns("fr.pat", "m1e\na1s\ne1l\no1w\n");
  (void)hyph::get_hyphen_dict(t.p.log.g, t.p.l, loc, "fr", t.store);
  hyph::hyphen_dictionary& e = t.store.entries.front();
  std::u32string long_word;
  while (long_word.size() <= hyph::word_memo_max_word) long_word += U"camel";
  enum class lent { none, made, memo };
  struct row {
    std::u32string word;
    lent first, again;  // the first ask, and the next
  };
  for (const row& r : {row{U"camel", lent::made, lent::memo}, row{U"ab", lent::none, lent::none},
                       row{long_word, lent::made, lent::made}}) {
    SCOPED_TRACE(std::string(r.word.begin(), r.word.end()));
    for (lent want : {r.first, r.again}) {
      const std::size_t kept_before = e.memo.size();
      std::shared_ptr<const hyph::word_pieces> made;
      const auto* cut = hyph::lend_split_word(e, 1, 2, r.word, made);
      const auto shared = hyph::split_word(e, 1, 2, r.word);
      switch (want) {
        case lent::none:
          EXPECT_EQ(cut, nullptr);
          EXPECT_FALSE(made);
          EXPECT_FALSE(shared);
          break;
        case lent::made:
          ASSERT_EQ(cut, &made);
          ASSERT_TRUE(made);
          EXPECT_EQ(made->pieces, shared->pieces);
          break;
        case lent::memo: {
          ASSERT_NE(cut, nullptr);
          EXPECT_FALSE(made);
          EXPECT_EQ(e.memo.size(), kept_before);
          EXPECT_EQ(*cut, shared);  // the memo's handle: split_word shares it
          EXPECT_EQ(cut->use_count(), 2);  // the memo's and `shared`, none for the loan
          break;
        }
      }
    }
  }
}

// A word asked for by its shared text is answered by the text it was asked
// with and under its own limits: asked again under others it is cut under
// those, and a text let go and another made (as a rule at the same address)
// gets its own cut, not the one of the text before.
TEST(HyphStore, CutsByTextFollowTheirTextAndLimits) {
  dicts t;
  auto loc = t.p.patterns("fr.pat", "m1e\na1s\ne1l\no1w\nc1a\n");
  (void)hyph::get_hyphen_dict(t.p.log.g, t.p.l, loc, "fr", t.store);
  hyph::hyphen_dictionary& e = t.store.entries.front();
  auto ask = [&](const std::shared_ptr<const std::u32string>& text, long before, long after) {
    std::shared_ptr<const hyph::word_pieces> made;
    const auto* cut = hyph::lend_split_word(e, before, after, text, made);
    const auto want = hyph::split_word(e, before, after, *text);
    SCOPED_TRACE(std::string(text->begin(), text->end()) + " " + std::to_string(before) + "," +
                 std::to_string(after));
    ASSERT_EQ(cut == nullptr, want == nullptr);
    if (cut) {
      EXPECT_EQ((*cut)->pieces, want->pieces);
    }
  };
  auto camel = std::make_shared<const std::u32string>(U"camel");
  for (auto [before, after] : {std::pair{1L, 2L}, {1L, 2L}, {3L, 2L}, {1L, 2L}, {1L, 3L}}) ask(camel, before, after);
  for (const std::u32string w : {U"mellow", U"camas", U"casel", U"mowel"}) {
    camel.reset();
    camel = std::make_shared<const std::u32string>(w);
    ask(camel, 1, 2);
    ask(camel, 1, 2);
  }
}

// Words whose hashes are equal are told apart by their letters, compared
// two at a time: with one hash for all, each word finds its own cut and
// misses a word of its length that differs only in its first or last code
// point (odd and even lengths, kept in the entry and beyond it).
TEST(HyphStore, MemoWordsOfOneHash) {
  const std::vector<std::u32string> words = {U"abc", U"abcd", std::u32string(21, U'a'), std::u32string(22, U'a')};
  constexpr std::uint64_t hash = 7;
  hyph::word_memo memo;
  std::vector<std::shared_ptr<const hyph::word_pieces>> values;
  for (const auto& w : words) {
    values.push_back(std::make_shared<hyph::word_pieces>());
    memo.add(1, 2, w, hash, values.back());
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u32string& w = words[i];
    const auto* found = memo.find(1, 2, w, hash);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(*found, values[i]) << i;
    std::u32string first = w, last = w;
    first.front() = U'z';
    last.back() = U'z';
    EXPECT_FALSE(memo.find(1, 2, first, hash)) << i;
    EXPECT_FALSE(memo.find(1, 2, last, hash)) << i;
  }
}

// The store finds each dictionary by its URL on every word: files and a
// URL of another kind asked in turn each get their own, loaded once.
TEST(HyphStore, DictionariesAskedInTurn) {
  dicts t;
  const auto a = t.p.patterns("a.pat", "m1e\n"), b = t.p.patterns("b.pat", "c1a\n");
  const auto inline_patterns = resource::locator::parse_absolute("data:text/plain,a1m%0A");
  auto split = [&](const resource::locator::locator& loc) {
    auto got = hyph::split_word(t.p.log.g, t.p.l, loc, "fr", t.store, 1, 2, U"camel");
    EXPECT_TRUE(got);
    return got ? got->pieces.front().text.size() : 0u;
  };
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(split(a), 3u) << round;  // cam-el
    EXPECT_EQ(split(b), 1u) << round;  // c-amel
    EXPECT_EQ(split(inline_patterns), 2u) << round;  // ca-mel
  }
  EXPECT_EQ(t.store.entries.size(), 3u);
}

// Found through an owner of its patterns, a dictionary is the one its URL
// names: owners asked in turn, owners sharing a file and no owner at all
// each get the URL's entry, and the store holds the last owner so that its
// address names no other while the entry is kept for it.
TEST(HyphStore, DictionariesByOwner) {
  dicts t;
  const auto a = t.p.patterns("a.pat", "m1e\n"), b = t.p.patterns("b.pat", "c1a\n");
  auto owner_a = std::make_shared<const int>(1), owner_b = std::make_shared<const int>(2);
  auto also_a = std::make_shared<const std::string>("a");
  auto by_url = [&](const resource::locator::locator& loc) -> hyph::hyphen_dictionary& {
    for (auto& e : t.store.entries)
      if (e.url == resource::locator::url(loc)) return e;
    ADD_FAILURE() << "no entry";
    return t.store.entries.front();
  };
  // A third file, loaded by URL alone, puts a new entry before the others.
  const auto c = t.p.patterns("c.pat", "a1m\n");
  struct ask {
    std::shared_ptr<const void> owner;
    const resource::locator::locator* loc;
    std::size_t first_piece;
    bool load_c_first = false;
  };
  // Each owner asks twice in a row, so that the second ask takes the entry
  // the store kept for the owner; one such pair has the third file loaded
  // between its asks.
  std::vector<ask> asks = {{owner_a, &a, 3},        {owner_a, &a, 3}, {owner_b, &b, 1}, {owner_b, &b, 1},
                           {owner_a, &a, 3},        {owner_a, &a, 3}, {also_a, &a, 3},  {also_a, &a, 3, true},
                           {nullptr, &b, 1},        {nullptr, &a, 3}, {owner_b, &b, 1}, {owner_b, &b, 1}};
  for (std::size_t i = 0; i < asks.size(); ++i) {
    const ask& q = asks[i];
    if (q.load_c_first) ASSERT_TRUE(hyph::get_hyphen_dict(t.p.log.g, t.p.l, c, "fr", t.store)) << i;
    auto& e = hyph::dictionary_of(q.owner, t.p.log.g, t.p.l, *q.loc, "fr", t.store);
    EXPECT_EQ(&e, &by_url(*q.loc)) << i;
    auto got = hyph::split_word(e, 1, 2, U"camel");
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(got->pieces.front().text.size(), q.first_piece) << i;
    EXPECT_EQ(got, hyph::split_word(t.p.log.g, t.p.l, *q.loc, "fr", t.store, 1, 2, U"camel")) << i;  // one memo
  }
  EXPECT_EQ(t.store.entries.size(), 3u);
  std::weak_ptr<const int> watched = owner_b;
  asks.clear();
  owner_b.reset();
  EXPECT_FALSE(watched.expired());
  // A file that cannot be had gives an entry without a dictionary, and no cut.
  auto missing = resource::locator::parse_absolute((t.p.dir.path / "none.pat").string());
  auto& none = hyph::dictionary_of(owner_a, t.p.log.g, t.p.l, missing, "fr", t.store);
  EXPECT_FALSE(none.dict);
  EXPECT_FALSE(hyph::split_word(none, 1, 2, U"camel"));
  EXPECT_TRUE(watched.expired());
}

// Words too short to cut are answered before the memo: the answer must be
// the full cut's whenever it is given, and the full cut must break a word
// just long enough, or the short answer hides breaks. The cut counts UTF-8
// bytes, so letters of two, three or four bytes and combining marks move
// the threshold.
TEST(HyphStore, WordsTooShortToCut) {
  dicts t;
  // A break between any two letters.
  auto loc = t.p.patterns("fr.pat", "a1b\nb1a\n\u00E91a\na1\u00E9\n\u00E91b\nb1\u00E9\n");
  auto d = *hyph::get_hyphen_dict(t.p.log.g, t.p.l, loc, "fr", t.store);
  auto letters = [](std::size_t n) {
    std::u32string w;
    for (std::size_t i = 0; i < n; ++i) w += i % 2 ? U'b' : U'a';
    return w;
  };
  struct limits {
    long before, after, need;  // need: bytes the cut asks for
  };
  for (const limits& l : {limits{-1, -5, 3}, limits{0, 0, 3}, limits{1, 1, 3}, limits{1, 2, 3}, limits{2, 2, 4},
                          limits{2, 3, 5}, limits{5, 4, 9}}) {
    std::vector<std::u32string> words = {U"", letters(l.need - 1), letters(l.need), letters(l.need + 1),
                                         U"\u00E9b", U"a\u00E9", U"b\u00E9a", U"\u00E9\u00E9",
                                         U"a\u0301b", U"e\u0301\u0301", U"\U0001D400",
                                         U"a\U0001D400", U"ab\U0001D400b", U"\u3042a"};
    for (const auto& w : words) {
      const auto full = apply_case::split_at_hyphens(d, l.before, l.after, {w.begin(), w.end()});
      const auto got = hyph::split_word(t.p.log.g, t.p.l, loc, "fr", t.store, l.before, l.after, w);
      const bool short_word = hyph::too_short_to_cut(l.before, l.after, w);
      SCOPED_TRACE(testing::Message() << l.before << "," << l.after << " word of " << w.size());
      if (short_word) {
        EXPECT_FALSE(got);
        ASSERT_EQ(full.size(), 1u);
        EXPECT_EQ(full[0].text, std::vector<char32_t>(w.begin(), w.end()));
      } else {
        ASSERT_TRUE(got);
        EXPECT_EQ(got->pieces, full);
      }
    }
    // Exactly at the threshold the ASCII word is cut: the bound is tight.
    EXPECT_TRUE(hyph::too_short_to_cut(l.before, l.after, letters(l.need - 1)));
    EXPECT_FALSE(hyph::too_short_to_cut(l.before, l.after, letters(l.need)));
    EXPECT_EQ(apply_case::split_at_hyphens(d, l.before, l.after, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'}).size(),
              static_cast<std::size_t>(11 - l.need));
  }
  // With the trace on, a short word writes no line, as the cut writes none;
  // a word just long enough writes its own.
  ::setenv("ZELVAR_SHOW_UNHYPHENATED", "1", 1);
  hyphen_dict::init_trace_switch();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(hyph::split_word(t.p.log.g, t.p.l, loc, "fr", t.store, 2, 2, U"aba"));
  EXPECT_TRUE(hyph::split_word(t.p.log.g, t.p.l, loc, "fr", t.store, 2, 2, U"abab"));
  std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("ZELVAR_SHOW_UNHYPHENATED");
  hyphen_dict::init_trace_switch();
  EXPECT_EQ(trace, "-a: abab ab-ab\n");
}

TEST(WordHyphenation, TableSearchOrPatterns) {
  dicts t;
  t.p.table("de", {{"tuer", "\x48\x42"}, {"haus", "\x48"}});
  t.p.spell("de", "Haus\n", 1);
  auto de = t.get("t1u\n", "de");
  using apply_case::find_hyphen_opportunities;
  // The table's breaks alone, whatever the patterns say.
  auto tuer = find_hyphen_opportunities(de, 1, 2, "Tuer");
  ASSERT_EQ(tuer.size(), 1u);
  EXPECT_EQ(tuer[0].location_ix, 2);
  EXPECT_NEAR(tuer[0].cost, 15.7036, 1e-3);
  // Not in the table: the compound search.
  auto compound = find_hyphen_opportunities(de, 1, 2, "Haustuer");
  ASSERT_EQ(compound.size(), 2u);
  EXPECT_EQ(compound[0], (ho::hyphen_opportunity{4, hyphen_costs::sole_compound_boundary()}));
  EXPECT_EQ(compound[1].location_ix, 6);
  // Past 64 letters the compound search is skipped: patterns, at 52 each.
  std::string long_word;
  for (int i = 0; i < 17; ++i) long_word += "haus";
  auto de_long = *hyph::get_hyphen_dict(t.p.log.g, t.p.l, t.p.patterns("long.pat", "s1h\n"), "de", t.store);
  auto long_breaks = find_hyphen_opportunities(de_long, 1, 2, long_word);
  EXPECT_EQ(long_breaks.size(), 16u);
  for (const auto& o : long_breaks) EXPECT_EQ(o.cost, hyphen_costs::pattern_hyphen());
  // English has neither table nor spell dictionary here: patterns.
  auto en = t.get("t1u\n", "en");
  EXPECT_EQ(find_hyphen_opportunities(en, 1, 2, "Tuer"), (ho::hyphen_opportunities{{1, 52}}));

  // The trace names the route and marks the breaks.
  ::setenv("ZELVAR_SHOW_UNHYPHENATED", "1", 1);
  hyphen_dict::init_trace_switch();
  testing::internal::CaptureStderr();
  find_hyphen_opportunities(de, 1, 2, "Haustuer Tuer");
  find_hyphen_opportunities(en, 1, 2, "Tuer Abc");
  std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("ZELVAR_SHOW_UNHYPHENATED");
  hyphen_dict::init_trace_switch();
  EXPECT_EQ(trace, "-i: Haustuer Haus=tu=er\n-a: Tuer T-uer\n-a: Abc Abc\n");
}

}  // namespace
}  // namespace zelvar
