// The trie and Thai word-break libraries opened from an installation prefix;
// each test starts from the process's start-up state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support.h"
#include "textbreak/datrie.h"
#include "textbreak/libthai.h"
#include "textbreak/thai_break.h"

using namespace zelvar;
namespace ld = resource::loader;

namespace {

// "Hello" (6 code points) and "polite particle" (4), then a space and "I".
const codepoint::unicodes two_words = {0xE2A, 0xE27, 0xE31, 0xE2A, 0xE14, 0xE35, 0xE04, 0xE23, 0xE31, 0xE1A};

// The prefix decides which libraries and dictionary a test sees: the full installation, one
// without the dictionary, or an empty directory.
ld::loader loader_at(const log::log& g, const std::string& prefix) {
  return test::make_loader(g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                           prefix);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa". The tests use it to tell a message logged once from one logged on each call.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Both libraries keep their state for the whole process. Without the reset, a load or a remembered
// failure from one test would decide the outcome of the next.
class Thai : public ::testing::Test {
 protected:
  void SetUp() override {
    libthai::init_libthai();
    datrie::init_datrie();
  }
  // Looks for the dictionary file alone and takes it as the sign that the libraries are there as
  // well.
  static bool installed() { return std::filesystem::exists(std::string(ZELVAR_THAI_PREFIX) + "/dict/thbrk.tri"); }
};

}  // namespace

TEST_F(Thai, WordBoundariesFromTheDictionary) {
  if (!installed()) GTEST_SKIP() << "libthai0, libdatrie1 or libthai-data is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_THAI_PREFIX);
  // A position counts the code points before the boundary: 6 is the cut after the first word. The
  // end of the text, 10, is not reported.
  EXPECT_EQ(thai_break::break_positions(log.g, l, two_words), std::vector<int>{6});
  codepoint::unicodes text = two_words;
  text.push_back(0x20);
  text.insert(text.end(), {0xE1C, 0xE21});  // "I"
  // Built by hand: six code points, the marker, the other four, then the space and the last word
  // as they were.
  codepoint::unicodes expected(two_words.begin(), two_words.begin() + 6);
  expected.push_back(0x200B);
  expected.insert(expected.end(), two_words.begin() + 6, two_words.end());
  expected.insert(expected.end(), {0x20, 0xE1C, 0xE21});  // no marker after the space
  EXPECT_EQ(thai_break::find_breaks(log.g, l, 0x200B, text), expected);
  EXPECT_NE(log.text().find("debug: dynamic library loader (libthai): loaded Thai dictionary"), std::string::npos)
      << log.text();
  EXPECT_TRUE(thai_break::has_thai(two_words));
  // 0xE7F is the last code point of the Thai block, so 0xE80 just misses it.
  EXPECT_FALSE(thai_break::has_thai({0x41, 0xE7F + 1}));
}

// The library cuts the text around a character it cannot read, Thai or
// not: only the cuts inside Thai are word boundaries, and a word of Greek,
// Cyrillic or accented Latin beside Thai stays whole.
TEST_F(Thai, NoBoundaryInsideTheWordsBesideThai) {
  if (!installed()) GTEST_SKIP() << "libthai0, libdatrie1 or libthai-data is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_THAI_PREFIX);
  // Each word mixes ASCII letters with one that is neither ASCII nor Thai, which is where the
  // library would cut.
  const std::vector<codepoint::unicodes> words = {{0x3B1, 'b', 'a', 'l'}, {0x436, 'b', 'a'}, {'n', 'a', 0xEF, 'v', 'e'}};
  for (const codepoint::unicodes& word : words) {
    codepoint::unicodes text = two_words;
    text.push_back(0x20);
    text.insert(text.end(), word.begin(), word.end());
    const codepoint::unicodes out = thai_break::find_breaks(log.g, l, 0x200B, text);
    // Must stop the test on failure, since the next line steps back word.size() elements from the
    // end and would otherwise leave the vector.
    ASSERT_GE(out.size(), word.size());
    // The word comes last, so an unchanged tail shows that no marker went into it.
    EXPECT_EQ(codepoint::unicodes(out.end() - static_cast<std::ptrdiff_t>(word.size()), out.end()), word);
    EXPECT_EQ(std::count(out.begin(), out.end(), char32_t(0x200B)), 1) << "only the boundary between the Thai words";
  }
}

TEST(ThaiMarkers, OnlyBoundariesBetweenThai) {
  // Thai ko kai and kho khai, "a", Greek alpha, "b", Thai ko kai.
  const codepoint::unicodes text = {0xE01, 0xE02, 'a', 0x3B1, 'b', 0xE01};
  // Position k lies between text[k - 1] and text[k]. 1 has Thai on both sides and stays; 2 and 5
  // have Thai on one side and 3 and 4 on neither, so they go. 6 is the end of the text, where the
  // Thai letter before it is enough.
  EXPECT_EQ(thai_break::thai_word_boundaries(text, {1, 2, 3, 4, 5, 6}), (std::vector<int>{1, 6}));
  EXPECT_EQ(thai_break::thai_word_boundaries(text, {}), std::vector<int>{});
}

TEST_F(Thai, WithoutTheTrieLibraryNoPositions) {
  test::captured_log log;
  test::scratch_dir empty;
  auto l = loader_at(log.g, empty.path.string());
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  // Repeated on purpose: the first call tries to load and fails, and the second has to rely on the
  // remembered failure.
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_EQ(thai_break::find_breaks(log.g, l, 0x200B, two_words), two_words);
  std::string text = log.text();
  // Three calls were made above. The missing requirement is logged once, because loading is not
  // tried again, while the note about skipped breaking comes from each call.
  EXPECT_EQ(occurrences(text, "debug: dynamic library loader (libthai): requires libdatrie"), 1u) << text;
  EXPECT_EQ(occurrences(text, "dynamic library loader (libdatrie): "), 2u) << text;  // one failed attempt
  EXPECT_EQ(occurrences(text, "debug: dynamic library loader (libthai): skipped Thai word breaking"), 3u) << text;
  EXPECT_FALSE(datrie::datrie_available(log.g, l));
}

TEST_F(Thai, MissingDictionaryIsReportedOnce) {
  if (!installed()) GTEST_SKIP() << "libthai0, libdatrie1 or libthai-data is not installed";
  test::captured_log log;
  // Here the libraries load but their dictionary does not, which is a warning and not a debug
  // message.
  auto l = loader_at(log.g, ZELVAR_NODICT_PREFIX);
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_EQ(occurrences(log.text(), "warning: dynamic library loader (libthai): failed to load Thai dictionary"), 1u)
      << log.text();
  // The failure is kept as a status of its own, so a later load answers with it.
  EXPECT_EQ(libthai::load_libthai(log.g, l), libthai::thai_status(libthai::thai_failed{}));
}

TEST_F(Thai, TrieLibraryStatus) {
  if (!installed()) GTEST_SKIP() << "libdatrie1 is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_THAI_PREFIX);
  auto first = datrie::load_datrie(log.g, l);
  ASSERT_TRUE(std::holds_alternative<datrie::datrie_linked>(first)) << log.text();
  // The second load has to return the same status without opening the library again, which the
  // single success message confirms.
  EXPECT_EQ(datrie::load_datrie(log.g, l), first);
  EXPECT_EQ(occurrences(log.text(), "loaded successfully"), 1u);
  // Unloading forgets the linked library. Asking for availability then loads it afresh, hence a
  // second success message.
  datrie::unload_datrie();
  EXPECT_TRUE(datrie::datrie_available(log.g, l));
  EXPECT_EQ(occurrences(log.text(), "loaded successfully"), 2u);
}

TEST(ThaiMarkers, InsertedAfterTheCountedCodePoint) {
  const codepoint::unicodes text = {'a', 'b', ' ', 'c', '\n', 'd'};
  // Positions 3 and 5 follow a space and a line feed and get no marker; 1 follows a letter and
  // does.
  EXPECT_EQ(thai_break::insert_markers('|', text, {1, 3, 5}), (codepoint::unicodes{'a', '|', 'b', ' ', 'c', '\n', 'd'}));
  EXPECT_EQ(thai_break::insert_markers('|', text, {}), text);
  // A repeated position gives one marker, and 9 lies beyond the six code points and is ignored.
  EXPECT_EQ(thai_break::insert_markers('|', text, {2, 2, 9}), (codepoint::unicodes{'a', 'b', '|', ' ', 'c', '\n', 'd'}));
}
