#pragma once
// Fixture fonts for the shaping tests: compiled from the .fea files in
// fixtures/ by fontTools feaLib (build_font.py) the first time a test asks,
// and hb-shape run on them as the oracle where its rules and ours agree.
#include <optional>
#include <string>
#include <vector>

#include "fonts/shaping/shaping_font.h"

namespace zelvar::shaping_test {

namespace gsub = glyphery::gsub;
namespace gpos = glyphery::gpos;

struct fixture {
  std::string path;
  std::shared_ptr<glyphery::shaping_font::font> font;
  std::vector<std::string> names;  // by glyph id
  uint16_t id(const std::string& name) const;
  std::vector<std::string> names_of(const std::vector<gsub::raw_glyph>& glyphs) const;
  std::vector<std::string> names_of(const std::vector<gpos::info>& infos) const;
};

// Empty with the reason in `why` when fontTools is not there to compile it.
std::optional<fixture> load_fixture(const std::string& name, std::string& why);

// One raw glyph per character, mapped by the font's cmap (glyph 0 when unmapped).
std::vector<gsub::raw_glyph> map_text(const glyphery::shaping_font::font& f, const std::u32string& text);

// A glyph as the oracle reports it, in font units.
struct shaped {
  uint16_t g = 0;
  int ax = 0, dx = 0, dy = 0;
  friend bool operator==(const shaped&, const shaped&) = default;
};
std::string to_text(const std::vector<shaped>& v);

// Advances and offsets of positioned records in logical order: the advance
// is the glyph's plus its kerning; a mark attached by anchors is offset so
// that its anchor meets the base's, pens counted in visual order.
std::vector<shaped> positions(const glyphery::shaping_font::font& f, const std::vector<gpos::info>& infos,
                              bool rtl = false);

bool have_hb_shape();
// hb-shape's glyphs for the UTF-8 text, or empty with the reason in `why`.
std::optional<std::vector<shaped>> hb_shape(const std::string& font_path, const std::string& text,
                                            const std::string& features, const std::string& script,
                                            const std::string& language, bool rtl, std::string& why);

}  // namespace zelvar::shaping_test
