// Loaded font data, font information and scaled metrics over small
// hand-made fonts.
#include <gtest/gtest.h>

#include "fontcode/fixture.h"
#include "fonts/font_data.h"
#include "fonts/font_tables.h"
#include "fonts/truetype.h"

namespace zelvar::font_data {
namespace {

using namespace fontcode::test;

// Keeps all log output in one string, so that a test can search it for a message.
class string_stream : public log::out_stream {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  std::string text_;
};

struct logged {
  // Members are initialised in the order they are declared, and the log below takes this stream,
  // so the stream has to come first. The debug level lets the tests see debug messages as well as
  // warnings.
  std::shared_ptr<string_stream> stream = std::make_shared<string_stream>();
  log::log g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr,
                            log::console_log::console_log{"zelvar", nullptr, stream});
  bool has(std::string_view text) const { return stream->text_.find(text) != std::string::npos; }
};

// Packs the tables into a font file in memory and loads its face 0, so each test can spoil one
// table and go through the same loading path as a real file.
result<std::shared_ptr<font_data>> load(const log::log& g, const table_list& tables) {
  auto bytes = sfnt(tables);
  return load_font_data(g, fontcode::font_tables_new(bytes, 0));
}

std::vector<uint8_t> head_with(unsigned units_per_em, unsigned mac_style) {
  auto h = glyphery::test::make_head(units_per_em);
  // Bytes 44 and 45 of 'head' are macStyle, high byte first. Bit 0 means bold and bit 1 italic, so
  // 3 means both.
  h[44] = static_cast<uint8_t>(mac_style >> 8), h[45] = static_cast<uint8_t>(mac_style);
  return h;
}

TEST(FontInfo, NamesStyleAndBaseFont) {
  logged l;
  auto t = basic_tables();
  // The fourth number of each record is the name id: 1 is the family, 2 the style, 6 the
  // PostScript name and 16 the typographic family. With no id 6, the base font name is built from
  // family and style by removing the spaces and joining them with a comma.
  set_table(t, "name", make_name({{3, 1, 0x409, 1, utf16be(u"Times New Roman")}, {3, 1, 0x409, 2, utf16be(u"Bold Italic")}}));
  set_table(t, "head", head_with(2048, 3));
  os2_fields o;
  o.weight = 700;
  set_table(t, "OS/2", make_os2(o));
  auto f = load(l.g, t);
  ASSERT_TRUE(f.ok()) << f.message();
  const auto& i = get_font_info(**f);
  EXPECT_EQ(i.basefont, "TimesNewRoman,BoldItalic");
  EXPECT_EQ(font_info::full_name(i), "Times New Roman, Bold Italic");
  EXPECT_TRUE(i.is_italic);
  EXPECT_EQ(i.truetype_weight, 700);
  EXPECT_EQ(i.glyph_format, fonts::glyph_format::ttf_outlines) << "the fixture's empty glyf";

  // Now id 16 wins over id 1 for the family, and id 6 is taken as the base font name unchanged. No
  // style record is left, so the style name is empty.
  set_table(t, "name", make_name({{3, 1, 0x409, 1, utf16be(u"Family")}, {3, 1, 0x409, 16, utf16be(u"Typo")},
                                  {3, 1, 0x409, 6, utf16be(u"PS-Name")}}));
  f = load(l.g, t);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(get_font_info(**f).family_name, "Typo");
  EXPECT_EQ(get_font_info(**f).basefont, "PS-Name");
  EXPECT_EQ(get_font_info(**f).style_name, std::nullopt);
}

TEST(FontInfo, ErrorsOfUnusableFaces) {
  logged l;
  struct row {
    std::string drop;
    std::string error;
  };
  const row rows[] = {{"name", "font has no family name"},
                      {"head", "unable to read 'head' table"},
                      {"glyf", "not a TrueType or OpenType font"}};
  for (const row& r : rows) {
    // Each row starts again from the full set of tables, so the message can only come from the one
    // that was dropped.
    auto t = basic_tables();
    drop_table(t, r.drop);
    auto f = load(l.g, t);
    ASSERT_FALSE(f.ok()) << r.drop;
    EXPECT_EQ(f.message(), r.error);
  }
  // Every metric is divided by the units per em: 0 refuses the face here,
  // before anything can divide by it.
  auto t = basic_tables();
  set_table(t, "head", head_with(0, 0));
  auto f = load(l.g, t);
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.message(), "unable to read 'head' table");
}

// Weight 0 counts as unset and lets the bold bit decide, giving 700; a stated weight of 400 is
// kept and only warned about. With panose0 at 2, panose3 replaces a normal or unset width: 6 gives
// condensed and 5 expanded. Bit 0x80 of fsSelection picks the typographic metrics, but only from
// OS/2 version 4, which is why the same bit gives 800 in version 3 and 750 in version 4.
TEST(FontInfo, WeightWidthMetricsAndUnderline) {
  struct row {
    const char* what;
    uint16_t os2_version, weight, width, fs_selection;
    uint8_t panose0, panose3;
    unsigned mac_style;
    bool warns;
    int expect_weight;
    truetype::truetype_width expect_width;
    int expect_ascender;
  };
  using W = truetype::truetype_width;
  const row rows[] = {
      {"weight 0 with bold", 4, 0, 5, 0, 0, 0, 1, false, 700, W::normal, 800},
      {"weight 400 with bold", 4, 400, 5, 0, 0, 0, 1, true, 400, W::normal, 800},
      {"panose condensed", 4, 400, 5, 0, 2, 6, 0, false, 400, W::condensed, 800},
      {"width 0 as normal", 4, 400, 0, 0, 2, 5, 0, false, 400, W::expanded, 800},
      {"version 3 keeps hhea", 3, 400, 5, 0x80, 0, 0, 0, false, 400, W::normal, 800},
      {"version 4 uses typo", 4, 400, 5, 0x80, 0, 0, 0, false, 400, W::normal, 750},
  };
  for (const row& r : rows) {
    // A new log for each row keeps one row's warning from being found by the next.
    logged l;
    auto t = basic_tables();
    os2_fields o;
    o.version = r.os2_version, o.weight = r.weight, o.width = r.width, o.fs_selection = r.fs_selection;
    o.panose0 = r.panose0, o.panose3 = r.panose3, o.typo_ascender = 750, o.typo_descender = 250, o.typo_line_gap = 0;
    set_table(t, "OS/2", make_os2(o));
    set_table(t, "head", head_with(1000, r.mac_style));
    auto f = load(l.g, t);
    ASSERT_TRUE(f.ok()) << r.what << ": " << f.message();
    const auto& i = get_font_info(**f);
    EXPECT_EQ(i.truetype_weight, r.expect_weight) << r.what;
    EXPECT_EQ(i.truetype_width, r.expect_width) << r.what;
    EXPECT_EQ(i.font_metrics.ascender, r.expect_ascender) << r.what;
    EXPECT_EQ(l.has("but bold bit is set"), r.warns) << r.what;
    if (r.expect_ascender == 750) {
      EXPECT_EQ(i.font_metrics.descender, -250) << "a positive typo descender is negated";
      EXPECT_TRUE(l.has("font metrics: OS/2 typo descender is positive"));
    }
  }

  logged l;
  auto t = basic_tables();
  drop_table(t, "OS/2");
  set_table(t, "head", head_with(2048, 1));
  // The italic angle is a 16.16 fixed-point number, so -12 degrees is stored as -12 shifted left
  // by 16 bits.
  set_table(t, "post", make_post(-12 << 16, -300, 0, 0));
  set_table(t, "hhea", make_hhea(800, 200, 90, 8));
  auto f = load(l.g, t);
  ASSERT_TRUE(f.ok());
  const auto& i = get_font_info(**f);
  EXPECT_EQ(i.truetype_weight, 400) << "no OS/2: the bold flag is not consulted";
  EXPECT_TRUE(l.has("font weight is 400 but bold bit is set"));
  EXPECT_TRUE(l.has("used font may have unexpected weight"));
  // Without an OS/2 table the first character falls back to 32, the space.
  EXPECT_EQ(i.first_char_os2, 32);
  // The fallbacks come from the units per em with integer division: -2048 / 9 is -227 and 2048 /
  // 20 is 102, both cut towards zero.
  EXPECT_EQ(i.underline_position, -2048 / 9) << "thickness 0: the table's position is ignored";
  EXPECT_EQ(i.underline_thickness, 2048 / 20);
  EXPECT_EQ(i.italic_angle, -12);
  EXPECT_EQ(i.font_metrics.descender, -200);
  EXPECT_TRUE(l.has("font metrics: hhea descent is positive"));
}

TEST(FontInfo, UnicodeRangeBits) {
  // The four words number their bits on from each other, so 0xF8000000 in the last one is bits 123
  // to 127. Those and bit 8 have no named range and are left out, so only bits 0 and 31 remain.
  auto r = truetype::unicode_range::ranges_of_bits(1u | 1u << 8 | 1u << 31, 0, 0, 0xF8000000);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(truetype::unicode_range::range_name(r[0]), "basic_latin");
  EXPECT_EQ(truetype::unicode_range::range_name(r[1]), "general_punctuation");
  EXPECT_EQ(truetype::unicode_range::range_name(122), "domino_tiles");
  EXPECT_EQ(truetype::weight_class(1001), std::nullopt);
  EXPECT_EQ(truetype::width_class(9), truetype::truetype_width::ultra_expanded);
}

// Restricted use (0x0002 alone) and bitmap-only embedding (0x0200) refuse the face. With 0x0006
// the more permissive bit wins and the face loads. An invalid bit is logged and does not refuse
// the face by itself: 0x0001 loads, while 0x0003 is logged and still refused for its restricted
// bit.
TEST(FontData, EmbeddingPermissions) {
  struct row {
    uint16_t fs_type;
    bool accepted;
    bool debug;
  };
  const row rows[] = {{0x0002, false, false}, {0x0204, false, false}, {0x0004, true, false}, {0x0006, true, false},
                      {0x0008, true, false},  {0x0100, true, false},  {0x0001, true, true},  {0x0003, false, true}};
  for (const row& r : rows) {
    logged l;
    auto t = basic_tables();
    os2_fields o;
    o.fs_type = r.fs_type;
    set_table(t, "OS/2", make_os2(o));
    auto f = load(l.g, t);
    EXPECT_EQ(f.ok(), r.accepted) << r.fs_type;
    if (!f.ok()) {
      EXPECT_EQ(f.message(), "\"Test Sans\" does not allow font embedding");
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", r.fs_type);
    EXPECT_EQ(l.has(std::string("\"Test Sans\" has invalid embedding bits: 0x") + hex), r.debug) << r.fs_type;
  }
  logged l;
  auto t = basic_tables();
  drop_table(t, "hhea");
  // A table that is needed but not checked by name gives this general message.
  EXPECT_EQ(load(l.g, t).message(), "could not load font data: an expected data value was missing");
}

TEST(FontData, LookupsCacheHitsOnly) {
  logged l;
  auto t = basic_tables();
  set_table(t, "cmap", make_cmap({{3, 10, format12({{'A', 1}, {0x263A, 4}, {0xFFFD, 5}, {0x30000, 6}})}}));
  auto f = *load(l.g, t);
  EXPECT_EQ(lookup_glyph(*f, 'Z', false), std::nullopt);
  EXPECT_EQ(unicache_size(*f), 0u) << "a miss is not kept";
  auto a = lookup_glyph(*f, 'A', false);
  ASSERT_TRUE(a);
  EXPECT_EQ(index_vs_glyph(*a), 1);
  // A result packs the glyph index in the low 16 bits and the variation selector above them. A
  // plain code reports selector 15, the text form.
  EXPECT_EQ(index_vs_selector(*a), 15);
  EXPECT_EQ(unicache_size(*f), 1u);

  // Bit 25 of the code asks for selector 16, the emoji form, and bit 24 for 15. Packed into the
  // result, 16 shifted left by 16 bits is 1 << 20, so bit 20 alone tells the two forms apart.
  auto smiley = lookup_glyph(*f, 0x263A | 1u << 25, false);
  ASSERT_TRUE(smiley);
  EXPECT_EQ(index_vs_selector(*smiley), 16);
  EXPECT_TRUE(*smiley >> 20 & 1);
  EXPECT_EQ(unicache_size(*f), 1u) << "codes with selector flags are not kept";
  EXPECT_TRUE(lookup_glyph(*f, 0x30000, false));
  EXPECT_EQ(unicache_size(*f), 1u) << "plane 3 is past the cache's keys";

  auto lone = lookup_glyph(*f, 0xD800, false);
  ASSERT_TRUE(lone) << "a lone surrogate is looked up as U+FFFD";
  EXPECT_EQ(index_vs_glyph(*lone), 5);
  EXPECT_EQ(make_index_vs(7, 2), 7u | 1u << 17);
  EXPECT_EQ(selector_of_flags('A' | 1u << 24), 15);
}

TEST(FontData, FontBytesAndCff) {
  logged l;
  auto t = basic_tables();
  auto f = *load(l.g, t);
  EXPECT_EQ(get_cff_font(l.g, *f), std::nullopt);
  EXPECT_EQ(loaded_cff_font(*f), std::nullopt);
  auto file = font_bytes_for_format(l.g, *f, fonts::glyph_format::ttf_outlines);
  ASSERT_TRUE(file);
  // For TrueType outlines the bytes handed out are the whole font file, equal to one built again
  // from the same tables.
  auto expected = sfnt(t);
  EXPECT_EQ(*file, bytes::from_byte_list(std::vector<int>(expected.begin(), expected.end())));

  drop_table(t, "glyf");
  // Five bytes are too few for a real CFF table. The face still loads, and its format is known
  // from the table being there; parsing fails only when the CFF bytes are asked for.
  set_table(t, "CFF ", {1, 0, 4, 1, 0xFF});
  auto c = *load(l.g, t);
  EXPECT_EQ(get_font_info(*c).glyph_format, fonts::glyph_format::cff_outlines);
  EXPECT_EQ(font_bytes_for_format(l.g, *c, fonts::glyph_format::cff_outlines), std::nullopt);
  // Asked twice on purpose: the second call must give the same empty answer without a second
  // warning.
  EXPECT_EQ(font_bytes_for_format(l.g, *c, fonts::glyph_format::cff_outlines), std::nullopt);
  size_t warnings = 0;
  // Stepping one past each match lets the next search move on, so the loop ends when no match is
  // left.
  for (size_t at = 0; (at = l.stream->text_.find("could not parse CFF table for font", at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_EQ(warnings, 1u) << "reported once";
}

TEST(FontMetrics, ScaledMetricsAndTheirOrder) {
  logged l;
  auto t = basic_tables();
  set_table(t, "head", head_with(2048, 0));
  set_table(t, "hhea", make_hhea(1854, -434, 67, 8));
  auto f = *load(l.g, t);
  auto m = get_metrics_scaled(*f, 12);
  // Each value is font units times size over units per em: 1854 * 12 / 2048 is 10.86328125.
  // Dividing by a power of two leaves these values exact in a float, so they can be compared for
  // equality. The descent of -434 comes out as a positive distance down.
  EXPECT_EQ(m.up, 10.86328125f);
  EXPECT_EQ(m.down, 2.54296875f);
  EXPECT_EQ(m.gap, 0.392578125f);
  EXPECT_EQ(get_metrics_scaled(*f, 12), m);
  // This literal rounds to the next float after 12, so even the smallest change of size gives
  // metrics that compare unequal.
  EXPECT_NE(get_metrics_scaled(*f, 12.000001f), m);
  // At a size equal to the units per em the scale is 1, and the box comes back in plain font
  // units.
  auto box = get_bbox_scaled(*f, 2048);
  EXPECT_EQ(box.x_min, -10);
  EXPECT_EQ(box.y_max, 200);

  using font_metrics::metrics;
  float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN equals nothing, itself included, so metrics holding one are unequal even to an identical
  // set. In the ordering it is neither less nor greater, and the next field decides: 1 against 2.
  EXPECT_NE(metrics(nan, 0, 0, 0, 0), metrics(nan, 0, 0, 0, 0));
  EXPECT_TRUE(metrics(nan, 1, 0, 0, 0) < metrics(nan, 2, 0, 0, 0)) << "an unordered pair passes on";
  EXPECT_TRUE(metrics(1, 9, 0, 0, 0) < metrics(2, 0, 0, 0, 0));
}

}  // namespace
}  // namespace zelvar::font_data
