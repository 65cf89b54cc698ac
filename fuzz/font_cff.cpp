// fuzz-libs: zelvar_fonts zelvar_cff zelvar_glyphery
// CFF tables from arbitrary bytes: read, CFF facts, subset to a glyph list
// taken from the input, write, and read our own output back. Every step must
// end in a value or an error; output we wrote that we cannot read is a fault.
#include <cstdint>
#include <vector>

#include "fonts/cff/cff.h"
#include "fonts/cff/subset.h"
#include "fonts/cff/write.h"
#include "fonts/cff_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvar::glyphery;
  if (size < 2) return 0;
  // First byte: how many glyph ids follow (two bytes each); bit 7 asks for
  // the CID conversion of a large name-keyed subset.
  bool convert = data[0] & 0x80;
  size_t count = data[0] & 0x7F;
  if (size < 1 + 2 * count) return 0;
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < count; ++i) ids.push_back(static_cast<uint16_t>(data[1 + 2 * i] << 8 | data[2 + 2 * i]));
  std::span<const uint8_t> table(data + 1 + 2 * count, size - 1 - 2 * count);
  (void)zelvar::cff::read_cff_font(table);
  auto t = cff::read_cff(binary::read_scope{table});
  if (!t || t->fonts.size() != 1) return 0;
  // Large lists make the conversion reachable without huge inputs.
  if (convert && !ids.empty())
    for (size_t i = ids.size(); i < 300; ++i) ids.push_back(ids[i % count]);
  auto sub = cff::subset::subset_cff(std::move(t).value(), ids, convert);
  if (!sub) return 0;
  binary::write_buffer out;
  if (!cff::write_cff(out, *sub)) return 0;
  auto bytes = std::move(out).take();
  auto back = cff::read_cff(binary::read_scope{bytes});
  if (!back || back->fonts.size() != 1 || back->fonts[0].char_strings.len() != ids.size()) __builtin_trap();
  return 0;
}
