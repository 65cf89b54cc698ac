/*
 * Follows a font request from @font-face rules to a mapped glyph: rules are gathered into family
 * records, a request names families, and mapping a character loads a face and gives it a number.
 * Rules are added to the job's font context, so what a test sees depends on the order of its
 * calls, above all around finishing and resetting the font faces. Other tests here cover the
 * request cache, synthetic styles, glyphs chosen by index and the table of substitute characters.
 * Many requests end in "zelvar-no-fallback", which keeps the default serif family from being added
 * and answering in place of the faces under test.
 */
#include <gtest/gtest.h>

#include "font_job.h"
#include "fonts/font_context.h"
#include "fonts/glyph_cp1252.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "support/pinned_fonts.h"
#include "support/raised.h"

namespace zelvar::fonts {
namespace {

namespace cf = css::fonts;
using test::dejavu_sans_file;
using test::dejavu_serif_file;
using test::font_job;
using test::rule;
using test::url;

// The name comes from the loaded font file, not from the @font-face rule, so it tells which source
// really served the character.
std::string family_of(const raw_glyph& r) { return r.font.font->data->info().family_name; }

cf::font_props props_of(std::vector<std::string> families, std::int64_t weight = 400,
                        cf::font_style style = cf::font_style::normal) {
  cf::font_props p;
  p.family = std::move(families);
  p.weight.value = weight;
  p.style = style;
  return p;
}

// Family names are matched without regard to case, so the three spellings make one family. The two
// upright rules have equal descriptors and share a record, while the italic one gets its own.
// Records and the rules inside them run newest first: the italic record comes before the upright
// one, and the second range before the first.
TEST(FamilyMap, EqualDescriptorsGatherNewestFirst) {
  font_job job(false, false);
  auto low = rule("Body", {url(dejavu_serif_file)});
  low.unicode_range = unicode_range::unicode_range{{0x0, 0xFF}};
  auto high = rule("BODY", {url(dejavu_sans_file)});
  high.unicode_range = unicode_range::unicode_range{{0x100, 0x24F}};
  auto italic = rule("body", {url(dejavu_sans_file)}, 400, cf::font_style::italic);
  font_request::add_font_face_rules(job.f, {low, high, italic});

  const auto& records = font_request::family_records(job.f, "bOdY");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].desc.style, cf::font_style::italic);
  ASSERT_EQ(records[1].rules.size(), 2u);
  EXPECT_EQ(records[1].rules[0].filter.unicode_range, high.unicode_range);
  EXPECT_EQ(records[1].rules[1].filter.unicode_range, low.unicode_range);
  // Only the exact spelling "serif" marks the default family's faces.
  EXPECT_FALSE(records[1].desc.fallback);
  font_request::add_font_face_rule(job.f, rule("serif", {url(dejavu_serif_file)}));
  // The different weight gives this rule a record of its own. Being newer it stands at index 0,
  // and the exact spelling at index 1.
  font_request::add_font_face_rule(job.f, rule("Serif", {url(dejavu_serif_file)}, 700));
  const auto& serif = font_request::family_records(job.f, "serif");
  ASSERT_EQ(serif.size(), 2u);
  EXPECT_FALSE(serif[0].desc.fallback);
  EXPECT_TRUE(serif[1].desc.fallback);
}

// The fragment counts faces from 1 and the result from 0, so "#3" gives 2. Zero, a negative
// number, text or no fragment at all give face 0. The fragment is percent-decoded before it is
// read: "%32" is the digit 2 and gives face 1.
TEST(FamilyMap, FragmentsNameTheFaceOfACollection) {
  const std::pair<const char*, int> cases[] = {{"/f.ttc#3", 2}, {"/f.ttc#1", 0}, {"/f.ttc#0", 0}, {"/f.ttc#x", 0},
                                               {"/f.ttc", 0},   {"/f.ttc#%32", 1}, {"/f.ttc#-2", 0}};
  for (auto [text, index] : cases)
    EXPECT_EQ(font_request::face_index_of_fragment(resource::locator::parse_absolute(std::string("file://") + text)),
              index)
        << text;
}

// Both families name the same file, so they share one loaded font, one id and one "used font" log
// line, even though the requests and characters differ.
TEST(FamilyMap, OneCellPerFaceAndOneNumberPerFont) {
  font_job job(false, false, log::verbosity_base::verbose);
  font_request::add_font_face_rules(job.f, {rule("A", {url(dejavu_serif_file)}), rule("B", {url(dejavu_serif_file)})});
  auto a = job.map(*job.request({"A"}), 'x');
  auto b = job.map(*job.request({"B"}), 'y');
  EXPECT_EQ(a.font, b.font);
  EXPECT_EQ(a.font.font->id, 1);
  EXPECT_EQ(job.count("used font: DejaVu Serif"), 1) << job.err->text();
  // Subfonts and later fonts draw from the same counter.
  EXPECT_EQ(next_font_id(job.f), 2);
  ASSERT_EQ(used_fonts_in_order(job.f).size(), 1u);
  auto records = used_font_records(job.f);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 1);
  EXPECT_EQ(records[0].display_name, "DejaVu Serif, Book");
}

TEST(FamilyMap, FontFaceRulesHideTheInstalledFamily) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true, false);
  font_request::add_font_face_rule(job.f, rule("DejaVu Sans", {url(dejavu_serif_file)}));
  const auto& records = font_request::family_records(job.f, "dejavu sans");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].desc.origin, font_desc::font_desc_origin::font_desc_origin_font_face);
  // The request asks for DejaVu Sans by name, and the answer from the serif file shows that the
  // rule was used and not the installed face.
  EXPECT_EQ(family_of(job.map(*job.request({"DejaVu Sans"}), 'A')), "DejaVu Serif");
  // local() of a family the rules define reaches no installed face.
  font_request::add_font_face_rule(job.f, rule("Local", {cf::src::local{"DejaVu Sans"}}));
  // With the default family shut out, the failed local() source leaves the request no face at all,
  // so mapping raises.
  auto req = job.request({"Local", "zelvar-no-fallback"});
  EXPECT_EQ(test_support::raised_by([&] { job.map(*req, 'A'); }), "Unable to find any available fonts.");
  // The family lookups above share a single fontconfig listing.
  EXPECT_EQ(fontconfig_calls(job.f), 1);
}

TEST(FamilyMap, ResetForgetsTheDocumentsFamilies) {
  font_job job(false, false);
  font_request::add_font_face_rule(job.f, rule("Default", {url(dejavu_serif_file)}));
  // Finishing marks the state that a later reset goes back to. Rules added before this call
  // survive the reset, and rules added after it are dropped. The returned context has to replace
  // the old one.
  job.f = font_request::finish_font_faces(job.f);
  font_request::add_font_face_rule(job.f, rule("Doc", {url(dejavu_sans_file)}));
  auto before = job.request({"Doc"});
  EXPECT_EQ(font_request::family_records(job.f, "doc").size(), 1u);
  font_request::reset_font_faces(job.f);
  EXPECT_TRUE(font_request::family_records(job.f, "doc").empty());
  EXPECT_EQ(font_request::family_records(job.f, "default").size(), 1u);
  // The reset also forgets earlier requests: the same family list now gives a different request.
  EXPECT_NE(job.request({"Doc"}), before);
  // An image's copy starts from the default state and adds rules apart.
  auto image = copy_for_image(job.f);
  font_request::add_font_face_rule(image, rule("Svg", {url(dejavu_sans_file)}));
  EXPECT_EQ(font_request::family_records(image, "svg").size(), 1u);
  EXPECT_TRUE(font_request::family_records(job.f, "svg").empty());
}

// Family A leads to B, and B's first source leads back to A, whose only source is B again. That
// second step to "B" is the cycle: it is warned about once and skipped, and the search goes on to
// B's next source, the serif file.
TEST(Matching, RedirectCyclesWarnOnceAndFallThrough) {
  font_job job(false, false);
  font_request::add_font_face_rules(
      job.f, {rule("A", {cf::src::zelvar_lookup{"B"}}), rule("B", {cf::src::zelvar_lookup{"A"}, url(dejavu_serif_file)})});
  auto r = job.map(*job.request({"A", "zelvar-no-fallback"}), 'A');
  EXPECT_EQ(family_of(r), "DejaVu Serif");
  EXPECT_EQ(job.count("warning: cyclic @font-face redirect to \"B\""), 1) << job.err->text();
}

TEST(Matching, LanguageFiltersAndUnloadableFaces) {
  font_job job(false, false);
  auto ja = rule("L", {url("/nonexistent/missing.ttf"), url(dejavu_sans_file)});
  ja.lang = cf::font_lang_set{{*language_tag::from_string("ja")}};
  font_request::add_font_face_rules(job.f, {ja, rule("M", {url(dejavu_serif_file)})});
  auto props = props_of({"L", "M", "zelvar-no-fallback"});
  // Without a language the rule limited to Japanese does not apply, so L is passed over and M
  // answers.
  auto none = font_request::get_font_req(job.f, props, std::nullopt);
  EXPECT_EQ(family_of(job.map(*none, 'A')), "DejaVu Serif");
  auto japanese = font_request::get_font_req(job.f, props, language_tag::from_string("ja"));
  EXPECT_EQ(family_of(job.map(*japanese, 'A')), "DejaVu Sans");
  // A second character goes through the same rule, which would try the missing file again if its
  // failure were not remembered.
  EXPECT_EQ(family_of(job.map(*japanese, 'B')), "DejaVu Sans");
  // The missing file is reported once, when its cell is first tried.
  EXPECT_EQ(job.count("/nonexistent/missing.ttf"), 1) << job.err->text();
}

// The family has one upright face of weight 400. Asking for 700 or for italic gets that face with
// a synthetic style, but oblique is not synthesised.
TEST(Matching, SyntheticStyles) {
  font_job job(false, false);
  font_request::add_font_face_rule(job.f, rule("R", {url(dejavu_serif_file)}));
  auto bold = job.map(*job.request({"R"}, 700), 'A');
  EXPECT_TRUE(bold.glyph.fake_bold);
  EXPECT_FALSE(bold.glyph.fake_italic);
  auto italic = job.map(*job.request({"R"}, 400, cf::font_style::italic), 'A');
  EXPECT_TRUE(italic.glyph.fake_italic);
  EXPECT_FALSE(job.map(*job.request({"R"}, 400, cf::font_style::oblique), 'A').glyph.fake_italic);
  set_artificial_fonts(job.f, false);
  // Weight 800 has not been requested before, so this does not reuse the request made for 700
  // while synthetic styles were still on.
  EXPECT_FALSE(job.map(*job.request({"R"}, 800), 'A').glyph.fake_bold);
}

TEST(Requests, DefaultFamilyCacheAndLog) {
  // "serif" is added unless the list already has it or has "zelvar-no-fallback". The comparison is
  // exact, so "Serif" does not count and still gets "serif" after it.
  EXPECT_EQ(add_default_family({"Georgia", "serif"}), (cf::font_family{"Georgia", "serif"}));
  EXPECT_EQ(add_default_family({"Georgia"}), (cf::font_family{"Georgia", "serif"}));
  EXPECT_EQ(add_default_family({"Body", "zelvar-no-fallback"}), (cf::font_family{"Body", "zelvar-no-fallback"}));
  EXPECT_EQ(add_default_family({"Serif"}), (cf::font_family{"Serif", "serif"}));

  font_job job(false, false, log::verbosity_base::debug);
  auto p = props_of({"A", "B"}, 550, cf::font_style::italic);
  p.stretch = cf::font_stretch::condensed;
  p.variant_caps = cf::font_variant_caps::small_caps;
  auto first = font_request::get_font_req(job.f, p, std::nullopt);
  // Equal properties return the same request, and the log line is written only when the request is
  // first made. Kerning is part of the key, so changing it alone gives another request.
  EXPECT_EQ(font_request::get_font_req(job.f, p, std::nullopt), first);
  EXPECT_EQ(job.count("font request: 550 italic condensed small-caps A, B"), 1) << job.err->text();
  auto other = p;
  other.kerning = cf::font_kerning::font_kerning_none;
  EXPECT_NE(font_request::get_font_req(job.f, other, std::nullopt), first);
  EXPECT_EQ(first->props.family, (cf::font_family{"A", "B"}));

  EXPECT_EQ(first->lang_tag, 0x44464C54u);  // DFLT
  EXPECT_EQ(font_request::get_font_req(job.f, p, language_tag::from_string("qqq"))->lang_tag, 0x44464C54u);
  // The tag packs four ASCII letters, first letter in the highest byte, padded with a space: 44 45
  // 55 20 is "DEU ". A language without a tag of its own, such as "qqq", gets the same default as
  // no language.
  EXPECT_EQ(font_request::get_font_req(job.f, p, language_tag::from_string("de"))->lang_tag, 0x44455520u);
  // The language is part of the key: each is found again as its own request.
  auto german = font_request::get_font_req(job.f, p, language_tag::from_string("de"));
  EXPECT_EQ(font_request::get_font_req(job.f, p, language_tag::from_string("de")), german);
  EXPECT_NE(german, first);
  EXPECT_NE(font_request::get_font_req(job.f, p, language_tag::from_string("qqq")), german);
  EXPECT_EQ(font_request::get_font_req(job.f, p, std::nullopt), first);
}

TEST(Mapping, JoinersSoftHyphensAndSelectors) {
  font_job job(false, false);
  font_request::add_font_face_rule(job.f, rule("R", {url(dejavu_serif_file)}));
  auto req = job.request({"R", "zelvar-no-fallback"});
  auto space = job.map(*req, ' ');
  // The non-joiner is drawn with the space's glyph but keeps its own character, so the text behind
  // the glyph stays as written. A soft hyphen gives no glyph at all.
  auto zwnj = job.map(*req, 0x200C);
  EXPECT_EQ(zwnj.glyph.glyph_index, space.glyph.glyph_index);
  EXPECT_EQ(zwnj.glyph.unicodes, std::u32string(1, 0x200C));
  EXPECT_TRUE(glyph_mapping::map_char(log::internal{}, job.f, *req, false, 0xAD).empty());
  auto a = glyph_mapping::map_char(log::internal{}, job.f, *req, false, 'A');
  ASSERT_EQ(a.size(), 1u);
  EXPECT_GT(a[0].base_glyph->glyph.hori_advance, 0.5);
  // An emoji form nobody has is retried in text form, silently.
  auto flagged = job.map(*req, 'A' | 0x2000000);
  EXPECT_EQ(flagged.glyph.glyph_index, job.map(*req, 'A').glyph.glyph_index);
  EXPECT_FALSE(job.logged("warning")) << job.err->text();
}

TEST(Mapping, GlyphByIndexTestsTheIndexOnEveryPath) {
  font_job job(false, false);
  font_request::add_font_face_rules(
      job.f, {rule("R", {url(dejavu_serif_file)}), rule("S", {url(dejavu_serif_file)}),
              rule("Redirected", {cf::src::zelvar_lookup{"R"}})});
  // An unloaded face and an index it lacks: no used font is made.
  EXPECT_FALSE(glyph_by_index(job.f, *job.request({"R"}), 60000).has_value());
  // 70000 does not fit in 16 bits and would turn into 4464 if it were cut down, so this case is
  // apart from 60000, which fits but lies past the font's last glyph.
  EXPECT_FALSE(glyph_by_index(job.f, *job.request({"R"}), 70000).has_value());
  EXPECT_TRUE(used_fonts_in_order(job.f).empty());
  auto g = glyph_by_index(job.f, *job.request({"R"}), 36);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->base_glyph->glyph.index, 36u);
  EXPECT_EQ(used_fonts_in_order(job.f).size(), 1u);
  // Now used: the index is still tested.
  EXPECT_FALSE(glyph_by_index(job.f, *job.request({"S"}), 60000).has_value());
  // Glyph lookup by index does not follow a redirect to another family: R has glyph 36, yet the
  // redirected family gives nothing.
  EXPECT_FALSE(glyph_by_index(job.f, *job.request({"Redirected"}), 36).has_value());
}

// Each call takes a single step. 0x96 gives U+2013, and only a further call turns U+2013 into the
// hyphen U+002D. 0x81 and 0x8D have no meaning in Windows-1252 and so have no substitute, unlike
// their neighbours.
TEST(Substitutes, OneStepLookAlikes) {
  const std::pair<char32_t, std::optional<char32_t>> cases[] = {
      {0x96, 0x2013},   {0x80, 0x20AC},   {0x92, 0x2019},   {0x9F, 0x178},  {0x81, std::nullopt},
      {0x8D, std::nullopt}, {0x2013, 0x2D}, {0x2014, 0x2013}, {0x212B, 0xC5}, {0xFFFD, 0x25A1},
      {0x2666, 0x2022}, {0x41, std::nullopt}, {0x7F, std::nullopt}, {0xA0, std::nullopt}};
  for (auto [c, want] : cases) EXPECT_EQ(glyph_cp1252::substitute_char(c), want) << codepoint::to_u_plus(c);
}

}  // namespace
}  // namespace zelvar::fonts
