/*
 * Parses an EXIF block by hand, walking one TIFF directory and keeping the four tags that affect
 * layout. The walk gathers plain values and raw offsets first; the two resolution offsets are
 * followed only once the directory's end and the link after it are known, because those bound
 * where the rationals may lie. Parsing either yields a complete result or fails as a whole. The
 * two functions at the end work on a parsed result and decide what absent or unusable values mean.
 */
#include "image/exif.h"

#include "base/bytes_reader.h"

namespace zelvar::exif {

namespace {

constexpr const char* load_error = "error loading Exif attribute information";
// TIFF offsets count from the byte order mark, which follows the 6-byte prefix, so each is shifted
// by this before it is used as a position in the block.
constexpr int64_t tiff_start = 6;
constexpr int64_t max_offset = 65535;

enum class byte_order : uint8_t { big, little };

// Builds the value from the most significant byte down, reading backwards for little-endian. The
// bytes 01 02 with n = 2 give 0x0102 in big order and 0x0201 in little order. The field must hold
// at least n bytes.
uint32_t field_value(std::span<const uint8_t> field, byte_order order, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const int k = order == byte_order::big ? i : n - 1 - i;
    v = (v << 8) | field[static_cast<size_t>(k)];
  }
  return v;
}

// Reads n bytes (2 or 4) as one unsigned value; nothing at the end of the
// window or on any reader error.
std::optional<uint32_t> read_uint(bytes_reader::bytes_reader& r, byte_order order, int n) {
  auto span = bytes_reader::read_span(r, n);
  if (!span || !*span) return std::nullopt;
  return field_value(**span, order, n);
}

// Directory entries as found. The two resolutions are still offsets to rationals here, not the
// rationals themselves.
struct zeroth_ifd {
  std::optional<ushort> ifd_orientation;
  std::optional<ulong> ifd_x_resolution;
  std::optional<ulong> ifd_y_resolution;
  std::optional<resolution_unit> ifd_resolution_unit;
};

// The rational at `offset` (from the TIFF start), which must lie wholly
// inside [region_start, region_end).
std::optional<rational> read_rational(const bytes::bytes& block, byte_order order, ulong offset,
                                      int64_t region_start, int64_t region_end) {
  if (offset > max_offset) return std::nullopt;
  const int64_t at = tiff_start + offset;
  // An offset equal to the region's end passes this test but leaves an empty window, so the reads
  // below return nothing. The same happens when fewer than 8 bytes remain.
  if (at < region_start || at > region_end) return std::nullopt;
  auto r = bytes_reader::sub_reader(block, at, region_end);
  auto num = read_uint(r, order, 4);
  auto den = read_uint(r, order, 4);
  if (!num || !den) return std::nullopt;
  return rational{*num, *den};
}

}  // namespace

result<exif_info> read_exif(const bytes::bytes& block) {
  static constexpr uint8_t prefix[6] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
  if (block.length() < 6) return make_error("not Exif image");
  for (int i = 0; i < 6; ++i)
    if (block.data()[i] != prefix[i]) return make_error("not Exif image");
  const int64_t end = block.length();
  auto r = bytes_reader::sub_reader(block, tiff_start, end);
  // Both accepted marks repeat one byte (MM or II), so they read the same in either order and can
  // be read before the order is known.
  auto mark = read_uint(r, byte_order::big, 2);
  if (!mark || (*mark != 0x4D4D && *mark != 0x4949)) return make_error(load_error);
  const byte_order order = *mark == 0x4D4D ? byte_order::big : byte_order::little;
  auto magic = read_uint(r, order, 2);
  if (!magic || *magic != 42) return make_error(load_error);
  auto ifd_offset = read_uint(r, order, 4);
  // The TIFF header itself takes 8 bytes, so a smaller offset would place the directory inside it.
  if (!ifd_offset || *ifd_offset > max_offset || *ifd_offset < 8) return make_error(load_error);
  if (!bytes_reader::seek(r, bytes_reader::seek_origin::start, tiff_start + *ifd_offset)) return make_error(load_error);

  auto count = read_uint(r, order, 2);
  if (!count) return make_error(load_error);
  zeroth_ifd ifd;
  for (uint32_t i = 0; i < *count; ++i) {
    auto tag = read_uint(r, order, 2);
    auto type = read_uint(r, order, 2);
    auto n = read_uint(r, order, 4);
    auto field = bytes_reader::read_span(r, 4);
    if (!tag || !type || !n || !field || !*field) return make_error(load_error);
    // Entries with several values are skipped, not rejected; all 12 bytes are already consumed, so
    // the reader stands at the next entry.
    if (*n != 1) continue;
    const auto value = **field;
    // A tag counts only with its expected type (3 is SHORT, 5 is RATIONAL), and the first such
    // entry wins over later duplicates. A SHORT sits in the first two of the four field bytes in
    // either byte order, hence n = 2.
    if (*tag == 274 && *type == 3 && !ifd.ifd_orientation) {
      ifd.ifd_orientation = static_cast<ushort>(field_value(value, order, 2));
    } else if (*tag == 282 && *type == 5 && !ifd.ifd_x_resolution) {
      ifd.ifd_x_resolution = field_value(value, order, 4);
    } else if (*tag == 283 && *type == 5 && !ifd.ifd_y_resolution) {
      ifd.ifd_y_resolution = field_value(value, order, 4);
    } else if (*tag == 296 && *type == 3 && !ifd.ifd_resolution_unit) {
      const uint32_t unit = field_value(value, order, 2);
      ifd.ifd_resolution_unit = unit == 2   ? resolution_unit::inches
                                : unit == 3 ? resolution_unit::centimetres
                                            : resolution_unit::reserved;
    }
  }
  auto next = read_uint(r, order, 4);
  if (!next) return make_error(load_error);
  if (*next != 0 && (*next > max_offset || tiff_start + *next > end)) return make_error(load_error);
  // Value data must start after the link to the next directory. With the directory at offset 8 and
  // one entry, that is 14 + 2 + 12 + 4 = 32, so the smallest usable offset is 26.
  const int64_t region_start = bytes_reader::position(r);
  const int64_t region_end = *next == 0 ? end : tiff_start + *next;

  exif_info info;
  info.orientation = ifd.ifd_orientation;
  info.resolution_unit = ifd.ifd_resolution_unit;
  // An absent tag leaves the value empty, but a tag whose rational can't be read fails the whole
  // block.
  if (ifd.ifd_x_resolution) {
    info.x_resolution = read_rational(block, order, *ifd.ifd_x_resolution, region_start, region_end);
    if (!info.x_resolution) return make_error(load_error);
  }
  if (ifd.ifd_y_resolution) {
    info.y_resolution = read_rational(block, order, *ifd.ifd_y_resolution, region_start, region_end);
    if (!info.y_resolution) return make_error(load_error);
  }
  return info;
}

exif_resolution_values exif_resolution(const exif_info& info) {
  exif_resolution_values out;
  out.unit = info.resolution_unit.value_or(resolution_unit::inches);
  auto as_float = [](const rational& q) -> std::optional<double> {
    if (q.denominator == 0) return std::nullopt;
    return static_cast<double>(q.numerator) / static_cast<double>(q.denominator);
  };
  // The 72 stands in only for an absent x. An x of 72/0 stays empty, and an absent y then copies
  // that emptiness. With x = 300/1 and no y, both are 300.
  if (info.x_resolution)
    out.x = as_float(*info.x_resolution);
  else if (out.unit == resolution_unit::inches)
    out.x = 72.0;
  out.y = info.y_resolution ? as_float(*info.y_resolution) : out.x;
  return out;
}

std::optional<ushort> exif_orientation(const exif_info& info) {
  if (!info.orientation || *info.orientation < 1 || *info.orientation > 8) return std::nullopt;
  return info.orientation;
}

}  // namespace zelvar::exif
