#include "base/bytes_reader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zelvar;
namespace br = zelvar::bytes_reader;

namespace {

bytes::bytes ten() { return bytes::from_string("0123456789"); }

uint32_t be32(std::span<const uint8_t> s) {
  return (uint32_t{s[0]} << 24) | (uint32_t{s[1]} << 16) | (uint32_t{s[2]} << 8) | s[3];
}

}  // namespace

TEST(BytesReader, GetByteAtTheEndIsEofThenError) {
  br::bytes_reader r = br::new_reader(bytes::from_string("ab"));
  EXPECT_EQ(br::get_byte(r).value(), 'a');
  EXPECT_EQ(br::get_byte(r).value(), 'b');
  EXPECT_EQ(br::get_byte(r).value(), std::nullopt);
  EXPECT_EQ(br::position(r), 2);
  r.pos = 3;
  auto beyond = br::get_byte(r);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.message(), "bytes_reader: out of bounds");
  EXPECT_EQ(br::position(r), 3);
  r.pos = -1;
  EXPECT_FALSE(br::get_byte(r).ok());
}

TEST(BytesReader, SubReaderWindow) {
  br::bytes_reader r = br::sub_reader(ten(), 4, 8);
  EXPECT_EQ(br::get_byte(r).value(), '4');
  for (int64_t bad : {3, 9}) {
    auto s = br::seek(r, br::seek_origin::start, bad);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "bytes_reader: seek out of bounds");
    EXPECT_EQ(br::position(r), 5);
  }
  EXPECT_TRUE(br::seek(r, br::seek_origin::start, 8).ok());
  EXPECT_EQ(br::get_byte(r).value(), std::nullopt);
  // From the end means from the end of the byte string, not of the window.
  EXPECT_TRUE(br::seek(r, br::seek_origin::end, -4).ok());
  EXPECT_EQ(br::position(r), 6);
  EXPECT_FALSE(br::seek(r, br::seek_origin::end, 0).ok());
  EXPECT_TRUE(br::seek(r, br::seek_origin::current, -2).ok());
  EXPECT_EQ(br::position(r), 4);
}

TEST(BytesReader, SeekOffsetsThatWouldOverflowAreRefused) {
  br::bytes_reader r = br::new_reader(ten());
  r.pos = 5;
  EXPECT_FALSE(br::seek(r, br::seek_origin::current, std::numeric_limits<int64_t>::max()).ok());
  EXPECT_FALSE(br::seek(r, br::seek_origin::current, std::numeric_limits<int64_t>::min()).ok());
  EXPECT_FALSE(br::seek(r, br::seek_origin::end, std::numeric_limits<int64_t>::max()).ok());
  EXPECT_FALSE(br::seek(r, static_cast<br::seek_origin>(7), 0).ok());
  EXPECT_EQ(br::position(r), 5);
}

TEST(BytesReader, ReadField) {
  br::bytes_reader r = br::new_reader(bytes::from_string("\x01\x02\x03\x04\x05"));
  EXPECT_EQ(br::read_field(r, 4, be32).value(), 0x01020304u);
  EXPECT_EQ(br::position(r), 4);
  // Too few bytes left: eof, and the position stays.
  EXPECT_EQ(br::read_field(r, 4, be32).value(), std::nullopt);
  EXPECT_EQ(br::position(r), 4);
  EXPECT_EQ(br::read_span(r, 0).value()->size(), 0u);
  EXPECT_EQ(br::read_span(r, std::numeric_limits<int64_t>::max()).value(), std::nullopt);
  auto negative = br::read_span(r, -1);
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(br::position(r), 4);
}

TEST(BytesReader, ReadFieldBelowTheWindowIsEof) {
  br::bytes_reader r = br::sub_reader(ten(), 4, 8);
  r.pos = 2;
  EXPECT_EQ(br::read_span(r, 1).value(), std::nullopt);
}

TEST(BytesReader, AWindowPastTheDataNeverReadsPastIt) {
  // Windows often come from offsets in the file itself.
  constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  struct window { int64_t start, end; int readable; };
  const window windows[] = {{8, 20, 2}, {-4, 4, 0}, {lo, hi, 0}, {hi - 1, hi, 0}, {10, 10, 0}};
  for (const auto& w : windows) {
    br::bytes_reader r = br::sub_reader(ten(), w.start, w.end);
    int read = 0;
    while (true) {
      auto got = br::get_byte(r);
      if (!got.ok() || !*got) break;
      ++read;
    }
    EXPECT_EQ(read, w.readable) << w.start;
    r.pos = w.start;
    auto field = br::read_span(r, 3);
    EXPECT_FALSE(field.ok() && *field) << w.start;
    EXPECT_EQ(br::position(r), w.start);
  }
}
