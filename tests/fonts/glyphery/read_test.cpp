/*
 * Pins the contract of the bounds-checked reading layer. A scope is a window that knows its
 * absolute start, a cursor takes big-endian values out of it, and a failed cursor read leaves the
 * surrounding catch_read as a read_error, while offset_length returns its error directly. The
 * shared ten bytes equal their own indices, so an expected value such as 0x0405 also tells where
 * it was read. read_cache is checked by counting how often its read function runs.
 */
#include <gtest/gtest.h>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::binary {
namespace {

const std::vector<uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(ReadScope, OffsetPastTheEndIsAnEmptyWindowThatFailsToRead) {
  read_scope s(ten, 100);
  for (size_t o : {size_t{10}, size_t{15}}) {
    // offset itself does not fail. The base is kept unclamped, 100 + 15 = 115 for the second
    // value, and the error appears at the first read.
    read_scope w = s.offset(o);
    EXPECT_EQ(w.size(), 0u);
    EXPECT_EQ(w.base(), 100 + o);
    read_cursor c = w.cursor();
    auto r = catch_read([&] { return c.u8(); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), read_error::bad_eof);
  }
  EXPECT_EQ(s.offset(3).base(), 103u);
}

TEST(ReadScope, OffsetLengthChecksInOrder) {
  read_scope s(ten);
  struct row {
    size_t o, n;
    std::optional<read_error> error;
  } rows[] = {
      {10, 0, std::nullopt},          {10, 1, read_error::bad_offset}, {11, 0, read_error::bad_offset},
      {9, 2, read_error::bad_eof},    {2, 8, std::nullopt},            {0, SIZE_MAX, read_error::bad_eof},
      {SIZE_MAX, 1, read_error::bad_offset},
  };
  for (const row& r : rows) {
    auto w = s.offset_length(r.o, r.n);
    EXPECT_EQ(w.ok(), !r.error) << r.o << "," << r.n;
    if (r.error && !w.ok()) {
      EXPECT_EQ(w.error(), *r.error) << r.o << "," << r.n;
    }
    if (w.ok()) {
      EXPECT_EQ(w->size(), r.n);
    }
  }
}

TEST(ReadCursor, ShortReadFailsAndKeepsThePosition) {
  std::vector<uint8_t> three = {0x12, 0x34, 0x56};
  read_cursor c = read_scope(three).cursor();
  EXPECT_EQ(c.u16(), 0x1234);
  // One byte is left. The failed read must not consume it, or the u8 below could not return 0x56.
  auto r = catch_read([&] { return c.u16(); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), read_error::bad_eof);
  EXPECT_EQ(c.position(), 2u);
  EXPECT_EQ(c.u8(), 0x56);
}

TEST(ReadCursor, ArraysAtTheEnd) {
  read_cursor c = read_scope(ten).cursor();
  c.skip(10);
  EXPECT_EQ(catch_read([&] { return c.array<uint16_t>(0).len(); }).value(), 0u);
  EXPECT_EQ(catch_read([&] { return c.array<uint16_t>(1).len(); }).error(), read_error::bad_eof);
  read_cursor d = read_scope(ten).cursor();
  // A count whose byte size wraps must not pass the extent check.
  EXPECT_EQ(catch_read([&] { return d.array<uint32_t>(SIZE_MAX / 2).len(); }).error(), read_error::bad_eof);
  // The failed request above left d at the start, so five items cover all ten bytes and item 4 is
  // bytes 8 and 9.
  auto a = d.array<uint16_t>(5);
  EXPECT_EQ(a.get_item(4), 0x0809);
  // An index past the array throws a program error instead of giving a read_error, so callers have
  // to stay below len().
  EXPECT_THROW(a.get_item(5), abort::program_error);
}

TEST(ReadNumbers, FixedPointConversions) {
  struct row {
    uint16_t raw;
    // The raw value is taken as signed and divided by 16384: 0x7FFF gives 32767 / 16384 and 0xFFFF
    // gives -1 / 16384. The divisor is a power of two, so the results are exact and EXPECT_EQ is
    // sound.
    float value;
  } rows[] = {{0x7FFF, 1.99993896484375f}, {0x4000, 1.0f}, {0x0000, 0.0f},
              {0xC000, -1.0f}, {0x8000, -2.0f}, {0xFFFF, -0.00006103515625f}};
  for (const row& r : rows) EXPECT_EQ(f2dot14_to_float(static_cast<int16_t>(r.raw)), r.value) << r.raw;
  EXPECT_EQ(fixed_to_float(0x00018000), 1.5f);
}

TEST(ReadError, DisplayTexts) {
  const char* texts[] = {"end of data reached unexpectedly", "invalid value", "unexpected data version",
                         "invalid data offset", "invalid data index", "limit exceeded",
                         "an expected data value was missing", "compression error", "feature not implemented"};
  // The cast ties each text to the enumerator's number, so reordering read_error breaks this test.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(display(static_cast<read_error>(k)), texts[k]);
  EXPECT_EQ(debug_name(read_error::bad_eof), "BadEof");
}

TEST(ReadCollect, FirstFailureEndsTheCollection) {
  std::vector<uint8_t> data = {1, 2, 3};
  auto r = catch_read([&] {
    std::vector<int> out;
    read_cursor c = read_scope(data).cursor();
    for (int i = 0; i < 3; ++i) {
      // On the second pass the byte is 2 and check fails with bad_value. Control leaves the lambda
      // at once, and the vector holding just 0 is dropped.
      c.check(c.u8() != 2);
      out.push_back(i);
    }
    return out;
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), read_error::bad_value);
}

// A record read from the first two bytes of its window, counting the reads.
struct counted_reads {
  int reads = 0;
  // The function captures this, so it counts into the object it was created in. Use a
  // counted_reads in place, not through a copy.
  read_cache<uint16_t> cache{[this](read_cursor& c) -> read_result<uint16_t> {
    ++reads;
    return catch_read([&] { return c.u16(); });
  }};
};

TEST(ReadCache, SameStartIsReadOnceWhateverWindowReachesIt) {
  counted_reads t;
  read_scope s(ten);
  auto a = t.cache.get(s.offset(4));
  auto b = t.cache.get(s.offset(2).offset(2));       // same start, reached another way
  auto c = t.cache.get(*s.offset_length(4, 2));       // same start, shorter window
  auto d = t.cache.get(s.offset(6));
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(**a, 0x0405);
  // Equal pointers show that one stored object is shared, which equal values would not. The two
  // reads are for starts 4 and 6.
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(a->get(), c->get());
  EXPECT_EQ(**d, 0x0607);
  EXPECT_EQ(t.reads, 2);
}

TEST(ReadCache, FailedReadIsAnsweredAndNotKept) {
  counted_reads t;
  read_scope s(ten);
  // Start 9 leaves one byte for a u16. The second pass must run the read function again, which
  // makes two reads.
  for (int i = 0; i < 2; ++i) {
    auto r = t.cache.get(s.offset(9));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), read_error::bad_eof);
  }
  EXPECT_EQ(t.reads, 2);
}

}  // namespace
}  // namespace zelvar::glyphery::binary
