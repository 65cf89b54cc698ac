/*
 * Collects font tables by tag and writes them out as one sfnt file with its directory and
 * checksums. The order of calls is carried by the types: add_head_table turns a font_assembler
 * into a headed_font_assembler, which add_glyf_table and assemble require. The head table comes
 * first because its loca format decides how glyph offsets are written, and its checksum field is
 * filled in last.
 */
#include "fonts/subset/assemble.h"

#include <bit>

#include "base/abort.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::subset {

using binary::write_buffer;
using binary::write_error;
using binary::write_result;

namespace {
constexpr uint32_t tag_head = tag::make("head");
constexpr uint32_t tag_glyf = tag::make("glyf");
constexpr uint32_t tag_loca = tag::make("loca");
// Rounds up to a multiple of four: 5 gives 8, while 0 and 8 stay as they are.
size_t padded(size_t n) { return (n + 3) / 4 * 4; }
}  // namespace

font_assembler new_assembler(uint32_t sfnt_version) { return font_assembler{sfnt_version, {}}; }

// A second call with the same tag replaces the earlier bytes.
void add_table(font_assembler& a, uint32_t tag, std::span<const uint8_t> bytes) {
  if (tag == tag_head) abort::abort("head table must use add_head_table");
  if (tag == tag_glyf) abort::abort("glyf table must use add_glyf_table");
  a.tables[tag].assign(bytes.begin(), bytes.end());
}

write_result<headed_font_assembler> add_head_table(font_assembler a, const tables::head_table& head) {
  write_buffer out;
  tables::write_head(out, head);
  // The span marks the checksum adjustment, four bytes at offset 8, counted from the start of head
  // and not of the file.
  headed_font_assembler h{std::move(a), binary::reserved_span{8, 4}, head.loca_format};
  h.assembler.tables[tag_head] = std::move(out).take();
  return h;
}

write_result<std::monostate> add_glyf_table(headed_font_assembler& a, const tables::glyf::glyf_table& glyf) {
  write_buffer glyf_out;
  auto offsets = tables::glyf::write_glyf(glyf_out, glyf, a.index_to_loc_format);
  if (!offsets) return offsets.error();
  write_buffer loca_out;
  auto loca = tables::glyf::write_loca(loca_out, *offsets, a.index_to_loc_format);
  if (!loca) return loca.error();
  // Stored only once both writes have succeeded, so a failure leaves the assembler's tables
  // unchanged.
  a.assembler.tables[tag_glyf] = std::move(glyf_out).take();
  a.assembler.tables[tag_loca] = std::move(loca_out).take();
  return std::monostate{};
}

write_result<std::vector<uint8_t>> assemble(headed_font_assembler h) {
  auto& tables = h.assembler.tables;
  size_t n = tables.size();
  if (n > 0xFFFF) return write_error::bad_value;
  // With 10 tables the selector is 3, the search range 128 and the range shift 160 - 128 = 32.
  uint16_t entry_selector = n == 0 ? 0 : static_cast<uint16_t>(std::bit_width(n) - 1);
  uint32_t search_range = 16u << entry_selector;
  uint32_t range_shift = static_cast<uint32_t>(16 * n) - search_range;
  size_t total = 12 + 16 * n;
  for (const auto& [tag, bytes] : tables) total += padded(bytes.size());
  write_buffer out;
  out.reserve(total);
  out.u32(h.assembler.sfnt_version);
  out.u16(static_cast<uint16_t>(n));
  out.u16(static_cast<uint16_t>(search_range));  // wraps to 0 from 4096 tables on
  out.u16(entry_selector);
  out.u16(static_cast<uint16_t>(range_shift));
  uint64_t offset = 12 + 16 * n;
  uint32_t sum = 0;
  for (auto& [tag, bytes] : tables) {
    // Taken before padding, because the directory records the true length while checksum and
    // offset use the padded bytes. A 5-byte table is listed as 5 but moves the next offset by 8.
    size_t length = bytes.size();
    bytes.resize(padded(length), 0);
    uint32_t checksum = checksum::table_checksum(bytes);
    if (offset > 0xFFFFFFFFu || length > 0xFFFFFFFFu) return write_error::bad_value;
    out.u32(tag);
    out.u32(checksum);
    out.u32(static_cast<uint32_t>(offset));
    out.u32(static_cast<uint32_t>(length));
    sum += checksum;
    offset += bytes.size();
  }
  // The tables were placed right after the directory: a directory of another
  // size would misplace every one of them.
  if (out.bytes_written() != 12 + 16 * n) return write_error::bad_value;
  // Adds the directory, so the sum covers the whole file; unsigned wrapping is intended.
  sum += checksum::table_checksum(out.view());
  uint32_t adjustment = 0xB1B0AFBAu - sum;
  for (auto& [tag, bytes] : tables) {
    size_t at = out.bytes_written();
    out.bytes(bytes);
    if (tag == tag_head) {
      // Turns the offset within head into one within the file: if head starts at 172, the field is
      // at 180.
      binary::reserved_span span{at + h.check_sum_adjustment.offset, h.check_sum_adjustment.length};
      if (span.offset + span.length > out.bytes_written()) return write_error::bad_value;
      auto filled = binary::fill_span(out, span, adjustment);
      if (!filled) return filled.error();
    }
  }
  return std::move(out).take();
}

}  // namespace zelvar::glyphery::subset
