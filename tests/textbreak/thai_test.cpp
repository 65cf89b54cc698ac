// The trie and Thai word-break libraries opened from an installation prefix;
// each test starts from the process's start-up state.
#include <gtest/gtest.h>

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

ld::loader loader_at(const log::log& g, const std::string& prefix) {
  return test::make_loader(g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                           prefix);
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Thai : public ::testing::Test {
 protected:
  void SetUp() override {
    libthai::init_libthai();
    datrie::init_datrie();
  }
  static bool installed() { return std::filesystem::exists(std::string(ZELVAR_THAI_PREFIX) + "/dict/thbrk.tri"); }
};

}  // namespace

TEST_F(Thai, WordBoundariesFromTheDictionary) {
  if (!installed()) GTEST_SKIP() << "libthai0, libdatrie1 or libthai-data is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_THAI_PREFIX);
  EXPECT_EQ(thai_break::break_positions(log.g, l, two_words), std::vector<int>{6});
  codepoint::unicodes text = two_words;
  text.push_back(0x20);
  text.insert(text.end(), {0xE1C, 0xE21});  // "I"
  codepoint::unicodes expected(two_words.begin(), two_words.begin() + 6);
  expected.push_back(0x200B);
  expected.insert(expected.end(), two_words.begin() + 6, two_words.end());
  expected.insert(expected.end(), {0x20, 0xE1C, 0xE21});  // no marker after the space
  EXPECT_EQ(thai_break::find_breaks(log.g, l, 0x200B, text), expected);
  EXPECT_NE(log.text().find("debug: dynamic library loader (libthai): loaded Thai dictionary"), std::string::npos)
      << log.text();
  EXPECT_TRUE(thai_break::has_thai(two_words));
  EXPECT_FALSE(thai_break::has_thai({0x41, 0xE7F + 1}));
}

TEST_F(Thai, WithoutTheTrieLibraryNoPositions) {
  test::captured_log log;
  test::scratch_dir empty;
  auto l = loader_at(log.g, empty.path.string());
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_EQ(thai_break::find_breaks(log.g, l, 0x200B, two_words), two_words);
  std::string text = log.text();
  EXPECT_EQ(occurrences(text, "debug: dynamic library loader (libthai): requires libdatrie"), 1u) << text;
  EXPECT_EQ(occurrences(text, "dynamic library loader (libdatrie): "), 2u) << text;  // one failed attempt
  EXPECT_EQ(occurrences(text, "debug: dynamic library loader (libthai): skipped Thai word breaking"), 3u) << text;
  EXPECT_FALSE(datrie::datrie_available(log.g, l));
}

TEST_F(Thai, MissingDictionaryIsReportedOnce) {
  if (!installed()) GTEST_SKIP() << "libthai0, libdatrie1 or libthai-data is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_NODICT_PREFIX);
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_TRUE(thai_break::break_positions(log.g, l, two_words).empty());
  EXPECT_EQ(occurrences(log.text(), "warning: dynamic library loader (libthai): failed to load Thai dictionary"), 1u)
      << log.text();
  EXPECT_EQ(libthai::load_libthai(log.g, l), libthai::thai_status(libthai::thai_failed{}));
}

TEST_F(Thai, TrieLibraryStatus) {
  if (!installed()) GTEST_SKIP() << "libdatrie1 is not installed";
  test::captured_log log;
  auto l = loader_at(log.g, ZELVAR_THAI_PREFIX);
  auto first = datrie::load_datrie(log.g, l);
  ASSERT_TRUE(std::holds_alternative<datrie::datrie_linked>(first)) << log.text();
  EXPECT_EQ(datrie::load_datrie(log.g, l), first);
  EXPECT_EQ(occurrences(log.text(), "loaded successfully"), 1u);
  datrie::unload_datrie();
  EXPECT_TRUE(datrie::datrie_available(log.g, l));
  EXPECT_EQ(occurrences(log.text(), "loaded successfully"), 2u);
}

TEST(ThaiMarkers, InsertedAfterTheCountedCodePoint) {
  const codepoint::unicodes text = {'a', 'b', ' ', 'c', '\n', 'd'};
  EXPECT_EQ(thai_break::insert_markers('|', text, {1, 3, 5}), (codepoint::unicodes{'a', '|', 'b', ' ', 'c', '\n', 'd'}));
  EXPECT_EQ(thai_break::insert_markers('|', text, {}), text);
  EXPECT_EQ(thai_break::insert_markers('|', text, {2, 2, 9}), (codepoint::unicodes{'a', 'b', '|', ' ', 'c', '\n', 'd'}));
}
