// Glyphs of used fonts: pen measures, the overflow-wrap split, font
// metrics of graphemes, images of emoji glyphs, and the subfonts the
// output makes of a used font.
#include "fonts/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>

#include "font_job.h"
#include "fonts/glyph_image.h"
#include "fonts/glyph_mapping.h"
#include "support/pinned_fonts.h"
#include "support/raised.h"

namespace zelvar::fonts {
namespace {

// The glyph source borrows its log and face: it must not be made from a
// temporary that dies before it, nor copied past its maker's hold.
static_assert(std::is_constructible_v<used_font_graphemes, const log::log&, const font_ref&>);
static_assert(!std::is_constructible_v<used_font_graphemes, log::log, const font_ref&>);
static_assert(!std::is_constructible_v<used_font_graphemes, const log::log&, font_ref>);
static_assert(!std::is_copy_constructible_v<used_font_graphemes>);

grapheme of(double advance_em, std::u32string chars = U"x", place_adjust place = adjust_none{}) {
  auto g = std::make_shared<shaped_glyph>();
  g->glyph.hori_advance = advance_em;
  g->unicodes = std::move(chars);
  return {g, place, 0, {}};
}

TEST(GlyphMeasures, AdvanceWithSpacingAndDirection) {
  const std::vector<grapheme> three = {of(0.5), of(0.5), of(0.5)};
  EXPECT_EQ(graphemes_advance(false, false, three, 1, 10), (std::pair<std::size_t, double>{3, 18}));
  EXPECT_EQ(graphemes_advance(false, false, {}, 1, 10), (std::pair<std::size_t, double>{0, 0}));
  // The anchored grapheme starts from its neighbour's start: 6 - 1 = 5 left
  // to right; walked from the end it opens the run and starts there.
  const std::vector<grapheme> anchored = {of(0.5), of(0.4, U"x", adjust_anchor{{0.6, 0}, {0.1, 0}})};
  EXPECT_DOUBLE_EQ(graphemes_advance(false, false, anchored, 0, 10).second, 9);
  EXPECT_DOUBLE_EQ(graphemes_advance(true, false, anchored, 0, 10).second, 14);
}

// Letter spacing goes between the characters a reader sees: a mark the
// font left apart from its letter (its own grapheme) takes none before it,
// and the spacing after the whole character stays. Size 10, spacing 2,
// letters 0.5 em, unattached marks 0 em.
TEST(GlyphMeasures, LetterSpacingStaysOutOfACharacterInPieces) {
  const std::u32string horn = U"\u031B", tilde = U"\u0303", ri = U"\U0001F1EB";
  grapheme attached = of(0.5, U"e");
  attached.marks = mark_list::items_type{{of(0, U"\u0301"), adjust_none{}}};
  auto mark = [](const std::u32string& c) { return of(0, c); };
  struct row {
    const char* what;
    std::vector<grapheme> gs;
    bool rtl;
    std::size_t spacings;
  };
  const row rows[] = {
      {"letters", {of(0.5, U"u"), of(0.5, U"x")}, false, 2},
      {"precomposed letter", {of(0.5, U"\u1EEF"), of(0.5, U"x")}, false, 2},
      {"mark attached by the font", {attached, of(0.5, U"x")}, false, 2},
      {"two marks left apart", {of(0.5, U"u"), mark(horn), mark(tilde), of(0.5, U"x")}, false, 2},
      {"a mark opening the run", {mark(horn), of(0.5, U"x")}, false, 2},
      // The boundary rule keeps a run of regional indicators together; the
      // reader sees two flags, spaced apart.
      {"two flags", {of(0.5, ri + ri), of(0.5, ri + ri)}, false, 2},
      {"right to left, held in visual order", {of(0.5, U"x"), mark(tilde), mark(horn), of(0.5, U"u")}, true, 2},
      // Held in visual order, the mark after u came before it in reading.
      {"right to left, a mark after its letter", {of(0.5, U"u"), mark(horn)}, true, 2},
  };
  for (const row& r : rows) {
    double letters = 0;
    for (const grapheme& g : r.gs) letters += 10 * g.base_glyph->glyph.hori_advance;
    const auto [count, width] = graphemes_advance(r.rtl, false, r.gs, 2, 10);
    EXPECT_EQ(count, r.spacings) << r.what;
    EXPECT_DOUBLE_EQ(width, letters + 2.0 * static_cast<double>(r.spacings)) << r.what;
  }
  // The cut after a letter and its mark counts one spacing for the two:
  // a, b, horn end at 7, 12 and 14, so all three fit in 15.
  const std::vector<grapheme> word = {of(0.5, U"a"), of(0.5, U"b"), mark(horn), of(0.5, U"c")};
  auto s = split_graphemes_at_width(false, word, 2, 10, 15);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->before.size(), 3u);
  EXPECT_DOUBLE_EQ(s->width, 14);
}

TEST(GlyphMeasures, VerticalWritingTakesTheUprightAdvance) {
  struct row {
    const char* what;
    std::u32string chars;
    bool vert_alt;
    bool vertical;
    double advance;  // at size 10; horizontal 0.5 em, vertical 1 em
  };
  const row rows[] = {
      {"Latin, vertical", U"a", false, true, 5},        {"Han, vertical", U"\u4E2D", false, true, 10},
      {"vertical alternate", U"a", true, true, 10},     {"Han, horizontal", U"\u4E2D", false, false, 5},
      {"no characters, vertical", U"", false, true, 5},
  };
  for (const row& r : rows) {
    grapheme g = of(0.5, r.chars);
    auto glyph = std::make_shared<shaped_glyph>(*g.base_glyph);
    glyph->glyph.vert_advance = 1;
    glyph->is_vert_alt = r.vert_alt;
    g.base_glyph = glyph;
    EXPECT_DOUBLE_EQ(glyph_advance(r.vertical, g, 10).first, r.advance) << r.what;
  }
}

TEST(GlyphMeasures, OverflowWrapSplitsAtGraphemeBoundaries) {
  const char32_t acute = 0x301;
  struct row {
    const char* what;
    std::vector<std::u32string> chars;  // one grapheme each, 0.5 em at size 10
    double width;
    std::optional<std::size_t> before;  // graphemes kept before the cut
  };
  const row rows[] = {
      {"just before the overflowing one", {U"a", U"b", U"c", U"d"}, 12, 2},
      {"a mark never starts the rest", {U"a", U"b", std::u32string(1, acute), U"c"}, 12, 1},
      {"the first one overflows: the first boundary after it", {U"a", U"b", U"c"}, 3, 1},
      {"nothing overflows: before the last", {U"a", U"b", U"c"}, 100, 2},
      {"a grapheme without characters is passed over", {U"a", U"", U"c"}, 12, std::nullopt},
      {"no boundary at all", {U"a", std::u32string(1, acute)}, 1, std::nullopt},
  };
  for (const row& r : rows) {
    std::vector<grapheme> gs;
    for (const auto& c : r.chars) gs.push_back(of(0.5, c));
    auto split = split_graphemes_at_width(false, gs, 0, 10, r.width);
    ASSERT_EQ(split.has_value(), r.before.has_value()) << r.what;
    if (!split) continue;
    EXPECT_EQ(split->before.size(), *r.before) << r.what;
    EXPECT_EQ(split->rest.size(), gs.size() - *r.before) << r.what;
    EXPECT_DOUBLE_EQ(split->width, 5.0 * static_cast<double>(*r.before)) << r.what;
  }
  // Letter spacing counts in the positions.
  std::vector<grapheme> spaced = {of(0.5, U"a"), of(0.5, U"b"), of(0.5, U"c")};
  auto s = split_graphemes_at_width(false, spaced, 2, 10, 13);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->before.size(), 1u);
  EXPECT_DOUBLE_EQ(s->width, 7);
}

TEST(GlyphMeasures, FontMetricsOfGraphemes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(false);
  auto req = job.request();
  auto a = glyph_mapping::map_char(log::internal{}, job.f, *req, false, 'A');
  ASSERT_EQ(a.size(), 1u);
  const auto& data = *a[0].base_glyph->glyph.font_ref.font->data;
  auto m = font_data::compute_metrics_scaled(data, 10);
  EXPECT_EQ(max_grapheme_metrics(a, 10), (std::pair<double, double>{m.up, m.down}));
  EXPECT_EQ(max_grapheme_metrics({}, 10), (std::pair<double, double>{0, 0}));
  // A small-capitals copy counts at 0.8 of the size.
  auto small = std::make_shared<shaped_glyph>(*a[0].base_glyph);
  small->small_caps = true;
  auto sm = font_data::compute_metrics_scaled(data, 8);
  EXPECT_EQ(extend_glyph_metrics(*small, 10, 0, 0), (std::pair<double, double>{sm.up, sm.down}));
  EXPECT_EQ(extend_glyph_metrics(*small, 10, 100, 0).first, 100);
}

TEST(UsedFonts, EmojiGlyphsCarryTheirImage) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  auto req = job.request();
  auto smiley = glyph_mapping::map_char(log::internal{}, job.f, *req, false, 0x1F600);
  ASSERT_EQ(smiley.size(), 1u);
  const shaped_glyph& g = *smiley[0].base_glyph;
  ASSERT_TRUE(g.image) << "a colour emoji is drawn from its strike";
  EXPECT_TRUE(std::holds_alternative<bitmap_image>(g.image->data));
  ASSERT_TRUE(g.image->image_hori_advance);
  EXPECT_EQ(g.advance, *g.image->image_hori_advance);

  auto records = used_font_records(job.f);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].glyphs.size(), 1u);
  EXPECT_TRUE(records[0].glyphs[0].image) << "the image goes to the subsetter";
  ASSERT_TRUE(records[0].file_bytes.get());
  EXPECT_EQ(records[0].file_bytes.get()->size(),
            std::filesystem::file_size("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
}

TEST(UsedFonts, SubfontsAfterSubsetting) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(false);
  auto req = job.request();
  for (char32_t c : std::u32string_view(U"AB")) glyph_mapping::map_char(log::internal{}, job.f, *req, false, c);
  auto used = used_fonts_in_order(job.f);
  ASSERT_EQ(used.size(), 1u);
  const font_ref& r = used[0];
  auto records = used_font_records(job.f);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].file_bytes.get()) << "the whole file of a TrueType font";
  EXPECT_EQ(test_support::raised_by([&] { get_glyph_font_id(r, records[0].glyphs[0].index); }),
            "attempt to get font id of unused glyph");

  font_id_counter ids{next_font_id(job.f) + 1};
  subsetting::subset_used_fonts(job.g, ids, subset_options{}, records);
  store_subfonts(job.f, records);
  ASSERT_EQ(subfont_ids(r), std::vector<font_id>{r.font->id});
  const font_id id = r.font->id;
  EXPECT_EQ(get_glyph_font_id(r, records[0].glyphs[1].index), id);
  EXPECT_EQ(get_used_font_glyph_format(r, id), glyph_format::ttf_outlines);
  EXPECT_FALSE(subfont_is_image_format(r, id));
  EXPECT_TRUE(std::holds_alternative<macroman_encoding>(get_used_font_encoding(r, id)));
  EXPECT_EQ(subfont_glyphs(r, id).size(), 2u);
  auto bytes = get_subfont_bytes(job.g, r, id);
  ASSERT_TRUE(bytes && find_subfont_subset(r, id));
  EXPECT_EQ(static_cast<std::size_t>(bytes->length()), find_subfont_subset(r, id)->first->size())
      << "the subset, not the whole file";

  set_subfont_encoding(r, id, identity_encoding{});
  EXPECT_TRUE(std::holds_alternative<identity_encoding>(get_used_font_encoding(r, id)));
  EXPECT_EQ(find_used_font_glyph_format(r, id + 50), std::nullopt);
  EXPECT_EQ(test_support::raised_by([&] { get_used_font_glyph_format(r, id + 50); }),
            "get_used_font_glyph_format: unknown font outlines");
  EXPECT_EQ(test_support::raised_by([&] { set_subfont_encoding(r, id + 50, std::nullopt); }), "unreachable");
  set_subfont_encoding(r, id, std::nullopt);
  EXPECT_EQ(test_support::raised_by([&] { get_used_font_encoding(r, id); }),
            "get_used_font_encoding: unknown font encoding");

  // Glyphs are found where the subfonts hold them now, also after the
  // subfonts changed since they were stored: the second glyph moves to a
  // new subfont, the first stays.
  const std::uint32_t first = records[0].glyphs[0].index, second = records[0].glyphs[1].index;
  auto& kept = r.font->subfonts[0].glyphs;
  const auto at = std::find_if(kept.begin(), kept.end(), [&](const used_glyph& g) { return g.index == second; });
  ASSERT_NE(at, kept.end());
  subfont moved = r.font->subfonts[0];
  moved.id = id + 7;
  moved.glyphs = {*at};
  kept.erase(at);
  r.font->subfonts.push_back(moved);
  EXPECT_EQ(get_glyph_font_id(r, first), id);
  EXPECT_EQ(get_glyph_font_id(r, second), id + 7);
  EXPECT_EQ(find_subfont_glyph(*r.font, second).glyph, &r.font->subfonts[1].glyphs[0]);
  EXPECT_EQ(find_subfont_glyph(*r.font, 60000).font, nullptr);
}

}  // namespace
}  // namespace zelvar::fonts
