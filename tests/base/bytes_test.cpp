#include "base/bytes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/abort.h"
#include "base/byte_str.h"
#include "base/code_unit_string.h"

using namespace zelvar;
namespace b = zelvar::bytes;

namespace {
b::bytes of(std::initializer_list<int> values) { return b::from_byte_list(std::vector<int>(values)); }
}  // namespace

TEST(Bytes, OrderIsShorterFirstThenUnsignedBytes) {
  EXPECT_LT(of({0xFF}), of({0x00, 0x00}));
  EXPECT_LT(of({0x7F}), of({0x80}));
  EXPECT_EQ(of({1, 2, 3}), b::from_string("\x01\x02\x03"));
  EXPECT_EQ(b::compare(b::bytes(), b::from_string("")), std::strong_ordering::equal);
  b::bytes shared = of({5});
  b::bytes same = shared;
  EXPECT_EQ(shared.data(), same.data());  // shared, not copied
}

TEST(Bytes, GetByteRefusesIndexesOutside) {
  b::bytes s = of({10, 20, 30});
  EXPECT_EQ(b::get_byte(s, 0).value(), 10);
  EXPECT_EQ(b::get_byte(s, 2).value(), 30);
  for (int64_t bad : {int64_t{-1}, int64_t{3}, int64_t{1} << 40}) {
    auto r = b::get_byte(s, bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.message(), "byte index out of bounds");
  }
  EXPECT_FALSE(b::get_byte(b::bytes(), 0).ok());
}

TEST(Bytes, FindByteSkipsIndexesOutside) {
  b::bytes s = of({1, 2, 1, 2});
  EXPECT_EQ(b::find_byte(s, 2, -100, 100), 1);
  EXPECT_EQ(b::find_byte(s, 1, 1, 3), 2);
  EXPECT_EQ(b::find_byte(s, 1, 3, 100), std::nullopt);
  EXPECT_EQ(b::find_byte(s, 9, 0, 3), std::nullopt);
}

TEST(Bytes, FoldsAndRanges) {
  b::bytes s = of({1, 2, 3, 250});
  auto sum = [](int acc, uint8_t v) { return acc + v; };
  EXPECT_EQ(b::foldl(sum, s, 0), 256);
  EXPECT_EQ(b::foldl_range(sum, s, 1, 2, 0), 5);
  EXPECT_EQ(b::foldl_range(sum, s, 4, 3, 0), 0);
  EXPECT_THROW(b::foldl_range(sum, s, 2, 4, 0), abort::program_error);
  EXPECT_THROW(b::foldl_range(sum, s, -1, 1, 0), abort::program_error);
}

TEST(Bytes, Constructors) {
  EXPECT_EQ(b::to_byte_list(b::from_uint32_be(258)), (std::vector<uint8_t>{0, 0, 1, 2}));
  EXPECT_EQ(b::to_byte_list(b::from_uint16_list_be(std::vector<int>{0x1234, 0x1FFFF})),
            (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFF}));
  EXPECT_EQ(b::to_byte_list(of({256, -1, 0x141})), (std::vector<uint8_t>{0, 0xFF, 0x41}));
  EXPECT_EQ(b::copy_prefix(2, of({1, 2, 3})), of({1, 2}));
  EXPECT_THROW((void)b::copy_prefix(4, of({1, 2, 3})), abort::program_error);
  EXPECT_EQ(b::append(of({1}), of({2, 3})), of({1, 2, 3}));
  EXPECT_EQ(b::try_append(of({1}), b::bytes()).value(), of({1}));
  const b::bytes parts[] = {of({1}), b::bytes(), of({2, 3})};
  EXPECT_EQ(b::concat(parts), of({1, 2, 3}));
  EXPECT_EQ(b::concat({}), b::bytes());
  EXPECT_EQ(b::allocate(3).length(), 3);
  try {
    (void)b::allocate(-1);
    FAIL() << "negative length accepted";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "new_bytes: negative length");
  }
}

TEST(Bytes, OverlongResultsAreRefusedBeforeAnyCopy) {
  // A view that claims more than a byte string may hold; it is never read.
  const char tiny[1] = {0};
  std::string_view huge(tiny, size_t{1} << 31);
  EXPECT_THROW((void)b::from_string(huge), b::bytes_length_exception);
  auto r = b::try_from_string(huge);
  EXPECT_FALSE(r.ok());
  EXPECT_THROW((void)b::allocate(int64_t{1} << 31), b::bytes_length_exception);
}

TEST(Bytes, TextOfBytes) {
  EXPECT_EQ(b::to_string(b::from_string("caf\xC3\xA9")).value(), "caf\xC3\xA9");
  EXPECT_FALSE(b::to_string(b::from_string("\xC3")).ok());
  // A zero byte ends the text, even before ill-formed bytes.
  EXPECT_EQ(b::to_string(b::from_string(std::string("ab\0\xFF", 4))).value(), "ab");

  b::bytes s = b::from_string("hello");
  EXPECT_EQ(b::sub_string(s, -5, 100).value(), "hello");
  EXPECT_EQ(b::sub_string(s, 1, 3).value(), "ell");
  EXPECT_EQ(b::sub_string(s, 7, 3).value(), "");
  EXPECT_EQ(b::sub_string(s, 2, -1).value(), "");
  EXPECT_EQ(b::sub_string(s, INT64_MAX, INT64_MAX).value(), "");
  EXPECT_FALSE(b::sub_string(b::from_string("a\xE2\x82\xAC"), 0, 3).ok());  // cuts the euro sign
}

TEST(Bytes, ReadLine) {
  b::bytes s = b::from_string("a\nb");
  auto first = b::read_line(s, 0);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first.value(), (b::line{"a\n", 2}));
  EXPECT_EQ(*b::read_line(s, 2).value(), (b::line{"b", 3}));
  EXPECT_EQ(b::read_line(s, 3).value(), std::nullopt);
  for (int64_t bad : {int64_t{4}, int64_t{-1}}) {
    auto r = b::read_line(s, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "byte index out of bounds");
  }
}

TEST(Bytes, ReadFile) {
  std::istringstream in(std::string("x\0y", 3));
  in.get();  // the whole stream is read, wherever it stands
  EXPECT_EQ(b::read_file(in).value(), b::from_string(std::string("x\0y", 3)));
  std::istringstream empty;
  EXPECT_EQ(b::read_file(empty).value(), b::bytes());
  std::istream broken(nullptr);
  auto r = b::read_file(broken);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "error reading stream");
}

TEST(Bytes, FreeBytesDropsOnlyThisHold) {
  b::bytes s = of({1, 2});
  b::bytes other = s;
  b::free_bytes(s);
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(other, of({1, 2}));
}

TEST(ByteStr, CodeUnits) {
  EXPECT_EQ(byte_str::from_code_units(std::vector<int>{0x41, 0xFF}).value(), "A\xFF");
  EXPECT_EQ(byte_str::from_code_units({}).value(), "");
  for (int bad : {0, 256, -1}) EXPECT_FALSE(byte_str::from_code_units(std::vector<int>{0x41, bad}).ok()) << bad;
  EXPECT_EQ(byte_str::unsafe_index_code_unit("ab", 1), 'b');
  EXPECT_EQ(byte_str::unsafe_index_code_unit("ab", 2), 0);
  EXPECT_THROW((void)byte_str::unsafe_index_code_unit("ab", -1), abort::program_error);
  EXPECT_THROW((void)byte_str::unsafe_index_code_unit("ab", 3), abort::program_error);
  EXPECT_EQ(code_unit_string::from_rev_codeunit_list(std::vector<int>{'c', 'b', 'a'}), "abc");
  EXPECT_EQ(code_unit_string::from_rev_codeunit_list({}), "");
  EXPECT_THROW((void)code_unit_string::from_rev_codeunit_list(std::vector<int>{256}), abort::program_error);
}
