#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "unicode/grapheme_boundary.h"
#include "unicode/grapheme_class.h"
#include "unicode/grapheme_clusters.h"

using namespace zelvar;

TEST(Grapheme, ClassesOfCategoriesAndRanges) {
  const std::pair<uint32_t, uint32_t> rows[] = {
      {'a', 3},     {0x0D, 0},    {0x0A, 0},    {0x2028, 0},  {0x301, 1},   {0x1F1E6, 2}, {0x1F1FF, 2},
      {0xFF9E, 1},  {0xFF9F, 1},  {0x2B0, 3},   {0x102B, 3},  {0x1A1A, 3},  {0x903, 1},   {0x1ABE, 3},
      {0x20DD, 1},  {0x180E, 1},  {0x200B, 0},  {0x200C, 1},  {0x200D, 1},  {0x200E, 0},  {0xAD, 0},
      {0xE0020, 0}, {0xE0FFF, 0}, {0xFFF0, 0},  {0x378, 3},   {0xE000, 3},  {0x3000, 3},  {0x1680, 3},
  };
  for (auto [c, cls] : rows) EXPECT_EQ(get_grapheme_break_class(c), cls) << std::hex << c;
}

TEST(Grapheme, CountClusters) {
  const std::pair<const char*, size_t> rows[] = {
      {"", 0},
      {"e\xCC\x81", 1},                                          // e + combining acute
      {"\r\n", 2},                                                // CR LF stay apart
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", 2},              // ka virama ssa
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1},                  // a flag
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9", 2},      // ZWJ extends the first emoji only
      {"a\xFF" "b", 3},                                          // a stray byte is a cluster
      {"ab\0cd", 2},                                             // the text ends at NUL
  };
  for (auto [text, n] : rows) EXPECT_EQ(grapheme_clusters::count_clusters(text), n) << text;
}

TEST(Grapheme, MoveClusters) {
  using grapheme_clusters::move_clusters;
  struct row {
    std::string text;
    size_t from;
    long n;
    std::optional<size_t> expected;
  };
  const row rows[] = {
      {"ab", 0, 1, 1},  {"ab", 0, 2, 2},          {"ab", 0, 3, std::nullopt}, {"ab", 2, -1, 1},
      {"ab", 2, -2, 0}, {"ab", 2, -3, std::nullopt}, {"ab", 2, 1, std::nullopt}, {"ab", 0, -1, std::nullopt},
      {"ab", 1, 0, 1},  {"e\xCC\x81x", 0, 1, 3},  {"e\xCC\x81x", 4, -1, 3},    {"e\xCC\x81x", 3, -1, 0},
      {"a\xFF" "b", 1, 1, 2}, {"a\xFF" "b", 3, -2, 1}, {"a\x80\x80", 3, -1, 2},
      {"ab", 9, -1, std::nullopt},
  };
  for (const auto& r : rows)
    EXPECT_EQ(move_clusters(r.text, r.from, r.n), r.expected) << r.text << " " << r.from << " " << r.n;
}
