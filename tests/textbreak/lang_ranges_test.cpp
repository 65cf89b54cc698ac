// The language-range table: parsing, evaluating keys, and loading once per
// layout run.
#include "textbreak/lang_ranges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support.h"

namespace zelvar::lang_ranges {
namespace {

// Parses text and evaluates key in one step, keeping the two failures apart. Text that does not
// parse gives the impossible range 0xFFFFFFFF..0, and a key that does not evaluate gives an empty
// list, so neither can match the expected ranges of these tests.
std::vector<unicode_range> ranges_of(const std::string& text, const std::string& key) {
  auto map = parse_lang_ranges(text);
  if (!map.ok()) return {{0xFFFFFFFF, 0}};
  auto r = lang_ranges_for(map.value(), key);
  return r.ok() ? r.value() : std::vector<unicode_range>{};
}

TEST(LangRanges, EvaluatesAndMerges) {
  EXPECT_EQ(ranges_of("en = U+0020..U+007E\n", "en"), (std::vector<unicode_range>{{0x20, 0x7E}}));
  // $basic is used before the line that defines it, so references have to be resolved on
  // evaluation, not while parsing. The blank line and the trailing comment inside the braces must
  // add no items.
  std::string block = "la = {\n  $basic U+00C0..U+00ff   # Latin-1 letters\n\n}\n$basic = U+0020..U+007E\n";
  EXPECT_EQ(ranges_of(block, "la"), (std::vector<unicode_range>{{0x20, 0x7E}, {0xC0, 0xFF}}));
  // Ranges that merely touch stay apart: 0x7E and 0x7F are neighbours but share no code point. In
  // the next case 0x7F lies in both ranges, so they join into 0x20..0xFF, which then absorbs 0x41.
  EXPECT_EQ(ranges_of("a = U+0020..U+007E U+007F..U+00FF", "a"), (std::vector<unicode_range>{{0x20, 0x7E}, {0x7F, 0xFF}}));
  EXPECT_EQ(ranges_of("a = U+0020..U+007F U+007F..U+00FF U+0041", "a"), (std::vector<unicode_range>{{0x20, 0xFF}}));
  EXPECT_EQ(ranges_of("de = $latin # German\n$latin = U+0041\n", "de"), (std::vector<unicode_range>{{0x41, 0x41}}));
  // A key reached along two paths is no cycle.
  EXPECT_EQ(ranges_of("a = $b $c\n$b = $c\n$c = U+10FFFF\n", "a"), (std::vector<unicode_range>{{0x10FFFF, 0x10FFFF}}));
}

TEST(LangRanges, FailedLookups) {
  // Parsing keeps these values as plain text, so the map is fine and the error appears on
  // evaluation. The cases are too few digits, a reversed range, a value above 0x10FFFF, a second
  // "..", an undefined name, a bare word and a digit that is not hexadecimal.
  for (const char* value : {"U+41", "U+0041..U+0030", "U+110000", "U+0041..U+0042..U+0043", "$missing", "Latin",
                            "U+00G1"}) {
    auto map = parse_lang_ranges(std::string("a = ") + value + "\n");
    ASSERT_TRUE(map.ok()) << value;
    EXPECT_FALSE(lang_ranges_for(map.value(), "a").ok()) << value;
  }
  // Evaluating a must end with an error instead of following the references around forever. An
  // absent key such as zz is an error too, not an empty list.
  auto cyclic = parse_lang_ranges("a = $b\n$b = a\n");
  ASSERT_TRUE(cyclic.ok());
  EXPECT_FALSE(lang_ranges_for(cyclic.value(), "a").ok());
  EXPECT_FALSE(lang_ranges_for(cyclic.value(), "zz").ok());
}

TEST(LangRanges, ParseErrors) {
  struct row {
    const char* text;
    const char* message;
  };
  const row rows[] = {
      {"En = U+0041\n", "invalid key on line 1"},
      {"# comment\n\nen U+0041\n", "expected '=' on line 3"},
      {"en # = U+0041\n", "expected '=' on line 1"},
      {" = U+0041\n", "invalid key on line 1"},
      {"la = {\nU+0041\n\n", "expected '}' on line 3"},
      {"en = U+0041\nde = U+0042\nen = U+0043\n", "duplicate key 'en' on line 3"},
  };
  for (const auto& r : rows) {
    auto m = parse_lang_ranges(r.text);
    ASSERT_FALSE(m.ok()) << r.text;
    EXPECT_EQ(m.err().message, r.message);
  }
  // The first '=' ends the key, so a later one stays in the item. An empty value is stored as one
  // empty item, not as an empty list.
  auto odd = parse_lang_ranges("zh-hant = a=b\n$x =\n");
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd.value().at("zh-hant"), (std::vector<std::string>{"a=b"}));
  EXPECT_EQ(odd.value().at("$x"), (std::vector<std::string>{""}));
}

TEST(LangRanges, LoadsOncePerRun) {
  namespace ld = resource::loader;
  test::captured_log log;
  test::scratch_dir dir;
  auto l = test::make_loader(log.g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                             dir.path.string());
  auto cell = new_lang_ranges();
  EXPECT_EQ(load_lang_ranges(log.g, l, cell), std::nullopt);
  // Kept to compare with the log after the second load: equal text shows that the remembered
  // failure is not reported again.
  std::string first = log.text();
  EXPECT_NE(first.find("lang-ranges.txt"), std::string::npos) << first;
  dir.write("lang/lang-ranges.txt", "und = U+0020..U+007E\n");
  EXPECT_EQ(load_lang_ranges(log.g, l, cell), std::nullopt);  // the failure stays for the run
  EXPECT_EQ(log.text(), first);

  // A new cell stands for a new run and sees the file written above, although the loader is the
  // same.
  auto fresh = new_lang_ranges();
  auto map = load_lang_ranges(log.g, l, fresh);
  ASSERT_TRUE(map);
  // With the file gone, an equal result from the second load can only come from the cell.
  std::filesystem::remove(dir.path / "lang" / "lang-ranges.txt");
  EXPECT_EQ(load_lang_ranges(log.g, l, fresh), map);

  dir.write("lang/lang-ranges.txt", "en U+0041\n");
  // A table that does not parse gives no map, just like a missing file, but the parser's message
  // reaches the log.
  auto broken = new_lang_ranges();
  EXPECT_EQ(load_lang_ranges(log.g, l, broken), std::nullopt);
  EXPECT_NE(log.text().find("expected '=' on line 1"), std::string::npos) << log.text();
}

TEST(LangRanges, InstalledTableHasEveryKeyEvaluating) {
  const char* source = std::getenv("ZELVAR_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZELVAR_SOURCE_DIR is not set, so the installed table cannot be found";
  std::ifstream in(std::filesystem::path(source) / "data" / "lang" / "lang-ranges.txt");
  ASSERT_TRUE(in);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto map = parse_lang_ranges(text);
  ASSERT_TRUE(map.ok()) << map.err().message;
  // Parsing does not look into the items, so evaluating each key is what finds an undefined name
  // or a cycle in the table.
  for (const auto& [key, items] : map.value()) EXPECT_TRUE(lang_ranges_for(map.value(), key).ok()) << key;
  auto de = lang_ranges_for(map.value(), "de");
  ASSERT_TRUE(de.ok());
  // Both ends of a range belong to it, hence <= on both sides.
  auto holds = [&](char32_t c) {
    for (const auto& r : de.value())
      if (r.first <= c && c <= r.last) return true;
    return false;
  };
  EXPECT_TRUE(holds(U'ß') && holds(U'Ä') && holds('a') && holds(' '));
  EXPECT_TRUE(lang_ranges_for(map.value(), "und").ok());
}

}  // namespace
}  // namespace zelvar::lang_ranges
