// The substitution and positioning engine on small fixture fonts: against
// hb-shape where its rules and ours agree, and by expected glyphs where this
// engine follows its own rules.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>
#include <ctime>

#include "base/utf8.h"
#include "fixture.h"
#include "fonts/shaping/glyph_buffer.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::binary::read_error;
using glyphery::tag::make;

#define LOAD_FIXTURE(var, name)                   \
  std::string var##_why;                          \
  auto var##_opt = load_fixture(name, var##_why); \
  if (!var##_opt) GTEST_SKIP() << var##_why;      \
  const fixture& var = *var##_opt

std::u32string u32(const std::string& s) {
  auto cps = utf8::decode_to_list(s, {});
  return std::u32string(cps.begin(), cps.end());
}

gsub::feature_request default_mask() { return gsub::feature_mask::default_mask(); }

struct shape_out {
  std::optional<gsub::shape_error> error;
  std::vector<gpos::info> infos;
};

shape_out shape(const fixture& f, const std::string& text, gsub::feature_request req = default_mask(),
                bool kerning = true) {
  auto r = f.font->shape(make("latn"), std::nullopt, kerning, req, map_text(*f.font, u32(text)));
  return {r.error, std::move(r.infos)};
}

std::vector<std::string> names(const fixture& f, const shape_out& s) {
  EXPECT_FALSE(s.error) << s.error->message();
  return f.names_of(s.infos);
}

TEST(ShapingEngine, AgreesWithHbShapeOnFixtures) {
  struct oracle_case {
    const char* font;
    const char* text;
  };
  const oracle_case cases[] = {
      {"liga", "ffi"},      {"liga", "fi"},        {"liga", "f\u0301i"},     {"liga", "ava vava"},
      {"liga", "flaffi"},   {"context", "ad"},     {"context", "aad"},       {"context", "xb"},
      {"context", "bcac"},  {"marks", "a\u0301"},  {"marks", "a\u0301\u0300fi\u0323"},
      {"marks", "fi\u0301"}, {"marks", "b\u0323\u0301"}, {"nested", "cab"}, {"nested", "ab"},
  };
  for (const auto& c : cases) {
    LOAD_FIXTURE(f, c.font);
    std::string why;
    auto theirs = hb_shape(f.path, c.text, "", "latn", "", false, why);
    if (!theirs) GTEST_SKIP() << why;
    auto ours = shape(f, c.text);
    ASSERT_FALSE(ours.error) << c.font << " " << c.text << ": " << ours.error->message();
    EXPECT_EQ(to_text(positions(*f.font, ours.infos)), to_text(*theirs)) << c.font << " " << c.text;
  }
}

TEST(ShapingEngine, LigatureBookkeeping) {
  LOAD_FIXTURE(f, "marks");
  auto s = shape(f, "fi\u0301\u0323a");
  ASSERT_EQ(names(f, s), (std::vector<std::string>{"f_i", "acute", "dot", "a"}));
  EXPECT_EQ(s.infos[0].glyph.unicodes, U"fi");
  // Every glyph after the ligature keeps its character.
  EXPECT_EQ(s.infos[1].glyph.unicodes, U"\u0301");
  EXPECT_EQ(s.infos[3].glyph.unicodes, U"a");
  // Marks after a two-component ligature follow its second component...
  EXPECT_EQ(s.infos[1].glyph.liga_component_pos, 1);
  EXPECT_EQ(s.infos[2].glyph.liga_component_pos, 1);
  // ...and the base after them is left alone.
  EXPECT_EQ(s.infos[3].glyph.liga_component_pos, 0);
  auto* m = std::get_if<gpos::mark_anchor>(&s.infos[1].place);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->base_index, 0u);
  EXPECT_EQ(m->base_anchor, (glyphery::layout::anchor{400, 720}));

  // Without GDEF classes every later glyph counts as a mark.
  LOAD_FIXTURE(g, "nogdef");
  auto t = shape(g, "fiff");
  ASSERT_EQ(names(g, t), (std::vector<std::string>{"f_i", "f", "f"}));
  EXPECT_EQ(t.infos[1].glyph.unicodes, U"f");
  EXPECT_EQ(t.infos[2].glyph.unicodes, U"f");
  EXPECT_EQ(t.infos[1].glyph.liga_component_pos, 1);
  EXPECT_EQ(t.infos[2].glyph.liga_component_pos, 1);
}

// The gap buffer's edits leave every record that stays whole, whether the
// buffer has a gap yet or not; records that own memory show a record
// moved onto itself (which empties a string).
TEST(ShapingEngine, GlyphBufferEditsKeepTheRecords) {
  using buffer = glyphery::glyph_buffer<std::string>;
  auto contents = [](const buffer& b) {
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) out += b[i] + ",";
    return out;
  };
  const std::vector<std::string> start{"alpha", "bravo", "charlie", "delta", "echo"};
  struct row {
    const char* what;
    std::function<void(buffer&)> edit;
    std::string expected;
  };
  const row rows[] = {
      {"first removal, gapless", [](buffer& b) { b.erase(1); }, "alpha,charlie,delta,echo,"},
      {"removal at the start", [](buffer& b) { b.erase(0); }, "bravo,charlie,delta,echo,"},
      {"removal at the end", [](buffer& b) { b.erase(4); }, "alpha,bravo,charlie,delta,"},
      {"two removals, the gap moving on", [](buffer& b) { b.erase(1); b.erase(2); }, "alpha,charlie,echo,"},
      {"removal behind the gap", [](buffer& b) { b.erase(3); b.erase(0); }, "bravo,charlie,echo,"},
      {"insertion then removal", [](buffer& b) { b.insert(2, "x-ray"); b.erase(4); }, "alpha,bravo,x-ray,charlie,echo,"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    buffer b(start);
    r.edit(b);
    EXPECT_EQ(contents(b), r.expected);
    std::string taken;
    for (const auto& s : b.take()) taken += s + ",";
    EXPECT_EQ(taken, r.expected);
  }
}

TEST(ShapingEngine, ShaperPredicates) {
  using gsub::glyph_predicate;
  using gsub::script_data;
  using sk = script_data::kind;
  auto glyph = [](sk k, std::string_view form, gsub::feature_mask mask) {
    gsub::raw_glyph g;
    g.extra_data.k = k;
    g.extra_data.form = form.empty() ? 0 : glyphery::tag::from_text(form).value();
    g.extra_data.mask = mask;
    return g;
  };
  auto indic = [&](gsub::feature_mask m) { return glyph(sk::indic, "", m); };
  auto khmer = [&](gsub::feature_mask m) { return glyph(sk::khmer, "", m); };
  const auto b = [](gsub::feature_bit x) { return gsub::bit(x); };
  struct case_ {
    const char* what;
    glyph_predicate pred;
    gsub::raw_glyph g;
    bool accepts;
  };
  const case_ cases[] = {
      {"no predicate", {}, gsub::raw_glyph{}, true},
      {"arabic same form", glyph_predicate::form_is(make("medi"), false), glyph(sk::arabic, "medi", {}), true},
      {"arabic other form", glyph_predicate::form_is(make("medi"), false), glyph(sk::arabic, "fina", {}), false},
      {"arabic every form", glyph_predicate::form_is(make("medi"), true), glyph(sk::arabic, "fina", {}), true},
      {"syriac same form", glyph_predicate::form_is(make("fin2"), false), glyph(sk::syriac, "fin2", {}), true},
      {"form on a plain glyph", glyph_predicate::form_is(make("isol"), false), gsub::raw_glyph{}, false},
      {"khmer 2 pref", glyph_predicate::khmer(2), khmer(b(gsub::pref)), true},
      {"khmer 2 without pref", glyph_predicate::khmer(2), khmer(b(gsub::blwf)), false},
      {"khmer 3 blwf", glyph_predicate::khmer(3), khmer(b(gsub::blwf)), true},
      {"khmer 4 abvf", glyph_predicate::khmer(4), khmer(b(gsub::blwf)), false},
      {"khmer 6 cfar", glyph_predicate::khmer(6), khmer(b(gsub::cfar) | b(gsub::abvf)), true},
      {"khmer 0 any", glyph_predicate::khmer(0), khmer({}), true},
      {"khmer 1 any", glyph_predicate::khmer(1), khmer({}), true},
      {"khmer 5 any", glyph_predicate::khmer(5), khmer({}), true},
      {"indic 3 rphf", glyph_predicate::indic(3), indic(b(gsub::rphf)), true},
      {"indic 3 without rphf", glyph_predicate::indic(3), indic(b(gsub::pref)), false},
      {"indic 5 pref", glyph_predicate::indic(5), indic(b(gsub::pref)), true},
      {"indic 6 blwf", glyph_predicate::indic(6), indic(b(gsub::half)), false},
      {"indic 8 half", glyph_predicate::indic(8), indic(b(gsub::half)), true},
      {"indic 9 pstf", glyph_predicate::indic(9), indic({}), false},
      {"indic 2 any", glyph_predicate::indic(2), indic({}), true},
      {"indic 4 any", glyph_predicate::indic(4), indic({}), true},
      {"indic init masked", glyph_predicate::indic_feature(make("init")), indic(b(gsub::init)), true},
      {"indic init unmasked", glyph_predicate::indic_feature(make("init")), indic(b(gsub::half)), false},
      {"indic other feature", glyph_predicate::indic_feature(make("pres")), indic({}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pred.accepts(c.g), c.accepts) << c.what;
}

TEST(ShapingEngine, LookupsActOnlyWhereThePredicateAccepts) {
  LOAD_FIXTURE(f, "context");
  auto* cache = f.font->gsub_cache();
  ASSERT_TRUE(cache);
  gsub::gsub_table t{*cache, f.font->gdef()};
  gsub::script_data half;
  half.k = gsub::script_data::kind::indic;
  half.mask = gsub::bit(gsub::half);
  auto glyphs = map_text(*f.font, U"abcx");
  glyphs[1].extra_data = half;
  glyphs[3].extra_data = half;
  gsub::buffer buf(std::move(glyphs));
  // Lookups in definition order: 0 makes alternates, 2 expands x.
  auto r = gsub::apply_lookup(t, 0, make("half"), 0, buf, 0, 4, gsub::glyph_predicate::indic(8));
  ASSERT_TRUE(r);
  r = gsub::apply_lookup(t, 2, make("half"), 0, buf, 0, *r, gsub::glyph_predicate::indic(8));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 6u);
  auto out = buf.take();
  EXPECT_EQ(f.names_of(out), (std::vector<std::string>{"a", "b.alt", "c", "a", "b", "c"}));
  // The inserted glyphs keep the shaper's data of the glyph they replace.
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(out[i].extra_data, half) << i;
  EXPECT_EQ(out[0].extra_data, gsub::script_data{});
}

TEST(ShapingEngine, NestedRecordsFollowGlyphCountChanges) {
  // Records (0, ligature a b) then (2, single): after the ligature the
  // single lands on whatever glyph now stands two unskipped glyphs after the
  // start, here the first glyph of the next word.
  LOAD_FIXTURE(f, "context");
  EXPECT_EQ(names(f, shape(f, "yabca")),
            (std::vector<std::string>{"y", "a_b", "c", "a.alt"}));
}

TEST(ShapingEngine, MultipleSubstitutionMarksDuplicates) {
  LOAD_FIXTURE(f, "context");
  auto s = shape(f, "x");
  ASSERT_EQ(names(f, s), (std::vector<std::string>{"a", "b", "c.alt"}));
  // The character stays with the first piece only, so the text layer
  // gives it back once.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.infos[i].glyph.unicodes, i == 0 ? U"x" : U"");
    EXPECT_EQ(s.infos[i].glyph.multi_subst_dup, i > 0);
  }
}

TEST(ShapingEngine, NestingBudget) {
  LOAD_FIXTURE(f, "nested");
  // Three contextual levels apply; a fourth is refused.
  EXPECT_EQ(names(f, shape(f, "cab")), (std::vector<std::string>{"c", "a.1", "b"}));
  auto deep = shape(f, "dab", gsub::feature_mask::default_mask() | gsub::bit(gsub::dlig));
  ASSERT_TRUE(deep.error);
  EXPECT_EQ(deep.error->message(), "shaping parse: limit exceeded");
}

TEST(ShapingEngine, CustomFeatureLists) {
  LOAD_FIXTURE(f, "context");
  using list = std::vector<gsub::feature_info>;
  struct custom_case {
    list features;
    const char* text;
    std::vector<std::string> expected;
  };
  const custom_case cases[] = {
      {list{{make("salt"), 2}}, "d", {"b"}},
      {list{{make("salt"), 5}}, "d", {"d"}},
      {list{{make("salt"), std::nullopt}}, "d", {"d.sc"}},
      // 'fina' looks at the last glyph only.
      {list{{make("fina"), std::nullopt}}, "aaa", {"a", "a", "a.fin"}},
      // Joiners stay with a custom list.
      {list{{make("smcp"), std::nullopt}}, "d\u200Dd", {"d.sc", ".notdef", "d.sc"}},
  };
  for (const auto& c : cases) {
    auto s = shape(f, c.text, c.features);
    EXPECT_EQ(names(f, s), c.expected) << c.text;
  }
  // ...and go with a mask.
  EXPECT_EQ(names(f, shape(f, "d\u200Dd", gsub::bit(gsub::smcp))), (std::vector<std::string>{"d.sc", "d.sc"}));
}

TEST(ShapingEngine, SmallCapitalsTest) {
  LOAD_FIXTURE(f, "context");
  auto* cache = f.font->gsub_cache();
  ASSERT_TRUE(cache);
  auto smcp = gsub::has_gsub_features(*cache, make("latn"), std::nullopt, gsub::bit(gsub::smcp));
  ASSERT_TRUE(smcp);
  EXPECT_TRUE(*smcp);
  auto both = gsub::has_gsub_features(*cache, make("latn"), std::nullopt, gsub::bit(gsub::smcp) | gsub::bit(gsub::c2sc));
  ASSERT_TRUE(both);
  EXPECT_FALSE(*both);
  // A script the font lacks falls back to DFLT.
  auto cyrl = gsub::has_gsub_features(*cache, make("cyrl"), make("SRB "), gsub::bit(gsub::smcp));
  ASSERT_TRUE(cyrl);
  EXPECT_TRUE(*cyrl);
}

TEST(ShapingEngine, FractionsOnlyOnDigitSlashDigit) {
  LOAD_FIXTURE(f, "frac");
  auto mask = gsub::feature_mask::default_mask() | gsub::bit(gsub::frac);
  struct frac_case {
    const char* text;
    std::vector<std::string> expected;
  };
  const frac_case cases[] = {
      {"1/2 2/1", {"one.f", "fraction", "two.f", "space", "two.f", "fraction", "one.f"}},
      {"12 1/2", {"one", "two", "space", "one.f", "fraction", "two.f"}},
      // The first slash has no digit before it: nothing is a fraction.
      {"a/2 1/2", {"a", "slash", "two", "space", "one", "slash", "two"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(f, shape(f, c.text, mask)), c.expected) << c.text;
}

TEST(ShapingEngine, BadNestedRangeIsAnErrorAndMissingGlyphsAreReset) {
  LOAD_FIXTURE(f, "bounds");
  auto glyphs = map_text(*f.font, U"zabc");
  glyphs[0].glyph_index = 999;  // not in the font
  auto r = f.font->shape(make("latn"), std::nullopt, true, default_mask(), glyphs);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message(), "shaping parse: invalid value");
  // The records still come back, none lost.
  EXPECT_EQ(f.names_of(r.infos), (std::vector<std::string>{".notdef", "abc"}));
  EXPECT_EQ(r.infos[0].glyph.unicodes, U"z");

  // The reset after an error keeps the characters of the glyph it replaces.
  auto* cache = f.font->gsub_cache();
  ASSERT_TRUE(cache);
  auto e = gsub::shape_gsub(0, *cache, f.font->gdef(), make("latn"), std::nullopt, default_mask(),
                            f.font->num_glyphs(), glyphs);
  ASSERT_TRUE(e);
  EXPECT_EQ(glyphs[0].glyph_index, 0);
  EXPECT_EQ(glyphs[0].unicodes, U"z");
  EXPECT_FALSE(glyphs[0].origin.is_char);
}

TEST(ShapingEngine, GrowthCap) {
  LOAD_FIXTURE(f, "bounds");
  // Forty glyphs from one: 100 letters grow to 4,000 glyphs, under the cap.
  EXPECT_EQ(shape(f, std::string(100, 'm')).infos.size(), 4000u);
  auto big = shape(f, std::string(10000, 'm'));
  ASSERT_TRUE(big.error);
  EXPECT_EQ(big.error->message(), "shaping parse: limit exceeded");
}

TEST(ShapingEngine, PathologicalRunsStayLinear) {
  auto timed = [](auto&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // A quadratic pass over these runs would take minutes.
  LOAD_FIXTURE(f, "nogdef");
  std::string ligatures;
  for (int i = 0; i < 500000; ++i) ligatures += "fi";
  shape_out s;
  double t = timed([&] { s = shape(f, ligatures); });
  ASSERT_FALSE(s.error);
  EXPECT_EQ(s.infos.size(), 500000u);
  EXPECT_LT(t, 20.0);

  LOAD_FIXTURE(m, "marks");
  std::string marks = "a";
  for (int i = 0; i < 100000; ++i) marks += "\u0301";
  t = timed([&] { s = shape(m, marks); });
  ASSERT_FALSE(s.error);
  EXPECT_EQ(s.infos.size(), 100001u);
  EXPECT_LT(t, 20.0);
  // The first mark sits on the letter, each later one on the mark before it.
  EXPECT_EQ(std::get<gpos::mark_anchor>(s.infos[1].place).base_index, 0u);
  EXPECT_EQ(std::get<gpos::mark_anchor>(s.infos[500].place).base_index, 499u);
}

TEST(ShapingEngine, LigaturesInContextualRulesWithoutGdef) {
  LOAD_FIXTURE(f, "nogdef_context");
  // Every glyph after a ligature takes its last component's index until a
  // later ligature restarts the count; a duplicate inserted afterwards starts
  // at 0, the glyph it copies keeps its index.
  struct case_ {
    const char* text;
    std::vector<std::string> glyphs;
    std::vector<uint16_t> positions;
  };
  const case_ cases[] = {
      {"ffiafib", {"f_f_i", "a", "f_i", "b"}, {0, 2, 2, 1}},
      {"fixb", {"f_i", "a", "b", "b"}, {0, 1, 0, 1}},
      {"xfia", {"a", "b", "f_i", "a"}, {0, 0, 0, 1}},
      {"abx", {"a", "b", "a", "b"}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto s = shape(f, c.text);
    ASSERT_EQ(names(f, s), c.glyphs) << c.text;
    std::vector<uint16_t> pos;
    for (const auto& i : s.infos) pos.push_back(i.glyph.liga_component_pos);
    EXPECT_EQ(pos, c.positions) << c.text;
  }

  // Each ligature marks the rest of the run; done per ligature as it forms,
  // this run would take minutes of CPU time.
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "fi";
  text += "b";
  auto t0 = std::clock();
  auto s = shape(f, text);
  double cpu = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
  ASSERT_FALSE(s.error);
  ASSERT_EQ(s.infos.size(), 300001u);
  EXPECT_EQ(s.infos[1].glyph.liga_component_pos, 1);
  EXPECT_EQ(s.infos.back().glyph.liga_component_pos, 1);
  EXPECT_LT(cpu, 10.0);
}

TEST(ShapingEngine, KerningSwitch) {
  LOAD_FIXTURE(f, "liga");
  auto on = shape(f, "av", default_mask(), true);
  auto off = shape(f, "av", default_mask(), false);
  EXPECT_EQ(on.infos[0].kerning, -80);
  EXPECT_EQ(off.infos[0].kerning, 0);
}

TEST(ShapingEngine, ComplexScriptsTakeTheirShapers) {
  LOAD_FIXTURE(f, "liga");
  // The Indic shaper refuses an empty run; the other scripts' shapers leave
  // a font without their script alone.
  auto r = f.font->shape(make("deva"), std::nullopt, true, default_mask(), {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message(), "indic shaping: empty buffer");
  for (const char* s : {"arab", "syrc", "khmr", "thai", "lao ", "deva"}) {
    char t[5] = {s[0], s[1], s[2], s[3], 0};
    auto shaped = f.font->shape(make(t), std::nullopt, true, default_mask(), map_text(*f.font, U"fi"));
    EXPECT_FALSE(shaped.error) << s;
  }
  // A custom list is applied for every script, and a second-version Indic
  // tag takes the mask path.
  std::vector<gsub::feature_info> liga{{make("liga"), std::nullopt}};
  EXPECT_EQ(f.names_of(f.font->shape(make("arab"), std::nullopt, true, liga, map_text(*f.font, U"fi")).infos),
            (std::vector<std::string>{"f_i"}));
  EXPECT_FALSE(f.font->shape(make("dev2"), std::nullopt, true, default_mask(), map_text(*f.font, U"fi")).error);
}

// A pass skips the glyphs outside a lookup's first-glyph set without asking
// its subtables, and a run outside the union of a list's or plan's sets
// skips all its lookups. Over the fixture fonts the records come out the
// same when every lookup's set holds every glyph, so nothing is skipped: a
// set that misses a glyph a subtable acts at shows here. Some texts hold no
// glyph any default lookup acts at, or only past their first glyph, or only
// at a lookup late in its list.
// The substitution driver keeps the list it chose last: asked in turn for
// masks with and without ligatures, and for a script the font has no
// system for, each run must take its own list.
TEST(ShapingEngine, EachMaskTakesItsOwnLookups) {
  LOAD_FIXTURE(f, "liga");
  const gsub::feature_request none = gsub::feature_mask{};
  const std::vector<std::string> joined{"f_i"}, apart{"f", "i"};
  struct turn {
    glyphery::tag::tag script;
    const gsub::feature_request* request;
    const std::vector<std::string>* expected;
  };
  const gsub::feature_request all = default_mask();
  const turn turns[] = {
      {make("latn"), &all, &joined}, {make("latn"), &none, &apart}, {make("latn"), &all, &joined},
      {make("latn"), &all, &joined}, {make("grek"), &all, &joined}, {make("latn"), &none, &apart},
  };
  for (std::size_t i = 0; i < std::size(turns); ++i) {
    auto r = f.font->shape(turns[i].script, std::nullopt, true, *turns[i].request, map_text(*f.font, U"fi"));
    ASSERT_FALSE(r.error) << i;
    EXPECT_EQ(f.names_of(r.infos), *turns[i].expected) << i;
  }
}

TEST(ShapingEngine, FirstGlyphSkipChangesNothing) {
  namespace layout = glyphery::layout;
  struct skip_case {
    const char* font;
    glyphery::tag::tag script;
    std::vector<std::string> texts;
  };
  const skip_case cases[] = {
      {"liga", make("latn"), {"ffi", "flaffi", "ava vava", "f\u0301i", "ii", "iav", "iif"}},
      {"context", make("latn"), {"ad", "aad", "xb", "bcac", "yabc", "xd", "dd", "zx", "zdbc"}},
      {"marks", make("latn"), {"a\u0301\u0300fi\u0323", "b\u0323\u0301", "fi\u0301", "ab", "ba\u0301"}},
      {"nested", make("latn"), {"cab", "ab", "dab"}},
      {"arabic", make("arab"), {"\u0628\u0628\u0628", "\u0628\u0627\u0628", "\u0628\u064E\u0628", "\u0643\u0628"}},
  };
  using record = std::tuple<uint16_t, std::u32string, uint16_t, bool, gpos::placement, int16_t, bool>;
  auto shape_with = [](glyphery::shaping_font::font& font, glyphery::tag::tag script, const std::string& text) {
    auto r = font.shape(script, std::nullopt, true, default_mask(), map_text(font, u32(text)));
    std::vector<record> out;
    for (const auto& i : r.infos)
      out.emplace_back(i.glyph.glyph_index, i.glyph.unicodes, i.glyph.liga_component_pos, i.glyph.multi_subst_dup,
                       i.place, i.kerning, i.is_mark);
    return std::pair(r.error ? r.error->message() : std::string(), out);
  };
  auto hold_every_glyph = [](auto& lookups) {
    for (auto& l : lookups) {
      if (!l) continue;
      auto copy = std::make_shared<std::remove_cvref_t<decltype(*l)>>(*l);
      copy->firsts.words.assign(65536 / 64, ~uint64_t{0});
      l = copy;
    }
  };
  for (const auto& c : cases) {
    LOAD_FIXTURE(f, c.font);
    // A font of its own: the fixture's is shared with the other tests.
    std::ifstream in(f.path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    auto opened = glyphery::shaping_font::font::open(bytes);
    ASSERT_TRUE(opened) << c.font;
    auto& unskipped = **opened;
    if (layout::table_cache* gsub = unskipped.gsub_cache(); gsub && gsub->layout_table.lookups) {
      for (size_t i = 0; i < gsub->layout_table.lookups->lookup_offsets.size(); ++i)
        (void)layout::fetch_subst_lookup(*gsub->layout_table.lookups, *gsub, i);
      hold_every_glyph(gsub->subst_lookups);
    }
    if (layout::table_cache* gpos = unskipped.gpos_cache(); gpos && gpos->layout_table.lookups) {
      for (size_t i = 0; i < gpos->layout_table.lookups->lookup_offsets.size(); ++i)
        (void)layout::fetch_pos_lookup(*gpos->layout_table.lookups, *gpos, i);
      hold_every_glyph(gpos->pos_lookups);
    }
    for (const auto& text : c.texts)
      EXPECT_EQ(shape_with(*f.font, c.script, text), shape_with(unskipped, c.script, text)) << c.font << " " << text;
  }
}

}  // namespace
}  // namespace zelvar::shaping_test
