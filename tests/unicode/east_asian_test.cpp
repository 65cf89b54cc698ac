#include <gtest/gtest.h>

#include "unicode/blocks.h"
#include "unicode/east_asian.h"
#include "unicode/kinsoku.h"

using namespace zelvar;

TEST(EastAsian, KinsokuPairs) {
  struct row {
    char32_t a, b;
    bool may_break;
  };
  const row rows[] = {
      {0x4E00, 0x3002, false}, {0x3002, 0x4E00, true},  {0x3002, 0x3002, false}, {0x3002, 0x41, true},
      {0x300C, 0x4E00, false}, {0x4E00, 0x300D, false}, {0x4E00, 0x3005, false}, {0x4E00, 0x3041, true},
      {0x3042, 0x3041, true},  {0x41, 0x4E00, true},    {0x4E00, 0x41, true},    {0x41, 0x42, false},
      {0x4E00, 0x21, false},   {0xFF01, 0x41, true},    {0x4E00, 0x30FC, true},  {0x28, 0x4E00, false},
      {0xFF64, 0xFF64, false}, {0xAC00, 0x20000, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(unicode::kinsoku::may_break_between(r.a, r.b), r.may_break) << std::hex << uint32_t(r.a) << " " << uint32_t(r.b);
}

TEST(EastAsian, CjkAndUpright) {
  using unicode::east_asian::is_cjk, unicode::east_asian::is_vertical_upright;
  EXPECT_TRUE(is_cjk(0x3041));
  EXPECT_TRUE(is_cjk(0x2FA1F));
  EXPECT_FALSE(is_cjk(0x3002));
  EXPECT_FALSE(is_cjk(0xD7A4));
  EXPECT_FALSE(is_vertical_upright(0x3008));
  EXPECT_FALSE(is_vertical_upright(0xFF5D));
  EXPECT_TRUE(is_vertical_upright(0x3042));
  EXPECT_TRUE(is_vertical_upright(0xFF3C));
  EXPECT_TRUE(is_vertical_upright(0x1F600));  // by Emoji_Presentation
  EXPECT_FALSE(is_vertical_upright(0x41));
}

TEST(UnicodeBlocks, Names) {
  using unicode::blocks::block_name;
  const std::pair<char32_t, const char*> rows[] = {
      {0x41, "Basic Latin"},      {0xE9, "Latin-1 Supplement"}, {0xE01, "Thai"},
      {0x1F600, "Emoticons"},     {0x10FFFF, "Supplementary Private Use Area-B"},
      {0xD800, "High Surrogates"}, {0x2600, "Miscellaneous Symbols"}, {0x0D80, "Sinhala"},
      {0x1760, "Tagbanwa"},       {0x2FFF, "Ideographic Description Characters"},
  };
  for (auto [c, name] : rows) EXPECT_EQ(block_name(c), name) << std::hex << uint32_t(c);
  for (char32_t c : {0x860u, 0x1C80u, 0x2FE0u, 0x11660u, 0x1FA00u, 0x2FA20u, 0xDFFFFu, 0x110000u})
    EXPECT_EQ(block_name(c), std::nullopt) << std::hex << uint32_t(c);
}
