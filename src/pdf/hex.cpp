/*
 * Writes bytes as hexadecimal text, high digit first, stopping at the first put that fails.
 */
#include "pdf/hex.h"

namespace zelvar::bulkio::hex {

bulkio_result bulkio_hex::write(const char* data, std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t k = 0; k < count; ++k) {
    auto b = static_cast<unsigned char>(data[k]);
    bulkio_result r = out_.put(digits[b >> 4]);
    if (r == bulkio_result::ok) r = out_.put(digits[b & 15]);
    if (r != bulkio_result::ok) return r;
    int before = column_;
    column_ = before + 2;
    // The 36th byte starts at column 70 and fills digits 71 and 72, so the break follows it.
    if (before >= 70) {
      if ((r = out_.put('\n')) != bulkio_result::ok) return r;
      column_ = 0;
    }
  }
  return bulkio_result::ok;
}

}  // namespace zelvar::bulkio::hex
