#include "writepdf/font.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/abort.h"

namespace zelvar::writepdf::font {

namespace {

constexpr std::size_t block_size = 100;

std::uint32_t code_of(const tounicode_glyph& g) {
  return std::visit(
      [&](const auto& p) -> std::uint32_t {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, fonts::cff_cid>)
          return static_cast<std::uint32_t>(p.cid);
        else if constexpr (std::is_same_v<T, fonts::cff_custom>)
          return static_cast<std::uint32_t>(p.code);
        else if constexpr (std::is_same_v<T, fonts::glyph_index_as_code>)
          return g.new_index;
        else
          throw abort::program_error("glyph_to_bfchar: " + fonts::pdf_index_text(g.pdf_index));
      },
      g.pdf_index);
}

std::string code_text(tounicode_type type, std::uint32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, type == tounicode_type::tounicode_ucs2 ? "%04x" : "%02x", code);
  return buf;
}

std::string utf16_text(const std::vector<char32_t>& cps) {
  std::string out;
  char buf[16];
  for (char32_t cp : cps) {
    if (cp > 0xFFFF)
      std::snprintf(buf, sizeof buf, "%04x%04x", unsigned((cp / 1024 - 64) | 0xD800), unsigned((cp & 0x3FF) | 0xDC00));
    else
      std::snprintf(buf, sizeof buf, "%04x", unsigned(cp));
    out += buf;
  }
  return out;
}

void put(pdf::buffer_t& out, const std::string& line) {
  bulkio::throw_on_error(out.write(line.data(), line.size()), "error writing to buffer");
}

template <class Line>
void write_blocks(pdf::buffer_t& out, const std::vector<bfrange>& entries, const char* kind, Line line) {
  for (std::size_t at = 0; at < entries.size(); at += block_size) {
    const std::size_t n = std::min(block_size, entries.size() - at);
    put(out, std::to_string(n) + " begin" + kind + "\n");
    for (std::size_t i = at; i < at + n; ++i) put(out, line(entries[i]));
    put(out, std::string("end") + kind + "\n");
  }
}

}  // namespace

std::vector<tounicode_glyph> tounicode_glyphs(const std::vector<fonts::used_glyph>& glyphs) {
  std::vector<tounicode_glyph> out;
  out.reserve(glyphs.size());
  for (const auto& g : glyphs) {
    tounicode_glyph t{g.pdf_index, g.new_index, {}};
    if (g.origin != 0) t.unicodes.push_back(g.origin);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<bfrange> tounicode_ranges(const std::vector<tounicode_glyph>& glyphs) {
  std::vector<bfrange> out;
  bool open = false;
  std::uint32_t limit = 0;
  char32_t last_cp = 0;
  bool last_single = false;
  for (const auto& g : glyphs) {
    if (g.unicodes.empty()) continue;
    const std::uint32_t code = code_of(g);
    const bool single = g.unicodes.size() == 1;
    if (open && last_single && single && code == out.back().src_code_hi + 1 && code <= limit &&
        g.unicodes[0] == last_cp + 1) {
      out.back().src_code_hi = code;
      last_cp = g.unicodes[0];
      continue;
    }
    const char32_t v = g.unicodes.back();
    limit = std::min<std::uint32_t>(code | 0xFF, code + 255 - (v % 256));
    out.push_back({code, code, g.unicodes});
    open = true;
    last_cp = v;
    last_single = single;
  }
  return out;
}

void write_tounicode_cmap(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::buffer_t& out) {
  put(out,
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
      "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n");
  put(out, type == tounicode_type::tounicode_ucs2 ? "<0000> <FFFF>\n" : "<00> <FF>\n");
  put(out, "endcodespacerange\n");
  std::vector<bfrange> ranges, chars;
  for (auto& r : tounicode_ranges(glyphs)) (r.src_code_lo == r.src_code_hi ? chars : ranges).push_back(std::move(r));
  write_blocks(out, ranges, "bfrange", [&](const bfrange& r) {
    return "<" + code_text(type, r.src_code_lo) + "> <" + code_text(type, r.src_code_hi) + "> <" +
           utf16_text(r.dst_code_lo) + ">\n";
  });
  write_blocks(out, chars, "bfchar", [&](const bfrange& r) {
    return "<" + code_text(type, r.src_code_lo) + "> <" + utf16_text(r.dst_code_lo) + ">\n";
  });
  put(out, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

void write_tounicode(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::ref r, bool compress,
                     pdf::pdf_writer& w) {
  pdf::write_stream_pred(
      w, r, [&](pdf::buffer_t& out) { write_tounicode_cmap(type, glyphs, out); },
      pdf::stream_header{compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is, std::nullopt, {}});
}

}  // namespace zelvar::writepdf::font
