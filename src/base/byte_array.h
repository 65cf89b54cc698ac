#pragma once
// A mutable byte array of fixed length with typed little- and big-endian
// access: the storage behind script typed arrays. The same typed access is
// offered over raw memory.
#include <cstdint>
#include <memory>

#include "base/bytes.h"

namespace zelvar::byte_array {

using byte_pointer = uint8_t*;
using endianness = bytes::endianness;

class byte_array {
 public:
  // Zero-filled; a negative length is a broken invariant.
  explicit byte_array(int64_t length);

  int32_t length() const { return length_; }
  byte_pointer data() { return storage_.get(); }
  const uint8_t* data() const { return storage_.get(); }

 private:
  int32_t length_ = 0;
  std::unique_ptr<uint8_t[]> storage_;
};

byte_array new_byte_array(int64_t length);
inline int32_t length(const byte_array& a) { return a.length(); }
byte_array from_bytes(const bytes::bytes& b);
bytes::bytes to_bytes(const byte_array& a);
// count bytes copied from start; the range must lie inside the array.
byte_array slice(int64_t start, int64_t count, const byte_array& a);

// Typed access over a byte_array. The caller checks bounds first (the script
// engine's typed arrays do); a value that does not fit is a broken
// invariant, never a write outside the storage.
int8_t get_int8(const byte_array& a, int64_t offset);
uint8_t get_uint8(const byte_array& a, int64_t offset);
int16_t get_int16(const byte_array& a, int64_t offset, endianness e);
uint16_t get_uint16(const byte_array& a, int64_t offset, endianness e);
int32_t get_int32(const byte_array& a, int64_t offset, endianness e);
uint32_t get_uint32(const byte_array& a, int64_t offset, endianness e);
double get_float32(const byte_array& a, int64_t offset, endianness e);
double get_float64(const byte_array& a, int64_t offset, endianness e);
int16_t get_int16_native(const byte_array& a, int64_t offset);
uint16_t get_uint16_native(const byte_array& a, int64_t offset);
int32_t get_int32_native(const byte_array& a, int64_t offset);
uint32_t get_uint32_native(const byte_array& a, int64_t offset);

// Sets store the low bits of the value; a float32 set narrows the double.
void set_int8(byte_array& a, int64_t offset, int64_t value);
void set_uint8(byte_array& a, int64_t offset, int64_t value);
void set_int16(byte_array& a, int64_t offset, endianness e, int64_t value);
void set_uint16(byte_array& a, int64_t offset, endianness e, int64_t value);
void set_int32(byte_array& a, int64_t offset, endianness e, int64_t value);
void set_uint32(byte_array& a, int64_t offset, endianness e, int64_t value);
void set_float32(byte_array& a, int64_t offset, endianness e, double value);
void set_float64(byte_array& a, int64_t offset, endianness e, double value);
void set_int16_native(byte_array& a, int64_t offset, int64_t value);
void set_uint16_native(byte_array& a, int64_t offset, int64_t value);
void set_int32_native(byte_array& a, int64_t offset, int64_t value);
void set_uint32_native(byte_array& a, int64_t offset, int64_t value);

// The same over raw memory; these cannot check anything.
int8_t get_int8(const uint8_t* p, size_t offset);
uint8_t get_uint8(const uint8_t* p, size_t offset);
int16_t get_int16(const uint8_t* p, size_t offset, endianness e);
uint16_t get_uint16(const uint8_t* p, size_t offset, endianness e);
int32_t get_int32(const uint8_t* p, size_t offset, endianness e);
uint32_t get_uint32(const uint8_t* p, size_t offset, endianness e);
double get_float32(const uint8_t* p, size_t offset, endianness e);
double get_float64(const uint8_t* p, size_t offset, endianness e);
int16_t get_int16_native(const uint8_t* p, size_t offset);
uint16_t get_uint16_native(const uint8_t* p, size_t offset);
int32_t get_int32_native(const uint8_t* p, size_t offset);
uint32_t get_uint32_native(const uint8_t* p, size_t offset);
void set_int8(byte_pointer p, size_t offset, int64_t value);
void set_uint8(byte_pointer p, size_t offset, int64_t value);
void set_int16(byte_pointer p, size_t offset, endianness e, int64_t value);
void set_uint16(byte_pointer p, size_t offset, endianness e, int64_t value);
void set_int32(byte_pointer p, size_t offset, endianness e, int64_t value);
void set_uint32(byte_pointer p, size_t offset, endianness e, int64_t value);
void set_float32(byte_pointer p, size_t offset, endianness e, double value);
void set_float64(byte_pointer p, size_t offset, endianness e, double value);
void set_int16_native(byte_pointer p, size_t offset, int64_t value);
void set_uint16_native(byte_pointer p, size_t offset, int64_t value);
void set_int32_native(byte_pointer p, size_t offset, int64_t value);
void set_uint32_native(byte_pointer p, size_t offset, int64_t value);

// Raw buffers: a zero-filled one, a copy of a range, a byte string copied
// into raw memory (which must hold its length), a byte string made from raw
// memory.
std::unique_ptr<uint8_t[]> new_raw(size_t length);
std::unique_ptr<uint8_t[]> copy_raw(const uint8_t* p, size_t start, size_t count);
void copy_bytes_to_raw(const bytes::bytes& b, byte_pointer dest);
bytes::bytes bytes_from_raw(const uint8_t* p, size_t count);

}  // namespace zelvar::byte_array
