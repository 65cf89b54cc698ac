/*
 * Builds tiny CFF tables with the fixtures and compares what read_cff_font reports with the exact
 * kind, encoding and charset expected. Small edits to a table that reads well then show which
 * inputs give no result.
 */
#include <gtest/gtest.h>

#include "cff_fixture.h"
#include "fonts/cff_facts.h"

namespace zelvar::cff {
namespace {

using glyphery::test::bytes;
using glyphery::test::str;

TEST(cff_facts, kinds_names_and_cids) {
  glyphery::test::cff_fixture plain;
  plain.charstrings = {{14}, {14}};
  auto p = read_cff_font(plain.build());
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (cff_font{std::nullopt, cff_encoding::cff_encoding_standard, cff_charset_iso_adobe{}}));

  glyphery::test::cff_fixture named = plain;
  named.charstrings = {{14}, {14}, {14}};
  named.strings = {str("f_f")};
  named.charset = bytes{0, 0, 34, 1, 0x87};  // A (SID 34) and the string at SID 391
  named.encoding = bytes{0, 2, 65, 66};
  auto n = read_cff_font(named.build());
  ASSERT_TRUE(n);
  EXPECT_EQ(n->cff_encoding, cff_encoding::cff_encoding_other);
  EXPECT_EQ(std::get<cff_charset_names>(n->cff_charset).names, (std::vector<std::string>{".notdef", "A", "f_f"}));

  glyphery::test::cid_fixture cid;
  cid.charstrings = {{14}, {14}};
  // Format 0, then Font DICT 0 for both glyphs: one byte per glyph, so this must grow with
  // charstrings.
  cid.fd_select = {0, 0, 0};
  cid.charset = {2, 0x12, 0x34, 0, 0};  // glyph 1 is CID 0x1234
  auto c = read_cff_font(cid.build());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cff_cid_info, (cff_cid_info{"Adobe", "Japan1", 0}));
  EXPECT_EQ(std::get<cff_charset_cid>(c->cff_charset).cids, (std::vector<int>{0, 0x1234}));

  bytes broken = plain.build();
  broken[0] = 2;
  EXPECT_FALSE(read_cff_font(broken));
  // The charset bytes still ask for SID 391, the first number past the 391 standard strings (0 to
  // 390).
  named.strings = {};  // SID 391 no longer resolves
  EXPECT_FALSE(read_cff_font(named.build()));
}

}  // namespace
}  // namespace zelvar::cff
