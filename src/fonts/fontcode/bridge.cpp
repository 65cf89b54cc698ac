/*
 * Supplies the contract checks, owned copies and error texts that the other bridge sources share.
 * lookup_glyph, for one, calls require_scalar_value before any other work, and subset turns a
 * failure into text through read_write_error_text, which hands it to the function for its kind.
 */
#include "fonts/fontcode/bridge.h"

#include <algorithm>

#include "base/abort.h"

namespace zelvar::fontcode {

void contract_failure(std::string_view text) { throw abort::program_error(std::string(text)); }

void require_scalar_value(uint32_t c) {
  if (!is_scalar_value(c)) contract_failure("invalid code point");
}

std::string copy_c_string(std::span<const uint8_t> bytes) {
  // Without a NUL the search stops at the end of the span, so all the bytes are taken.
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

bytes::bytes collector_bytes(std::span<const uint8_t> data) {
  bytes::bytes out = bytes::allocate(static_cast<int64_t>(data.size()));
  if (!data.empty()) std::copy(data.begin(), data.end(), out.fill_data());
  return out;
}

std::string_view read_error_text(glyphery::binary::read_error e) {
  static constexpr std::string_view texts[] = {
      "end of data reached unexpectedly",   "invalid value encountered", "unexpected data version",
      "invalid data offset",                "invalid data index",        "limit exceeded",
      "an expected data value was missing", "compression error",         "feature not implemented"};
  // The error's numeric value is the index, so the texts must stay in the enum's order; a value
  // past the last text gets the second one.
  auto i = static_cast<size_t>(e);
  return i < std::size(texts) ? texts[i] : texts[1];
}

std::string_view write_error_text(glyphery::binary::write_error e) {
  return e == glyphery::binary::write_error::bad_value ? "invalid value encountered during writing"
                                                       : "writing in this format is not implemented";
}

std::string_view read_write_error_text(const glyphery::binary::read_write_error& e) {
  if (const auto* w = std::get_if<glyphery::binary::write_error>(&e.e)) return write_error_text(*w);
  return read_error_text(std::get<glyphery::binary::read_error>(e.e));
}

}  // namespace zelvar::fontcode
