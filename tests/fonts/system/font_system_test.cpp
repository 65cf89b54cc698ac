/*
 * Checks how installed fonts are found, described and listed. The first tests feed made-up values
 * to the functions that settle a face's weight and width and that merge faces into a family's
 * list; the next ones ask fontconfig for the pinned fonts through a font_system and follow a
 * family name to its faces. The last part compares two readers of a face's OS/2 table, one reading
 * the file directly and one going through FreeType, first on altered copies of one font and then
 * on the installed faces. The direct reader may leave a file undecided, but where it decides it
 * must agree with FreeType.
 */
#include "fonts/system/font_system.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "log/capture.h"
#include "support/pinned_fonts.h"
#include "support/scratch.h"

namespace zelvar::font_system {
namespace {

struct debug_log {
  // Must stay declared before g: members are initialised in this order, and g's initialiser passes
  // err on. Tests read the logged lines back from here.
  std::shared_ptr<test::capture_stream> err = std::make_shared<test::capture_stream>();
  log::log g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr,
                            log::console_log::console_log{"zelvar", log::lock::new_lock(), err});
};

TEST(SystemFonts, WeightAndWidthOfAFace) {
  struct case_t {
    // The table's weight and width class, or nothing where there is no table. With equal weights
    // the table's width can win: {700, 7} against a host's 700 and 5 gives 7. A plain {400, 5}
    // yields to a host width of 3. A weight of 0 or 1001 drops the table's width as well: {0, 3}
    // against 300 and 5 gives 300 and 5.
    std::optional<std::pair<int, int>> os2;
    std::int64_t fc_weight;
    int fc_width;
    std::int64_t weight;
    int width;
  } cases[] = {
      {{{700, 7}}, 700, 5, 700, 7},
      // A table saying 400 for a face the host calls semibold is not believed,
      // and the width then follows the host too.
      {{{400, 7}}, 600, 5, 600, 5},
      {{{400, 5}}, 400, 3, 400, 3},
      {{{400, 5}}, 400, 5, 400, 5},
      {{{0, 3}}, 300, 5, 300, 5},
      {{{1001, 3}}, 300, 4, 300, 4},
      {{{500, 0}}, 500, 7, 500, 7},
      {{{500, 12}}, 500, 7, 500, 7},
      {std::nullopt, 800, 2, 800, 2},
  };
  for (const auto& c : cases) {
    auto [w, d] = face_weight_width(c.os2, c.fc_weight, c.fc_width);
    EXPECT_EQ(w, c.weight) << c.fc_weight;
    EXPECT_EQ(d, c.width) << c.fc_weight;
  }
  // Pairs of a fontconfig width and its class from 1 to 9. The last three lie off the named
  // widths: 80 is nearer to 75 than to 87 and gives 3, while 400 and 0 end at the outermost
  // classes.
  const std::pair<int, int> widths[] = {{50, 1}, {63, 2}, {75, 3}, {87, 4}, {100, 5},
                                        {113, 6}, {125, 7}, {150, 8}, {200, 9}, {80, 3}, {400, 9}, {0, 1}};
  for (auto [fc, cls] : widths) EXPECT_EQ(width_class_of(fc), cls) << fc;
}

font_handle installed(const std::string& file, bool latin_a) { return system_font{{file, 0, latin_a}}; }

TEST(SystemFonts, EqualDescriptionsKeepTheFirstUnlessItLacksLatinA) {
  debug_log l;
  // Each call returns the updated list, which must be passed to the next call for duplicates to be
  // noticed.
  auto faces = add_font_entry(l.g, "F", "Regular", false, 400, 5, installed("a.ttf", true), {});
  faces = add_font_entry(l.g, "F", "Book", false, 400, 5, installed("b.ttf", true), faces);
  // Differs from the first entry in style alone, which is enough to be kept. It goes in front of
  // the older entry, hence index 0 below.
  faces = add_font_entry(l.g, "F", "Italic", true, 400, 5, installed("c.ttf", true), faces);
  faces = add_font_entry(l.g, "F", "Odd", false, 1200, 5, installed("d.ttf", true), faces);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(std::get<system_font>(faces[0].second).handle.file, "c.ttf");
  EXPECT_EQ(faces[0].first.desc0.style, css::fonts::font_style::italic);
  EXPECT_EQ(std::get<system_font>(faces[1].second).handle.file, "a.ttf");

  auto better = add_font_entry(l.g, "G", "Regular", false, 400, 5, installed("a.ttf", false), {});
  // The newcomer lacks Latin A too and still replaces the first: a kept face without it gives way
  // to the next equal description.
  better = add_font_entry(l.g, "G", "Book", false, 400, 5, installed("b.ttf", false), better);
  ASSERT_EQ(better.size(), 1u);
  EXPECT_EQ(std::get<system_font>(better[0].second).handle.file, "b.ttf");

  auto lines = l.err->lines();
  // Compares whole lines, so the prefix and level must match as well as the message.
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("zelvar: debug: found font: F Regular"));
  EXPECT_TRUE(has("zelvar: debug: duplicate font: F Book"));
  // Weight 1200 is out of range and becomes 400: a duplicate as well.
  EXPECT_TRUE(has("zelvar: debug: duplicate font: F Odd"));
  EXPECT_TRUE(has("zelvar: debug: better font: G Book"));
}

TEST(SystemFonts, PinnedFamiliesAndFaces) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  auto made = new_font_system(l.g);
  ASSERT_TRUE(made.ok()) << made.message();
  font_system list = *made;
  ASSERT_TRUE(list->families().contains("dejavu serif"));
  // Families are keyed by lower-case name, and the value keeps the spelling shown to users.
  EXPECT_EQ(list->families().at("dejavu serif"), "DejaVu Serif");
  EXPECT_TRUE(list->families().contains("noto serif cjk sc"));
  EXPECT_FALSE(list->families().contains("times new roman"));
  // Building the list costs one call; the total checked at the end counts on from here.
  EXPECT_EQ(list->fontconfig_calls(), 1);

  // Three spellings of one family must reach the same faces. Each look-up costs a call, the
  // repeated ones too.
  for (std::string name : {"DejaVu Serif", "DEJAVU SERIF", "dejavu serif"}) {
    auto faces = find_family_faces(l.g, list, name);
    ASSERT_FALSE(faces.empty()) << name;
    for (const auto& [d, h] : faces) {
      EXPECT_EQ(d.family, "DejaVu Serif");
      EXPECT_EQ(d.desc0.origin, font_desc::font_desc_origin::font_desc_origin_system_font);
    }
    auto regular = std::find_if(faces.begin(), faces.end(), [](const auto& e) {
      return e.first.desc0.weight == 400 && e.first.desc0.style == css::fonts::font_style::normal &&
             e.first.desc0.width == 5;
    });
    ASSERT_NE(regular, faces.end());
    EXPECT_NE(std::get<system_font>(regular->second).handle.file.find("DejaVuSerif.ttf"), std::string::npos);
    auto bold = std::find_if(faces.begin(), faces.end(), [](const auto& e) { return e.first.desc0.weight == 700; });
    EXPECT_NE(bold, faces.end());
  }
  // An unknown family costs no call: 1 for the list and 3 for the spellings above already make the
  // 4 expected below.
  EXPECT_TRUE(find_family_faces(l.g, list, "No Such Family").empty());
  // The list itself was made once; each installed family costs one call.
  EXPECT_EQ(list->fontconfig_calls(), 4);
}

TEST(SystemFonts, AConfigurationReadAheadServesOneListAlike) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  // Made before anything is read ahead, so it serves as the reference for the two later lists.
  auto own = new_font_system(l.g);
  ASSERT_TRUE(own.ok()) << own.message();
  prefetch_configuration();
  prefetch_configuration();  // one read ahead at a time
  auto ahead = new_font_system(l.g);
  ASSERT_TRUE(ahead.ok()) << ahead.message();
  EXPECT_EQ((*ahead)->families(), (*own)->families());
  EXPECT_EQ(find_family_faces(l.g, *ahead, "DejaVu Serif"), find_family_faces(l.g, *own, "DejaVu Serif"));
  // Taken, it is gone: the next list reads a configuration of its own, and
  // each list frees its own.
  auto after = new_font_system(l.g);
  ASSERT_TRUE(after.ok()) << after.message();
  EXPECT_EQ((*after)->families(), (*own)->families());
}

TEST(SystemFonts, CollectionFacesKeepTheirIndex) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  auto list = new_font_system(l.g);
  ASSERT_TRUE(list.ok());
  auto faces = find_family_faces(l.g, *list, "Noto Serif CJK JP");
  ASSERT_FALSE(faces.empty());
  for (const auto& [d, h] : faces) {
    const auto& handle = std::get<system_font>(h).handle;
    EXPECT_NE(handle.file.find(".ttc"), std::string::npos);
    EXPECT_GE(handle.index, 0);
  }
}

const std::string dejavu_serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// A file that cannot be opened gives an empty string, which callers must check for.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // Fonts store numbers with the high byte first. The cast to unsigned char matters: a byte such
  // as 0xFF would otherwise be sign-extended and overwrite the bits already gathered. The caller
  // must ensure that four bytes exist at `at`.
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The directory entry of `tag` in a plain sfnt starting at `start`.
std::size_t entry_of(const std::string& b, const char* tag, std::size_t start = 0) {
  // The table count is a 16-bit number at byte 4. The records follow the 12-byte header, 16 bytes
  // each: tag, checksum, offset and length, four bytes apiece.
  const std::size_t n = static_cast<unsigned char>(b[start + 4]) << 8 | static_cast<unsigned char>(b[start + 5]);
  for (std::size_t i = 0; i < n; ++i)
    if (b.compare(start + 12 + 16 * i, 4, tag) == 0) return start + 12 + 16 * i;
  // Records a failure without stopping the test, so the caller goes on with 0.
  ADD_FAILURE() << "no " << tag;
  return 0;
}

// The fonts as the faces of one collection, in order: each one's tables move
// by what comes before it.
std::string as_collection(const std::vector<std::string>& fonts) {
  // The explicit length keeps the zero bytes of the version, at which a plain C string would end.
  std::string out("ttcf\0\1\0\0", 8);
  // Room for the 12-byte header and one 4-byte offset per font, so two fonts start at byte 20.
  out.resize(12 + 4 * fonts.size());
  put32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    const std::size_t start = out.size();
    put32(out, 12 + 4 * f, static_cast<std::uint32_t>(start));
    out += fonts[f];
    // Pads to a multiple of four, for example from 1001 to 1004 bytes, so the next font starts
    // aligned.
    out.resize((out.size() + 3) / 4 * 4, '\0');
    const std::size_t n = static_cast<unsigned char>(fonts[f][4]) << 8 | static_cast<unsigned char>(fonts[f][5]);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = start + 12 + 16 * i + 8;
      // Offsets in a collection count from the start of the whole file. In a one-face collection
      // the font starts at 16, so a table at 1000 moves to 1016.
      put32(out, at, get32(out, at) + static_cast<std::uint32_t>(start));
    }
  }
  return out;
}

TEST(SystemFonts, TheOs2TableReadFromTheFileIsFreeTypesWhereverItDecides) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  auto lib = freetype::init_freetype();
  ASSERT_TRUE(lib.ok()) << lib.message();
  const std::string font = file_bytes(dejavu_serif);
  ASSERT_GT(font.size(), 1000u);
  struct case_t {
    const char* name;
    std::function<std::string()> bytes;
    int index;
    // Whether the direct reader gives an answer at all. The next field is what FreeType finds,
    // which can be a table even where the reader declines, as with two OS/2 tables.
    bool decided;
    bool has_table;
  };
  auto edited = [&](auto edit) {
    // The font is captured by reference and must outlive the cases; edit is copied, because the
    // parameter is gone by the time the returned function runs.
    return [&font, edit] {
      std::string b = font;
      edit(b);
      return b;
    };
  };
  // Position of the directory record, not of the table: the table's offset stands at +8 and its
  // length at +12.
  const std::size_t os2 = entry_of(font, "OS/2");
  // The same face at another weight class, so that two faces' tables differ.
  std::string heavy = font;
  // The weight class lies at byte 4 of the table; 0x0384 is 900.
  heavy[get32(font, os2 + 8) + 4] = 0x03;
  heavy[get32(font, os2 + 8) + 5] = static_cast<char>(0x84);
  // A one-face collection with its header's word at `at` set from its size.
  auto collection_with = [&](std::size_t at, std::function<std::uint32_t(std::size_t)> value) {
    return [&font, at, value] {
      std::string b = as_collection({font});
      put32(b, at, value(b.size()));
      return b;
    };
  };
  // The wrapping length guards against 32-bit sums: a table at 1000 with length 0xFFFFFFF0 would
  // seem to end at 984, inside the file. In the collection rows, word 8 is the face count,
  // accepted up to the file size divided by 32, and word 12 is the first face's offset.
  const case_t cases[] = {
      {"as installed", [&] { return font; }, 0, true, true},
      {"empty table", edited([&](std::string& b) { put32(b, os2 + 12, 0); }), 0, true, false},
      {"table past the end", edited([&](std::string& b) { put32(b, os2 + 8, b.size() + 1); }), 0, true, false},
      {"table running past the end", edited([&](std::string& b) { put32(b, os2 + 12, b.size()); }), 0, true, false},
      {"table length wrapping 32 bits", edited([&](std::string& b) { put32(b, os2 + 12, 0xFFFFFFF0u); }), 0, true,
       false},
      {"no such table", edited([&](std::string& b) { b.replace(os2, 4, "OS/3"); }), 0, true, false},
      {"two tables", edited([&](std::string& b) { b.replace(entry_of(b, "post"), 4, "OS/2"); }), 0, false, true},
      {"short head", edited([&](std::string& b) { put32(b, entry_of(b, "head") + 12, 0x20); }), 0, false, false},
      {"no head", edited([&](std::string& b) { b.replace(entry_of(b, "head"), 4, "xead"); }), 0, false, false},
      {"SING and META but no head",
       edited([&](std::string& b) {
         b.replace(entry_of(b, "head"), 4, "SING");
         b.replace(entry_of(b, "post"), 4, "META");
       }),
       0, false, false},
      {"second face of a single font", [&] { return font; }, 1, false, false},
      {"truncated header", [&] { return font.substr(0, 8); }, 0, false, false},
      {"truncated directory", [&] { return font.substr(0, 40); }, 0, false, false},
      {"not an sfnt", edited([&](std::string& b) { b.replace(0, 4, "wOFF"); }), 0, false, false},
      {"in a collection", [&] { return as_collection({font}); }, 0, true, true},
      {"past a collection's faces", [&] { return as_collection({font}); }, 1, false, false},
      {"a collection of too many faces",
       [&] {
         std::string b = as_collection({font});
         // About twice the accepted count: a file of 320000 bytes claims 20000 faces where 10000
         // is the limit.
         put32(b, 8, static_cast<std::uint32_t>(b.size() / 16));
         return b;
       },
       0, false, false},
      {"a collection of as many faces as its size holds", collection_with(8, [](std::size_t n) { return n / 32; }), 0,
       true, true},
      {"a collection of one face more", collection_with(8, [](std::size_t n) { return n / 32 + 1; }), 0, false, false},
      {"a collection's face past its end", collection_with(12, [](std::size_t n) { return n; }), 0, false, false},
      {"first of two faces", [&] { return as_collection({font, heavy}); }, 0, true, true},
      {"second of two faces", [&] { return as_collection({font, heavy}); }, 1, true, true},
  };
  test::scratch_dir dir;
  for (const case_t& c : cases) {
    // Each case overwrites the same file, so both readers must run before the next turn.
    const std::string path = dir.write("face.ttf", c.bytes());
    const os2_read direct = os2_table_from_file(path, c.index);
    const auto general = os2_table_by_freetype(*lib, path, c.index);
    EXPECT_EQ(direct.decided, c.decided) << c.name;
    EXPECT_EQ(general.has_value(), c.has_table) << c.name;
    // An undecided result says nothing about the table, so its contents are not compared.
    if (direct.decided) {
      EXPECT_EQ(direct.table, general) << c.name;
    }
  }
  // A file that cannot be opened is undecided, not a face without the table.
  EXPECT_FALSE(os2_table_from_file(dir.path.string() + "/missing.ttf", 0).decided);

  // Every installed face: the reader decides each, as FreeType would.
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  // An empty pattern matches every font; the object set limits what is returned for each.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  ASSERT_NE(set, nullptr);
  std::set<std::pair<std::string, int>> faces;
  for (int i = 0; i < set->nfont; ++i) {
    // These pointers refer to strings held by the pattern, so they are copied into the set before
    // the font set is destroyed.
    FcChar8 *file = nullptr, *format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    const std::string f = reinterpret_cast<const char*>(format);
    if (f != "TrueType" && f != "CFF") continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    // The low 16 bits are the face number and the high ones select a named instance, so 0x10002
    // becomes face 2 and instances of one face collapse into one entry.
    faces.emplace(reinterpret_cast<const char*>(file), index & 0xFFFF);
  }
  FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  FcConfigDestroy(config);
  // Keeps the loop below from passing on an empty or tiny font list.
  EXPECT_GT(faces.size(), 100u);
  for (const auto& [file, index] : faces) {
    const os2_read direct = os2_table_from_file(file, index);
    EXPECT_TRUE(direct.decided) << file << " #" << index;
    EXPECT_EQ(direct.table, os2_table_by_freetype(*lib, file, index)) << file << " #" << index;
  }
}

}  // namespace
}  // namespace zelvar::font_system
