/*
 * Lists the glyph widths of a subfont for its PDF font dictionary, taking them from the glyphs the
 * document used and, for MacRoman codes none of those cover, from the font's own tables. Each
 * function that takes a font resolves the id through find_subfont first, so an unknown id aborts.
 * The MacRoman lists make one font_metrics per call, which reads the tables at the first character
 * it is asked for. A subset never gets that far: its uncovered codes have width 0.
 */
#include "fonts/pdf_widths.h"

#include <algorithm>

#include "base/abort.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/tables.h"
#include "fonts/ps_glyph_names.h"

namespace zelvar::fonts::pdf_widths {

namespace {

namespace ps = unicode::ps_glyph_names;
using glyphery::tag::make;

const subfont& find_subfont(const used_font_record& font, font_id id) {
  for (const subfont& s : font.subfonts)
    if (s.id == id) return s;
  abort::abort("pdf_widths: " + std::to_string(id) + " is not a subfont of the font");
}

// The font's own answers for characters no glyph of the document drew:
// the glyph its cmap gives and that glyph's hmtx advance.
class font_metrics {
 public:
  explicit font_metrics(const used_font_record& font) : font_(font) {}

  // Gives 0 when the tables cannot be read, when the cmap has no entry, and when the character
  // maps to glyph 0, so the width of .notdef is never listed for a missing character.
  int advance_of_char(char32_t c) {
    if (!open()) return 0;
    auto g = cmap_->subtable.lookup(c);
    if (!g || !*g || **g == 0) return 0;
    auto a = glyphery::tables::advance_width(num_glyphs_, num_h_metrics_, hmtx_, **g);
    return a ? *a : 0;
  }

 private:
  bool open() {
    // tried_ is set before any reading, so a font with unreadable tables is not read again for
    // each code. cmap_ is filled in last and therefore doubles as the mark of success.
    if (tried_) return cmap_.has_value();
    tried_ = true;
    if (!font_.tables) return false;
    auto table = [&](uint32_t t) -> std::optional<glyphery::binary::table_data> {
      auto b = font_.tables->table_bytes(t);
      if (!b || !*b) return std::nullopt;
      return **b;
    };
    cmap_bytes_ = table(make("cmap"));
    auto hhea = table(make("hhea")), maxp = table(make("maxp"));
    hmtx_bytes_ = table(make("hmtx"));
    if (!cmap_bytes_ || !hhea || !maxp || !hmtx_bytes_) return false;
    auto hc = hhea->scope().cursor();
    auto mc = maxp->scope().cursor();
    auto h = glyphery::tables::read_hhea(hc);
    auto m = glyphery::tables::read_maxp(mc);
    if (!h || !m) return false;
    num_h_metrics_ = h->num_h_metrics;
    num_glyphs_ = m->num_glyphs;
    hmtx_ = hmtx_bytes_->scope();
    auto cc = cmap_bytes_->scope().cursor();
    auto cmap = glyphery::cmap::read_cmap(cc);
    if (!cmap) return false;
    auto chosen = glyphery::font::choose_cmap_subtable(*cmap);
    if (!chosen || !*chosen) return false;
    cmap_ = **chosen;
    return true;
  }

  const used_font_record& font_;
  bool tried_ = false;
  // hmtx_ is a scope over hmtx_bytes_ and is used long after open returns, so the bytes are held
  // with the object. Of hhea and maxp only two counts are kept, so their bytes can go.
  std::optional<glyphery::binary::table_data> cmap_bytes_, hmtx_bytes_;
  std::optional<glyphery::font::chosen_subtable> cmap_;
  glyphery::binary::read_scope hmtx_;
  uint16_t num_glyphs_ = 0, num_h_metrics_ = 0;
};

// The advance of the glyph the document drew for the character, if it drew one.
std::optional<int> used_advance(const used_font_record& font, char32_t c) {
  // This searches the glyphs of the whole font, not of one subfont, and the first match wins.
  for (const used_glyph& g : font.glyphs)
    if (g.origin == c) return g.advance;
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<int, int>> get_font_widths_identity(const used_font_record& font, font_id id) {
  std::vector<std::pair<int, int>> out;
  for (const used_glyph& g : find_subfont(font, id).glyphs) {
    if (const auto* c = std::get_if<cff_cid>(&g.pdf_index))
      out.push_back({c->cid, g.advance});
    else if (std::holds_alternative<glyph_index_as_code>(g.pdf_index))
      out.push_back({g.new_index, g.advance});
    else
      abort::abort("get_font_widths_identity0: " + pdf_index_text(g.pdf_index));
  }
  return out;
}

std::vector<int> get_font_widths_custom(const used_font_record& font, font_id id) {
  std::vector<std::pair<int, int>> pairs;
  for (const used_glyph& g : find_subfont(font, id).glyphs) {
    const auto* c = std::get_if<cff_custom>(&g.pdf_index);
    if (!c) abort::abort("get_font_widths_custom0: " + pdf_index_text(g.pdf_index));
    pairs.push_back({c->code, g.advance});
  }
  // The codes are dropped after the sort, so a width's place in the list is its code only if the
  // codes run 1..n without gaps: (2, 500), (1, 600) becomes 600, 500.
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> out;
  for (const auto& p : pairs) out.push_back(p.second);
  return out;
}

std::vector<int> get_font_widths_macroman_custom(const used_font_record& font, font_id id) {
  const subfont& s = find_subfont(font, id);
  font_metrics metrics(font);
  std::vector<int> out;
  // Entry i stands for code 32 + i, so each turn of the loop must push exactly one width, even for
  // a code without a character.
  for (int code = 32; code <= 255; ++code) {
    // The match is on the code given to the glyph, not on its character as in
    // get_font_widths_macroman. Glyphs with another kind of index are skipped rather than
    // aborting.
    auto kept = std::find_if(s.glyphs.begin(), s.glyphs.end(), [&](const used_glyph& g) {
      const auto* c = std::get_if<cff_custom>(&g.pdf_index);
      return c && c->code == code;
    });
    if (kept != s.glyphs.end()) {
      out.push_back(kept->advance);
      continue;
    }
    auto ch = ps::macroman_to_unicode(code);
    out.push_back(!ch || s.subset ? 0 : metrics.advance_of_char(*ch));
  }
  return out;
}

std::vector<int> get_font_widths_macroman(const used_font_record& font, font_id id) {
  const subfont& s = find_subfont(font, id);
  font_metrics metrics(font);
  std::vector<int> out;
  for (int code = 32; code <= 255; ++code) {
    auto ch = ps::macroman_to_unicode(code);
    if (!ch) {
      out.push_back(0);
      continue;
    }
    if (auto used = used_advance(font, *ch)) {
      out.push_back(*used);
      continue;
    }
    // An unused code of a subset has no glyph to show.
    out.push_back(s.subset ? 0 : metrics.advance_of_char(*ch));
  }
  return out;
}

std::optional<size_t> subset_glyph_count(const used_font_record& font, font_id id) {
  const subfont& s = find_subfont(font, id);
  if (!s.subset) return std::nullopt;
  return s.subset->second;
}

std::string tag_for_id(font_id id) {
  std::string tag = "ZV";
  // The id is written in base 26, highest digit first: id 28 gives 27 = 1 * 26 + 1, hence ZVAABB.
  // Four digits hold 26^4 = 456976 values, so id 456977 gives ZVAAAA again. The second remainder
  // keeps the digit within 0..25 when v is negative.
  int64_t v = id - 1;
  for (int k = 3; k >= 0; --k) {
    int64_t p = 1;
    for (int i = 0; i < k; ++i) p *= 26;
    int64_t digit = ((v / p) % 26 + 26) % 26;
    tag.push_back(static_cast<char>('A' + digit));
  }
  return tag;
}

std::optional<std::string> subset_tag(const used_font_record& font, font_id id) {
  if (!find_subfont(font, id).subset) return std::nullopt;
  return tag_for_id(id);
}

}  // namespace zelvar::fonts::pdf_widths
