/*
 * Reads and writes numbers of 1 to 8 bytes in byte buffers, in a chosen byte order. The multi-byte
 * raw-memory getters and setters convert through load and store. The byte_array forms first turn
 * array and offset into a checked pointer, then call the raw form at offset 0. Native forms pass
 * the host's order to the explicit ones. Conversions between byte_array and bytes::bytes copy, so
 * a later write to an array does not show in a byte string made from it.
 */
#include "base/byte_array.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/abort.h"

namespace zelvar::byte_array {

namespace {

// Settled at compile time; a host that is not little-endian counts as big-endian.
constexpr endianness native_order =
    std::endian::native == std::endian::little ? endianness::little_endian : endianness::big_endian;

// Builds the value from its most significant byte down, so the index walks forwards for big-endian
// and backwards for little-endian: bytes 01 02 give 0x0102 or 0x0201. Going byte by byte means p
// needs no alignment. The result is zero-extended, and width must not exceed 8, or the first bytes
// would be shifted out.
uint64_t load(const uint8_t* p, size_t width, endianness e) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    size_t at = e == endianness::big_endian ? i : width - 1 - i;
    v = (v << 8) | p[at];
  }
  return v;
}

// The mirror of load: the low byte of v goes out first, to the last address for big-endian and the
// first for little-endian. Bits that do not fit are dropped, so 0x12345 stored in two bytes leaves
// 0x2345.
void store(uint8_t* p, size_t width, endianness e, uint64_t v) {
  for (size_t i = 0; i < width; ++i) {
    size_t at = e == endianness::big_endian ? width - 1 - i : i;
    p[at] = static_cast<uint8_t>(v & 0xFF);
    v >>= 8;
  }
}

// The address of width bytes at offset inside the array.
const uint8_t* at(const byte_array& a, int64_t offset, int64_t width) {
  // Taking the width from the length, rather than adding it to the offset, keeps a huge offset
  // from overflowing. In an 8-byte array a 4-byte access may start at 0 to 4; when the array is
  // shorter than the width the limit is negative and every offset aborts.
  if (offset < 0 || offset > int64_t{a.length()} - width) abort::abort("byte_array: access out of bounds");
  return a.data() + offset;
}

// Shares the const overload's check. The const_cast is allowed because the array came in as
// non-const.
uint8_t* at(byte_array& a, int64_t offset, int64_t width) {
  return const_cast<uint8_t*>(at(static_cast<const byte_array&>(a), offset, width));
}

}  // namespace

// Both limits are tested before the narrowing cast, so length_ is exactly the length asked for. A
// negative length aborts, while one that is too long throws and can be caught.
byte_array::byte_array(int64_t length) {
  if (length < 0) abort::abort("new_byte_array: negative length");
  if (length > bytes::max_length) throw bytes::bytes_length_exception{};
  length_ = static_cast<int32_t>(length);
  storage_ = new_raw(static_cast<size_t>(length));
}

byte_array new_byte_array(int64_t length) { return byte_array(length); }

// The bytes are copied because the source may be shared and must stay unchanged when the array is
// written.
byte_array from_bytes(const bytes::bytes& b) {
  byte_array a(b.length());
  copy_bytes_to_raw(b, a.data());
  return a;
}

bytes::bytes to_bytes(const byte_array& a) { return bytes_from_raw(a.data(), static_cast<size_t>(a.length())); }

byte_array slice(int64_t start, int64_t count, const byte_array& a) {
  // Rearranged from start + count > length, which could overflow. A start equal to the length
  // passes only with a count of 0.
  if (start < 0 || count < 0 || start > int64_t{a.length()} - count) abort::abort("byte_array.slice: range outside the array");
  byte_array out(count);
  if (count > 0) std::memcpy(out.data(), a.data() + start, static_cast<size_t>(count));
  return out;
}

// Raw memory.
int8_t get_int8(const uint8_t* p, size_t offset) { return static_cast<int8_t>(p[offset]); }
uint8_t get_uint8(const uint8_t* p, size_t offset) { return p[offset]; }
// The narrowing cast supplies the sign: bytes FF FE read big-endian load as 0xFFFE and become -2.
int16_t get_int16(const uint8_t* p, size_t offset, endianness e) { return static_cast<int16_t>(load(p + offset, 2, e)); }
uint16_t get_uint16(const uint8_t* p, size_t offset, endianness e) { return static_cast<uint16_t>(load(p + offset, 2, e)); }
int32_t get_int32(const uint8_t* p, size_t offset, endianness e) { return static_cast<int32_t>(load(p + offset, 4, e)); }
uint32_t get_uint32(const uint8_t* p, size_t offset, endianness e) { return static_cast<uint32_t>(load(p + offset, 4, e)); }
// The four bytes are taken as a float's bit pattern, then widened to double, which loses nothing.
double get_float32(const uint8_t* p, size_t offset, endianness e) {
  return std::bit_cast<float>(static_cast<uint32_t>(load(p + offset, 4, e)));
}
double get_float64(const uint8_t* p, size_t offset, endianness e) { return std::bit_cast<double>(load(p + offset, 8, e)); }
int16_t get_int16_native(const uint8_t* p, size_t offset) { return get_int16(p, offset, native_order); }
uint16_t get_uint16_native(const uint8_t* p, size_t offset) { return get_uint16(p, offset, native_order); }
int32_t get_int32_native(const uint8_t* p, size_t offset) { return get_int32(p, offset, native_order); }
uint32_t get_uint32_native(const uint8_t* p, size_t offset) { return get_uint32(p, offset, native_order); }

// Signed and unsigned setters write the same bits: 300 is stored as 44, -1 as 255.
void set_int8(byte_pointer p, size_t offset, int64_t value) { p[offset] = static_cast<uint8_t>(value & 0xFF); }
void set_uint8(byte_pointer p, size_t offset, int64_t value) { p[offset] = static_cast<uint8_t>(value & 0xFF); }
// A negative value wraps modulo 2^64 in the cast, so its low bytes are its two's complement form:
// -2 stored big-endian is FF FE.
void set_int16(byte_pointer p, size_t offset, endianness e, int64_t value) { store(p + offset, 2, e, static_cast<uint64_t>(value)); }
void set_uint16(byte_pointer p, size_t offset, endianness e, int64_t value) { store(p + offset, 2, e, static_cast<uint64_t>(value)); }
void set_int32(byte_pointer p, size_t offset, endianness e, int64_t value) { store(p + offset, 4, e, static_cast<uint64_t>(value)); }
void set_uint32(byte_pointer p, size_t offset, endianness e, int64_t value) { store(p + offset, 4, e, static_cast<uint64_t>(value)); }
// Narrowing rounds, so a value may not read back exactly: 0.1 returns as about 0.100000001.
void set_float32(byte_pointer p, size_t offset, endianness e, double value) {
  store(p + offset, 4, e, std::bit_cast<uint32_t>(static_cast<float>(value)));
}
void set_float64(byte_pointer p, size_t offset, endianness e, double value) {
  store(p + offset, 8, e, std::bit_cast<uint64_t>(value));
}
void set_int16_native(byte_pointer p, size_t offset, int64_t value) { set_int16(p, offset, native_order, value); }
void set_uint16_native(byte_pointer p, size_t offset, int64_t value) { set_uint16(p, offset, native_order, value); }
void set_int32_native(byte_pointer p, size_t offset, int64_t value) { set_int32(p, offset, native_order, value); }
void set_uint32_native(byte_pointer p, size_t offset, int64_t value) { set_uint32(p, offset, native_order, value); }

// Arrays: the same after a bounds check.
int8_t get_int8(const byte_array& a, int64_t offset) { return get_int8(at(a, offset, 1), 0); }
uint8_t get_uint8(const byte_array& a, int64_t offset) { return get_uint8(at(a, offset, 1), 0); }
// The width given to the check must match the bytes the raw form touches, or the tail of an access
// could pass the end unnoticed.
int16_t get_int16(const byte_array& a, int64_t offset, endianness e) { return get_int16(at(a, offset, 2), 0, e); }
uint16_t get_uint16(const byte_array& a, int64_t offset, endianness e) { return get_uint16(at(a, offset, 2), 0, e); }
int32_t get_int32(const byte_array& a, int64_t offset, endianness e) { return get_int32(at(a, offset, 4), 0, e); }
uint32_t get_uint32(const byte_array& a, int64_t offset, endianness e) { return get_uint32(at(a, offset, 4), 0, e); }
double get_float32(const byte_array& a, int64_t offset, endianness e) { return get_float32(at(a, offset, 4), 0, e); }
double get_float64(const byte_array& a, int64_t offset, endianness e) { return get_float64(at(a, offset, 8), 0, e); }
// Native array forms have no check of their own; it happens in the explicit-order form they call.
int16_t get_int16_native(const byte_array& a, int64_t offset) { return get_int16(a, offset, native_order); }
uint16_t get_uint16_native(const byte_array& a, int64_t offset) { return get_uint16(a, offset, native_order); }
int32_t get_int32_native(const byte_array& a, int64_t offset) { return get_int32(a, offset, native_order); }
uint32_t get_uint32_native(const byte_array& a, int64_t offset) { return get_uint32(a, offset, native_order); }

// The array is non-const, so the writable overload of the check is chosen. It aborts before any
// byte is stored, so a bad offset never leaves a partial write.
void set_int8(byte_array& a, int64_t offset, int64_t value) { set_int8(at(a, offset, 1), 0, value); }
void set_uint8(byte_array& a, int64_t offset, int64_t value) { set_uint8(at(a, offset, 1), 0, value); }
void set_int16(byte_array& a, int64_t offset, endianness e, int64_t value) { set_int16(at(a, offset, 2), 0, e, value); }
void set_uint16(byte_array& a, int64_t offset, endianness e, int64_t value) { set_uint16(at(a, offset, 2), 0, e, value); }
void set_int32(byte_array& a, int64_t offset, endianness e, int64_t value) { set_int32(at(a, offset, 4), 0, e, value); }
void set_uint32(byte_array& a, int64_t offset, endianness e, int64_t value) { set_uint32(at(a, offset, 4), 0, e, value); }
void set_float32(byte_array& a, int64_t offset, endianness e, double value) { set_float32(at(a, offset, 4), 0, e, value); }
void set_float64(byte_array& a, int64_t offset, endianness e, double value) { set_float64(at(a, offset, 8), 0, e, value); }
void set_int16_native(byte_array& a, int64_t offset, int64_t value) { set_int16(a, offset, native_order, value); }
void set_uint16_native(byte_array& a, int64_t offset, int64_t value) { set_uint16(a, offset, native_order, value); }
void set_int32_native(byte_array& a, int64_t offset, int64_t value) { set_int32(a, offset, native_order, value); }
void set_uint32_native(byte_array& a, int64_t offset, int64_t value) { set_uint32(a, offset, native_order, value); }

// make_unique value-initialises the elements, which is what makes new buffers zero-filled.
std::unique_ptr<uint8_t[]> new_raw(size_t length) {
  // At least one byte, so an empty array still has a storage address.
  return std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
}

// The caller vouches that start and count lie inside p's memory. With a count of 0, p is not
// touched at all.
std::unique_ptr<uint8_t[]> copy_raw(const uint8_t* p, size_t start, size_t count) {
  auto out = new_raw(count);
  if (count > 0) std::memcpy(out.get(), p + start, count);
  return out;
}

// An empty byte string has a null data(), which memcpy must not be given even for zero bytes.
void copy_bytes_to_raw(const bytes::bytes& b, byte_pointer dest) {
  if (b.length() > 0) std::memcpy(dest, b.data(), static_cast<size_t>(b.length()));
}

// The length is tested before anything is read or allocated. Passing the count keeps zero bytes in
// the string, and adopt then takes it over without a second copy.
bytes::bytes bytes_from_raw(const uint8_t* p, size_t count) {
  if (count > static_cast<size_t>(bytes::max_length)) throw bytes::bytes_length_exception{};
  return bytes::adopt(std::string(reinterpret_cast<const char*>(p), count));
}

}  // namespace zelvar::byte_array
