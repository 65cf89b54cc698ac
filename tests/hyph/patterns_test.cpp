#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "hyph/apply_case.h"
#include "hyph/hyphen_parser.h"

namespace zelvar::hyphen_parser {
namespace {

std::vector<char32_t> cps(std::string_view s) { return utf8::string_to_list(s); }

std::vector<size_t> points(std::string_view patterns, std::string_view word) {
  return apply_case::pattern_hyphen_points(parse_patterns(patterns), cps(word));
}

TEST(PatternFile, OneLineIsOnePattern) {
  auto r = parse_pattern_line("hy1p he2n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->node, U'h');
  EXPECT_EQ(r->tail, (std::vector<char32_t>{'y', 'p', 'h', 'e', 'n'}));
  EXPECT_EQ(r->points, (hyphen_points{{2, 1}, {5, 2}}));
  EXPECT_EQ(r->type, pattern_type::any);

  struct row {
    std::string line;
    pattern_type type;
  };
  const row rows[] = {{".ab1.", pattern_type::whole},
                      {"a1b.", pattern_type::end},
                      {"..a1b", pattern_type::front},
                      {".a1b..", pattern_type::end}};
  for (const auto& x : rows) {
    auto p = parse_pattern_line(x.line);
    ASSERT_TRUE(p) << x.line;
    EXPECT_EQ(p->type, x.type) << x.line;
  }
  // Lines that add nothing: no digit, no letter, broken UTF-8 (alone, after
  // a good sequence, cut short at the end), too many letters.
  for (const std::string& line : std::vector<std::string>{"abc", "123", "", "a1\xFF" "b", "\xC3\xA9" "1\xFF" "b",
                                                          "a1\xC3", std::string(65, 'a') + "1"})
    EXPECT_FALSE(parse_pattern_line(line)) << line;
  EXPECT_TRUE(parse_pattern_line(std::string(64, 'a') + "1"));
  EXPECT_TRUE(parse_patterns("abc\n123\n\n").empty());
}

TEST(PatternMatch, PrioritiesPlacesAndTypes) {
  struct row {
    std::string patterns, word;
    std::vector<size_t> breaks;
  };
  const row rows[] = {
      {"", "hyphen", {}},
      {"2b\n3b", "abcde", {1}},           // 3 beats 2 and is odd
      {"4b\n3b", "abcde", {}},            // 4 beats 3 and is even
      {"1e", "abcde", {}},                // never before the last letter
      {"1b", "abcde", {1}},               // before the second is allowed
      {"b1c.", "abcdbc", {}},             // an end pattern before the end
      {"d1bc.", "abcdbc", {4}},
      {".a1b", "babab", {}},              // a front pattern inside the word
      {".a1b", "abab", {1}},
      {"y1p", "Hyphen", {2}},
      {"HY1P", "hyphen", {}},            // pattern letters are not lowered
      {"\xC3\xA9" "1t", "de\xCC\x81tat", {3}},  // after the folded accent, counting the mark
      {"c1d", "abc\xC2\xAD" "def", {4}},  // the soft hyphen keeps its index
      {"hy3ph\nhe2n\nhen5at\nhena4\nn2at\n1na\nn1t", "hyphenation", {2, 6}},
      {".ab1cd.", "abcd", {2}},           // tied to both ends: the whole word
      {".ab1cd.", "abcde", {}},
      {".ab1cd.", "babcd", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(points(r.patterns, r.word), r.breaks) << r.patterns << " / " << r.word;

  // The smaller forms, which a trie keeps when a larger one would be too
  // big, must match the same.
  EXPECT_TRUE(parse_patterns(rows[13].patterns).automaton());
  for (const auto& r : rows) {
    auto sparse = parse_patterns(r.patterns, hyphen_rules::form::edges);
    EXPECT_FALSE(sparse.dense());
    EXPECT_EQ(apply_case::pattern_hyphen_points(sparse, cps(r.word)), r.breaks) << "edges: " << r.patterns;
    auto dense = parse_patterns(r.patterns, hyphen_rules::form::double_array);
    EXPECT_FALSE(dense.automaton());
    EXPECT_EQ(apply_case::pattern_hyphen_points(dense, cps(r.word)), r.breaks) << "double array: " << r.patterns;
  }
}

// The breaks of a word under a pattern file, found as the matching rules
// say and nothing more: every pattern tried at every place of the lowered
// word, the highest digit kept at each place, and an odd one a break, never
// before the first letter or the last (one letter before a break at least,
// two after). The file's lines are letters with a digit or none before
// each and one or none after the last, with a dot tying a pattern to the
// word's start, end or both.
std::vector<size_t> naive_points(std::string_view file, std::string_view word) {
  std::vector<char32_t> w = cps(word);
  for (char32_t& c : w) c = c == U'B' ? U'b' : c == U'\u0416' ? U'\u0436' : c;  // the only capitals the words hold
  const size_t n = w.size();
  std::vector<int> best(n + 1, 0);
  size_t at = 0;
  while (at < file.size()) {
    size_t eol = file.find('\n', at);
    if (eol == std::string_view::npos) eol = file.size();
    std::vector<char32_t> line = cps(file.substr(at, eol - at));
    at = eol + 1;
    const bool front = !line.empty() && line.front() == U'.';
    const bool end = line.size() > 1 && line.back() == U'.';
    std::vector<char32_t> letters;
    std::vector<int> digits(1, 0);
    for (char32_t c : line) {
      if (c == U'.') continue;
      if (c >= U'0' && c <= U'9') {
        digits.back() = static_cast<int>(c - U'0');
      } else {
        letters.push_back(c);
        digits.push_back(0);
      }
    }
    const size_t m = letters.size();
    for (size_t a = 0; m > 0 && a + m <= n; ++a) {
      if ((front && a != 0) || (end && a + m != n)) continue;
      if (!std::equal(letters.begin(), letters.end(), w.begin() + static_cast<std::ptrdiff_t>(a))) continue;
      for (size_t i = 0; i <= m; ++i) best[a + i] = std::max(best[a + i], digits[i]);
    }
  }
  std::vector<size_t> out;
  for (size_t p = 1; p + 2 <= n; ++p)
    if (best[p] % 2 == 1) out.push_back(p);
  return out;
}

TEST(PatternMatch, FormsAgreeOnRandomPatterns) {
  // The automaton folds failure links and suffix points together; the edge
  // search walks from every letter; the double array looks letters up by
  // their ids. All three must give the breaks the rules give, on any pattern
  // set, with letters of two bytes inside and above Latin-1 among them.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&](uint64_t bound) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state % bound;
  };
  // a b c d e-acute zhe a-macron; words may start with a capital B or Zhe.
  const std::vector<std::string> letters = {"a", "b", "c", "d", "\xC3\xA9", "\xD0\xB6", "\xC4\x81"};
  const std::vector<std::string> capitals = {"B", "\xD0\x96"};
  // The last sets are files of thousands of lines, whose trie is built in a
  // table sized for the file up front.
  for (int set = 0; set < 32; ++set) {
    std::string file;
    for (int i = 0, lines = set < 30 ? 60 : 4000; i < lines; ++i) {
      std::string line = next(4) == 0 ? "." : "";
      size_t length = 1 + next(5);
      for (size_t k = 0; k < length; ++k) {
        if (next(3) == 0) line += static_cast<char>('0' + next(10));
        line += letters[next(letters.size())];
      }
      if (next(3) == 0) line += static_cast<char>('0' + next(10));
      if (next(4) == 0) line += ".";
      file += line + "\n";
    }
    auto edges = parse_patterns(file, hyphen_rules::form::edges);
    auto dense = parse_patterns(file, hyphen_rules::form::double_array);
    auto automaton = parse_patterns(file);
    ASSERT_TRUE(automaton.automaton());
    for (int w = 0; w < 40; ++w) {
      std::string word;
      for (size_t k = 0, n = 1 + next(12); k < n; ++k)
        word += k == 0 && next(3) == 0 ? capitals[next(capitals.size())] : letters[next(letters.size())];
      auto expected = naive_points(file, word);
      EXPECT_EQ(apply_case::pattern_hyphen_points(edges, cps(word)), expected) << file << word;
      EXPECT_EQ(apply_case::pattern_hyphen_points(dense, cps(word)), expected) << file << word;
      EXPECT_EQ(apply_case::pattern_hyphen_points(automaton, cps(word)), expected) << file << word;
      EXPECT_EQ(apply_case::pattern_hyphen_offsets(automaton, {0, 100}, word),
                apply_case::pattern_hyphen_offsets(edges, {0, 100}, word))
          << file << word;
    }
  }
}

TEST(PatternMatch, ChildrenComeOutInLetterOrder) {
  // Patterns arrive in any order, and letters above U+00FF miss the root's
  // table: each node's children must still be kept in code point order,
  // which the edge form's search relies on, at the root and below it.
  const std::string file = "z1a\n\xD0\xB6" "1b\na1\xD0\xB6\n\xC4\x81" "1z\nb1\xD0\xB6\na1\xC4\x81\na1b\n";
  const std::string word = "b\xD0\xB6" "bza\xC4\x81" "zab";  // b zhe b z a a-macron z a b
  for (auto form : {hyphen_rules::form::edges, hyphen_rules::form::double_array, hyphen_rules::form::automaton}) {
    auto trie = parse_patterns(file, form);
    EXPECT_EQ(apply_case::pattern_hyphen_points(trie, cps(word)), (std::vector<size_t>{1, 2, 4, 5, 6, 7}))
        << static_cast<int>(form);
    EXPECT_NE(trie.child(trie.child(0, U'a'), U'\u0436'), 0u) << static_cast<int>(form);
    EXPECT_NE(trie.child(0, U'\u0101'), 0u) << static_cast<int>(form);
  }
}

TEST(PatternMatch, ManyLettersUnderOneNodeLoadInLittleTime) {
  // A file may put two hundred thousand letters under one node, in rising or
  // falling order; finding a child must not walk its brothers, or loading
  // such a file takes minutes.
  std::string file;
  constexpr char32_t first = 0x10000, count = 200000;
  auto line = [&](char c, char32_t letter) {
    file += c;
    file += '1';
    utf8::append_encoded(file, letter);
    file += '\n';
  };
  for (char32_t i = 0; i < count; ++i) line('a', first + i);
  for (char32_t i = count; i-- > 0;) line('b', first + i);
  const auto start = std::chrono::steady_clock::now();
  auto trie = parse_patterns(file, hyphen_rules::form::edges);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (uint32_t i : {0u, 1u, uint32_t{count / 2}, uint32_t{count - 1}}) {
    EXPECT_NE(trie.child(trie.child(0, 'a'), first + i), 0u) << i;
    EXPECT_NE(trie.child(trie.child(0, 'b'), first + i), 0u) << i;
  }
  EXPECT_EQ(trie.child(trie.child(0, 'a'), first + count), 0u);
}

TEST(PatternMatch, RepeatedPatternsCostNoMore) {
  // A style sheet may name a file that repeats one pattern endlessly; each
  // repeat must not be one more step at every match.
  std::string repeated;
  for (int i = 0; i < 2000; ++i) repeated += ".a1b.\na3b\n.a4b\n";
  for (auto form : {hyphen_rules::form::edges, hyphen_rules::form::double_array, hyphen_rules::form::automaton}) {
    auto trie = parse_patterns(repeated + "a5b\n", form);
    uint32_t ab = trie.child(trie.child(0, 'a'), 'b');
    ASSERT_NE(ab, 0u);
    size_t stored = 0;
    for (const auto& info : trie.endable(ab)) stored += trie.points(info).size();
    EXPECT_EQ(stored, 3u);  // one point per type and place
    if (trie.dense()) {
      const auto& cell = trie.dense_cells()[trie.dense_child(trie.dense_child(0, trie.letter_id('a')), trie.letter_id('b'))];
      EXPECT_EQ(cell.any_count + cell.typed_count, 3);
    }
    EXPECT_EQ(apply_case::pattern_hyphen_points(trie, cps("abab")), (std::vector<size_t>{1})) << static_cast<int>(form);
  }
  // One pattern alone at its node may still name a place twice.
  auto single = parse_patterns("a25b3c\n", hyphen_rules::form::edges);
  uint32_t ab = single.child(single.child(0, 'a'), 'b'), abc = single.child(ab, 'c');
  ASSERT_NE(abc, 0u);
  ASSERT_EQ(single.endable(abc).size(), 1u);
  EXPECT_EQ(std::vector<hyphen_point>(single.points(single.endable(abc)[0]).begin(),
                                      single.points(single.endable(abc)[0]).end()),
            (hyphen_points{{1, 5}, {2, 3}}));
}

TEST(PatternMatch, OffsetsCountBytesAndKeepToLimits) {
  auto trie = parse_patterns("\xC3\xA9" "1t\nt1a");
  std::string word = "de\xCC\x81tatat";
  EXPECT_EQ(apply_case::pattern_hyphen_offsets(trie, {0, 100}, word), (std::vector<int64_t>{4, 5, 7}));
  EXPECT_EQ(apply_case::pattern_hyphen_offsets(trie, {5, 6}, word), (std::vector<int64_t>{5}));

  // Words of ASCII letters take a shorter road; it must give what the
  // general one gives, capitals and limits included.
  auto en = parse_patterns("hy3ph\nhe2n\nhen5at\nhena4\nn2at\n1na\nn1t");
  EXPECT_EQ(apply_case::pattern_hyphen_offsets(en, {0, 100}, "HyPhenation"), (std::vector<int64_t>{2, 6}));
  EXPECT_EQ(apply_case::pattern_hyphen_offsets(en, {3, 100}, "hyphenation"), (std::vector<int64_t>{6}));
  EXPECT_EQ(apply_case::pattern_hyphen_offsets(en, {0, 100}, "hyphenation\x01"), (std::vector<int64_t>{2, 6}));
}

}  // namespace
}  // namespace zelvar::hyphen_parser
