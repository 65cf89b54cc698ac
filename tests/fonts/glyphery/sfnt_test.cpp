/*
 * Checks how a signature selects a reader, how table records are found and bounded, how a
 * collection picks a member font, and how tags are written as text. Most tests follow a caller's
 * path: read_font_data on the raw bytes, table_provider for a font index, then table_bytes for a
 * tag. table_bytes wraps an optional in a result, so the tests check both layers before they touch
 * the bytes.
 */
#include <gtest/gtest.h>

#include "builder.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/sfnt.h"

namespace zelvar::glyphery {
namespace {

using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

read_error error_of_reading(const std::vector<uint8_t>& bytes) {
  auto r = font::read_font_data(read_scope(bytes));
  EXPECT_FALSE(r.ok());
  // If the read succeeds there is no error to take, so a value that no test here expects is
  // returned and the caller's comparison fails as well.
  return r.ok() ? read_error::not_implemented : r.error();
}

TEST(Sfnt, SignaturesAndShortFiles) {
  EXPECT_EQ(error_of_reading({0, 1, 0}), read_error::bad_eof);
  // An unknown signature is refused as such, whereas OTTO below is accepted and fails because its
  // directory is cut off.
  EXPECT_EQ(error_of_reading({'t', 'r', 'u', 'e'}), read_error::bad_version);
  EXPECT_EQ(error_of_reading({'O', 'T', 'T', 'O', 0}), read_error::bad_eof);
  bytes_builder v3;
  v3.tag("ttcf").u16(3).u16(0).u32(0);
  EXPECT_EQ(error_of_reading(v3.b), read_error::bad_value);
}

TEST(Sfnt, SingleFontAnswersItsTableForAnyIndex) {
  auto file = test::make_sfnt({{"abcd", {1, 2, 3, 4, 5}}, {"abcd", {9}}, {"zero", {}}});
  auto f = font::read_font_data(read_scope(file));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(font::font_count(*f), 1u);
  // With a single font the index is ignored, so 7 must answer like 0.
  for (size_t index : {0, 7}) {
    auto src = font::table_provider(*f, index);
    ASSERT_TRUE(src.ok());
    auto t = (*src)->table_bytes(tag::make("abcd"));
    ASSERT_TRUE(t.ok() && *t);
    EXPECT_EQ((*t)->bytes.size(), 5u) << "the first of two records with one tag";
    EXPECT_FALSE((*src)->has_table(tag::make("none")));
    EXPECT_EQ((*src)->required_table_bytes(tag::make("none")).error(), read_error::missing_value);
  }
}

TEST(Sfnt, TableRecordsAtTheEndOfTheFile) {
  bytes_builder f;
  f.u32(0x00010000).u16(3).zeros(6);
  // The 12-byte header and three 16-byte records make this the file length, 60. An empty table may
  // start there, but one byte from there is bad_offset, and five bytes from 56, where four are
  // left, are bad_eof. Both errors appear when the table is asked for, not when the directory is
  // read. The checksum 0xDEAD does not matter.
  uint32_t end = 12 + 3 * 16;
  f.tag("empt").u32(0xDEAD).u32(end).u32(0);
  f.tag("past").u32(0).u32(end).u32(1);
  f.tag("over").u32(0).u32(end - 4).u32(5);
  binary::read_cursor cursor = f.scope().cursor();
  auto file = sfnt::read_sfnt_file(cursor);
  ASSERT_TRUE(file.ok());
  auto src = file->table_source(0);
  ASSERT_TRUE(src.ok());
  auto empty = src->table_bytes(tag::make("empt"));
  ASSERT_TRUE(empty.ok() && *empty);
  EXPECT_TRUE((*empty)->bytes.empty());
  EXPECT_EQ(src->table_bytes(tag::make("past")).error(), read_error::bad_offset);
  EXPECT_EQ(src->table_bytes(tag::make("over")).error(), read_error::bad_eof);
}

TEST(Sfnt, CollectionsSelectByIndex) {
  auto one = test::make_sfnt({{"aaaa", {1, 2, 3, 4}}});
  bytes_builder ttc;
  // The collection header with two font offsets takes 20 bytes, so the first font starts at 20.
  // The second offset, 0xFFFF, lies far past the end.
  ttc.tag("ttcf").u16(2).u16(0).u32(2).u32(20).u32(0xFFFF);
  // The member's table offsets count from the start of the collection.
  one[12 + 8 + 3] = static_cast<uint8_t>(one[12 + 8 + 3] + 20);
  ttc.raw(one);
  auto f = font::read_font_data(ttc.scope());
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(font::font_count(*f), 2u);
  auto first = font::table_provider(*f, 0);
  ASSERT_TRUE(first.ok());
  auto t = (*first)->table_bytes(tag::make("aaaa"));
  ASSERT_TRUE(t.ok() && *t);
  EXPECT_EQ((*t)->bytes[3], 4);
  // A bad font offset does not spoil the collection: font 0 works, and the error comes when font 1
  // is chosen. Index 2 is past the count, hence a different error.
  EXPECT_EQ(std::get<read_error>(font::table_provider(*f, 1).error().e), read_error::bad_eof);
  EXPECT_EQ(std::get<read_error>(font::table_provider(*f, 2).error().e), read_error::bad_index);
}

TEST(Sfnt, EmptyDirectoryFindsNothing) {
  auto file = test::make_sfnt({});
  auto f = font::read_font_data(read_scope(file));
  ASSERT_TRUE(f.ok());
  auto src = font::table_provider(*f, 0);
  ASSERT_TRUE(src.ok());
  EXPECT_FALSE((*src)->has_table(tag::make("head")));
}

TEST(Tag, TextForms) {
  EXPECT_EQ(tag::display(tag::make("OS/2")), "OS/2");
  EXPECT_EQ(tag::display(0), "0x00000000");
  // One unprintable byte, here 0x7F, turns the whole tag into hex.
  EXPECT_EQ(tag::display(0x6162637F), "0x6162637f");
  EXPECT_EQ(tag::display(0x00010000), "0x00010000");
  // Text shorter than four characters is padded with spaces on the right.
  EXPECT_EQ(tag::from_text("cvt").value(), tag::make("cvt "));
  EXPECT_EQ(tag::from_text("").value(), tag::make("    "));
  EXPECT_EQ(tag::from_text("abcde").error(), read_error::bad_value);
  // Two bytes would fit, but they are not ASCII.
  EXPECT_EQ(tag::from_text("\xC3\xA9").error(), read_error::bad_value);
}

}  // namespace
}  // namespace zelvar::glyphery
