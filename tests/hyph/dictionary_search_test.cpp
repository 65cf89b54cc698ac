// The string-trie reader, the table lookup of the dictionary search and the
// compound-part word lists.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "dictbuild/ro_string_trie.h"
#include "hdic_writer.h"
#include "hyph/compound_parts.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphsearch.h"
#include "support/raised.h"
#include "support/scratch.h"

namespace zelvar {
namespace {

namespace rst = ro_string_trie;

// Returns the text of the error the call raised, or an empty string if there was none.
std::string raised(const std::function<void()>& f) { return test_support::raised_by(f); }

// The outcome is returned unasserted, so that tests of bad files can look at the refusal. Writing
// again under the same name replaces the earlier file.
rst::open_outcome open_table(const test::scratch_dir& dir, const std::string& name, const test::raw_table& t) {
  std::string path = (dir.path / name).string();
  test::write_table(path, t);
  return rst::open(test::linked_datrie(), path);
}

TEST(StringTrie, FindsValuesAndSharedLocations) {
  // The handle is null unless the trie library is already loaded, and every open below depends on
  // it.
  ASSERT_NE(test::linked_datrie(), nullptr);
  test::scratch_dir dir;
  // 127 bytes is the longest key that is found; one more k is over the limit.
  std::string long_key(127, 'k');
  auto t = test::table_of({{"haus", "H1"}, {"maus", "H1"}, {"tuer", "T"}, {long_key, "L"}});
  auto o = open_table(dir, "t.hdic", t);
  ASSERT_TRUE(o.ok) << o.message;
  EXPECT_EQ(rst::search(o.handle, "haus"), "H1");
  EXPECT_EQ(rst::search(o.handle, "maus"), "H1");
  // Equal addresses show that both keys lead to the same stored bytes, and that search hands out a
  // view of them.
  EXPECT_EQ(rst::search(o.handle, "haus")->data(), rst::search(o.handle, "maus")->data());
  EXPECT_EQ(rst::search(o.handle, long_key), "L");
  // The beginning of a stored key is not a match.
  EXPECT_EQ(rst::search(o.handle, "hau"), std::nullopt);
  EXPECT_EQ(rst::search(o.handle, long_key + "k"), std::nullopt);  // over the key limit
  // The explicit length 5 keeps the bytes after the NUL in the key, which would otherwise end at
  // "ha".
  EXPECT_EQ(rst::search(o.handle, std::string("ha\0us", 5)), std::nullopt);
}

TEST(StringTrie, DamagedLocationsReadAsNoEntry) {
  test::scratch_dir dir;
  test::raw_table t;
  t.values = std::string("abc\0de\0fg", 9);  // the last value runs to the end without its NUL
  // Values begin at file offset 9, after the header. 9 is the start of "abc", 10 lies inside it, 3
  // is in the header, 18 is the first byte past the nine-byte area, and 16 is the start of the
  // unterminated "fg".
  t.keys = {{"ok", 9}, {"mid", 10}, {"low", 3}, {"past", 9 + 9}, {"neg", -5}, {"open", 16}};
  auto o = open_table(dir, "d.hdic", t);
  ASSERT_TRUE(o.ok) << o.message;
  EXPECT_EQ(rst::search(o.handle, "ok"), "abc");
  for (const char* key : {"mid", "low", "past", "neg", "open"}) EXPECT_EQ(rst::search(o.handle, key), std::nullopt) << key;
}

TEST(StringTrie, RefusesBadFiles) {
  test::scratch_dir dir;
  auto base = test::table_of({{"a", "x"}});
  struct row {
    const char* name;
    // Edits a fresh copy of the base table, so rows do not affect one another.
    std::function<void(test::raw_table&)> change;
    bool opens;
  };
  // The largest accepted area is 0x5000000 bytes, and one byte more is refused. The last row
  // reaches that size by seeking over a hole instead of writing 80 MiB. The truncated row states
  // 4096 bytes where the file holds 2.
  const row rows[] = {
      {"reversed magic", [](test::raw_table& t) { t.reversed_magic = true; }, false},
      {"area above the bound", [](test::raw_table& t) { t.stated_length = 0x5000001; }, false},
      {"truncated area", [](test::raw_table& t) { t.stated_length = 4096; t.with_trie = false; }, false},
      {"no trie after the area", [](test::raw_table& t) { t.with_trie = false; }, false},
      {"empty area and no trie", [](test::raw_table& t) { t.values.clear(); t.keys.clear(); t.with_trie = false; }, false},
      {"largest area, sparse", [](test::raw_table& t) { t.sparse_length = 0x5000000; }, true},
  };
  for (const auto& r : rows) {
    auto t = base;
    r.change(t);
    auto o = open_table(dir, "bad.hdic", t);
    EXPECT_EQ(o.ok, r.opens) << r.name;
    if (r.opens) {
      EXPECT_EQ(rst::search(o.handle, "a"), "x") << r.name;
    } else {
      // "Success" is the system's text for error number 0. A refusal made without a failed system
      // call must still bring a message of its own.
      EXPECT_NE(o.message, "Success") << r.name;
    }
  }
  auto t = base;
  t.reversed_magic = true;
  EXPECT_EQ(open_table(dir, "rev.hdic", t).message, "not a string trie file");
  // A file that cannot be opened reports the system's reason, unlike one that is read and refused.
  EXPECT_EQ(rst::open(test::linked_datrie(), (dir.path / "missing").string()).message, "No such file or directory");

  // Counts inside the library's part that it would trust: an alphabet past
  // the byte range (a table of its span), overlapping alphabet ranges (an
  // assertion in the library), a cell count beyond the file.
  struct patch {
    const char* name;
    // Counted from the start of the file, not of the library's part.
    long offset;
    std::string bytes;
    // Writes the alphabet as two ranges, which moves the cell array eight bytes further on.
    bool split = false;
  };
  // The value area "x\0" ends at 11, so the library's part starts at 16:
  // alphabet signature, range count, first range; then the cell array.
  const patch patches[] = {
      {"alphabet past the byte range", 28, std::string("\x53\x53\x53\x53", 4)},
      {"overlapping alphabet ranges", 32, std::string("\0\0\0\x32", 4), true},  // 150..255 becomes 50..255
      {"cell count beyond the file", 36, std::string("\x7F\xFF\xFF\xFF", 4)},
  };
  for (const auto& pt : patches) {
    std::string path = (dir.path / "patched.hdic").string();
    auto patched = base;
    patched.split_alphabet = pt.split;
    test::write_table(path, patched);
    if (pt.split) {
      // Shows that two ranges are accepted as such, so the refusal below is due to the overlap.
      ASSERT_TRUE(rst::open(test::linked_datrie(), path).ok) << "the unpatched split alphabet opens";
    }
    {
      // Opening for both reading and writing keeps the existing content; writing alone would empty
      // the file. The inner block closes the stream, so the patch is on disk before the table is
      // opened.
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(pt.offset);
      f.write(pt.bytes.data(), static_cast<std::streamsize>(pt.bytes.size()));
    }
    auto o = rst::open(test::linked_datrie(), path);
    EXPECT_FALSE(o.ok) << pt.name;
    EXPECT_EQ(o.message, "not a string trie file") << pt.name;
  }
}

TEST(HyphSearch, LanguageFromTag) {
  using hyphsearch::hyphsearch_lang;
  EXPECT_EQ(hyphsearch::lang_from_tag("de"), hyphsearch_lang::de);
  EXPECT_EQ(hyphsearch::lang_from_tag("de-ch"), hyphsearch_lang::de);
  EXPECT_EQ(hyphsearch::lang_from_tag("en-gb"), hyphsearch_lang::en);
  // "deu" shows that the whole first subtag has to match, not just its first two letters.
  for (const char* none : {"fr", "e", "deu", ""}) EXPECT_EQ(hyphsearch::lang_from_tag(none), std::nullopt) << none;
  // Tags must arrive in lower case; a capital raises an error instead of counting as an unknown
  // language.
  EXPECT_EQ(raised([] { hyphsearch::lang_from_tag("DE"); }), "R5906");
}

TEST(HyphSearch, AlternativesByLeadingCapitals) {
  using hyphsearch::parse_enc_hyphenations;
  double c5 = enc_hyphenations::code_to_cost(5), c6 = enc_hyphenations::code_to_cost(6);
  // One alternative needing one capital: points 3 and 4.
  std::string one = "\x09\x53\x61";
  // No alternative applies without a capital, which gives no result instead of an empty list of
  // points.
  EXPECT_EQ(parse_enc_hyphenations(one, 0), std::nullopt);
  // The number in the header is a minimum, so any larger count of leading capitals also fits.
  for (long caps : {1L, 4L, 100L}) {
    auto e = parse_enc_hyphenations(one, caps);
    ASSERT_TRUE(e) << caps;
    EXPECT_EQ(e->points, (enc_hyphenations::hyphen_points{{3, c5}, {4, c6}}));
    EXPECT_FALSE(e->confirmed);
  }
  // Confirmed, no capital: point 3; then, after a separator, an inferred one
  // needing a capital: points 3 and 5.
  std::string two = "\x48\x53\x10\x09\x63\x22";
  // Without a capital only the first alternative applies, so its point and its confirmed state
  // come through unmerged.
  auto lower = parse_enc_hyphenations(two, 0);
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->points, (enc_hyphenations::hyphen_points{{3, c5}}));
  EXPECT_TRUE(lower->confirmed);
  auto upper = parse_enc_hyphenations(two, 1);
  ASSERT_TRUE(upper);
  // Both alternatives apply now. Point 3 is in both and takes the dearer cost, code 6 over 5;
  // point 5 (3 + 2) is in one only and becomes uncertain.
  EXPECT_EQ(upper->points, (enc_hyphenations::hyphen_points{{3, c6}, {5, hyphen_costs::uncertain()}}));
  // One inferred alternative is enough to make the merged result unconfirmed.
  EXPECT_FALSE(upper->confirmed);
  // An alternative without points makes every point of the other uncertain.
  auto empty_alt = parse_enc_hyphenations(std::string("\x48\x53\x10\x48", 4), 0);
  ASSERT_TRUE(empty_alt);
  EXPECT_EQ(empty_alt->points, (enc_hyphenations::hyphen_points{{3, hyphen_costs::uncertain()}}));
  EXPECT_EQ(raised([] { parse_enc_hyphenations("\x88\x53", 0); }), "R4410");
  EXPECT_EQ(raised([] { parse_enc_hyphenations("\x18\x53", 0); }), "R4410");
  // The header is valid here, but the hyphen byte 0x03 has cost code 0, which stands for no cost.
  EXPECT_EQ(raised([] { parse_enc_hyphenations("\x08\x03", 0); }), "L8145");
  EXPECT_EQ(parse_enc_hyphenations("", 3), std::nullopt);
}

TEST(HyphSearch, LooksWordsUpInATable) {
  test::scratch_dir dir;
  auto o = open_table(dir, "de.hdic", test::table_of({{"haus", "\x48\x42"}, {"leer", std::string()}}));
  ASSERT_TRUE(o.ok) << o.message;
  auto e = hyphsearch::table_lookup(o.handle, "haus", 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->points, (enc_hyphenations::hyphen_points{{2, enc_hyphenations::code_to_cost(4)}}));
  // An entry with an empty value reads the same as a missing word.
  EXPECT_EQ(hyphsearch::table_lookup(o.handle, "leer", 0), std::nullopt);
  EXPECT_EQ(hyphsearch::table_lookup(o.handle, "maus", 0), std::nullopt);
  // The word must already be lowered; its capitals are passed separately as the count, which may
  // not be negative.
  EXPECT_EQ(raised([&] { hyphsearch::table_lookup(o.handle, "Haus", 0); }), "R3995");
  EXPECT_EQ(raised([&] { hyphsearch::table_lookup(o.handle, "haus", -1); }), "R3439");
}

TEST(CompoundParts, ExactMembership) {
  using compound_parts::english_prefixes;
  using compound_parts::german_non_parts;
  EXPECT_STREQ(german_non_parts("lich"), "lich");
  // The literal is split because b and e are hex digits and would otherwise be taken into the
  // escape.
  EXPECT_NE(german_non_parts("\xFC" "bers"), nullptr);
  // Near misses: one letter short, one too many, a capital, and words shorter or longer than the
  // listed ones.
  for (const char* no : {"lic", "liche", "Lich", "ab", "abcdefghijklmno"}) EXPECT_EQ(german_non_parts(no), nullptr) << no;
  for (const char* yes : {"non", "h\xE6mo", "haemo", "hemo", "electro"}) EXPECT_NE(english_prefixes(yes), nullptr) << yes;
  for (const char* no : {"no", "none", "a", "abcdefghijkl"}) EXPECT_EQ(english_prefixes(no), nullptr) << no;
}

}  // namespace
}  // namespace zelvar
