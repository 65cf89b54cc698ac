// conformance.font_subset: subsets of Debian fonts, for several glyph lists,
// checked by independent readers. TrueType results must pass ots-sanitize,
// sum to 0xB1B0AFBA, keep every kept character's mapping and advance
// (fontTools) and every kept glyph's outline (FreeType, unscaled). CFF
// results must read back in fontTools with the source's charstrings in list
// order and the charset, FDSelect, ROS and CIDCount they should have. The
// CFF facts of each CFF face (CID information, encoding kind, charset) must
// equal fontTools' reading of the same table.
//
// Harness rules (each a fact about the sanitizer, not a skip):
// - OTS demands an OS/2 table, which subsets for PDF leave out, so a copy of
//   the subset with the source's OS/2 added is what gets sanitized.
// - OTS accepts no cmap holding only a (1, 0) subtable, so a Mac Roman
//   subset's cmap is checked with fontTools, and a copy whose cmap maps the
//   same characters through a Unicode subtable is sanitized.
// - OTS refuses a zero-length glyf table, which is what a subset of no glyphs
//   has; for the empty list that one refusal is tallied as a skip and the
//   font still goes through the other checks.
// - fontTools builds a CID font's CharStrings from its charset and reads no
//   CID-keyed font without glyphs, so an empty CID-keyed subset is read back
//   with our own reader (no charstrings, still CID-keyed, the source's ROS).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fonts/cff/cff.h"
#include "fonts/cff_facts.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/macroman.h"
#include "fonts/subset/assemble.h"
#include "fonts/subset/subset.h"
#include "harness.h"

namespace zelvar::glyphery::conformance {
namespace {

namespace fs = std::filesystem;
using tables::cmap::subset::cmap_target;

// index selects the font inside a collection file; it is 0 for a file with a single font.
struct face {
  std::string package, path;
  size_t index = 0;
};

// Case names are made from the file's stem and the index, so that pair has to be unique in this
// list: two equal names would share one entry in the table of awaited verdicts.
const std::vector<face>& faces() {
  static const std::vector<face> list = {
      {"fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
      {"fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0},
      {"fonts-liberation2", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0},
      {"fonts-liberation2", "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", 0},
      {"fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
      {"fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 0},
      {"fonts-wqy-zenhei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0},
      {"fonts-freefont-otf", "/usr/share/fonts/opentype/freefont/FreeSans.otf", 0},
      {"fonts-freefont-otf", "/usr/share/fonts/opentype/freefont/FreeSerifBoldItalic.otf", 0},
      {"fonts-tlwg-garuda-otf", "/usr/share/fonts/opentype/tlwg/Garuda.otf", 0},
      {"fonts-font-awesome", "/usr/share/fonts/opentype/font-awesome/FontAwesome.otf", 0},
      {"fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
      {"fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 2},
  };
  return list;
}

// New glyph i of the subset is old glyph ids[i]. target and convert are handed to make_subset
// unchanged.
struct glyph_list {
  std::string name;
  std::vector<uint16_t> ids;
  cmap_target target = cmap_target::unrestricted;
  bool convert = false;
};

// Mixes Latin, Chinese, Thai, Arabic and private-use characters. No face needs to have them all:
// characters without a glyph are passed over when the list is made.
constexpr char32_t sample_text[] =
    U"The quick brown fox jumps over the lazy dog. \u00C6r\u00F8sk\u00F8bing \u00BD \u2013 \u201Cfi\u201D "
    U"\u4F60\u597D\u4E16\u754C\u6F22\u5B57 \u0E44\u0E17\u0E22 \u0645\u0631\u062D\u0628\u0627 \uF030\uF0C0";

// Makes the glyph lists tried on one face. A cmap that is absent or unreadable just leaves the
// text lists with glyph 0, so such a face still gets its other cases.
std::vector<glyph_list> glyph_lists(const table_source& src, size_t num_glyphs, bool cff) {
  std::vector<glyph_list> out;
  std::vector<uint16_t> text{0};
  if (auto cmap_bytes = src.table_bytes(tag::make("cmap")); cmap_bytes && *cmap_bytes) {
    auto c = (*cmap_bytes)->scope().cursor();
    auto table = glyphery::cmap::read_cmap(c);
    if (table) {
      auto chosen = font::choose_cmap_subtable(*table);
      if (chosen && *chosen)
        for (char32_t ch : std::u32string_view(sample_text)) {
          auto g = (*chosen)->subtable.lookup(ch);
          // Keeps the order of the text and drops repeats. Glyph 0 is in the list from the start,
          // so characters mapped to it add nothing.
          if (g && *g && **g && std::find(text.begin(), text.end(), **g) == text.end()) text.push_back(**g);
        }
    }
  }
  out.push_back({"text", text});
  out.push_back({"text-macroman", text, cmap_target::mac_roman});
  if (!cff) {
    std::vector<uint16_t> composites{0};
    auto glyf_bytes = src.table_bytes(tag::make("glyf"));
    auto loca_bytes = src.table_bytes(tag::make("loca"));
    auto head_bytes = src.table_bytes(tag::make("head"));
    if (glyf_bytes && *glyf_bytes && loca_bytes && *loca_bytes && head_bytes && *head_bytes) {
      auto hc = (*head_bytes)->scope().cursor();
      auto head = tables::read_head(hc);
      auto loca = tables::read_loca((*loca_bytes)->scope(), static_cast<uint16_t>(num_glyphs), head->loca_format);
      auto glyf = tables::glyf::read_glyf_table((*glyf_bytes)->scope(), *loca);
      // Inserting behind glyph 0 reverses the order: composites 5, 9 and 12 give 0, 12, 9, 5. The
      // list is thus out of source order, and it stops at 23 composites plus glyph 0.
      for (size_t g = 0; glyf && g < glyf->records.size() && composites.size() < 24; ++g)
        if (tables::glyf::record_is_composite(glyf->records[g])) composites.insert(composites.begin() + 1, static_cast<uint16_t>(g));
    }
    out.push_back({"composites", composites});
  }
  // A face with fewer glyphs gets shorter lists under the same two names.
  for (size_t n : {255u, 256u}) {
    std::vector<uint16_t> ids;
    for (size_t g = 0; g < n && g < num_glyphs; ++g) ids.push_back(static_cast<uint16_t>(g));
    out.push_back({"first" + std::to_string(n), ids, cmap_target::unrestricted, true});
  }
  std::vector<uint16_t> random{0};
  // The fixed seed makes the list the same on every run, so a failing case can be repeated.
  uint32_t seed = 12345;
  std::set<uint16_t> seen{0};
  // Ends with 300 different glyphs, or with all of them in a smaller face. With no glyphs the
  // bound is 0 and the loop, with its division by num_glyphs, is never entered.
  while (random.size() < std::min<size_t>(300, num_glyphs)) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of this generator repeat after short cycles, so the lowest eight are dropped
    // before the remainder is taken.
    auto g = static_cast<uint16_t>((seed >> 8) % num_glyphs);
    if (seen.insert(g).second) random.push_back(g);
  }
  out.push_back({"random300", random, cmap_target::unrestricted, true});
  // The same glyphs as above without conversion, so both outcomes for a name-keyed CFF source are
  // tried on one list.
  out.push_back({"random300-name-keyed", random, cmap_target::unrestricted, false});
  // Not even glyph 0 is asked for.
  out.push_back({"empty", {}});
  return out;
}

// Adds the file as big-endian 32-bit words modulo 2^32; one to three bytes left at the end are not
// counted. The checkSumAdjustment field in head is what brings a finished font to the fixed total.
uint32_t file_sum(const std::vector<uint8_t>& b) {
  uint32_t s = 0;
  for (size_t i = 0; i + 3 < b.size(); i += 4) s += binary::be32(&b[i]);
  return s;
}

// The subset's own tables plus the source's OS/2, and for a Mac Roman cmap
// the same characters through a Unicode subtable.
std::optional<std::vector<uint8_t>> sanitizer_copy(const std::vector<uint8_t>& sub, const table_source& src) {
  // Takes the subset apart and assembles it anew with changed tables. Any step that cannot read or
  // build its part ends in nullopt, which the caller reports as a failed case.
  binary::read_cursor c(binary::read_scope{sub});
  auto file = sfnt::read_sfnt_file(c);
  if (!file) return std::nullopt;
  auto ts = file->table_source(0);
  if (!ts) return std::nullopt;
  subset::headed_font_assembler h;
  h.assembler.sfnt_version = sfnt::truetype_version;
  // Byte 8 and length 4 are where checkSumAdjustment lies in head. The copy has other contents
  // than the subset, so the old value would not suit it.
  h.check_sum_adjustment = {8, 4};
  for (auto rec : ts->table().table_records) {
    auto bytes = ts->table_bytes(rec.table_tag);
    if (!bytes || !*bytes) return std::nullopt;
    h.assembler.tables[rec.table_tag].assign((*bytes)->bytes.begin(), (*bytes)->bytes.end());
  }
  // A source without OS/2 adds nothing here, and the sanitizer then judges the copy as it is.
  auto os2 = src.table_bytes(tag::make("OS/2"));
  if (os2 && *os2) h.assembler.tables[tag::make("OS/2")].assign((*os2)->bytes.begin(), (*os2)->bytes.end());
  auto cmap_bytes = ts->table_bytes(tag::make("cmap"));
  binary::read_cursor cc = (*cmap_bytes)->scope().cursor();
  auto cmap = glyphery::cmap::read_cmap(cc);
  if (!cmap) return std::nullopt;
  auto rec = cmap->record_for_encoding(1, 0);
  // Only a cmap whose sole record is (1, 0) is replaced; any other goes to the sanitizer as the
  // subset has it.
  if (rec && cmap->encoding_records.len() == 1) {
    auto st = glyphery::cmap::read_record_subtable(*cmap, *rec);
    if (!st) return std::nullopt;
    tables::cmap::subset::cmap_mappings m;
    m.plane = font::character_plane::basic_multilingual_plane;
    // Codes of this subtable are Mac Roman bytes, so they go through the Mac Roman table to become
    // Unicode. Codes with glyph 0 or no character are left out.
    auto walked = st->mappings([&](uint32_t code, uint16_t glyph) {
      auto ch = macroman::macroman_to_char(static_cast<uint8_t>(code));
      if (glyph && ch) m.mappings[font::unicode_char{*ch}] = glyph;
    });
    if (!walked) return std::nullopt;
    auto built = tables::cmap::subset::build_cmap(m);
    if (!built) return std::nullopt;
    binary::write_buffer out;
    if (!tables::cmap::subset::write_owned_cmap(out, *built)) return std::nullopt;
    // Overwrites the cmap taken over by the copying loop, so it has to come after that loop.
    h.assembler.tables[tag::make("cmap")] = std::move(out).take();
  }
  auto r = subset::assemble(std::move(h));
  if (!r) return std::nullopt;
  return std::move(r).value();
}

// "" when every kept glyph has the source's outline, else what differs.
std::string compare_outlines(FT_Library lib, const std::vector<uint8_t>& source, size_t index,
                             const std::vector<uint8_t>& sub, const std::vector<uint16_t>& ids) {
  // Pairs glyph i of the subset with glyph ids[i] of the source and stops at the first difference.
  // FreeType reads from the two buffers without copying them, so they must live until both faces
  // are closed.
  FT_Face a = nullptr, b = nullptr;
  if (FT_New_Memory_Face(lib, source.data(), static_cast<FT_Long>(source.size()), static_cast<FT_Long>(index), &a))
    return "FreeType cannot open the source";
  // The subset is a single font, hence index 0 even when the source came from a collection.
  if (FT_New_Memory_Face(lib, sub.data(), static_cast<FT_Long>(sub.size()), 0, &b)) {
    FT_Done_Face(a);
    return "FreeType cannot open the subset";
  }
  std::string err;
  for (size_t i = 0; i < ids.size() && err.empty(); ++i) {
    // Unscaled loading gives coordinates in font units, so points can be compared exactly, with no
    // rounding or hinting in between.
    const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(a, ids[i], flags) || FT_Load_Glyph(b, static_cast<FT_UInt>(i), flags)) {
      err = "glyph " + std::to_string(i) + " does not load";
      // Leaves the loop rather than the function, so that both faces are still released.
      break;
    }
    // Each face has one glyph slot that its next load overwrites. These references hold for this
    // round only.
    const FT_Outline& x = a->glyph->outline;
    const FT_Outline& y = b->glyph->outline;
    // Counts are compared first, which keeps the loops below within both outlines.
    bool same = x.n_points == y.n_points && x.n_contours == y.n_contours;
    // Bit 0 of a tag tells whether the point is on the curve; the other bits are not compared.
    for (int k = 0; same && k < x.n_points; ++k)
      same = x.points[k].x == y.points[k].x && x.points[k].y == y.points[k].y &&
             (x.tags[k] & 1) == (y.tags[k] & 1);
    // An entry is the index of a contour's last point, so equal entries mean the points are
    // divided in the same way.
    for (int k = 0; same && k < x.n_contours; ++k) same = x.contours[k] == y.contours[k];
    if (!same) err = "glyph " + std::to_string(i) + " (old " + std::to_string(ids[i]) + ") outline differs";
  }
  FT_Done_Face(a);
  FT_Done_Face(b);
  return err;
}

// An empty list becomes "-", as the manifest separates its fields by spaces and an empty last
// field would vanish.
std::string join(const std::vector<uint16_t>& ids) {
  if (ids.empty()) return "-";
  std::string s;
  for (uint16_t g : ids) s += (s.empty() ? "" : ",") + std::to_string(g);
  return s;
}

// Works in two stages. The loop makes the subsets, checks what can be checked here and writes a
// manifest line for each case left to fontTools; afterwards one run of the Python script judges
// the whole manifest. A case counts as passed or failed once, and pending holds those still
// waiting for a verdict.
TEST(conformance, font_subset) {
  tally t;
  bool ots_ok = false;
  run("command -v ots-sanitize >/dev/null", ots_ok);
  if (!ots_ok || !have_python_module("fontTools")) {
    t.skip("ots-sanitize or fontTools (opentype-sanitizer, python3-fonttools) not installed");
    // GTEST_SKIP returns from the test, so the tally has to be reported before it.
    t.report("font_subset");
    GTEST_SKIP() << "oracles missing";
  }
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  // The process id keeps runs that happen at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("zelvar-font-subset-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream manifest(dir / "manifest");
  std::map<std::string, std::string> pending;  // case -> description, for the fontTools verdicts
  for (const face& f : faces()) {
    if (!fs::exists(f.path)) {
      t.skip(f.package + " not installed");
      continue;
    }
    // The parsed font and its tables refer to these bytes, and FreeType reads them again for the
    // outlines, so they stay alive for the whole face.
    std::vector<uint8_t> bytes = read_bytes(f.path);
    auto data = font::read_font_data(binary::read_scope{bytes});
    ASSERT_TRUE(data) << f.path;
    auto src = font::table_provider(*data, f.index);
    ASSERT_TRUE(src) << f.path;
    bool cff = (*src)->has_table(tag::make("CFF "));
    auto maxp_bytes = (*src)->table_bytes(tag::make("maxp"));
    auto mc = (**maxp_bytes).scope().cursor();
    size_t num_glyphs = tables::read_maxp(mc)->num_glyphs;
    if (cff) {
      // The facts concern the source face itself, so they are written once per face, before any
      // glyph list is tried.
      std::string name = fs::path(f.path).stem().string() + "#" + std::to_string(f.index) + "/facts";
      auto table = (*src)->table_bytes(tag::make("CFF "));
      auto facts = zelvar::cff::read_cff_font((**table).bytes);
      if (!facts) {
        t.fail(name + ": no CFF facts");
      } else {
        std::string file = (dir / (std::to_string(pending.size()) + ".facts")).string();
        std::ofstream out(file);
        if (facts->cff_cid_info)
          out << "cid " << facts->cff_cid_info->cid_registry << " " << facts->cff_cid_info->cid_ordering << " "
              << facts->cff_cid_info->cid_supplement << "\n";
        else
          out << "name\n";
        // Indexed by the enum's value, so the words must stay in the order of its enumerators.
        const char* enc[] = {"standard", "expert", "custom"};
        out << enc[static_cast<int>(facts->cff_encoding)] << "\n";
        if (const auto* cids = std::get_if<zelvar::cff::cff_charset_cid>(&facts->cff_charset)) {
          out << "cid\n";
          for (int c : cids->cids) out << c << "\n";
        } else if (const auto* names = std::get_if<zelvar::cff::cff_charset_names>(&facts->cff_charset)) {
          out << "names\n";
          for (const auto& n : names->names) out << n << "\n";
        } else {
          // The place in the charset variant stands for the predefined charset, so reordering the
          // variant changes this word.
          out << "predefined-" << facts->cff_charset.index() << "\n";
        }
        // The same eight fields as a subset's line; "- 0 -" fills the places of target, conversion
        // and glyph list.
        manifest << name << " facts " << f.path << " " << f.index << " " << file << " - 0 -\n";
        pending[name] = file;
      }
    }
    for (const glyph_list& list : glyph_lists(**src, num_glyphs, cff)) {
      std::string name = fs::path(f.path).stem().string() + "#" + std::to_string(f.index) + "/" + list.name;
      auto out = subset::make_subset(**src, list.ids, list.target, list.convert);
      if (!out) {
        t.fail(name + ": " + out.error().display());
        continue;
      }
      // Numbered by the cases waiting so far. A case that ends early is not added to pending, so
      // the next one takes the same number and may write over its file.
      std::string file = (dir / (std::to_string(pending.size()) + (cff ? ".cff" : ".ttf"))).string();
      // The stream is a temporary and closes at the end of the statement, so the file is complete
      // before another program opens it.
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out->data()),
                                                  static_cast<std::streamsize>(out->size()));
      if (cff && list.ids.empty()) {
        auto source_cff = cff::read_cff((**(*src)->table_bytes(tag::make("CFF "))).scope());
        // An empty subset of a name-keyed source does not stop here and goes on to the fontTools
        // check.
        if (source_cff && source_cff->fonts.at(0).is_cid_keyed()) {
          auto back = cff::read_cff(binary::read_scope{*out});
          // ROS is compared operand by operand, so the string numbers themselves must be
          // unchanged, not just the text they name.
          bool same = back && back->fonts.size() == 1 && back->fonts[0].is_cid_keyed() &&
                      back->fonts[0].char_strings.len() == 0 &&
                      *cff::dict_get(back->fonts[0].top_dict, cff::ops::ros) ==
                          *cff::dict_get(source_cff->fonts[0].top_dict, cff::ops::ros);
          if (same)
            ++t.passed;
          else
            t.fail(name + ": the empty CID-keyed subset does not read back");
          // Settled here either way. Without a manifest line no verdict will come, so the case
          // must not enter pending.
          continue;
        }
      }
      if (!cff) {
        if (file_sum(*out) != 0xB1B0AFBA) {
          t.fail(name + ": file checksum is not 0xB1B0AFBA");
          continue;
        }
        auto copy = sanitizer_copy(*out, **src);
        if (!copy) {
          t.fail(name + ": the subset does not read back as an sfnt");
          continue;
        }
        std::string copy_file = file + ".ots.ttf";
        std::ofstream(copy_file, std::ios::binary).write(reinterpret_cast<const char*>(copy->data()),
                                                         static_cast<std::streamsize>(copy->size()));
        bool sane = false;
        std::string said = run("ots-sanitize " + quote(copy_file) + " " + quote(copy_file + ".out") + " 2>&1", sane);
        // Finding the same place from the front and from the back means the output holds no second
        // ERROR. Another complaint beside the glyf one is therefore still a failure.
        bool no_glyphs_refused = list.ids.empty() && said.find("glyf: zero-length table") != std::string::npos &&
                                 said.find("ERROR") == said.rfind("ERROR");
        // There is no continue in this branch: the skip is tallied and the case still gets its
        // manifest line.
        if (!sane && no_glyphs_refused) {
          t.skip("OTS refuses the zero-length glyf of a subset without glyphs");
        } else if (!sane) {
          t.fail(name + ": ots-sanitize: " + said.substr(0, 300));
          continue;
        }
        // FreeType opens no font without glyphs, and there is no outline to compare.
        std::string outline = list.ids.empty() ? "" : compare_outlines(lib, bytes, f.index, *out, list.ids);
        if (!outline.empty()) {
          t.fail(name + ": " + outline);
          continue;
        }
      }
      // Name, kind, source path, face index, subset file, target, conversion flag and glyph list,
      // separated by single spaces. Names must contain no space, since a verdict's name is read up
      // to the first one.
      manifest << name << " " << (cff ? "cff" : "ttf") << " " << f.path << " " << f.index << " " << file << " "
               << (list.target == cmap_target::mac_roman ? "mac" : "uni") << " " << (list.convert ? 1 : 0) << " "
               << join(list.ids) << "\n";
      pending[name] = file;
    }
  }
  // Closing flushes the manifest, which the checker started below has to find complete.
  manifest.close();
  FT_Done_FreeType(lib);
  bool ok = false;
  // Error output is merged in, so a traceback arrives as lines with unknown names and is counted
  // as failures. The exit status in ok is not consulted: a checker that stops early shows by the
  // cases left in pending.
  std::string verdicts = run("/usr/bin/python3 " + quote(source_dir() + "/tests/fonts/subset/subset_check.py") + " " +
                                 quote((dir / "manifest").string()) + " 2>&1",
                             ok);
  std::istringstream in(verdicts);
  for (std::string line; std::getline(in, line);) {
    auto space = line.find(' ');
    std::string name = line.substr(0, space);
    if (!pending.count(name)) {
      t.fail("fontTools checker: " + line);
      continue;
    }
    // Erased whatever the verdict is, so what remains after the loop had none. A second verdict
    // for the same name would count as an unknown line.
    pending.erase(name);
    if (line.compare(space + 1, 2, "ok") == 0)
      ++t.passed;
    else
      t.fail(line);
  }
  for (const auto& [name, file] : pending) t.fail(name + ": no verdict from the fontTools checker");
  // Setting this variable, to any value, keeps the subsets, sanitizer copies and manifest for
  // inspection.
  if (!std::getenv("ZELVAR_KEEP_SUBSETS")) fs::remove_all(dir);
  t.report("font_subset");
  // Skips do not count here: a missing package or the excused glyf refusal leaves the test
  // passing.
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
}  // namespace zelvar::glyphery::conformance
