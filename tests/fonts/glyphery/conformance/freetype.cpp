// conformance.freetype: FreeType reads every glyph of the listed glyf fonts,
// unscaled, unhinted and without following components, and every glyph of
// the EBDT strikes at the strike's size; the font library must give the same
// points, components and bitmaps. WOFF2 files made at test time by
// woff2_compress (into the build tree), which FreeType reads itself, are
// compared the same way.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "harness.h"

namespace zelvar::glyphery::conformance {
namespace {

using binary::read_scope;

// Owns the library for the whole test. A failed FT_Init_FreeType leaves lib null, which the test
// asserts on before it opens any face. Faces must be closed before the library, so compare_file
// keeps each ft_face in an inner scope.
struct ft_library {
  FT_Library lib = nullptr;
  ft_library() { FT_Init_FreeType(&lib); }
  ~ft_library() { FT_Done_FreeType(lib); }
};

struct ft_face {
  FT_Face face = nullptr;
  ~ft_face() {
    if (face) FT_Done_Face(face);
  }
};

// Turns a read error into an exception carrying its text, so a chain of reads needs no error path
// of its own. compare_file catches it and records one failure for the face.
template <class T>
T must(binary::read_result<T> r) {
  if (!r) throw std::runtime_error(std::string(binary::display(r.error())));
  return std::move(*r);
}

// The font's own tables, opened by the font library.
struct our_face {
  std::shared_ptr<const table_source> src;
  tables::head_table head;
  uint16_t num_glyphs = 0;
  // Stays without records when the face has no glyf table, as with CFF outlines.
  tables::glyf::glyf_table glyf;
  std::optional<tables::hmtx_table> hmtx;
  // Owns the bytes behind glyf. Its records are parsed lazily out of scopes on these bytes, so
  // they must live as long as the table does.
  std::vector<binary::table_data> keep;
};

// Returns false when the face has no table provider; a required table that is missing or malformed
// throws through must instead. The data forces the order: hmtx needs the glyph count of maxp and
// the long metric count of hhea, and loca needs the glyph count and the offset format of head
// before glyf can be cut into glyphs.
bool open_ours(const font::font_data& data, size_t index, our_face& f) {
  auto src = font::table_provider(data, index);
  if (!src) return false;
  f.src = *src;
  auto bytes = [&](const char* t) {
    f.keep.push_back(must(f.src->required_table_bytes(tag::from_text(t).value())));
    return f.keep.back().scope();
  };
  binary::read_cursor h = bytes("head").cursor();
  f.head = must(tables::read_head(h));
  binary::read_cursor m = bytes("maxp").cursor();
  f.num_glyphs = must(tables::read_maxp(m)).num_glyphs;
  binary::read_cursor hh = bytes("hhea").cursor();
  uint16_t long_metrics = must(tables::read_hhea(hh)).num_h_metrics;
  binary::read_cursor hm = bytes("hmtx").cursor();
  f.hmtx = must(tables::read_hmtx(hm, f.num_glyphs, long_metrics));
  if (!f.src->has_table(tag::make("glyf"))) return true;
  auto loca = must(tables::read_loca(bytes("loca"), f.num_glyphs, f.head.loca_format));
  f.glyf = must(tables::glyf::read_glyf_table(bytes("glyf"), loca));
  return true;
}

// Outlines of one face: FT's unscaled, unhinted, unrecursed glyphs against ours.
void compare_outlines(FT_Face face, our_face& ours, const std::string& name, tally& t) {
  for (FT_UInt g = 0; g < static_cast<FT_UInt>(face->num_glyphs) && g < ours.glyf.records.size(); ++g) {
    std::string where = name + " glyph " + std::to_string(g);
    // A nonzero result is FreeType's error code. NO_SCALE keeps font units, so coordinates can be
    // compared as exact integers, and NO_RECURSE leaves a composite as a list of subglyphs instead
    // of one merged outline.
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE | FT_LOAD_NO_BITMAP)) {
      t.skip("FreeType refuses the glyph");
      continue;
    }
    auto parsed = tables::glyf::get_parsed_glyph(ours.glyf, static_cast<uint16_t>(g));
    if (!parsed) {
      t.fail(where + ": " + std::string(binary::display(parsed.error())), "error");
      continue;
    }
    // Null for an empty glyph, which is a success and not an error, so gl is tested before it is
    // read below.
    const auto* gl = *parsed;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_COMPOSITE) {
      const auto* c = gl ? std::get_if<tables::glyf::composite_data>(&gl->data) : nullptr;
      if (!c || c->glyphs.size() != slot->num_subglyphs) {
        t.fail(where + ": component count", "composite");
        continue;
      }
      bool same = true;
      for (FT_UInt k = 0; k < slot->num_subglyphs; ++k) {
        // flags and m are there because FT_Get_SubGlyph_Info fills them; the comparison uses the
        // glyph index and the two arguments.
        FT_Int index, arg1, arg2;
        FT_UInt flags;
        FT_Matrix m;
        FT_Get_SubGlyph_Info(slot, k, &index, &flags, &arg1, &arg2, &m);
        const auto& ours_c = c->glyphs[k];
        same = same && index == ours_c.glyph_index && arg1 == ours_c.argument1.value() &&
               arg2 == ours_c.argument2.value();
      }
      if (same) ++t.passed; else t.fail(where + ": components differ", "composite");
      continue;
    }
    const FT_Outline& o = slot->outline;
    const auto* s = gl ? std::get_if<tables::glyf::simple_glyph>(&gl->data) : nullptr;
    size_t our_points = s ? s->coordinates.size() : 0;
    // An empty glyph counts as zero points on our side. Once the counts agree, s can be null only
    // when there are no points, so the loops below may dereference it.
    if (static_cast<size_t>(o.n_points) != our_points) {
      t.fail(where + ": " + std::to_string(o.n_points) + " points, ours " + std::to_string(our_points), "points");
      continue;
    }
    // FreeType moves an unhinted outline sideways so that its xMin sits at
    // the left side bearing of hmtx; only that shift may tell the two apart.
    long shift = 0;
    // Glyphs past the long metrics take their bearing from the second array: with 3 long metrics,
    // glyph 5 reads left_side_bearings[2]. A bearing of 50 and an x_min of 20 give a shift of 30,
    // so our x of 20 should meet FreeType's 50.
    if (gl && ours.hmtx) {
      size_t n = ours.hmtx->h_metrics.len();
      long lsb = g < n ? ours.hmtx->h_metrics[g].lsb
                       : (g - n < ours.hmtx->left_side_bearings.len() ? ours.hmtx->left_side_bearings[g - n] : 0);
      shift = lsb - gl->box.x_min;
    }
    // Only x is moved by dx; y and the on-curve mark, bit 0 of our flag, must agree as they stand.
    // FT_CURVE_TAG masks off the other bits of FreeType's tag.
    auto same_points = [&](long dx) {
      bool same = true;
      for (int i = 0; i < o.n_points; ++i) {
        same = same && o.points[i].x == s->coordinates[static_cast<size_t>(i)].x + dx &&
               o.points[i].y == s->coordinates[static_cast<size_t>(i)].y &&
               (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON) == ((s->flags[static_cast<size_t>(i)] & 1) != 0);
      }
      return same;
    };
    bool same = true;
    for (int i = 0; i < o.n_points; ++i) {
      same = same && o.points[i].x == s->coordinates[static_cast<size_t>(i)].x &&
             o.points[i].y == s->coordinates[static_cast<size_t>(i)].y &&
             (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON) == ((s->flags[static_cast<size_t>(i)] & 1) != 0);
    }
    // Both sides store the index of each contour's last point: contours of 4 and 3 points end at 3
    // and 6.
    for (int c = 0; s && c < o.n_contours; ++c)
      same = same && static_cast<size_t>(c) < s->end_pts_of_contours.size() &&
             o.contours[c] == s->end_pts_of_contours[static_cast<size_t>(c)];
    if (same)
      ++t.passed;
    else if (shift != 0 && same_points(shift))
      t.skip("FreeType shifts an unhinted outline to put xMin at the left side bearing");
    else
      t.fail(where + ": points differ", "points");
  }
}

// Equal bitmaps over all files, kept apart from the tally because its passed count mixes outlines
// and bitmaps.
long bitmaps_compared = 0;

// Every glyph of every EBLC strike against FreeType's bitmap at that size.
void compare_strikes(FT_Face face, our_face& ours, const std::string& name, tally& t) {
  auto eblc = ours.src->table_bytes(tag::make("EBLC"));
  auto ebdt = ours.src->table_bytes(tag::make("EBDT"));
  if (!eblc || !*eblc || !ebdt || !*ebdt) return;
  // EBLC and EBDT go through the same readers as CBLC and CBDT, hence the names.
  auto cblc = must(bitmap::cbdt::read_cblc((*eblc)->scope()));
  auto cbdt = must(bitmap::cbdt::read_cbdt((*ebdt)->scope()));
  for (int si = 0; si < face->num_fixed_sizes; ++si) {
    if (FT_Select_Size(face, si)) continue;
    // FreeType's strike si is the si-th strike of the table.
    if (static_cast<size_t>(si) >= cblc.strikes.size()) break;
    const auto& strike = cblc.strikes[static_cast<size_t>(si)];
    for (uint32_t g = strike.info.start_glyph_index; g <= strike.info.end_glyph_index && g < ours.num_glyphs; ++g) {
      std::string where = name + " strike " + std::to_string(si) + " glyph " + std::to_string(g);
      // The first subtable whose range covers the glyph is used. If none does, sub stays empty and
      // our side has no image.
      std::optional<size_t> sub;
      for (size_t k = 0; k < strike.subtables.size() && !sub; ++k)
        if (strike.subtables[k].first_glyph <= g && g <= strike.subtables[k].last_glyph) sub = k;
      // With a strike selected, a glyph that has no bitmap in it may still load as an outline, so
      // success alone is not enough and the format is checked too.
      bool ft_ok = FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) == 0 &&
                   face->glyph->format == FT_GLYPH_FORMAT_BITMAP;
      std::optional<bitmap::cbdt::glyph_bitmap_data> data;
      if (sub) data = must(bitmap::cbdt::lookup_glyph(strike.subtables[*sub], static_cast<uint16_t>(g), cbdt));
      if (!ft_ok || !data) {
        // At least one side has no image here, so equality means that both lack one, which is
        // agreement.
        if (ft_ok == data.has_value()) ++t.passed; else t.fail(where + ": an image on one side only", "bitmap");
        continue;
      }
      auto glyph = must(bitmap::cbdt::to_bitmap_glyph(*data, strike.info));
      const auto* raw = std::get_if<bitmap::raw_bitmap>(&glyph.image);
      const FT_Bitmap& b = face->glyph->bitmap;
      // The listed fonts' strikes are one bit deep; any other kind is reported, not passed over.
      if (!raw || raw->depth != bitmap::bit_depth::one || b.pixel_mode != FT_PIXEL_MODE_MONO) {
        t.fail(where + ": not a one-bit bitmap on both sides", "bitmap");
        continue;
      }
      bool same = b.width == raw->width && b.rows == raw->height;
      // Rows are padded to whole bytes: a width of 10 gives 17 / 8 = 2 bytes. FreeType's rows are
      // stepped by its own pitch, which may differ.
      size_t row_bytes = (raw->width + 7u) / 8;
      for (unsigned y = 0; same && y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) {
          // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 and is
          // shifted down by 7 - 2 = 5.
          bool theirs = (b.buffer[y * static_cast<unsigned>(b.pitch) + x / 8] >> (7 - x % 8)) & 1;
          bool mine = (raw->rows[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
          same = same && theirs == mine;
        }
      if (same) {
        ++t.passed;
        ++bitmaps_compared;
      } else {
        t.fail(where + ": bitmap differs", "bitmap");
      }
    }
  }
}

// FreeType reads a memory face straight from the caller's buffer without copying it, so bytes is
// declared outside the loop and outlives every face made from it. The same index goes to both
// sides, so face i of a collection meets face i.
void compare_file(ft_library& ft, const std::string& path, const std::string& name, tally& t) {
  auto bytes = read_bytes(path);
  auto data = font::read_font_data(read_scope(bytes));
  if (!data) {
    t.fail(name + ": " + std::string(binary::display(data.error())), "error");
    return;
  }
  for (size_t i = 0; i < font::font_count(*data); ++i) {
    ft_face face;
    if (FT_New_Memory_Face(ft.lib, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(i), &face.face)) {
      t.skip("FreeType cannot open the face");
      continue;
    }
    our_face ours;
    try {
      if (!open_ours(*data, i, ours)) {
        t.fail(name + ": face " + std::to_string(i) + " does not open", "error");
        continue;
      }
      // A face without glyf has still had its head, maxp, hhea and hmtx read by open_ours, but
      // adds nothing to the tally.
      if (!ours.src->has_table(tag::make("glyf"))) continue;
      compare_outlines(face.face, ours, name + ":" + std::to_string(i), t);
      compare_strikes(face.face, ours, name + ":" + std::to_string(i), t);
    } catch (const std::exception& e) {
      // The rest of this face is given up; what was already counted stays, and the next face is
      // tried.
      t.fail(name + ": face " + std::to_string(i) + ": " + e.what(), "error");
    }
  }
}

TEST(conformance, freetype) {
  tally t;
  ft_library ft;
  ASSERT_TRUE(ft.lib);
  std::vector<std::string> woff2_sources = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
  };
  for (const auto& path : font_list()) {
    if (!std::filesystem::exists(path)) {
      t.skip("font package not installed");
      continue;
    }
    compare_file(ft, path, path, t);
  }
  bool have_compress = std::filesystem::exists("/usr/bin/woff2_compress");
  // The process id keeps runs that share a working folder from touching each other's files.
  std::filesystem::path dir = std::filesystem::current_path() / ("made-woff2-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& path : woff2_sources) {
    if (!have_compress || !std::filesystem::exists(path)) {
      std::cerr << "woff2_compress (package woff2) or " << path << " missing: WOFF2 comparison skipped\n";
      t.skip("woff2_compress or its source font not installed");
      continue;
    }
    auto copy = dir / std::filesystem::path(path).filename();
    // woff2_compress writes its result beside its input, so it is given a copy in dir and not the
    // installed font.
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    bool ok = false;
    run("/usr/bin/woff2_compress " + quote(copy.string()) + " >/dev/null 2>&1", ok);
    auto woff2 = copy;
    woff2.replace_extension(".woff2");
    if (!ok || !std::filesystem::exists(woff2)) {
      t.fail(path + ": woff2_compress failed", "error");
      continue;
    }
    compare_file(ft, woff2.string(), woff2.filename().string(), t);
  }
  std::filesystem::remove_all(dir);
  std::cerr << "bitmap glyphs equal to FreeType's: " << bitmaps_compared << "\n";
  t.report("freetype");
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
}  // namespace zelvar::glyphery::conformance
