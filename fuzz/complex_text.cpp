// fuzz-libs: zelvar_shaping
// Arbitrary text in the complex scripts: the input picks a script and a
// string of code points drawn mostly from that script's block (with the
// joiners, the dotted circle, spaces and Latin letters mixed in), which
// goes through the script's preprocessing, syllable cutting and the shaper
// on an installed font of the script. Every path must end in a result, in
// time linear in the text, with no shaper stop reached from the text.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fonts/shaping/indic_class.h"
#include "fonts/shaping/khmer.h"
#include "fonts/shaping/shaping.h"
#include "fonts/shaping/shaping_font.h"

namespace {

using namespace zelvar;
using glyphery::tag::make;

struct script {
  glyphery::tag::tag tag;
  char32_t block;
  const char* font;
};

const script scripts[] = {
    {make("deva"), 0x0900, "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"},
    {make("beng"), 0x0980, "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf"},
    {make("guru"), 0x0A00, "/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf"},
    {make("gujr"), 0x0A80, "/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf"},
    {make("orya"), 0x0B00, "/usr/share/fonts/truetype/noto/NotoSansOriya-Regular.ttf"},
    {make("taml"), 0x0B80, "/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf"},
    {make("telu"), 0x0C00, "/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf"},
    {make("knda"), 0x0C80, "/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf"},
    {make("mlym"), 0x0D00, "/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf"},
    {make("sinh"), 0x0D80, "/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf"},
    {make("khmr"), 0x1780, "/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf"},
    {make("arab"), 0x0600, "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"},
    {make("syrc"), 0x0700, "/usr/share/fonts/truetype/noto/NotoSansSyriac-Regular.ttf"},
    {make("thai"), 0x0E00, "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
    {make("lao "), 0x0E80, "/usr/share/fonts/truetype/noto/NotoSansLao-Regular.ttf"},
};
constexpr size_t script_count = sizeof scripts / sizeof scripts[0];

std::shared_ptr<glyphery::shaping_font::font> font_of(size_t k) {
  static std::vector<std::shared_ptr<glyphery::shaping_font::font>> fonts(script_count);
  static std::vector<bool> tried(script_count);
  if (!tried[k]) {
    tried[k] = true;
    std::ifstream in(scripts[k].font, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    if (auto f = glyphery::shaping_font::font::open(bytes)) fonts[k] = *f;
  }
  return fonts[k];
}

char32_t code_point(uint8_t b, char32_t block) {
  switch (b) {
    case 0xF8: return 0x200C;
    case 0xF9: return 0x200D;
    case 0xFA: return 0x25CC;
    case 0xFB: return 0x0020;
    case 0xFC: return 0x0041;
    case 0xFD: return 0x00A0;
    case 0xFE: return 0x1CD0 + (b & 0x1F);
    default: return block + (b & 0x7F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t k = data[0] % script_count;
  const auto& s = scripts[k];
  std::u32string text;
  for (size_t i = 1; i < size; ++i) text += code_point(data[i], s.block);
  auto prepared = shaping::preprocess_text(s.tag, text);

  std::vector<glyphery::gsub::raw_glyph> glyphs;
  auto f = font_of(k);
  for (char32_t c : prepared) {
    glyphery::gsub::raw_glyph g;
    g.unicodes = std::u32string(1, c);
    g.origin = glyphery::gsub::glyph_origin::from_char(c);
    g.glyph_index = f ? f->glyph_for(c).value_or(0) : 0;
    glyphs.push_back(std::move(g));
  }
  (void)glyphery::indic::cut_indic_syllables(glyphs);
  (void)glyphery::khmer::cut_khmer_syllables(glyphs, 1);
  if (f) {
    (void)f->shape(s.tag, std::nullopt, true, glyphery::gsub::feature_mask::default_mask(), glyphs);
    (void)f->shape(s.tag, make("ENG "), false, glyphery::gsub::feature_mask::default_mask(), std::move(glyphs));
  }
  return 0;
}
