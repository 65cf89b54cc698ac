/*
 * Assembles EXIF blocks byte by byte and checks how they are parsed and how the parsed values
 * become a resolution and orientation flags. The block writer puts down the prefix and header on
 * construction; a test then appends the entry count, the entries, the next-directory offset and
 * any trailing values, in that order. Nothing checks that the count matches the entries, which
 * lets a test build damaged blocks on purpose. The later tests skip the bytes and fill exif_info
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/exif.h"
#include "image/image.h"

namespace zelvar {
namespace {

using bytes_list = std::vector<uint8_t>;

bytes::bytes make(const bytes_list& v) {
  return bytes::from_string(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

// A small EXIF block writer: the byte order, IFD0 at offset 8, entries,
// then the next-IFD offset and whatever trails.
struct block {
  // Both writers below consult this flag, so it must be set before the first number is written.
  bool big = false;
  bytes_list out;
  void u16(uint32_t v) {
    if (big) out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
    else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void u32(uint32_t v) {
    if (big) out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  // Offsets count from the byte-order mark, not from the start of out, because the six prefix
  // bytes lie outside the numbering. The default of 8 is therefore the position right after this
  // header.
  explicit block(bool big_endian, uint32_t ifd_offset = 8) : big(big_endian) {
    out = {'E', 'x', 'i', 'f', 0, 0};
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    u16(42);
    u32(ifd_offset);
  }
  // A SHORT sits in the first two bytes of the value field in either byte order. Big-endian 6 must
  // be 00 06 00 00; writing it with u32 would give 00 00 00 06, which reads as 0.
  void entry(uint32_t tag, uint32_t type, uint32_t count, uint32_t value, bool short_value) {
    u16(tag);
    u16(type);
    u32(count);
    if (short_value) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  }
};

TEST(Exif, OrientationInBothByteOrders) {
  for (bool big : {false, true}) {
    block b(big);
    b.u16(1);
    b.entry(274, 3, 1, 6, true);
    b.u32(0);
    auto info = exif::read_exif(make(b.out));
    ASSERT_TRUE(info) << info.message();
    EXPECT_EQ(info->orientation, 6);
    EXPECT_FALSE(info->x_resolution);
    EXPECT_FALSE(info->y_resolution);
  }
}

TEST(Exif, EntrySelection) {
  // A LONG orientation is skipped; of two SHORT ones the first counts; an
  // earlier entry of another type does not hide a later valid one.
  block b(false);
  b.u16(4);
  b.entry(274, 4, 1, 3, false);
  // This entry has the right type but a count of 2, so its 5 is passed over and the 8 that follows
  // is taken.
  b.entry(274, 3, 2, 5, true);
  b.entry(274, 3, 1, 8, true);
  b.entry(274, 3, 1, 2, true);
  b.u32(0);
  auto info = exif::read_exif(make(b.out));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->orientation, 8);

  block only_long(false);
  only_long.u16(1);
  only_long.entry(274, 4, 1, 3, false);
  only_long.u32(0);
  // An unusable orientation entry leaves the field empty.
  EXPECT_FALSE(exif::read_exif(make(only_long.out))->orientation);
}

TEST(Exif, RationalsMustLieInTheValueRegion) {
  // IFD0 at 8 with 3 entries ends at 8 + 2 + 36 + 4 = 50; the rationals follow.
  auto with_offset = [](uint32_t x_offset) {
    block b(false);
    b.u16(3);
    // The block ends at 50 + 16 = 66, with x at 50 and y at 58; only the x offset varies.
    b.entry(282, 5, 1, x_offset, false);
    b.entry(283, 5, 1, 58, false);
    b.entry(296, 3, 1, 3, true);
    b.u32(0);
    // 11811 / 100 = 118.11 dots per centimetre, times 2.54 is 299.9994, which must round to 300
    // dpi.
    b.u32(11811);
    b.u32(100);
    b.u32(11811);
    b.u32(100);
    return exif::read_exif(make(b.out));
  };
  auto ok = with_offset(50);
  ASSERT_TRUE(ok) << ok.message();
  EXPECT_EQ(ok->x_resolution, (exif::rational{11811, 100}));
  EXPECT_EQ(ok->resolution_unit, exif::resolution_unit::centimetres);
  EXPECT_EQ(image::exif_dpi(*ok), (image::dpi{image::dpi_value{300, 300}}));
  // Before IFD0's end (inside the directory), or past the block.
  EXPECT_EQ(with_offset(0).message(), "error loading Exif attribute information");
  EXPECT_EQ(with_offset(20).message(), "error loading Exif attribute information");
  // Offset 62 lies inside the block, but eight bytes from there reach 70, past its end at 66.
  EXPECT_EQ(with_offset(62).message(), "error loading Exif attribute information");
}

TEST(Exif, Errors) {
  struct row {
    bytes_list data;
    const char* message;
  };
  // Offset 4 points back into the header, and 70000 far beyond the 14 bytes that follow.. the
  // prefix included.
  block ifd4(false, 4);
  block ifd_far(false, 70000);
  block bad_magic(false);
  // Six prefix bytes and two order marks come first, so index 8 is the low byte of the magic
  // number 42.
  bad_magic.out[8] = 43;
  block truncated(false);
  // Two entries are announced, but one is written and the next-directory offset is absent.
  truncated.u16(2);
  truncated.entry(274, 3, 1, 1, true);
  // The two messages separate the stages: a wrong or short prefix is "not Exif image", while any
  // damage after a correct prefix is a loading error.
  const std::vector<row> rows = {
      {{'E', 'x', 'i', 'f', 0, 0}, "error loading Exif attribute information"},
      {{'E', 'x', 'i', 'f', 0, 1, 'I', 'I'}, "not Exif image"},
      {{'E', 'x', 'i'}, "not Exif image"},
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0}, "error loading Exif attribute information"},
      {ifd4.out, "error loading Exif attribute information"},
      {ifd_far.out, "error loading Exif attribute information"},
      {bad_magic.out, "error loading Exif attribute information"},
      {truncated.out, "error loading Exif attribute information"},
  };
  for (const auto& r : rows) {
    auto info = exif::read_exif(make(r.data));
    ASSERT_FALSE(info);
    EXPECT_EQ(info.message(), r.message);
  }
}

TEST(Exif, ResolutionDefaults) {
  using u = exif::resolution_unit;
  struct row {
    std::optional<exif::rational> x, y;
    std::optional<u> unit;
    image::dpi expected;
  };
  // A missing y takes x's value, and a missing unit counts as inches. Zero denominators, values
  // under one dot such as 1/3, and values too large, such as 4294967295 per centimetre times 2.54,
  // give an unknown resolution.
  const std::vector<row> rows = {
      {{}, {}, {}, image::dpi_value{72, 72}},
      {{}, {}, u::centimetres, image::dpi_unknown{}},
      {exif::rational{300, 1}, {}, {}, image::dpi_value{300, 300}},
      {exif::rational{300, 1}, exif::rational{150, 1}, u::inches, image::dpi_value{300, 150}},
      {exif::rational{300, 1}, {}, u::reserved, image::dpi_unknown{}},
      {exif::rational{300, 0}, {}, {}, image::dpi_unknown{}},
      {exif::rational{1, 3}, {}, {}, image::dpi_unknown{}},
      {exif::rational{4294967295u, 1}, {}, u::centimetres, image::dpi_unknown{}},
  };
  for (const auto& r : rows) {
    // The initialisers are positional: orientation, x, y, unit. Reordering the fields of exif_info
    // would break this line.
    exif::exif_info info{std::nullopt, r.x, r.y, r.unit};
    EXPECT_EQ(image::exif_dpi(info), r.expected);
  }
}

TEST(Exif, OrientationFlags) {
  // transpose, rotate_180, flip_horiz for values 1 to 8.
  const bool expected[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                               {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  // The columns are the bits of v - 1: for v = 6, 5 is 101 in binary, so transpose and flip_horiz
  // are set and rotate_180 is not.
  for (int v = 1; v <= 8; ++v) {
    exif::exif_info info;
    info.orientation = static_cast<exif::ushort>(v);
    auto flags = image::exif_orientation(info);
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->transpose, expected[v - 1][0]) << v;
    EXPECT_EQ(flags->rotate_180, expected[v - 1][1]) << v;
    EXPECT_EQ(flags->flip_horiz, expected[v - 1][2]) << v;
  }
  // 0 and 9 lie just outside the valid range, and both entry points must reject them.
  for (int v : {0, 9}) {
    exif::exif_info info;
    info.orientation = static_cast<exif::ushort>(v);
    EXPECT_FALSE(image::exif_orientation(info));
    EXPECT_FALSE(image::orientation_flags_from_tag(v));
  }
  EXPECT_FALSE(image::exif_orientation(exif::exif_info{}));
}

}  // namespace
}  // namespace zelvar
