/*
 * Checks a growable UTF-8 byte buffer: how it sizes its storage, what it writes for valid and bad
 * input, and how its bytes are read back. Each test builds its own buffer, appends to it and
 * compares length, capacity or view. Capacity and length are separate: up to a few bytes may lie
 * beyond the reported capacity, and emptying a buffer keeps its storage.
 */
#include "base/stringbuf.h"

#include <gtest/gtest.h>

#include "base/abort.h"

using namespace zelvar;
namespace sb = zelvar::stringbuf;

TEST(Stringbuf, CapacityAndGrowth) {
  EXPECT_EQ(sb::new_stringbuf(0).capacity(), 8);
  EXPECT_EQ(sb::new_stringbuf(4).capacity(), 8);
  EXPECT_EQ(sb::new_stringbuf(5).capacity(), 16);
  EXPECT_EQ(sb::new_stringbuf(-3).capacity(), 8);

  sb::stringbuf b = sb::new_stringbuf(0);
  for (int i = 0; i < 8; ++i) sb::append_char('a', b);
  EXPECT_EQ(b.capacity(), 8);
  sb::append_char('b', b);
  // Growth happens on the append that finds the buffer full. Both steps seen here fit twice the
  // old capacity plus 24: 8 gives 40, and 40 gives 104.
  EXPECT_EQ(b.capacity(), 40);
  EXPECT_EQ(sb::length(b), 9);
  while (sb::length(b) < 40) sb::append_char('c', b);
  sb::append_char('d', b);
  EXPECT_EQ(b.capacity(), 104);
  EXPECT_EQ(b.view().substr(0, 10), "aaaaaaaabc");
}

TEST(Stringbuf, AWholeCharacterFitsAtTheEdge) {
  sb::stringbuf b = sb::new_stringbuf(0);
  for (int i = 0; i < 7; ++i) sb::append_char('a', b);
  sb::append_char(0x1F600, b);  // 7 + 4 bytes, into the spare room
  EXPECT_EQ(b.capacity(), 8);
  EXPECT_EQ(sb::length(b), 11);
  // The length of 11 is already past the capacity of 8, so this append has to grow first.
  sb::append_char(0x1F600, b);
  EXPECT_EQ(b.capacity(), 40);
  EXPECT_EQ(b.view(), "aaaaaaa\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
}

TEST(Stringbuf, AppendCharReplacesZeroAndDropsInvalid) {
  sb::stringbuf b(0);
  sb::append_char(0, b);
  EXPECT_EQ(b.view(), "\xEF\xBF\xBD");
  sb::clear(b);
  sb::append_char(0xD800, b);
  sb::append_char(0x110000, b);
  EXPECT_EQ(sb::length(b), 0);
  EXPECT_EQ(sb::replacement_char(), 0xFFFDu);
}

TEST(Stringbuf, AppendUtf8ReplacesEachStrayByte) {
  sb::stringbuf b(0);
  // Offset 2 skips "xx". The cut-off sequence E2 82 then gives two replacement characters, one per
  // byte.
  sb::append_utf8("xx\xE2\x82" "a\xC3\xA9", 2, b);
  EXPECT_EQ(b.view(), "\xEF\xBF\xBD\xEF\xBF\xBD" "a\xC3\xA9");
  // An offset past the end appends nothing.
  sb::append_utf8("abc", 10, b);
  sb::append_string(std::string_view("\0z", 2), b);
  EXPECT_EQ(sb::take_string(b), "\xEF\xBF\xBD\xEF\xBF\xBD" "a\xC3\xA9" "\xEF\xBF\xBDz");
}

TEST(Stringbuf, TakeStringKeepsTheStorage) {
  sb::stringbuf b(0);
  sb::append_string("a longer text than eight bytes", b);
  int64_t capacity = b.capacity();
  EXPECT_EQ(sb::take_string(b), "a longer text than eight bytes");
  EXPECT_EQ(sb::length(b), 0);
  EXPECT_EQ(b.capacity(), capacity);
  sb::append_string("next", b);
  EXPECT_EQ(sb::take_string(b), "next");
}

TEST(Stringbuf, BytesInPlace) {
  sb::stringbuf b(0);
  sb::append_string("AbZ\xC3\x89[", b);
  sb::to_lower_ascii(b);
  EXPECT_EQ(b.view(), "abz\xC3\x89[");
  EXPECT_EQ(sb::get_byte(b, 3), 0xC3);
  // The text has six bytes, so index 6 is the first one out of range.
  EXPECT_THROW((void)sb::get_byte(b, 6), abort::program_error);
  auto sum = [](int acc, uint8_t v) { return acc + v; };
  EXPECT_EQ(sb::foldl(sum, b, 0), 'a' + 'b' + 'z' + 0xC3 + 0x89 + '[');
  // The range is half open: bytes 1 and 2 are folded, byte 3 is not.
  EXPECT_EQ(sb::foldl_range(sum, b, 1, 3, 0), 'b' + 'z');
  sb::stringbuf other(0);
  EXPECT_TRUE(b == b);
  EXPECT_FALSE(b == other);
}
