#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::binary {

namespace {
struct kind_text {
  std::string_view name;
  std::string_view text;
};
constexpr kind_text kinds[] = {
    {"BadEof", "end of data reached unexpectedly"},
    {"BadValue", "invalid value"},
    {"BadVersion", "unexpected data version"},
    {"BadOffset", "invalid data offset"},
    {"BadIndex", "invalid data index"},
    {"LimitExceeded", "limit exceeded"},
    {"MissingValue", "an expected data value was missing"},
    {"CompressionError", "compression error"},
    {"NotImplemented", "feature not implemented"},
};
}  // namespace

std::string_view display(read_error e) { return kinds[static_cast<size_t>(e) % 9].text; }
std::string_view debug_name(read_error e) { return kinds[static_cast<size_t>(e) % 9].name; }

read_scope read_scope::offset(size_t o) const {
  if (o >= data_.size()) return read_scope(data_.subspan(data_.size()), base_ + o);
  return read_scope(data_.subspan(o), base_ + o);
}

read_result<read_scope> read_scope::offset_length(size_t o, size_t n) const {
  if (n != 0 && o >= data_.size()) return read_error::bad_offset;
  if (o > data_.size()) return read_error::bad_offset;
  if (n > data_.size() - o) return read_error::bad_eof;
  return read_scope(data_.subspan(o, n), base_ + o);
}

read_scope read_scope::window(size_t o, size_t n) const { return offset_length(o, n).take(); }

float fixed_to_float(int32_t v) { return static_cast<float>(static_cast<double>(v) / 65536.0); }

float f2dot14_to_float(int16_t v) {
  static constexpr int high[] = {0, 1, -2, -1};
  uint16_t u = static_cast<uint16_t>(v);
  return static_cast<float>(high[u >> 14] + static_cast<double>(u & 0x3FFF) / 16384.0);
}

}  // namespace zelvar::glyphery::binary
