/*
 * Wraps profile byte arrays linked into the program as bytes values, each built on first use and
 * then returned by reference.
 */
#include "image/icc_profiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvar::icc_profiles {

namespace data {
// Declared without a bound, so sizeof cannot measure them and each needs its own size symbol.
extern const std::uint8_t gray[];
extern const std::size_t gray_size;
extern const std::uint8_t linear_rgb[];
extern const std::size_t linear_rgb_size;
extern const std::uint8_t srgb_iec61966_2_1_black_scaled[];
extern const std::size_t srgb_iec61966_2_1_black_scaled_size;
}  // namespace data

namespace {
// The explicit length matters: profile data may contain zero bytes.
bytes::bytes of(const std::uint8_t* data, std::size_t size) {
  return bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
}
}  // namespace

const bytes::bytes& gray() {
  // Initialised once, even when several threads make the first call together.
  static const bytes::bytes b = of(data::gray, data::gray_size);
  return b;
}

const bytes::bytes& linear_rgb() {
  static const bytes::bytes b = of(data::linear_rgb, data::linear_rgb_size);
  return b;
}

const bytes::bytes& srgb_black_scaled() {
  static const bytes::bytes b = of(data::srgb_iec61966_2_1_black_scaled, data::srgb_iec61966_2_1_black_scaled_size);
  return b;
}

}  // namespace zelvar::icc_profiles
