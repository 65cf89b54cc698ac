#pragma once
// The rest of the program's way to the bridge's font sources and tables:
// sources made from font-file bytes (consumed later by a font object),
// face counts, one table or the whole font file as bytes, and the outline
// format of a font object. Sources and font objects compare by identity.
#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "fonts/fontcode/font_object.h"
#include "fonts/fontcode/font_source.h"
#include "fonts/subsetting.h"

namespace zelvar::font_tables {

using font_tables = std::unique_ptr<fontcode::font_source>;

// "could not load font" when the bytes hold no readable face at the index.
result<font_tables> font_tables_from_bytes(const bytes::bytes& file, uint32_t face_index);
// The number of faces; none when the file cannot be read.
std::optional<uint32_t> count_fonts(const bytes::bytes& file);
std::optional<bytes::bytes> get_table(const fontcode::font_object& font, uint32_t tag);
std::optional<bytes::bytes> get_font_file(const fontcode::font_object& font);
std::optional<::zelvar::fonts::glyph_format> outline_format(const fontcode::font_object& font);
bool has_glyf_table(const fontcode::font_object& font);
bool has_cff_table(const fontcode::font_object& font);
bool has_svg_table(const fontcode::font_object& font);

}  // namespace zelvar::font_tables
