// Glyph runs as text operations: where TJ adjustments go, when "Td" or "Tm"
// positions a run and when nothing does, synthetic bold and italic.
#include "paint/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "fonts/font_data.h"
#include "fonts/fontcode/font_source.h"
#include "paint/paint_color.h"
#include "support.h"
#include "support/kept_log.h"

namespace zelvar::writepdf::text {
namespace {

const char* const font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans (2048 units per em) as used font 1 with an identity subfont.
std::optional<fonts::font_ref> dejavu() {
  static std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(font_file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  if (bytes.empty()) return std::nullopt;
  static test::kept_log log;
  auto data = font_data::load_font_data(log.handle, fontcode::font_tables_new(bytes, 0));
  if (!data) return std::nullopt;
  auto u = std::make_shared<fonts::used_font>();
  u->id = 1;
  u->data = *data;
  // Glyphs 3 (space) and 10 in subfont 1, glyph 20 in subfont 2.
  for (int id : {1, 2}) {
    fonts::subfont sub;
    sub.id = id;
    sub.encoding = fonts::identity_encoding{};
    for (int index : id == 1 ? std::vector<int>{3, 10} : std::vector<int>{20}) {
      fonts::used_glyph ug;
      ug.index = static_cast<std::uint16_t>(index);
      // Codes of their own, so that a glyph written with another's shows.
      ug.new_index = static_cast<std::uint16_t>(0x1A0 + index);
      sub.glyphs.push_back(ug);
    }
    u->subfonts.push_back(sub);
  }
  return fonts::font_ref{u};
}

// A glyph of `units` font units (2048 = one em), whose layout advance is
// `em` (wider than its font width when a space is stretched).
fonts::shaped_glyph glyph(const fonts::font_ref& f, int units, double em, std::u32string chars) {
  fonts::shaped_glyph g;
  g.glyph.font_ref = f;
  g.glyph.hori_advance = em;
  g.glyph.vert_advance = 1;
  g.advance = units;
  g.unicodes = std::move(chars);
  return g;
}

#define REQUIRE_FONT(f)                                                    \
  auto f##_opt = dejavu();                                                 \
  if (!f##_opt) GTEST_SKIP() << font_file << " not installed or unreadable"; \
  const fonts::font_ref& f = *f##_opt;

TEST(TextRuns, TjAdjustmentsOnlyAfterSpacesStretchedAtLeastATenth) {
  REQUIRE_FONT(f);
  auto a = glyph(f, 2048, 1, U"a");
  auto wide = glyph(f, 1024, 0.52, U" ");  // 0.2 pt wider at size 10
  // a, space, b, space, space, c: pieces end after the first space and after
  // the second of the two, each later piece moved back by the drift.
  glyph_segment seg{100, {&a, &wide, &a, &wide, &wide, &a}};
  auto p = glyph_run_pieces(false, seg, 100, 100, 0, 10, 2048, 0);
  ASSERT_EQ(p.list.size(), 3u);
  EXPECT_EQ(p.glyphs.size(), 6u);
  EXPECT_EQ(p.list[0].from, 0u);
  EXPECT_EQ(p.list[1].from, 2u);
  EXPECT_EQ(p.list[2].from, 5u);
  EXPECT_NEAR(p.list[1].pos_x, 15.2, 1e-9);
  EXPECT_NEAR(p.list[1].pdf_dx, -0.02, 1e-9);
  EXPECT_NEAR(p.list[2].pos_x, 35.6, 1e-9);
  EXPECT_NEAR(p.list[2].pdf_dx, -0.04, 1e-9);
  EXPECT_NEAR(p.cx, 145.6, 1e-9);
  // Stretched by less than 0.1 pt: one string; the drift stays in the cursor.
  auto narrow = glyph(f, 1024, 0.505, U" ");
  auto q = glyph_run_pieces(false, glyph_segment{100, {&a, &narrow, &a}}, 100, 100, 0, 10, 2048, 0);
  EXPECT_EQ(q.list.size(), 1u);
  EXPECT_NEAR(q.cx, 125, 1e-9);
  // The font width is the integer the width arrays carry: 1000 / 2048 em
  // gives 488, not 488.28.
  const auto x = glyph(f, 1000, 1000.0 / 2048, U"x");
  auto r = glyph_run_pieces(false, glyph_segment{0, {&x}}, 0, 0, 0, 10, 2048, 0);
  EXPECT_NEAR(r.cx, 4.88, 1e-9);
  try {
    glyph_run_pieces(false, seg, 100, 100, 0, 10, 0, 0);
    ADD_FAILURE() << "no error";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "int.'//': division by zero");
  }
}

const gir::move_text_position* as_td(const gir::text_object_op& op) {
  const auto* p = std::get_if<gir::text_position>(&op);
  return p ? std::get_if<gir::move_text_position>(&p->op) : nullptr;
}
const gir::set_text_matrix_and_tlm* as_tm(const gir::text_object_op& op) {
  const auto* p = std::get_if<gir::text_position>(&op);
  return p ? std::get_if<gir::set_text_matrix_and_tlm>(&p->op) : nullptr;
}
bool is_show(const gir::text_object_op& op) { return std::holds_alternative<gir::text_show>(op); }
bool is_font(const gir::text_object_op& op) { return std::holds_alternative<gir::text_state>(op); }

// Runs point at their glyphs: the one the runs below show lives as long as
// the font.
glyph_run run_at(const fonts::font_ref& f, double x, double y, int glyphs = 1) {
  static const fonts::shaped_glyph a = glyph(f, 2048, 1, U"a");
  glyph_run r;
  r.glyph_run_font_id = 1;
  r.glyph_run_pos = {x, y};
  r.glyph_run_segments = {{x, std::vector<const fonts::shaped_glyph*>(glyphs, &a)}};
  return r;
}

TEST(TextRuns, PositioningByTdTmOrNothing) {
  REQUIRE_FONT(f);
  // Two plain runs, the second starting where the first ended: one Td,
  // then the second run has only its font and show.
  text_ops ops;
  write_glyph_runs(fake_bold_handling::include_fake_bold, matrix::identity(), {run_at(f, 10, 20), run_at(f, 20, 20)},
                   {}, ops, 10, 0);
  ASSERT_EQ(ops.size(), 5u);
  ASSERT_TRUE(as_td(ops[0]));
  EXPECT_EQ(as_td(ops[0])->offset, (matrix::point{10, 20}));
  EXPECT_TRUE(is_font(ops[1]) && is_show(ops[2]) && is_font(ops[3]) && is_show(ops[4]));

  // Synthetic italic: the first run sets a skewed matrix with Tm, the next
  // moves by Td within it.
  auto i1 = run_at(f, 10, 20), i2 = run_at(f, 30, 20);
  i1.glyph_run_fake_italic = i2.glyph_run_fake_italic = true;
  ops.clear();
  write_glyph_runs(fake_bold_handling::include_fake_bold, matrix::identity(), {i1, i2}, {}, ops, 10, 0);
  ASSERT_EQ(ops.size(), 6u);
  ASSERT_TRUE(as_tm(ops[0]));
  const auto& tm = as_tm(ops[0])->tm;
  EXPECT_TRUE(tm.a.is_int() && tm.a.i == 1);
  EXPECT_DOUBLE_EQ(tm.c.f, 0.2);
  EXPECT_DOUBLE_EQ(tm.e.f, 10);
  ASSERT_TRUE(as_td(ops[3]));
  EXPECT_NEAR(as_td(ops[3])->offset.x, 20, 1e-12);
  EXPECT_NEAR(as_td(ops[3])->offset.y, 0, 1e-12);

  // A flipped base matrix: Tm with the reals 1 0 0 -1.
  ops.clear();
  write_glyph_runs(fake_bold_handling::include_fake_bold, matrix::matrix{1, 0, 0, -1, 0, 0}, {run_at(f, 0, 0)}, {},
                   ops, 10, 0);
  ASSERT_TRUE(as_tm(ops.at(0)));
  EXPECT_FALSE(as_tm(ops[0])->tm.a.is_int());
  EXPECT_FALSE(as_tm(ops[0])->tm.d.is_int());
}

TEST(TextRuns, SyntheticBoldShowsTwiceByHandling) {
  REQUIRE_FONT(f);
  auto bold = run_at(f, 10, 20);
  bold.glyph_run_fake_bold = true;
  auto plain = run_at(f, 40, 20);
  struct row {
    fake_bold_handling h;
    int shows;
  };
  for (const auto& r : {row{fake_bold_handling::include_fake_bold, 3}, row{fake_bold_handling::exclude_fake_bold, 2},
                        row{fake_bold_handling::fake_bold_only, 1}}) {
    text_ops ops;
    write_glyph_runs(r.h, matrix::identity(), {bold, plain}, {}, ops, 10, 0);
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), is_show), r.shows) << int(r.h);
  }
  // The bold copy moves 2% of the size along the text: Td 0.2 after the
  // normal copy's Td 10 20.
  text_ops ops;
  write_glyph_runs(fake_bold_handling::include_fake_bold, matrix::identity(), {bold}, {}, ops, 10, 0);
  ASSERT_EQ(ops.size(), 6u);
  ASSERT_TRUE(as_td(ops[3]));
  EXPECT_NEAR(as_td(ops[3])->offset.x, 0.2, 1e-12);
  EXPECT_NEAR(as_td(ops[3])->offset.y, 0, 1e-12);
}

// A grapheme of glyph `index` one em wide (space: index 3).
fonts::grapheme gr(const fonts::font_ref& f, std::uint32_t index, double kerning = 0) {
  auto g = glyph(f, 2048, 1, index == 3 ? U" " : U"a");
  g.glyph.index = index;
  return fonts::grapheme{std::make_shared<const fonts::shaped_glyph>(g), fonts::adjust_none{}, kerning, {}};
}

std::vector<std::size_t> run_sizes(const std::vector<glyph_run>& runs) {
  std::vector<std::size_t> out;
  for (const auto& r : runs) {
    std::size_t n = 0;
    for (const auto& s : r.glyph_run_segments) n += s.glyphs.size();
    out.push_back(n);
  }
  return out;
}

TEST(TextRuns, GroupingGlyphsIntoRuns) {
  REQUIRE_FONT(f);
  struct row {
    const char* what;
    bool rtl, vertical, split;
    std::vector<text_segment> segments;
    std::vector<std::size_t> sizes;
  };
  const row rows[] = {
      {"one font: one run", false, false, false, {{0, {gr(f, 10), gr(f, 3), gr(f, 10)}}}, {3}},
      {"a second subfont alternates runs", false, false, false, {{0, {gr(f, 10), gr(f, 20), gr(f, 10)}}}, {1, 1, 1}},
      {"kerning ends the run after the kerned glyph", false, false, false, {{0, {gr(f, 10, 0.1), gr(f, 10)}}}, {1, 1}},
      {"split at every space", true, false, true, {{0, {gr(f, 10), gr(f, 3), gr(f, 10)}}}, {2, 1}},
      {"segments continue one run", false, false, false, {{0, {gr(f, 10)}}, {50, {gr(f, 10)}}}, {2}},
      {"vertical writing closes at each segment", false, true, false, {{0, {gr(f, 10)}}, {50, {gr(f, 10)}}}, {1, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(run_sizes(continue_glyph_run(r.rtl, r.vertical, r.split, {0, 0}, r.segments, 10, 0)), r.sizes);
  }
  // The glyph after a kerned one starts where the kerning put the pen.
  auto kerned = continue_glyph_run(false, false, false, {0, 0}, {{0, {gr(f, 10, 0.1), gr(f, 10)}}}, 10, 0);
  EXPECT_NEAR(kerned.at(1).glyph_run_pos.x, 11, 1e-12);
  // A second segment is its own segment of the run, at its own x.
  auto two = continue_glyph_run(false, false, false, {0, 0}, {{0, {gr(f, 10)}}, {50, {gr(f, 10)}}}, 10, 0);
  ASSERT_EQ(two.at(0).glyph_run_segments.size(), 2u);
  EXPECT_EQ(two[0].glyph_run_segments[1].x, 50);
}

// A document's memo of glyph subfonts tells fonts apart that show the same
// glyph index, keeps the right record when indices share a slot (10, 266
// and 1034, whole tables apart), and answers a glyph in no subfont with
// nulls without keeping it.
TEST(TextRuns, SubfontMemoKeysByFontAndIndex) {
  auto font_with = [](fonts::font_id id, std::vector<std::uint16_t> indices) {
    auto u = std::make_shared<fonts::used_font>();
    fonts::subfont sub;
    sub.id = id;
    for (auto index : indices) {
      fonts::used_glyph g;
      g.index = index;
      sub.glyphs.push_back(g);
    }
    u->subfonts.push_back(sub);
    return u;
  };
  const auto one = font_with(1, {10, 266, 1034}), two = font_with(2, {10});
  subfont_memo memo;
  struct row {
    const fonts::used_font* font;
    std::uint32_t index;
    fonts::font_id id;  // 0: in no subfont
  };
  const row rows[] = {{one.get(), 10, 1}, {two.get(), 10, 2}, {one.get(), 10, 1},  {one.get(), 266, 1},
                      {one.get(), 10, 1}, {two.get(), 266, 0}, {two.get(), 10, 2}, {two.get(), 266, 0},
                      {one.get(), 1034, 1}, {one.get(), 10, 1}, {one.get(), 1034, 1}, {two.get(), 10, 2}};
  for (const auto& r : rows) {
    const auto found = memo.find(*r.font, r.index);
    if (r.id == 0) {
      EXPECT_EQ(found.font, nullptr) << r.index;
      EXPECT_EQ(found.glyph, nullptr) << r.index;
      continue;
    }
    ASSERT_NE(found.font, nullptr) << r.index;
    EXPECT_EQ(found.font->id, r.id) << r.index;
    EXPECT_EQ(found.glyph->index, r.index);
    EXPECT_EQ(found.font, &r.font->subfonts.front());
  }
}

TEST(TextRuns, MarksWithoutAnchorSitAtTheBaseEndOrStart) {
  REQUIRE_FONT(f);
  auto base = gr(f, 10);
  base.marks = fonts::mark_list::items_type{{gr(f, 10), fonts::adjust_none{}}};
  for (bool rtl : {false, true}) {
    auto runs = continue_glyph_run(rtl, false, false, {100, 0}, {{100, {base}}}, 10, 0);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].glyph_run_marks.size(), 1u);
    EXPECT_EQ(runs[0].glyph_run_marks[0].glyph_run_pos.x, rtl ? 100 : 110);
    EXPECT_EQ(runs[0].state, glyph_run_state::closed);
  }
}

// Under letter spacing, a mark the font left apart from its letter (a
// grapheme of its own, 0 wide) sits where the font puts it, at the letter's
// end, and starts a run of its own there, the show adding the spacing only
// after it; the spacing after the whole character stays. Right-to-left runs
// hold the mark before its letter. Glyphs 10 wide, spacing 0.5.
TEST(TextRuns, LetterSpacingSkipsAMarkLeftApartFromItsLetter) {
  REQUIRE_FONT(f);
  auto mark = gr(f, 10);
  auto g = *mark.base_glyph;
  g.glyph.hori_advance = 0;
  g.unicodes = U"\u031B";
  mark.base_glyph = std::make_shared<const fonts::shaped_glyph>(g);
  struct row {
    const char* what;
    bool rtl;
    std::vector<fonts::grapheme> gs;
    std::vector<double> starts;  // each run's x
    double spacing;
  };
  const row rows[] = {
      {"left to right", false, {gr(f, 10), mark, gr(f, 10)}, {0, 10}, 0.5},
      {"right to left", true, {gr(f, 10), mark, gr(f, 10)}, {0, 10.5}, 0.5},
      {"no spacing: one run", false, {gr(f, 10), mark, gr(f, 10)}, {0}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto runs = continue_glyph_run(r.rtl, false, false, {0, 0}, {{0, r.gs}}, 10, r.spacing);
    std::vector<double> starts;
    for (const auto& run : runs) starts.push_back(run.glyph_run_pos.x);
    if (r.rtl) std::reverse(starts.begin(), starts.end());
    EXPECT_EQ(starts, r.starts);
  }
}

// Combining marks stacked each on the one before, far higher than any
// script stacks them: placed and written without a call per level, so the
// stack's height is no bound (25,000 levels took more stack than a thread
// has).
TEST(TextRuns, AStackOfMarksIsPlacedAndWrittenInOrder) {
  REQUIRE_FONT(f);
  constexpr int height = 25000;
  // Each mark sits a tenth of an em (1 pt at size 10) above the one it is on.
  const fonts::mark_adjust above = fonts::adjust_anchor{{0, 0.1}, {0, 0}};
  fonts::mark_list::items_type stack;
  for (int i = 0; i < height; ++i) {
    fonts::grapheme m = gr(f, 10);
    m.marks = std::move(stack);
    stack = {};
    stack.emplace_back(std::move(m), above);
  }
  const auto marks = mark_glyph_runs(false, {100, 0}, 110, 10, stack, 10);
  ASSERT_EQ(marks.size(), std::size_t(height));
  for (int i = 0; i < height; ++i) {
    EXPECT_TRUE(marks[i].glyph_run_marks.empty()) << i;
    EXPECT_EQ(marks[i].glyph_run_pos, (matrix::point{100, double(i + 1)})) << i;
  }
  glyph_run base = run_at(f, 100, 0);
  base.glyph_run_marks = marks;
  text_ops ops;
  write_glyph_runs(fake_bold_handling::include_fake_bold, matrix::identity(), {base}, {}, ops, 10, 0);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), is_show), height + 1);
  const gir::move_text_position* last = nullptr;
  for (const auto& op : ops)
    if (const auto* td = as_td(op)) last = td;
  ASSERT_TRUE(last);
  EXPECT_NEAR(last->offset.y, 1, 1e-9);
}

TEST(TextRuns, CharsBoxTextAndItsSyntheticBoldObject) {
  REQUIRE_FONT(f);
  auto bold = gr(f, 10);
  auto g = *bold.base_glyph;
  g.fake_bold = true;
  bold.base_glyph = std::make_shared<const fonts::shaped_glyph>(g);
  const glyph_info info{pdf::content::text_render_mode::fill, 10, 0};
  const normal_info normal{pdf::color::black, 1, std::nullopt, 50};
  const auto off = gir::conversion::color_conversion_off;
  auto [text, bold_copy] = write_charsbox_glyphs(off, info, normal, false, false, false, true, {{0, {bold}}});
  EXPECT_FALSE(gir::is_empty(text));
  EXPECT_FALSE(gir::is_empty(bold_copy));
  auto [plain, none] = write_charsbox_glyphs(off, info, normal, false, false, false, true, {{0, {gr(f, 10)}}});
  EXPECT_FALSE(gir::is_empty(plain));
  EXPECT_TRUE(gir::is_empty(none));
  // Untagged: both copies in the one object.
  auto [both, empty] = write_charsbox_glyphs(off, info, normal, false, false, false, false, {{0, {bold}}});
  const auto* obj = both.get_if<gir::text_object>();
  ASSERT_TRUE(obj);
  EXPECT_EQ(std::count_if(obj->all().begin(), obj->all().end(), is_show), 2);
  EXPECT_TRUE(gir::is_empty(empty));
  // A size of 0 gives no text at all.
  const glyph_info zero{pdf::content::text_render_mode::fill, 0, 0};
  auto [t0, b0] = write_charsbox_glyphs(off, zero, normal, false, false, false, false, {{0, {gr(f, 10)}}});
  EXPECT_TRUE(gir::is_empty(t0));
  EXPECT_TRUE(gir::is_empty(b0));
}

// Chars boxes painted one after another each open with their own colour,
// opacity, overprint, render mode and spacing, though the operations of
// the previous box are kept for reuse: a change in any one setting, even
// one only of sign (0 and -0 are written differently), is honoured, and
// going back to earlier settings gives their operations again.
TEST(TextRuns, EachCharsBoxOpensWithItsOwnSettings) {
  REQUIRE_FONT(f);
  namespace c = pdf::color;
  using mode = pdf::content::text_render_mode;
  const auto off = gir::conversion::color_conversion_off, on = gir::conversion::color_conversion_on;
  struct setting {
    gir::conversion conv;
    glyph_info info;
    normal_info normal;
  };
  const setting settings[] = {
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, -0.0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 0.5, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 0.5, 1, 0}},
      {on, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 0.5, 1, 0}},
      {on, {mode::stroke, 10, 0}, {c::rgb{0.5, 0, 0}, 0.5, 1, 0}},
      {on, {mode::stroke, 10, 1}, {c::rgb{0.5, 0, 0}, 0.5, 1, 0}},
      {off, {mode::fill, 10, 0}, {c::gray{pdf::number::of_int(0)}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::gray{pdf::number::of_float(0)}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::separation{{"Spot"}, 1}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::separation{{"Other"}, 1}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      // Settings a few boxes back are still kept: each of these differs
      // in one thing from one kept, and the last ones go back to them.
      {on, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::stroke, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 1}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, 0, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, -0.0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 0.5, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, 0, 0}},
      {off, {mode::fill, 10, 1}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, -0.0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, 0, 0}, 1, std::nullopt, 0}},
      {off, {mode::fill, 10, 0}, {c::rgb{0.5, -0.0, 0}, 1, std::nullopt, 0}},
  };
  // Every box painted, with the opening it must show: later boxes with
  // other settings leave the earlier boxes' openings as they were.
  std::vector<std::pair<gir::graphics_object, text_ops>> made;
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    const setting& t = settings[i];
    text_ops expected;
    paint_color::append_fill_color_ops(t.normal.color, t.conv, t.normal.overprint, t.normal.opacity, expected);
    expected.emplace_back(gir::text_state{gir::set_text_render_mode{t.info.render_mode}});
    expected.emplace_back(gir::text_state{gir::set_character_spacing{t.info.letter_spacing}});
    auto [text, none] = write_charsbox_glyphs(t.conv, t.info, t.normal, false, false, false, false, {{0, {gr(f, 10)}}});
    const auto* obj = text.get_if<gir::text_object>();
    ASSERT_TRUE(obj) << i;
    const text_ops all = gir::flattened(*obj).ops;
    ASSERT_GT(all.size(), expected.size()) << i;
    const text_ops opening(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(opening, expected) << i;
    made.emplace_back(text, expected);
    if (const auto* set = std::get_if<gir::graphics_state>(&opening.front()))
      if (const auto* fill = std::get_if<gir::set_color_fill>(&set->op))
        if (const auto* rgb = std::get_if<c::rgb>(&fill->color)) {
          const auto* want = std::get_if<c::rgb>(&t.normal.color);
          EXPECT_EQ(std::signbit(rgb->g), std::signbit(want->g)) << i;
        }
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    const text_ops all = gir::flattened(*made[i].first.get_if<gir::text_object>()).ops;
    const auto& expected = made[i].second;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin())) << i;
  }
}

// Painting with a page's memo of subfonts makes plain words by a shorter
// way than the general walk; every word, plain or one that leaves that way
// part through, must come out as the walk without a memo makes it, tagged
// or through the untagged way in. The
// cases run one after another, each remaking the runs and reusing the
// segments' glyph lists the ones before it left.
// Whether any glyph shown in `g` carries a noted code: only the plain
// word's fast path notes them, so this tells which way a word was painted.
bool any_noted(const gir::graphics_object& g) {
  if (const auto* c = g.get_if<gir::compound>())
    return std::any_of(c->children.begin(), c->children.end(), [](const auto& k) { return any_noted(k); });
  if (const auto* a = g.get_if<gir::annotated>()) return any_noted(a->object);
  const auto* t = g.get_if<gir::text_object>();
  if (!t) return false;
  auto noted = [](const auto& glyphs) {
    return std::any_of(glyphs.begin(), glyphs.end(), [](const gir::shown_glyph& x) { return x.note != 0; });
  };
  for (const auto& op : t->all())
    if (const auto* show = std::get_if<gir::text_show>(&op)) {
      if (noted(show->op.glyphs)) return true;
    }
  return false;
}

TEST(TextRuns, WordsPaintTheSameWithThePageMemo) {
  REQUIRE_FONT(f);
  auto with = [&](std::uint32_t index, auto change) {
    auto g = gr(f, index);
    auto s = *g.base_glyph;
    change(g, s);
    g.base_glyph = std::make_shared<const fonts::shaped_glyph>(s);
    return g;
  };
  const auto marked = with(10, [&](fonts::grapheme& g, fonts::shaped_glyph&) {
    g.marks = fonts::mark_list::items_type{{gr(f, 10), fonts::adjust_none{}}};
  });
  const auto placed = with(10, [](fonts::grapheme& g, fonts::shaped_glyph&) { g.place = fonts::adjust_distance{1, 2}; });
  const auto anchored = with(10, [](fonts::grapheme& g, fonts::shaped_glyph&) {
    g.place = fonts::adjust_anchor{{1, 2}, {3, 4}};
  });
  const auto bold = with(10, [](fonts::grapheme&, fonts::shaped_glyph& s) { s.fake_bold = true; });
  const auto small = with(10, [](fonts::grapheme&, fonts::shaped_glyph& s) { s.small_caps = true; });
  const auto italic = with(10, [](fonts::grapheme&, fonts::shaped_glyph& s) { s.fake_italic = true; });
  const auto bold3 = with(3, [](fonts::grapheme&, fonts::shaped_glyph& s) { s.fake_bold = true; });
  // A space 0.2 pt wider than its font width at size 10: a new piece of the
  // show starts after it.
  const auto wide = with(3, [](fonts::grapheme&, fonts::shaped_glyph& s) { s.advance = 1024, s.glyph.hori_advance = 0.52; });
  const auto wide_kerned = with(3, [](fonts::grapheme& g, fonts::shaped_glyph& s) {
    s.advance = 1024, s.glyph.hori_advance = 0.52;
    g.kerning = 0.1;
  });
  // Far wider in the font's width arrays than laid out: a run it ends must
  // start where the arrays put the pen, not where the layout did.
  const auto short_kerned = with(10, [](fonts::grapheme& g, fonts::shaped_glyph& s) {
    s.advance = 2000;
    g.kerning = 1e-7;
  });
  const auto apart = with(10, [](fonts::grapheme&, fonts::shaped_glyph& s) {
    s.glyph.hori_advance = 0;
    s.unicodes = U"\u031B";
  });
  fonts::grapheme no_glyph;
  struct row {
    const char* what;
    bool rtl, tagged;
    bool fast;  // painted by the plain word's own pass
    std::vector<text_segment> segments;
    double y = 50;  // the baseline
  };
  const row rows[] = {
      {"plain", false, false, true, {{5, {gr(f, 10), gr(f, 3), gr(f, 10)}}}},
      {"plain, right to left and tagged", true, true, true, {{5, {gr(f, 10), gr(f, 3), gr(f, 10)}}}},
      {"kerned last glyph", false, false, true, {{5, {gr(f, 10), gr(f, 10, 0.1)}}}},
      {"kerned last glyph, right to left", true, false, true, {{5, {gr(f, 10), gr(f, 10, 0.1)}}}},
      {"kerned inner glyph", false, false, true, {{5, {gr(f, 10, 0.1), gr(f, 10)}}}},
      {"second subfont inside", false, false, false, {{5, {gr(f, 10), gr(f, 20), gr(f, 10)}}}},
      {"mark inside", false, false, false, {{5, {gr(f, 10), marked, gr(f, 10)}}}},
      {"mark inside, right to left", true, false, false, {{5, {gr(f, 10), marked, gr(f, 10)}}}},
      {"placed glyph inside", false, false, false, {{5, {gr(f, 10), placed, gr(f, 10)}}}},
      // Under letter spacing: the mark goes where no plain run puts it.
      {"mark left apart from its letter", false, false, false, {{5, {gr(f, 10), apart, gr(f, 10)}}}},
      {"mark left apart, right to left", true, false, false, {{5, {gr(f, 10), apart, gr(f, 10)}}}},
      {"anchored glyph inside", false, false, false, {{5, {gr(f, 10), anchored, gr(f, 10)}}}},
      {"synthetic bold from inside", false, true, false, {{5, {gr(f, 10), bold}}}},
      {"small capital inside", false, false, false, {{5, {gr(f, 10), small, gr(f, 10)}}}},
      {"two segments", false, false, true, {{5, {gr(f, 10)}}, {40, {gr(f, 10), gr(f, 3)}}}},
      {"an empty segment inside", false, false, true, {{5, {gr(f, 10)}}, {20, {}}, {40, {gr(f, 10)}}}},
      {"kerned end of an inner segment", false, false, true, {{5, {gr(f, 10, 0.1)}}, {40, {gr(f, 10)}}}},
      {"kerned end of the last segment", false, false, true, {{5, {gr(f, 10)}}, {40, {gr(f, 10, 0.1)}}}},
      {"second subfont in a later segment", false, false, false, {{5, {gr(f, 10)}}, {40, {gr(f, 20)}}}},
      // Kerning inside ends a run: the runs after it are placed where the
      // kerning put the pen, each with its pieces.
      {"kerned glyphs, then segments of the last run", false, false, true,
       {{5, {gr(f, 10, 0.1), gr(f, 3), gr(f, 10, -0.2), gr(f, 10)}}, {40, {gr(f, 10)}}, {60, {gr(f, 3)}}}},
      {"kerned end of an inner segment, then kerned glyphs", false, false, true,
       {{5, {gr(f, 10), gr(f, 3, 0.3)}}, {40, {gr(f, 10, 0.1), gr(f, 10)}}, {60, {gr(f, 10, 0.1)}}}},
      {"kerned end of an inner segment before an empty one", false, false, false,
       {{5, {gr(f, 10, 0.1)}}, {20, {}}, {40, {gr(f, 10)}}}},
      {"kerned end of an inner segment before an empty last one", false, false, false,
       {{5, {gr(f, 10)}}, {40, {gr(f, 10, 0.1)}}, {60, {}}}},
      {"kerned inner glyph, right to left", true, false, false, {{5, {gr(f, 10), gr(f, 10, 0.1), gr(f, 3)}}}},
      {"kerned inner glyph, tagged", false, true, true, {{5, {gr(f, 10, 0.1), gr(f, 3)}}, {40, {gr(f, 10)}}}},
      {"kerning of negative zero, which kerns nothing", false, false, true,
       {{5, {gr(f, 10, -0.0), gr(f, 3), gr(f, 10, -0.0)}}, {40, {gr(f, 10, -0.0)}}}},
      {"kerning too small to move the cursor", false, false, true, {{5, {gr(f, 10, 1e-7), gr(f, 10), gr(f, 3, -1e-7), gr(f, 3)}}}},
      {"tiny kerning after glyphs short in the widths", false, false, true, {{5, {gr(f, 10), short_kerned, gr(f, 10)}}}},
      {"kerned inner glyph, then a placed glyph", false, false, false, {{5, {gr(f, 10, 0.1), gr(f, 10), placed}}}},
      {"stretched spaces after a kerned glyph", false, false, true,
       {{5, {gr(f, 10, 0.1), wide, gr(f, 10), wide, gr(f, 10)}}, {60, {wide, gr(f, 10)}}}},
      {"a kerned stretched space, which ends its run", false, false, true,
       {{5, {gr(f, 10), wide_kerned, gr(f, 10), wide, gr(f, 10)}}}},
      {"kerned inner glyph at an infinite baseline", false, false, true, {{5, {gr(f, 10, 0.1), gr(f, 3)}}}, INFINITY},
      {"an empty last segment", false, false, true, {{5, {gr(f, 10), gr(f, 3)}}, {40, {}}}},
      {"stretched spaces", false, false, true, {{5, {gr(f, 10), wide, gr(f, 10), wide, wide, gr(f, 10)}}, {60, {wide, gr(f, 10)}}}},
      {"stretched space, then a placed glyph", false, false, false, {{5, {gr(f, 10), wide, gr(f, 10), placed}}}},
      {"stretched space, then a grapheme without a glyph", false, false, false, {{5, {gr(f, 10), wide, no_glyph, gr(f, 10)}}}},
      {"at the origin, where no move is needed", false, false, true, {{0, {gr(f, 10), gr(f, 3)}}}, 0},
      {"a hair from the origin", false, false, true, {{0.00005, {gr(f, 10)}}}, -0.00005},
      {"synthetic italic throughout", false, false, false, {{5, {italic, italic}}, {40, {italic}}}},
      {"synthetic bold throughout", false, false, false, {{5, {bold, bold3}}, {40, {bold}}}},
      {"synthetic bold throughout, tagged", false, true, false, {{5, {bold, bold3}}}},
  };
  const glyph_info info{pdf::content::text_render_mode::fill, 10, 0.5};
  const auto off = gir::conversion::color_conversion_off;
  subfont_memo kept;
  // Made once at baseline 0, as a line makes it: the rows' own baselines
  // then show an opening that reads the baseline.
  const auto opening = opening_of(off, info, normal_info{pdf::color::black, 1, std::nullopt, 0});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const normal_info normal{pdf::color::black, 1, std::nullopt, r.y};
    subfont_memo memo;
    const auto views = segment_views(r.segments);
    const auto walked = write_charsbox_glyphs(off, info, normal, r.rtl, false, false, r.tagged, r.segments);
    const auto memoed = write_charsbox_glyphs(off, info, normal, r.rtl, false, false, r.tagged, views, &memo);
    // Only the plain word's pass notes codes: a pass that always left the
    // word to the general walk would still paint every row the same.
    EXPECT_EQ(any_noted(memoed.first), r.fast);
    EXPECT_FALSE(gir::is_empty(memoed.first));
    EXPECT_EQ(memoed.first, walked.first);
    EXPECT_EQ(memoed.second, walked.second);
    // The codes the memo's way notes on its glyphs write what their
    // records do: the walk notes none.
    EXPECT_EQ(paint_test::write_form(memoed.first), paint_test::write_form(walked.first));
    // Untagged words are painted with one opening for all the rows, and a
    // memo kept over all of them, as a document's pages keep theirs.
    if (!r.tagged) {
      EXPECT_EQ(write_untagged_charsbox_glyphs(info, r.y, r.rtl, false, views, &kept, opening), walked.first);
    }
  }
}

}  // namespace
}  // namespace zelvar::writepdf::text
