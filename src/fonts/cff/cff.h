#pragma once
// The 'CFF ' table (Compact Font Format version 1): header, INDEXes, DICTs,
// strings, and per font its charset, encoding, Private DICT and local
// subroutines, or the FDArray, FDSelect and per-Font-DICT Private data of a
// CID-keyed font. Charstrings are never interpreted.
//
// A cff_table borrows the table bytes for its whole life: INDEXes are views
// checked once when read (offsets ascending and inside the data), so object
// access needs no further checks. Only Real operands, owned INDEX contents,
// subset-built charsets and strings from read_string are copies. Lookups
// answer none rather than fail.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::cff {

struct header {
  uint8_t major = 1, minor = 0, hdr_size = 4, off_size = 1;
};

// One INDEX inside the table; object i is data[offset(i)-1, offset(i+1)-1).
struct cff_index {
  size_t count = 0;
  uint8_t off_size = 1;
  std::span<const uint8_t> offsets;  // (count + 1) * off_size bytes
  std::span<const uint8_t> data;
  uint32_t offset(size_t i) const;
  std::optional<std::span<const uint8_t>> object(size_t i) const;
};

// An INDEX as read, or a list of objects built in memory.
struct index_store {
  std::variant<cff_index, std::vector<std::vector<uint8_t>>> v;
  size_t len() const;
  std::optional<std::span<const uint8_t>> object(size_t i) const;
};

enum class operand_kind : uint8_t { integer, offset, real };
struct operand {
  operand_kind kind = operand_kind::integer;
  int32_t value = 0;
  std::vector<uint8_t> real;  // the nibble bytes after 30, end nibble included
  static operand integer(int32_t v) { return {operand_kind::integer, v, {}}; }
  static operand offset(int32_t v) { return {operand_kind::offset, v, {}}; }
  friend bool operator==(const operand&, const operand&) = default;
};

// One-byte operators keep their byte; 12 x is 0x0C00 + x.
using op = uint16_t;
namespace ops {
constexpr op version = 0, notice = 1, full_name = 2, family_name = 3, weight = 4, font_bbox = 5, blue_values = 6,
             other_blues = 7, family_blues = 8, family_other_blues = 9, std_hw = 10, std_vw = 11, unique_id = 13,
             xuid = 14, charset = 15, encoding = 16, char_strings = 17, private_ = 18, subrs = 19,
             default_width_x = 20, nominal_width_x = 21;
constexpr op escaped(uint8_t b) { return static_cast<op>(0x0C00 + b); }
constexpr op copyright = escaped(0), is_fixed_pitch = escaped(1), italic_angle = escaped(2),
             underline_position = escaped(3), underline_thickness = escaped(4), paint_type = escaped(5),
             charstring_type = escaped(6), font_matrix = escaped(7), stroke_width = escaped(8),
             blue_scale = escaped(9), blue_shift = escaped(10), blue_fuzz = escaped(11), stem_snap_h = escaped(12),
             stem_snap_v = escaped(13), force_bold = escaped(14), language_group = escaped(17),
             expansion_factor = escaped(18), initial_random_seed = escaped(19), synthetic_base = escaped(20),
             postscript = escaped(21), base_font_name = escaped(22), base_font_blend = escaped(23),
             ros = escaped(30), cid_font_version = escaped(31), cid_font_revision = escaped(32),
             cid_font_type = escaped(33), cid_count = escaped(34), uid_base = escaped(35), fd_array = escaped(36),
             fd_select = escaped(37), font_name = escaped(38);
}  // namespace ops

struct dict_entry {
  op oper = 0;
  std::vector<operand> operands;
  friend bool operator==(const dict_entry&, const dict_entry&) = default;
};
struct cff_dict {
  std::vector<dict_entry> entries;  // file order; lookups take the first match
};

enum class dict_default_kind : uint8_t { top, font, private_ };

struct charset_range {
  uint16_t first = 0;
  uint16_t n_left = 0;
};
struct custom_charset {
  uint8_t format = 0;                 // 0, 1 or 2
  std::vector<uint16_t> sids;         // format 0: glyph 1 on
  std::vector<charset_range> ranges;  // formats 1 and 2
};
struct iso_adobe_charset {};
struct expert_charset {};
struct expert_subset_charset {};
using charset = std::variant<iso_adobe_charset, expert_charset, expert_subset_charset, custom_charset>;

struct encoding_range {
  uint8_t first = 0;
  uint8_t n_left = 0;
};
struct custom_encoding {
  uint8_t format = 0;                  // 0 or 1
  std::vector<uint8_t> codes;          // format 0: glyph 1 on
  std::vector<encoding_range> ranges;  // format 1
};
struct standard_encoding {};
struct expert_encoding {};
using encoding = std::variant<standard_encoding, expert_encoding, custom_encoding>;

struct fd_select_range {
  uint16_t first = 0;
  uint8_t fd = 0;
  friend bool operator==(const fd_select_range&, const fd_select_range&) = default;
};
struct fd_select {
  uint8_t format = 0;                    // 0 or 3
  std::vector<uint8_t> glyph_font_dict_indices;  // format 0
  std::vector<fd_select_range> ranges;   // format 3
  uint16_t sentinel = 0;
  friend bool operator==(const fd_select&, const fd_select&) = default;
};

struct cid_font_data {
  cff_index fd_array;
  // Backs fd_array when it was built in memory rather than read (copies share it).
  std::shared_ptr<const std::vector<uint8_t>> owned_fd_array;
  cff::fd_select fd_select;
  std::vector<cff_dict> private_dicts;
  std::vector<std::optional<cff_index>> local_subrs;
};
struct name_keyed_font_data {
  cff::encoding encoding;
  cff_dict private_dict;
  std::optional<cff_index> local_subrs;
};

struct cff_font {
  cff_dict top_dict;
  index_store char_strings;
  cff::charset charset;
  std::variant<cid_font_data, name_keyed_font_data> kind;
  bool is_cid_keyed() const { return kind.index() == 0; }
};

struct cff_table {
  cff::header header;
  cff_index name_index;
  index_store string_index;
  cff_index global_subr_index;
  std::vector<cff_font> fonts;
};

binary::read_result<cff_table> read_cff(binary::read_scope table);
binary::read_result<header> read_header(binary::read_cursor& c);
// bad_offset when the offsets do not ascend from 1 inside the data.
binary::read_result<cff_index> read_index(binary::read_cursor& c);
binary::read_result<cff_dict> read_dict(std::span<const uint8_t> bytes);
binary::read_result<cff_dict> read_dict_at(const index_store& index, size_t i);
binary::read_result<op> operator_from_code(uint16_t code);
void integer_to_offset(op oper, std::vector<operand>& operands);

const std::vector<operand>* dict_get(const cff_dict& d, op oper);
const std::vector<operand>* top_dict_default(op oper);
const std::vector<operand>* font_dict_default(op oper);
const std::vector<operand>* private_dict_default(op oper);
const std::vector<operand>* dict_default(dict_default_kind kind, op oper);

binary::read_result<std::string> read_string(const cff_table& t, size_t sid);
std::optional<std::string_view> standard_string(size_t sid);
std::optional<uint16_t> expert_charset_sid(size_t glyph);
std::optional<uint16_t> expert_subset_charset_sid(size_t glyph);

binary::read_result<custom_charset> read_charset(binary::read_cursor& c, size_t glyph_count);
binary::read_result<custom_encoding> read_encoding(binary::read_cursor& c);
binary::read_result<fd_select> read_fd_select(binary::read_cursor& c, size_t glyph_count);

std::optional<uint16_t> charset_sid_for_glyph(const charset& cs, size_t glyph);
std::optional<uint16_t> charset_glyph_for_sid(const charset& cs, uint16_t sid);
// 0 for .notdef, then the SIDs (CIDs) of every stored entry or range; a range
// running past 65535 stops there instead of wrapping.
std::vector<uint16_t> charset_iter(const custom_charset& cs);
std::optional<uint8_t> fd_select_font_dict_index(const fd_select& s, size_t glyph);

}  // namespace zelvar::glyphery::cff
