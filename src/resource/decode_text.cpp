#include "resource/decode_text.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"

namespace zelvar::decode_text {
namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes stand for the C1
// controls of the same value.
constexpr std::array<char16_t, 32> windows1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_utf8(std::string_view bytes) {
  if (auto repaired = utf8::sanitize(bytes)) return std::move(*repaired);
  return std::string(bytes);
}

std::string decode_single_byte(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == 0) utf8::append_encoded(out, utf8::replacement_character);
    else if (b < 0x80) out += ch;
    else if (b < 0xA0) utf8::append_encoded(out, windows1252_high[b - 0x80]);
    else utf8::append_encoded(out, b);
  }
  return out;
}

std::string decode_utf16(std::string_view bytes, bytes::endianness order) {
  std::string out;
  out.reserve(bytes.size());
  const bool big = order == bytes::endianness::big_endian;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<std::uint8_t>(bytes[i]), b = static_cast<std::uint8_t>(bytes[i + 1]);
    return big ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append_encoded(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    utf8::append_encoded(out, (u >= 0xD800 && u <= 0xDFFF) ? utf8::replacement_character : u);
  }
  if (i < bytes.size()) utf8::append_encoded(out, utf8::replacement_character);
  return out;
}

}  // namespace

result<std::string> decode_bytes(std::string_view bytes, const resource::resource_encoding& encoding) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_utf8(bytes);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes, bytes::endianness::big_endian);
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes, bytes::endianness::little_endian);
  namespace enc = resource::encoding;
  if (std::holds_alternative<enc::utf8>(encoding)) return decode_utf8(bytes);
  if (auto u = std::get_if<enc::utf16>(&encoding)) return decode_utf16(bytes, u->byte_order);
  if (auto u = std::get_if<enc::unknown>(&encoding)) return make_error("unknown character encoding: " + u->name);
  return decode_single_byte(bytes);
}

}  // namespace zelvar::decode_text
