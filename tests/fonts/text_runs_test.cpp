#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/stage_clock.h"
#include "font_job.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "fonts/text_memo.h"
#include "support/fixture_fonts.h"
#include "support/pinned_fonts.h"
#include "support/scratch.h"

namespace zelvar::fonts {
namespace {

namespace cf = css::fonts;
using test::dejavu_serif_file;
using test::font_job;
using test::rule;
using test::url;

std::vector<std::vector<grapheme>> text_of(font_job& job, const font_req& req, std::u32string_view t) {
  return glyph_mapping::map_text(log::internal{}, job.f, req, false, t);
}

std::u32string chars(const std::vector<grapheme>& gs) {
  std::u32string out;
  for (const auto& g : gs) out += g.base_glyph->unicodes;
  return out;
}

std::size_t filled(const fonts& f) {
  const auto& slots = text_cache(f).slots;
  return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s != nullptr; }));
}

struct serif_job : font_job {
  serif_job() : font_job(false, false) {
    font_request::add_font_face_rule(f, rule("R", {url(dejavu_serif_file)}));
  }
  font_req_ref req(cf::font_variant_caps caps = cf::font_variant_caps::font_variant_caps_normal) {
    cf::font_props p;
    p.family = {"R", "zelvar-no-fallback"};
    p.variant_caps = caps;
    return font_request::get_font_req(f, p, std::nullopt);
  }
};

TEST(TextRuns, JoinersAndSelectorsStayWithTheirBase) {
  serif_job job;
  auto req = job.req();
  EXPECT_TRUE(text_of(job, *req, U"\u200C").empty());
  auto plain = text_of(job, *req, U"Ab");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(chars(plain[0]), U"Ab");
  // The non-joiner stays in its base's face: one part, shaped together.
  auto joined = text_of(job, *req, U"A\u200Cb");
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(chars(joined[0]).front(), U'A');
  EXPECT_EQ(chars(joined[0]).back(), U'b');
  // The selector flags its base and makes no glyph of its own.
  auto selected = text_of(job, *req, U"A\uFE0F");
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(chars(selected[0]), U"A");
}

TEST(TextRuns, SmallCapitalsAreSynthesisedWhereTheFaceLacksThem) {
  serif_job job;
  auto small = text_of(job, *job.req(cf::font_variant_caps::small_caps), U"Ab");
  ASSERT_EQ(small.size(), 1u);
  ASSERT_EQ(small[0].size(), 2u);
  EXPECT_FALSE(small[0][0].base_glyph->small_caps);
  EXPECT_TRUE(small[0][1].base_glyph->small_caps);
  EXPECT_EQ(chars(small[0]), U"AB");
  EXPECT_DOUBLE_EQ(glyph_font_size(*small[0][1].base_glyph, 10), 8);
  auto all = text_of(job, *job.req(cf::font_variant_caps::all_small_caps), U"Ab");
  ASSERT_EQ(all[0].size(), 2u);
  EXPECT_TRUE(all[0][0].base_glyph->small_caps);
  EXPECT_TRUE(all[0][1].base_glyph->small_caps);
}

TEST(TextRuns, TheTextCacheIsKeyedByRequestIdentity) {
  serif_job job;
  auto req = job.req();
  auto first = text_of(job, *req, U"cached");
  EXPECT_EQ(filled(job.f), 1u);
  EXPECT_EQ(text_of(job, *req, U"cached"), first);
  EXPECT_EQ(filled(job.f), 1u);
  // An equal request made anew is another object: the run is shaped again
  // and, being short, takes the slot over.
  job.f = font_request::finish_font_faces(job.f);
  font_request::reset_font_faces(job.f);
  auto again = job.req();
  EXPECT_NE(again.get(), req.get());
  EXPECT_EQ(chars(text_of(job, *again, U"cached")[0]), U"cached");
  EXPECT_EQ(filled(job.f), 1u);
  clear_text_cache(job.f);
  EXPECT_EQ(filled(job.f), 0u);
  EXPECT_EQ(glyph_mapping::text_hash(0), 0x77cfa1eef01bca90u);
  EXPECT_EQ(glyph_mapping::text_hash(1), 0x5bca7c69b794f8ceu);
}

TEST(TextRuns, ScriptsSplitIntoRunsOfTheirOwn) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto greek = text_of(job, *req, U"αβγ 123");
  ASSERT_EQ(greek.size(), 1u);
  auto mixed = text_of(job, *req, U"abc \u0627\u0628\u062A");
  // The space between joins the Arabic run and stays in the Latin face:
  // three parts, each shaped with its own face.
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(chars(mixed[1]), U" ");
  EXPECT_EQ(mixed[0].front().base_glyph->glyph.font_ref.font->data->info().family_name, "DejaVu Serif");
  EXPECT_EQ(mixed[2].front().base_glyph->glyph.font_ref.font->data->info().family_name, "Noto Naskh Arabic");
}

// A joiner is looked up in the face of the glyph just before it, not in
// the run's first face: here the text face has the joiner too, so asking
// it would cut the emoji sequence in three.
TEST(TextRuns, AJoinerLooksInTheFaceOfTheGlyphBeforeIt) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto runs = text_of(job, *req, U"ab\U0001F469\u200D\U0001F4BB");
  auto family = [](const grapheme& g) { return g.base_glyph->glyph.font_ref.font->data->info().family_name; };
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(chars(runs[0]), U"ab");
  EXPECT_EQ(family(runs[0][0]), "DejaVu Serif");
  ASSERT_EQ(runs[1].size(), 1u);
  EXPECT_EQ(chars(runs[1]), U"\U0001F469\u200D\U0001F4BB");
  EXPECT_EQ(family(runs[1][0]), "Noto Color Emoji");
}

std::vector<grapheme> joined(const std::vector<std::vector<grapheme>>& runs) {
  std::vector<grapheme> out;
  for (const auto& r : runs) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// The request's shared horizontal mapping of a text.
auto shared_in(font_job& job, const font_req_ref& req) {
  return [&job, req](std::u32string_view t) {
    return glyph_mapping::map_text_shared(log::internal{}, job.f, req, false, t);
  };
}

TEST(TextRuns, SharedMappingsAreRememberedPerRequestModeAndText) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto other = job.request({"Liberation Sans"});
  auto shared = [&](const font_req_ref& r, bool vertical, std::u32string_view t) {
    return glyph_mapping::map_text_shared(log::internal{}, job.f, r, vertical, t);
  };
  // Several faces and scripts: the runs joined in order, as map_text gives them.
  const std::u32string text = U"abc \u0627\u0628\u062A";
  auto first = shared(req, false, text);
  EXPECT_EQ(*first, joined(text_of(job, *req, text)));
  EXPECT_EQ(shared(req, false, text), first);  // the one array again
  auto vertical = shared(req, true, text);
  auto in_other = shared(other, false, text);
  auto abc = shared(req, false, U"abc");
  EXPECT_NE(vertical, first);
  EXPECT_NE(in_other, first);
  EXPECT_NE(abc, first);
  EXPECT_EQ(text_memo(job.f).graphemes(), first->size() + vertical->size() + in_other->size() + abc->size());
  // Texts with variation flags are not kept; nor is a long one.
  auto flagged = shared(req, false, U"A\uFE0F");
  EXPECT_NE(shared(req, false, U"A\uFE0F"), flagged);
  EXPECT_EQ(*shared(req, false, U"A\uFE0F"), *flagged);
  const std::u32string long_text(shaped_text_memo::max_text + 1, U'x');
  EXPECT_NE(shared(req, false, long_text), shared(req, false, long_text));
  clear_text_cache(job.f);
  EXPECT_EQ(text_memo(job.f).size(), 0u);
  EXPECT_EQ(text_memo(job.f).graphemes(), 0u);
  EXPECT_NE(shared(req, false, text), first);
  EXPECT_EQ(*shared(req, false, text), *first);
}

// A text the memo keeps is held there alone: the text cache, which map_text
// reads and fills, gains no entry for it, whether or not map_text asked
// first, while a text the memo declines is still kept by the text cache.
TEST(TextRuns, TextsTheMemoKeepsTakeNoTextCacheSlot) {
  serif_job job;
  auto req = job.req();
  auto shared = shared_in(job, req);
  const auto word = shared(U"word");
  EXPECT_EQ(chars(*word), U"word");
  EXPECT_EQ(filled(job.f), 0u);
  EXPECT_EQ(text_memo(job.f).size(), 1u);
  EXPECT_EQ(joined(text_of(job, *req, U"word")), *word);  // shaped afresh, and kept this time
  EXPECT_EQ(filled(job.f), 1u);
  // Lent from the text cache's hit: copied into the memo, the slot kept.
  const auto runs = joined(text_of(job, *req, U"held"));
  EXPECT_EQ(*shared(U"held"), runs);
  EXPECT_EQ(filled(job.f), 2u);
  EXPECT_EQ(text_memo(job.f).size(), 2u);
  EXPECT_EQ(chars(*shared(U"A\uFE0F")), U"A");
  EXPECT_EQ(filled(job.f), 3u);
  EXPECT_EQ(text_memo(job.f).size(), 2u);
}

// Graphemes alike in every field, glyphs compared by value (two mappings of
// one text need not share their glyphs).
void expect_alike(const std::vector<grapheme>& a, const std::vector<grapheme>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(*a[i].base_glyph, *b[i].base_glyph);
    EXPECT_EQ(a[i].place, b[i].place);
    EXPECT_EQ(a[i].kerning, b[i].kerning);
    ASSERT_EQ(a[i].marks.size(), b[i].marks.size());
    for (std::size_t m = 0; m < a[i].marks.size(); ++m) {
      EXPECT_EQ(*a[i].marks[m].first.base_glyph, *b[i].marks[m].first.base_glyph);
      EXPECT_EQ(a[i].marks[m].second, b[i].marks[m].second);
    }
  }
}

// The shared mapping joins the runs as the text cache lends or gives them:
// lent from a hit, given when the memo keeps the text (the text cache then
// keeps none), and, for texts the memo turns down, lent from the entry just
// made or given when a long run may not take an occupied slot. Each must equal map_text's runs end to end,
// in either order of asking, glyphs looked up or not kept by the look-up
// cache, and texts with joiners. Both ways split the text alike, so which
// face a joiner takes is checked on its own, with fixed faces.
TEST(TextRuns, SharedMappingsJoinTheRunsHoweverTheCacheHoldsThem) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::u32string texts[] = {
      U"word",
      U"abc \u0627\u0628\u062A",  // three runs in two faces
      U"A\u200Db\u200Cc",          // joiners in the base's face
      U"A\uFE0Fb\uFE0E",           // flagged, so not kept by the look-up cache
      U"A\uFE0F\u200Db\u200D",     // a joiner after a glyph not kept there
      U"\U0001F44D\U0001F3FD ok",   // a modifier flags its base
      U"e\u0301\u00E9\u2BD1",      // a mark, and a glyph only the fallback has
      std::u32string(40, U'y') + U"z",
  };
  for (bool shared_first : {true, false}) {
    font_job job(true);
    auto req = job.request();
    auto shared = shared_in(job, req);
    for (const auto& t : texts) {
      SCOPED_TRACE(std::string(shared_first ? "shared first " : "runs first ") + std::to_string(t.size()));
      if (shared_first) {
        auto one = shared(t);
        expect_alike(*one, joined(text_of(job, *req, t)));
      } else {
        auto runs = joined(text_of(job, *req, t));
        expect_alike(*shared(t), runs);
      }
    }
  }
  // A long run whose slot a short one holds is shaped and given, not kept.
  font_job job(true);
  auto req = job.request();
  auto shared = shared_in(job, req);
  const std::u32string short_text = U"held";
  const auto held = text_of(job, *req, short_text);
  const auto id = static_cast<std::uint64_t>(held[0][0].base_glyph->glyph.font_ref.font->id);
  auto slot_of = [&](std::u32string_view t) {
    std::uint64_t h = id;
    for (char32_t c : t) h = glyph_mapping::text_hash(h) ^ c;
    return (glyph_mapping::text_hash(h) ^ t.size()) & (map_glyphs_cache_slots - 1);
  };
  std::u32string long_text;
  for (std::uint32_t k = 0; long_text.empty(); ++k) {
    // Three runs, a glyph of another face between: the later ones are
    // added to the first.
    std::u32string t = std::u32string(20, U'q') + U"\u2BD1qq";
    for (std::size_t i = 0, n = k; i < 6; ++i, n /= 26) t[i] = static_cast<char32_t>(U'a' + n % 26);
    if (slot_of(t) == slot_of(short_text)) long_text = t;
  }
  const std::size_t before = filled(job.f);
  const auto runs = text_of(job, *req, long_text);
  ASSERT_EQ(runs.size(), 3u);
  expect_alike(*shared(long_text), joined(runs));
  EXPECT_EQ(filled(job.f), before);
  EXPECT_EQ(text_of(job, *req, short_text), held);  // still its slot's
}

// Marks are put in their canonical order before shaping; a text with no
// mark at all is mapped as it stands. Each pair holds the same marks in
// two orders (in Latin and Greek, default-shaper scripts, in Syriac, and
// in a text of two scripts): both must map alike, and unlike a text whose
// marks differ. No pinned face has Syriac, so its base takes marks the
// default face has: with Syriac marks both orders would fall back alike.
TEST(TextRuns, MarksAreOrderedBeforeShapingWhereverTheyStand) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto runs = [&](std::u32string_view t) { return joined(text_of(job, *req, t)); };
  const std::pair<std::u32string, std::u32string> pairs[] = {
      {U"a\u0301\u0323", U"a\u0323\u0301"},
      {U"xa\u0301\u0323b", U"xa\u0323\u0301b"},
      {U"\u03B1\u0301\u0323", U"\u03B1\u0323\u0301"},
      {U"\u0710\u0301\u0323", U"\u0710\u0323\u0301"},
      {U"a\u0301\u0323 \u0627\u0628", U"a\u0323\u0301 \u0627\u0628"},
  };
  for (std::size_t i = 0; i < std::size(pairs); ++i) {
    SCOPED_TRACE(i);
    expect_alike(runs(pairs[i].first), runs(pairs[i].second));
  }
  EXPECT_EQ(chars(runs(U"plain \u00E9t\u00E9")), U"plain \u00E9t\u00E9");
  EXPECT_NE(runs(U"a\u0301"), runs(U"a\u0323"));
}

// A seam is free only where no lookup reads the glyphs either side in any
// form they take. In late_alternate a ligature of f and i comes before an
// alternate of f, so "af" alone ends in the alternate, which no lookup
// reads with i, while "afia" whole takes the ligature. In ligature_skipped
// a lookup that skips ligatures reads x past f_i to an a a later lookup
// turns, alone, into another glyph. Each seam judged free maps joined as
// its two sides do apart; the ones bound do not.
TEST(TextRuns, ASeamIsFreeWhereNoLookupReadsItsGlyphsAsShapedOrAsMapped) {
  struct seam {
    std::u32string before, after;
    bool free;
  };
  const struct {
    const char* font;
    std::vector<seam> seams;
  } fonts[] = {
      {"late_alternate",
       {
           {U"af", U"ia", false},  // f.alt | i, but the ligature read f, as mapped, with i
           {U"ai", U"fa", true},   // i | f.alt
           {U"fa", U"fi", true},   // a | f_i
           {U"afi", U"af", true},  // f_i, ending in i, | a
       }},
      {"ligature_skipped",
       {
           {U"xfi", U"a", false},  // f_i | a.ss, but x was read past f_i with a, as mapped
           {U"xfi", U"z", true},   // f_i | z, which no lookup reads past a ligature
       }},
  };
  auto glyphs = [&](const std::vector<grapheme>& gs) {
    std::vector<std::uint32_t> v;
    for (const auto& g : gs) v.push_back(g.base_glyph->glyph.index);
    return v;
  };
  test::scratch_dir dir;
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.font);
    std::string why;
    const auto path = test::build_fixture_font(font.font, dir.path.string(), why);
    if (!path) GTEST_SKIP() << why;
    font_job job(false, false);
    font_request::add_font_face_rule(job.f, rule("L", {url(*path)}));
    cf::font_props p;
    p.family = {"L"};
    const font_req_ref req = font_request::get_font_req(job.f, p, std::nullopt);
    for (const auto& s : font.seams) {
      SCOPED_TRACE(std::string(s.before.begin(), s.before.end()) + "|" + std::string(s.after.begin(), s.after.end()));
      const std::vector<grapheme> a = joined(text_of(job, *req, s.before)), b = joined(text_of(job, *req, s.after));
      ASSERT_FALSE(a.empty() || b.empty());
      EXPECT_EQ(glyph_mapping::free_seam(*req, a.back(), s.before.back(), b.front(), s.after.front()), s.free);
      std::vector<std::uint32_t> apart = glyphs(a);
      for (std::uint32_t g : glyphs(b)) apart.push_back(g);
      EXPECT_EQ(apart == glyphs(joined(text_of(job, *req, s.before + s.after))), s.free);
    }
  }
}

TEST(TextRuns, SharedMappingsTellApartTextsThatDifferAnywhere) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto shared = shared_in(job, req);
  // Texts are hashed and compared two code points at a time: each pair
  // differs in the first or second half of a pair, in an odd last code
  // point, or in length alone, and a long pair lies outside the entry.
  const std::pair<std::u32string, std::u32string> pairs[] = {
      {U"ab", U"ac"},           {U"ab", U"cb"},           {U"abc", U"abd"},
      {U"abcd", U"abce"},       {U"abcd", U"abc"},        {U"a", U"b"},
      {U"", U"a"},              {std::u32string(40, U'x') + U"y", std::u32string(40, U'x') + U"z"},
  };
  for (std::size_t i = 0; i < std::size(pairs); ++i) {
    SCOPED_TRACE(i);
    const auto& [a, b] = pairs[i];
    auto first = shared(a);
    auto second = shared(b);
    EXPECT_EQ(chars(*first), a);
    EXPECT_EQ(chars(*second), b);
    EXPECT_EQ(shared(a), first);
    EXPECT_EQ(shared(b), second);
  }
  // A code point the memo may not keep is seen in either half of a pair
  // and in the odd last place: such a text is mapped afresh each time.
  for (std::u32string_view t :
       {std::u32string_view(U"A\uFE0F"), std::u32string_view(U"AB\uFE0F"), std::u32string_view(U"AB\uFE0FC")}) {
    auto once = shared(t);
    EXPECT_NE(shared(t), once);
    EXPECT_EQ(*shared(t), *once);
  }
}

// Texts whose hashes differ never reach the memo's compare: under one
// forced hash the compare alone must tell them apart, in either half of a
// pair, in the odd last place and beyond the entry's own code points.
TEST(TextRuns, MemoComparesTextsUnderOneHash) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  const std::u32string x40(40, U'x');
  const std::pair<std::u32string, std::u32string> rows[] = {
      {U"ab", U"ac"},   {U"ab", U"cb"},         {U"abc", U"abd"},           {U"abcde", U"abcdf"},
      {U"a", U"b"},     {x40 + U"y", x40 + U"z"}, {x40 + U"yz", x40 + U"yw"},
  };
  for (const auto& [kept, probe] : rows) {
    SCOPED_TRACE(std::string(probe.begin(), probe.end()));
    shaped_text_memo m;
    m.add(req, false, kept, 42, {});
    EXPECT_EQ(m.find(req.get(), false, probe, 42), nullptr);
    EXPECT_NE(m.find(req.get(), false, kept, 42), nullptr);
  }
  // Callers probe with views into longer text: nothing past the view counts.
  const std::u32string buf = U"abc\uFE0F";
  const std::u32string_view view = std::u32string_view(buf).substr(0, 3);
  const auto whole = shaped_text_memo::key_of(req.get(), false, U"abc");
  const auto part = shaped_text_memo::key_of(req.get(), false, view);
  EXPECT_EQ(part.hash, whole.hash);
  EXPECT_FALSE(part.high);
  shaped_text_memo m;
  EXPECT_EQ(m.find(req.get(), false, view, part.hash), nullptr);
  m.add(req, false, U"abc", whole.hash, {});
  EXPECT_NE(m.find(req.get(), false, view, part.hash), nullptr);
  m.clear();
  EXPECT_EQ(m.find(req.get(), false, view, part.hash), nullptr);
  // Where a code point at U+FE00 or above is seen.
  const std::pair<std::u32string_view, bool> high[] = {
      {U"", false},       {U"\uFE00", true},       {U"a\uFE00", true},       {U"\uFE00a", true},
      {U"ab\uFE00", true}, {U"ab\U00010000", true}, {U"a\U00010000b", true}, {U"\uFDFF\uFDFF", false},
  };
  for (const auto& [t, expected] : high)
    EXPECT_EQ(shaped_text_memo::key_of(req.get(), false, t).high, expected) << t.size();
}

// An entry starts at one place in a cache line (so a hit reads the fewest
// lines) wherever the heap puts its allocation, and its graphemes outlive
// the memo's hold on it. Heap blocks of other sizes are taken between the
// entries so that their allocations land at every offset.
TEST(TextRuns, MemoEntriesStartAtOnePlaceInALine) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  shaped_text_memo m;
  std::vector<std::unique_ptr<char[]>> between;
  std::vector<std::shared_ptr<const std::vector<grapheme>>> held;
  std::set<std::uintptr_t> offsets;
  for (std::uint32_t k = 0; k < 64; ++k) {
    between.push_back(std::make_unique<char[]>(8 + 16 * (k % 5)));
    const std::u32string t(1 + k % 20, static_cast<char32_t>(U'a' + k % 26));
    const auto& e = m.add(req, false, t, k, std::vector<grapheme>(k % 3));
    offsets.insert(reinterpret_cast<std::uintptr_t>(e.get()) % 64);
    held.push_back(shaped_text_memo::graphemes_of(e));
  }
  EXPECT_EQ(offsets.size(), 1u);
  m.clear();
  for (std::uint32_t k = 0; k < 64; ++k) EXPECT_EQ(held[k]->size(), k % 3);
}

// Whoever keeps answers beside the memo keys them by its generation: every
// emptying, asked for or forced by a bound, must give a newer one, adding
// must not, and a memo made later is newer than every earlier one.
TEST(TextRuns, MemoGenerationGoesUpAtEachEmptying) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  shaped_text_memo m;
  std::uint64_t g = m.generation();
  m.add(req, false, U"a", 1, std::vector<grapheme>(shaped_text_memo::max_graphemes));
  EXPECT_EQ(m.generation(), g);
  m.add(req, false, U"b", 2, std::vector<grapheme>(1));  // past the graphemes' bound
  EXPECT_EQ(m.size(), 1u);
  EXPECT_GT(m.generation(), g);
  g = m.generation();
  m.clear();
  EXPECT_GT(m.generation(), g);
  const shaped_text_memo later;
  EXPECT_GT(later.generation(), m.generation());
}

TEST(TextRuns, MeasuredMappingsKeepTheWidthPerSize) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto measured = [&](std::u32string_view t, double size) {
    return glyph_mapping::map_text_measured(log::internal{}, job.f, req, false, t, size);
  };
  // The kept width answers only its own size, bit for bit; the graphemes
  // are the shared mapping's, kept or not (a flagged text is not kept).
  for (std::u32string_view t : {std::u32string_view(U"Wave"), std::u32string_view(U"A️")}) {
    for (double size : {10.0, 12.5, 10.0, 0.0, -0.0}) {
      auto m = measured(t, size);
      EXPECT_EQ(*m.graphemes, *glyph_mapping::map_text_shared(log::internal{}, job.f, req, false, t));
      const double fresh = graphemes_width(false, *m.graphemes, size);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.width), std::bit_cast<std::uint64_t>(fresh)) << size;
    }
  }
  EXPECT_GT(measured(U"Wave", 20).width, measured(U"Wave", 10).width);
}

// The measured mapping answers a kept text at its kept size in the caller
// and goes the whole way otherwise: both must give the same graphemes (the
// one kept array where the memo keeps the text) and the same width bit for
// bit, whichever runs first, for every kind of text the memo keeps or
// declines and at sizes that change under it.
TEST(TextRuns, MeasuredMappingsInPlaceMatchTheWholeWay) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  struct row {
    std::u32string text;
    bool vertical;
    bool kept;
  };
  const row rows[] = {
      {U"Wave", false, true},
      {U"Wave", true, true},
      {U"Waves", false, true},  // odd: the last code point compared alone
      {std::u32string(shaped_text_memo::short_text + 1, U'y'), false, true},  // in the shared long-text array
      {std::u32string(shaped_text_memo::max_text, U'z'), true, true},
      {U"", false, true},
      {U"\uFB50\u0627", false, true},  // its bits reach U+FE00 together
      {U"A\uFE0F", false, false},
      {std::u32string(shaped_text_memo::max_text + 1, U'x'), false, false},
  };
  for (const auto& [text, vertical, kept] : rows) {
    SCOPED_TRACE(::testing::Message() << text.size() << (vertical ? " vertical" : ""));
    for (double size : {10.0, 10.0, 12.5, 0.0, -0.0, 12.5}) {
      for (bool in_place_first : {true, false}) {
        auto in_place = [&] { return glyph_mapping::map_text_measured(log::internal{}, job.f, req, vertical, text, size); };
        auto whole = [&] {
          return glyph_mapping::map_text_measured_in_full(log::internal{}, job.f, req, vertical, text, size);
        };
        auto a = in_place_first ? in_place() : whole();
        auto b = in_place_first ? whole() : in_place();
        EXPECT_EQ(*a.graphemes, *b.graphemes);
        EXPECT_EQ(a.graphemes == b.graphemes, kept) << size;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.width), std::bit_cast<std::uint64_t>(b.width)) << size;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.width),
                  std::bit_cast<std::uint64_t>(graphemes_width(vertical, *a.graphemes, size)))
            << size;
      }
    }
  }
  // A recording clock counts every call, kept answers too.
  (void)glyph_mapping::map_text_measured(log::internal{}, job.f, req, false, U"Wave", 10);
  stage_clock::start_recording();
  for (int i = 0; i < 3; ++i) (void)glyph_mapping::map_text_measured(log::internal{}, job.f, req, false, U"Wave", 10);
  const auto counted = stage_clock::read(stage_clock::stage::shaping).calls;
  stage_clock::stop_recording();
  EXPECT_EQ(counted, 3);
}

TEST(TextRuns, SharedMappingsStayBounded) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto shared = shared_in(job, req);
  // A text too long to lie in its entry is kept as well, and so are code
  // points below U+FE00 whose bits together reach it.
  const std::u32string sentence = U"a text of some forty characters, kept too";
  const std::u32string presentation = U"\uFB50\u0627";
  EXPECT_EQ(shared(sentence), shared(sentence));
  EXPECT_EQ(shared(presentation), shared(presentation));
  // Distinct texts past the entry bound: the table grows several times
  // over, every text kept before is still found as the one array it was
  // given, and at the bound the memo starts again but for the texts whose
  // arrays are still held, and keeps answering each text with its own
  // graphemes.
  auto first = shared(U"a");
  const std::weak_ptr<const std::vector<grapheme>> first_dropped = shared(sentence);
  const std::u32string held_long = U"a held text past the entry's own code points";
  auto first_long = shared(held_long);
  std::vector<std::shared_ptr<const std::vector<grapheme>>> kept;
  std::u32string t;
  for (std::size_t i = 0; i <= shaped_text_memo::max_entries; ++i) {
    t.clear();
    for (std::size_t n = i + 1; n; n /= 26) t += static_cast<char32_t>(U'a' + n % 26);
    auto got = shared(t);
    ASSERT_LE(text_memo(job.f).size(), shaped_text_memo::max_entries);
    if (i < 5000) kept.push_back(std::move(got));
    if (i + 1 == 5000) {
      for (std::size_t k = 0; k < kept.size(); k += 7) {
        ASSERT_EQ(shared(chars(*kept[k])), kept[k]) << k;
      }
    }
  }
  EXPECT_LT(text_memo(job.f).size(), shaped_text_memo::max_entries);
  EXPECT_EQ(chars(*shared(t)), t);
  EXPECT_TRUE(first_dropped.expired());  // only the memo held it
  EXPECT_EQ(shared(U"a"), first);  // held here: kept, not shaped again
  for (std::size_t k = 0; k < kept.size(); k += 7) ASSERT_EQ(shared(chars(*kept[k])), kept[k]) << k;
  EXPECT_EQ(shared(held_long), first_long);  // found at its new place among the long texts
  EXPECT_EQ(shared(sentence), shared(sentence));
}

// Line breaking holds every word of the lines it is weighing while it
// measures them again, page after page: texts held elsewhere survive the
// memo's bounds, so each is shaped once however many times it is met, for
// a few texts as for more than the bound's worth (in graphemes, which binds
// first for words). Emptied under them, every sweep past the bound shaped
// all of them again.
TEST(TextRuns, HeldTextsAreShapedOncePastTheBounds) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto shared = shared_in(job, req);
  constexpr std::size_t length = shaped_text_memo::short_text;
  for (const std::size_t texts : {shaped_text_memo::max_graphemes / length / 2,
                                  2 * shaped_text_memo::max_graphemes / length}) {
    SCOPED_TRACE(texts);
    std::vector<std::shared_ptr<const std::vector<grapheme>>> held(texts);
    std::size_t shaped_again = 0;
    std::u32string t;
    for (int sweep = 0; sweep < 3; ++sweep)
      for (std::size_t i = 0; i < texts; ++i) {
        t.assign(length, U'a');
        for (std::size_t n = i, k = 0; n; n /= 26, ++k) t[k] = static_cast<char32_t>(U'a' + n % 26);
        auto got = shared(t);
        if (held[i] && got != held[i]) ++shaped_again;
        held[i] = std::move(got);
      }
    EXPECT_EQ(shaped_again, 0u);
  }
}

// Long texts skip the memo and come to the text cache: a document of long
// unbreakable words kept nearly every one there until layout ended. Short
// runs replace the slot's entry, so the count must follow replacements too.
TEST(TextRuns, TheTextCacheHoldsBoundedGraphemes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  serif_job job;
  auto req = job.req();
  auto held = [&] {
    std::size_t n = 0;
    for (const auto& e : text_cache(job.f).slots)
      if (e)
        for (const auto& part : e->value) n += part.size();
    return n;
  };
  std::uint32_t seed = 7;
  auto word = [&](std::size_t length) {
    std::u32string t;
    for (std::size_t k = 0; k < length; ++k) {
      seed = seed * 1664525u + 1013904223u;
      t += static_cast<char32_t>(U'a' + (seed >> 24) % 26);
    }
    return t;
  };
  for (std::size_t i = 0; i < 6000; ++i) (void)text_of(job, *req, word(3 + i % 12));
  ASSERT_EQ(text_cache(job.f).graphemes, held());
  const std::size_t long_words = 2 * text_cache_store::max_graphemes / 200;
  std::u32string last;
  for (std::size_t i = 0; i < long_words; ++i) {
    last = word(200);
    auto runs = text_of(job, *req, last);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(chars(runs[0]), last);
    if (i % 64 == 0) ASSERT_EQ(text_cache(job.f).graphemes, held()) << i;
  }
  EXPECT_EQ(text_cache(job.f).graphemes, held());
  EXPECT_LE(held(), text_cache_store::max_graphemes);
  EXPECT_GT(held(), text_cache_store::max_graphemes / 2);
  // A run shaped past the bound is the same as one the cache gives back.
  auto again = text_of(job, *req, last);
  EXPECT_EQ(again, text_of(job, *req, last));
  clear_text_cache(job.f);
  EXPECT_EQ(text_cache(job.f).graphemes, 0u);
  EXPECT_EQ(text_of(job, *req, last), again);
}

TEST(TextRuns, SharedMappingsWarnAsOftenAsMappingDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  auto map_twice = [&](std::u32string_view t) {
    for (int i = 0; i < 2; ++i) (void)glyph_mapping::map_text_shared(log::internal{}, job.f, req, false, t);
  };
  // A character the look-up cache keeps warns once however often it is
  // mapped; one beyond it warns on every mapping, kept in a text or not.
  map_twice(U"a\uE000");
  EXPECT_EQ(job.count("no font for Private Use Area character U+E000"), 1) << job.err->text();
  map_twice(U"a\U000F0000");
  EXPECT_EQ(job.count("character U+F0000"), 2) << job.err->text();
}

}  // namespace
}  // namespace zelvar::fonts
