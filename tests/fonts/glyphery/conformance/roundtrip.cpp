// conformance.roundtrip: WOFF files made by sfnt2woff give back every table
// of their source byte for byte; WOFF2 files give the tables of
// woff2_decompress's output (glyf glyph for glyph, head but its checksum
// adjustment); the fonts-font-awesome files all open with equal tables. The
// files made for it go to the test's working folder in the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/write.h"
#include "harness.h"

namespace zelvar::glyphery::conformance {
namespace {

using binary::read_scope;

// Filled by open in the order of its fields. data is read from a view of bytes and src comes from
// data, so bytes must stay unchanged for as long as they are used.
struct opened {
  std::vector<uint8_t> bytes;
  std::optional<font::font_data> data;
  std::shared_ptr<const table_source> src;
  std::vector<uint32_t> tags;  // of an sfnt file's directory
};

// Opens face 0 and lists the directory only for a plain sfnt file, so tags stays empty for WOFF
// and WOFF2. The std::get throws for a collection, which the test avoids by taking only .ttf and
// .otf files from the list.
bool open(const std::string& path, opened& o) {
  o.bytes = read_bytes(path);
  auto d = font::read_font_data(read_scope(o.bytes));
  if (!d) return false;
  o.data = std::move(*d);
  auto s = font::table_provider(*o.data, 0);
  if (!s) return false;
  o.src = *s;
  if (const auto* f = std::get_if<sfnt::sfnt_file>(&*o.data))
    for (auto r : std::get<sfnt::offset_table>(f->font).table_records) o.tags.push_back(r.table_tag);
  return true;
}

// Returns a copy that compare_tables may change. A missing table and an unreadable one both come
// back empty, so presence is checked with has_table first.
std::vector<uint8_t> table(const opened& o, uint32_t tag) {
  auto t = o.src->table_bytes(tag);
  if (!t || !*t) return {};
  return std::vector<uint8_t>((*t)->bytes.begin(), (*t)->bytes.end());
}

// The glyphs of a font's glyf as text, one entry per glyph.
std::vector<std::string> glyphs_of(const opened& o) {
  std::vector<std::string> out;
  // These copies must outlive glyf, whose glyphs are parsed from them only in the loop below.
  auto head_b = table(o, tag::make("head")), maxp_b = table(o, tag::make("maxp"));
  auto loca_b = table(o, tag::make("loca")), glyf_b = table(o, tag::make("glyf"));
  binary::read_cursor hc = read_scope(head_b).cursor(), mc = read_scope(maxp_b).cursor();
  auto head = tables::read_head(hc);
  auto maxp = tables::read_maxp(mc);
  if (!head || !maxp) return {"head or maxp unreadable"};
  auto loca = tables::read_loca(read_scope(loca_b), maxp->num_glyphs, head->loca_format);
  if (!loca) return {"loca unreadable"};
  auto glyf = tables::glyf::read_glyf_table(read_scope(glyf_b), *loca);
  if (!glyf) return {"glyf unreadable"};
  for (size_t g = 0; g < glyf->records.size(); ++g) {
    auto p = tables::glyf::get_parsed_glyph(*glyf, static_cast<uint16_t>(g));
    std::ostringstream s;
    if (!p) {
      s << "error";
    } else if (*p && (*p)->number_of_contours != 0) {
      const auto& gl = **p;
      s << gl.number_of_contours << " " << gl.box.x_min << " " << gl.box.y_min << " " << gl.box.x_max << " "
        << gl.box.y_max;
      if (const auto* sg = std::get_if<tables::glyf::simple_glyph>(&gl.data)) {
        for (auto e : sg->end_pts_of_contours) s << " e" << e;
        // Only the on-curve bit of a flag is kept; the others describe how the coordinates are
        // packed.
        for (size_t i = 0; i < sg->coordinates.size(); ++i)
          s << " " << sg->coordinates[i].x << "," << sg->coordinates[i].y << "," << (sg->flags[i] & 1);
        s << " i" << sg->instructions.size();
      } else {
        const auto& c = std::get<tables::glyf::composite_data>(gl.data);
        for (const auto& k : c.glyphs)
          s << " c" << k.flags << ":" << k.glyph_index << ":" << k.argument1.value() << ":" << k.argument2.value();
        s << " i" << c.instructions.size();
      }
    }
    out.push_back(s.str());
  }
  return out;
}

// Checks the size of loca and its last offset. For 3 glyphs in the short format it must hold 4
// entries of 2 bytes, 8 in all, and offset(3), which is already in bytes, must equal the length of
// glyf.
bool loca_fits(const opened& o) {
  auto head_b = table(o, tag::make("head")), maxp_b = table(o, tag::make("maxp"));
  auto loca_b = table(o, tag::make("loca")), glyf_b = table(o, tag::make("glyf"));
  binary::read_cursor hc = read_scope(head_b).cursor(), mc = read_scope(maxp_b).cursor();
  auto head = tables::read_head(hc);
  auto maxp = tables::read_maxp(mc);
  if (!head || !maxp) return false;
  size_t width = head->loca_format == tables::index_to_loc_format::short_offsets ? 2 : 4;
  auto loca = tables::read_loca(read_scope(loca_b), maxp->num_glyphs, head->loca_format);
  return loca && loca_b.size() == width * (maxp->num_glyphs + 1u) && loca->offset(maxp->num_glyphs) == glyf_b.size();
}

// The tags of expected drive the loop, so expected must come from an sfnt file; with a WOFF file
// there nothing would be compared. Without woff2 each table must match byte for byte, and with it
// the special cases below apply.
void compare_tables(const opened& expected, const opened& actual, const std::string& name, bool woff2, tally& t) {
  for (uint32_t tag : expected.tags) {
    std::string where = name + " " + tag::display(tag);
    if (!actual.src->has_table(tag)) {
      if (woff2 && tag == tag::make("DSIG")) {
        t.skip("WOFF2 encoders drop the DSIG table");
        continue;
      }
      t.fail(where + ": missing", "missing");
      continue;
    }
    auto a = table(expected, tag), b = table(actual, tag);
    if (woff2 && tag == tag::make("glyf")) {
      if (glyphs_of(expected) == glyphs_of(actual)) ++t.passed; else t.fail(where + ": glyphs differ", "glyf");
      continue;
    }
    if (woff2 && tag == tag::make("loca")) {
      // Our glyf is laid out anew, so loca is checked against it: one
      // offset per glyph and one more, ending at the end of glyf.
      if (loca_fits(actual)) ++t.passed; else t.fail(where + ": loca does not fit glyf", "loca");
      continue;
    }
    // Bytes 8 to 11 of head hold the checksum adjustment, which depends on the whole file and so
    // changes whenever the file is laid out anew. Both copies are zeroed there.
    if (woff2 && tag == tag::make("head") && a.size() == b.size() && a.size() >= 12) {
      std::fill(a.begin() + 8, a.begin() + 12, 0);
      std::fill(b.begin() + 8, b.begin() + 12, 0);
    }
    if (a == b) {
      ++t.passed;
      continue;
    }
    if (woff2 && tag == tag::make("head") && a.size() == b.size() && a.size() > 16) {
      // The WOFF2 encoder marks the font as transformed (head flags bit 11).
      a[16] |= 0x08;
      // The flags are a big-endian 16-bit field at offset 16, so bit 11, 0x0800, is 0x08 in its
      // first byte. Setting it on both sides means that equality now leaves this bit as the only
      // difference.
      b[16] |= 0x08;
      if (a == b) {
        t.skip("WOFF2 encoders set the head flag of transformed font data");
        continue;
      }
    }
    t.fail(where + ": bytes differ", "bytes");
  }
}

TEST(conformance, roundtrip) {
  tally t;
  std::filesystem::path dir = std::filesystem::current_path() / ("made-roundtrip-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  bool have_sfnt2woff = std::filesystem::exists("/usr/bin/sfnt2woff");
  bool have_woff2 = std::filesystem::exists("/usr/bin/woff2_compress") && std::filesystem::exists("/usr/bin/woff2_decompress");
  if (!have_sfnt2woff) std::cerr << "sfnt2woff (package woff-tools) missing: WOFF round trips skipped\n";
  if (!have_woff2) std::cerr << "woff2_compress/woff2_decompress (package woff2) missing: WOFF2 round trips skipped\n";
  for (const auto& path : font_list()) {
    auto ext = std::filesystem::path(path).extension();
    if (ext != ".ttf" && ext != ".otf") continue;
    // Must come before file_size, which throws for a path that does not exist.
    if (!std::filesystem::exists(path)) {
      t.skip("font package not installed");
      continue;
    }
    // Large fonts are left to the faster suites: Brotli at its best setting takes minutes on them.
    if (std::filesystem::file_size(path) > 2'000'000) continue;
    opened source;
    if (!open(path, source)) {
      t.fail(path + ": does not open", "open");
      continue;
    }
    auto copy = dir / std::filesystem::path(path).filename();
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    bool ok = false;
    if (have_sfnt2woff) {
      // Runs inside dir so that the .woff file lands there, where woff_path looks for it.
      run("cd " + quote(dir.string()) + " && /usr/bin/sfnt2woff " + quote(copy.filename().string()) + " >/dev/null 2>&1", ok);
      opened woff;
      auto woff_path = copy;
      woff_path.replace_extension(".woff");
      if (!ok || !open(woff_path.string(), woff))
        t.fail(path + ": WOFF round trip failed", "open");
      else
        compare_tables(source, woff, woff_path.filename().string(), false, t);
    } else {
      t.skip("woff-tools not installed");
    }
    if (have_woff2 && ext == ".ttf") {
      run("/usr/bin/woff2_compress " + quote(copy.string()) + " >/dev/null 2>&1", ok);
      auto woff2_path = copy;
      woff2_path.replace_extension(".woff2");
      // The .woff2 file is unpacked in a folder of its own because woff2_decompress writes a .ttf
      // beside its input, which in dir would overwrite the copy of the source.
      auto back = dir / "decompressed";
      std::filesystem::create_directories(back);
      auto back_woff2 = back / woff2_path.filename();
      std::filesystem::copy_file(woff2_path, back_woff2, std::filesystem::copy_options::overwrite_existing);
      run("/usr/bin/woff2_decompress " + quote(back_woff2.string()) + " >/dev/null 2>&1", ok);
      auto back_ttf = back_woff2;
      back_ttf.replace_extension(".ttf");
      // The reference is the decompressed file and not the source, because the encoder may itself
      // change tables. This leaves our reader and woff2_decompress working from the same .woff2
      // file.
      opened expected, actual;
      if (!ok || !open(back_ttf.string(), expected) || !open(woff2_path.string(), actual))
        t.fail(path + ": WOFF2 round trip failed", "open");
      else
        compare_tables(expected, actual, woff2_path.filename().string(), true, t);
    } else if (!have_woff2) {
      t.skip("woff2 tools not installed");
    }
  }
  // The webfont package's own files: .woff and .woff2 against its .ttf.
  std::string fa = "/usr/share/fonts-font-awesome/fonts/fontawesome-webfont";
  opened ttf;
  if (std::filesystem::exists(fa + ".ttf") && open(fa + ".ttf", ttf)) {
    // The tags of the .ttf drive both comparisons; only the .woff2 file gets the allowances for a
    // WOFF2 encoder.
    for (const char* ext : {".woff", ".woff2"}) {
      opened other;
      if (!open(fa + ext, other))
        t.fail(fa + ext + ": does not open", "open");
      else
        compare_tables(ttf, other, std::string("fontawesome-webfont") + ext, std::string(ext) == ".woff2", t);
    }
    // Has no counterpart to compare with here, so it only has to open.
    opened otf;
    if (!open("/usr/share/fonts-font-awesome/fonts/FontAwesome.otf", otf)) t.fail("FontAwesome.otf does not open", "open");
  } else {
    t.skip("fonts-font-awesome not installed");
  }
  std::filesystem::remove_all(dir);
  t.report("roundtrip");
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
}  // namespace zelvar::glyphery::conformance
