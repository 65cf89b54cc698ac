#include "resource/decode_text.h"

#include "base/utf8.h"
#include "unicode/utf16_text.h"
#include "unicode/windows_1252.h"

namespace zelvar::decode_text {

namespace {

namespace u16 = unicode::utf16;

std::string decode_utf8(std::string_view bytes) {
  std::optional<std::string> repaired = utf8::sanitize(bytes);
  return repaired ? std::move(*repaired) : std::string(bytes);
}

// The byte 0, which the code page refuses, becomes U+FFFD.
std::string decode_single_byte(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = unicode::windows_1252::byte_to_unicode(static_cast<uint8_t>(ch));
    utf8::append_encoded(out, c.value_or(utf8::replacement_character));
  }
  return out;
}

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

result<std::string> decode_text(std::string_view bytes, const resource::resource_encoding& declared) {
  if (starts_with(bytes, "\xEF\xBB\xBF")) return decode_utf8(bytes);
  if (starts_with(bytes, "\xFE\xFF")) return u16::decode_utf16(u16::endianness::big_endian, bytes);
  if (starts_with(bytes, "\xFF\xFE")) return u16::decode_utf16(u16::endianness::little_endian, bytes);
  namespace enc = resource::encoding;
  if (std::holds_alternative<enc::utf8>(declared)) return decode_utf8(bytes);
  if (const auto* e = std::get_if<enc::utf16>(&declared)) {
    return u16::decode_utf16(
        e->byte_order == bytes::endianness::big_endian ? u16::endianness::big_endian : u16::endianness::little_endian,
        bytes);
  }
  if (const auto* e = std::get_if<enc::unknown>(&declared)) return make_error("unknown encoding: " + e->name);
  return decode_single_byte(bytes);
}

}  // namespace zelvar::decode_text
