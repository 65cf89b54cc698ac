#pragma once
// TrueType outlines: loca gives each glyph's span of glyf, and each glyph is
// parsed on first request into a simple outline (end points, flags, absolute
// points) or a list of components. Components are not followed into other
// glyphs, so reading needs no recursion.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "fonts/glyphery/read.h"
#include "fonts/glyphery/tables.h"

namespace zelvar::glyphery::tables {

struct loca_table {
  tables::index_to_loc_format format = index_to_loc_format::long_offsets;
  binary::read_scope entries;
  size_t count = 0;  // number of offsets (glyphs + 1)
  uint32_t offset(size_t i) const;
  std::vector<uint32_t> offsets() const;
};

binary::read_result<loca_table> read_loca(binary::read_scope loca, uint16_t num_glyphs,
                                          index_to_loc_format format);
loca_table empty_loca();

}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::tables::glyf {

namespace simple_flag {
constexpr uint8_t on_curve_point = 0x01;
constexpr uint8_t x_short_vector = 0x02;
constexpr uint8_t y_short_vector = 0x04;
constexpr uint8_t repeat_flag = 0x08;
constexpr uint8_t x_is_same_or_positive = 0x10;
constexpr uint8_t y_is_same_or_positive = 0x20;
}  // namespace simple_flag

namespace composite_flag {
constexpr uint16_t arg_1_and_2_are_words = 0x0001;
constexpr uint16_t args_are_xy_values = 0x0002;
constexpr uint16_t round_xy_to_grid = 0x0004;
constexpr uint16_t we_have_a_scale = 0x0008;
constexpr uint16_t more_components = 0x0020;
constexpr uint16_t we_have_an_x_and_y_scale = 0x0040;
constexpr uint16_t we_have_a_two_by_two = 0x0080;
constexpr uint16_t we_have_instructions = 0x0100;
constexpr uint16_t use_my_metrics = 0x0200;
constexpr uint16_t overlap_compound = 0x0400;
constexpr uint16_t scaled_component_offset = 0x0800;
constexpr uint16_t unscaled_component_offset = 0x1000;
constexpr uint16_t kept = 0x1FEF;
}  // namespace composite_flag

struct point {
  int16_t x = 0, y = 0;
  friend bool operator==(const point&, const point&) = default;
};

struct bounding_box {
  int16_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  friend bool operator==(const bounding_box&, const bounding_box&) = default;
};

struct simple_glyph {
  std::vector<uint16_t> end_pts_of_contours;
  std::span<const uint8_t> instructions;
  std::vector<uint8_t> flags;
  std::vector<point> coordinates;
};

enum class argument_kind : uint8_t { u8, i8, u16, i16 };
struct composite_argument {
  argument_kind kind = argument_kind::i16;
  uint16_t raw = 0;
  int32_t value() const;
  friend bool operator==(const composite_argument&, const composite_argument&) = default;
};

struct scale_one { int16_t scale; };
struct scale_xy { int16_t x_scale, y_scale; };
struct scale_matrix { std::array<std::array<int16_t, 2>, 2> m; };
using composite_scale = std::variant<scale_one, scale_xy, scale_matrix>;

struct composite_glyph {
  uint16_t flags = 0;
  uint16_t glyph_index = 0;
  composite_argument argument1, argument2;
  std::optional<composite_scale> scale;
};

struct composite_data {
  std::vector<composite_glyph> glyphs;
  std::span<const uint8_t> instructions;
};

struct glyph {
  int16_t number_of_contours = 0;
  bounding_box box;
  std::variant<simple_glyph, composite_data> data;
  bool is_composite() const { return data.index() == 1; }
};

struct empty_record {};
struct present_record {
  int16_t number_of_contours = 0;
  binary::read_scope scope;
};
struct glyf_record {
  std::variant<empty_record, present_record, glyph> r;
};

struct glyf_table {
  std::vector<glyf_record> records;
};

// Installed by whoever wants the library's warnings ("glyph length out of
// bounds, trying to parse"); none by default.
using warning_sink = void (*)(std::string_view message);
void set_warning_sink(warning_sink sink);

binary::read_result<glyf_table> read_glyf_table(binary::read_scope glyf, const loca_table& loca);
binary::read_result<glyph> read_glyph(binary::read_scope bytes);
// The parsed glyph, none for an empty one; parsing replaces the record.
binary::read_result<const glyph*> get_parsed_glyph(glyf_table& t, uint16_t glyph_id);
binary::read_result<void> parse_record(glyf_record& r);
int16_t record_number_of_contours(const glyf_record& r);
inline bool record_is_composite(const glyf_record& r) { return record_number_of_contours(r) < 0; }
// A zero box for no points.
bounding_box bounding_box_from_points(std::span<const point> points);

// Throwing readers, shared with the WOFF2 reconstruction.
composite_data parse_components(binary::read_cursor& c, bool& have_instructions);

}  // namespace zelvar::glyphery::tables::glyf
