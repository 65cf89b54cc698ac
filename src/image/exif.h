#pragma once
// The EXIF values that matter for layout: orientation and resolution, read
// from the first image directory (IFD0) of an EXIF block only. The reader is
// strict: a block that breaks any offset or bound is an error as a whole, and
// callers then behave as if the file had no EXIF data.
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"

namespace zelvar::exif {

using byte = uint8_t;
using ushort = uint16_t;
using ulong = uint32_t;

struct rational {
  ulong numerator = 0;
  ulong denominator = 0;
  friend bool operator==(const rational&, const rational&) = default;
};

enum class resolution_unit : uint8_t { inches = 0, centimetres = 1, reserved = 2 };

struct exif_info {
  std::optional<ushort> orientation;
  std::optional<rational> x_resolution;
  std::optional<rational> y_resolution;
  std::optional<::zelvar::exif::resolution_unit> resolution_unit;
  friend bool operator==(const exif_info&, const exif_info&) = default;
};

// A block as found in a JPEG APP1 segment: "Exif", 0, 0, then a TIFF header.
// Errors: "not Exif image" (no such prefix) or "error loading Exif attribute
// information".
result<exif_info> read_exif(const bytes::bytes& block);

struct exif_resolution_values {
  std::optional<double> x;
  std::optional<double> y;
  ::zelvar::exif::resolution_unit unit = ::zelvar::exif::resolution_unit::inches;
};

// The resolution with its defaults filled in: unit inches when absent, x 72
// when absent in inches, y equal to x when absent. A zero denominator gives
// no value for that axis.
exif_resolution_values exif_resolution(const exif_info& info);

// The orientation value, or nothing when absent or outside 1 to 8.
std::optional<ushort> exif_orientation(const exif_info& info);

}  // namespace zelvar::exif
