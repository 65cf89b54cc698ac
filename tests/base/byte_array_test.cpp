#include "base/byte_array.h"

#include <gtest/gtest.h>

#include "base/abort.h"

using namespace zelvar;
namespace ba = zelvar::byte_array;
using bytes::endianness;

TEST(ByteArray, SignedAndUnsignedReads) {
  ba::byte_array a = ba::from_bytes(bytes::from_string(std::string("\xFF\xFE\x00\x01", 4)));
  EXPECT_EQ(ba::get_int16(a, 0, endianness::big_endian), -2);
  EXPECT_EQ(ba::get_uint16(a, 0, endianness::big_endian), 65534);
  EXPECT_EQ(ba::get_int16(a, 0, endianness::little_endian), -257);
  EXPECT_EQ(ba::get_int8(a, 1), -2);
  EXPECT_EQ(ba::get_uint8(a, 1), 0xFE);
  EXPECT_EQ(ba::get_uint32(a, 0, endianness::big_endian), 0xFFFE0001u);
  EXPECT_EQ(ba::get_int32(a, 0, endianness::little_endian), 0x0100FEFF);
  EXPECT_EQ(ba::get_uint16_native(a, 2), 0x0100);  // the host is little-endian
}

TEST(ByteArray, SetsStoreLowBitsAndRoundTrip) {
  ba::byte_array a = ba::new_byte_array(8);
  EXPECT_EQ(ba::to_bytes(a), bytes::from_string(std::string(8, '\0')));
  ba::set_uint16(a, 0, endianness::big_endian, 0x12345);
  EXPECT_EQ(ba::get_uint16(a, 0, endianness::big_endian), 0x2345);
  ba::set_int8(a, 2, -1);
  EXPECT_EQ(ba::get_uint8(a, 2), 0xFF);
  ba::set_int32(a, 4, endianness::little_endian, -5);
  EXPECT_EQ(ba::get_int32_native(a, 4), -5);
  ba::set_uint32_native(a, 4, 0xDEADBEEF);
  EXPECT_EQ(ba::get_uint32(a, 4, endianness::little_endian), 0xDEADBEEFu);

  ba::set_float64(a, 0, endianness::big_endian, 1.5);
  EXPECT_EQ(ba::get_uint8(a, 0), 0x3F);
  EXPECT_EQ(ba::get_float64(a, 0, endianness::big_endian), 1.5);
  ba::set_float32(a, 0, endianness::little_endian, 0.1);
  EXPECT_EQ(ba::get_float32(a, 0, endianness::little_endian), static_cast<double>(0.1f));
}

TEST(ByteArray, SliceAndBounds) {
  ba::byte_array a = ba::from_bytes(bytes::from_string("abcdef"));
  EXPECT_EQ(ba::to_bytes(ba::slice(2, 3, a)), bytes::from_string("cde"));
  EXPECT_EQ(ba::length(ba::slice(6, 0, a)), 0);
  EXPECT_THROW((void)ba::slice(4, 3, a), abort::program_error);
  EXPECT_THROW((void)ba::slice(-1, 1, a), abort::program_error);
  EXPECT_THROW((void)ba::get_uint32(a, 3, endianness::big_endian), abort::program_error);
  EXPECT_THROW(ba::set_float64(a, -1, endianness::big_endian, 0), abort::program_error);
  EXPECT_THROW((void)ba::new_byte_array(-1), abort::program_error);
}

TEST(ByteArray, RawMemory) {
  auto raw = ba::new_raw(4);
  ba::set_uint32(raw.get(), 0, endianness::big_endian, 0x01020304);
  auto part = ba::copy_raw(raw.get(), 1, 2);
  EXPECT_EQ(ba::bytes_from_raw(part.get(), 2), bytes::from_string("\x02\x03"));
  ba::copy_bytes_to_raw(bytes::from_string("\xFF"), raw.get());
  EXPECT_EQ(ba::get_int8(raw.get(), 0), -1);
}
