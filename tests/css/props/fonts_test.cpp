/*
 * Checks the font properties from single longhands through the shorthands to whole @font-face
 * rules. Most tests parse a CSS text and compare the result with a value built by hand, while
 * accepts only asks whether a text is taken or refused. The families and face_of helpers unwrap a
 * result and record a failure if it has the wrong form, so the calling test goes on with an empty
 * value. The last tests cover very long lists and the ordering of line heights that hold NaN. No
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "css/props/fonts.h"
#include "css/props/propnames.h"
#include "support/css_value.h"

namespace zelvar::css::fonts {
namespace {

using css::testing::parse;

template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  // Compares acceptance alone; tests that care about the parsed value check it separately.
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

font_family families(std::string_view text) {
  auto f = parse_font_family(parse(text));
  // An attr() expression parses successfully but holds no list yet, so it counts as a failure here
  // just like a refusal.
  if (!f || !std::holds_alternative<spec_font_family::computed>(f->v)) {
    ADD_FAILURE() << "no family list: " << text;
    return {};
  }
  return std::get<spec_font_family::computed>(f->v).value;
}

TEST(FontFamily, Lists) {
  // Unquoted words up to the next comma are joined with single spaces into one family name.
  EXPECT_EQ(families("Times New Roman, serif"), (font_family{"Times New Roman", "serif"}));
  EXPECT_EQ(families("'Font A', Font B"), (font_family{"Font A", "Font B"}));
  // Integers inside a name are written back from their value, so the leading zero is lost.
  EXPECT_EQ(families("Font 07"), (font_family{"Font 7"}));
  EXPECT_EQ(families("3 Font -2"), (font_family{"3 Font -2"}));
  // A family is either one string or a run of words and integers, never a mix, and an empty place
  // between commas refuses the whole list.
  accepts(parse_font_family, {{"'A' B", false}, {"A,", false}, {"Font 1.5", false}, {"'A' 'B'", false},
                              {", A", false}, {"A,,B", false}, {"A / B", false}, {"url(x)", false}});
  using S = spec_font_family;
  const auto e = std::get<S::expr>(parse_font_family(parse("attr(data-font)"))->v).value;
  // Without a written fallback, attr() falls back to the family serif.
  EXPECT_EQ(e.attr_fallback.get(), S(S::computed{{"serif"}}));
  accepts(parse_font_family, {{"attr(data-font string)", false}, {"attr(data-font font-family, 3)", false}});
}

TEST(FontLonghands, Forms) {
  // Weights run from 1 to 1000 with both ends included. calc() is accepted when it yields a plain
  // number, as 100 * 4 does, and refused when it yields a length.
  accepts(parse_font_weight, {{"0", false}, {"1001", false}, {"-400", false}, {"1", true}, {"1000", true},
                              {"Bold", false}, {"50%", false}, {"calc(100 * 4)", true}, {"calc(1px)", false}});
  using W = spec_font_weight;
  EXPECT_EQ(*parse_font_weight(parse("bold")), W(W::computed{font_weight{700}}));
  EXPECT_EQ(*parse_font_weight(parse("normal")), W(W::computed{font_weight{400}}));
  // The fraction is cut off, not rounded, so 450.7 becomes 450 and not 451.
  EXPECT_EQ(*parse_font_weight(parse("450.7")), W(W::computed{font_weight{450}}));
  // oblique is stored as italic, so the two cannot be told apart after parsing; an angle is
  // refused.
  EXPECT_EQ(parse_font_style(parse("oblique")), font_style::italic);
  accepts(parse_font_style, {{"oblique 10deg", false}, {"Italic", false}});
  // Zero needs no unit but any other bare number does. calc(1em + 10%) mixes a length with a
  // percentage and is allowed, while calc(2) is a plain number and is not.
  accepts(parse_font_size, {{"-1pt", false}, {"-5%", false}, {"0", true}, {"12", false}, {"calc(1em + 10%)", true},
                            {"calc(2)", false}, {"larger", true}, {"Medium", false}});
  accepts(parse_font_stretch, {{"condensed", true}, {"wider", true}, {"50%", false}});
  accepts(parse_line_height, {{"0", true}, {"-1", false}, {"calc(90deg)", false}, {"calc(1em + 10%)", true},
                              {"150%", true}, {"-1px", false}, {"none", true}, {"Normal", false}});
  using L = spec_line_height;
  // A bare 0 is read as a number, that is a multiple of the font size, and not as a zero length.
  EXPECT_EQ(*parse_line_height(parse("0")), L(L::computed{line_height(lh::number{0})}));
}

TEST(FontVariants, KeywordSets) {
  // Two keywords that set the same ligature group contradict each other and refuse the value, as
  // does combining normal with none.
  accepts(parse_font_variant_ligatures, {{"common-ligatures no-common-ligatures", false}, {"normal none", false}});
  // The expected set starts from the defaults because a keyword changes its own group only and the
  // others keep their default.
  ligatures_set l = default_ligatures_set();
  l.common_ligatures = false;
  l.historical_ligatures = true;
  EXPECT_EQ(*parse_font_variant_ligatures(parse("no-common-ligatures historical-ligatures")), font_variant_ligatures(l));
  // A keyword may not be repeated, even though the second one would change nothing.
  accepts(parse_font_variant_numeric, {{"lining-nums oldstyle-nums", false}, {"ordinal ordinal", false}});
  numeric_set n = default_numeric_set();
  n.ordinal = n.slashed_zero = true;
  n.spacing = numeric_spacing::numeric_spacing_tabular_nums;
  EXPECT_EQ(*parse_font_variant_numeric(parse("ordinal slashed-zero tabular-nums")), font_variant_numeric(n));
}

TEST(FontVariants, OpenTypeFeatures) {
  // The flag after the feature list is kerning: zelvar-no-kerning turns it off, and it must follow
  // the list. The item liga0 splits into the tag liga and the value 0, whereas smcp has no tail
  // and so no value.
  EXPECT_EQ(*parse_font_variant_opentype(parse("zelvar-opentype(smcp, liga0) zelvar-no-kerning")),
            font_variant_opentype(zelvar_opentype{{{"smcp", std::nullopt}, {"liga", 0}}, false}));
  accepts(parse_font_variant_opentype,
          {{"zelvar-no-kerning zelvar-opentype(smcp)", false}, {"zelvar-opentype(1.5)", false},
           {"zelvar-opentype('liga')", false}, {"zelvar-opentype()", true}, {"zelvar-opentype(ss02(1))", true}});
  // A name is cut after four characters, and the rest becomes the value if it reads as a signed
  // 64-bit integer: ss021 is the tag ss02 with value 1. If the rest is no integer, as in "ss02-",
  // the whole name stays the tag. The cv01 rows sit on both ends of the range, and one past the
  // maximum falls back to the whole name. The value may also be given in parentheses.
  const struct {
    const char* item;
    feature f;
  } rows[] = {
      {"liga", {"liga", std::nullopt}},   {"ss021", {"ss02", 1}},      {"kern-1", {"kern", -1}},
      {"salt2", {"salt", 2}},             {"swsh12", {"swsh", 12}},    {"ss01", {"ss01", std::nullopt}},
      {"ss02-", {"ss02-", std::nullopt}},
      {"cv019223372036854775807", {"cv01", INT64_MAX}},
      {"cv01-9223372036854775808", {"cv01", INT64_MIN}},
      // Past 64 bits the tail is no integer, so the whole name is the tag.
      {"ss0299999999999999999999", {"ss0299999999999999999999", std::nullopt}},
      {"cv019223372036854775808", {"cv019223372036854775808", std::nullopt}},
      {"ss03(4)", {"ss03", 4}},
  };
  for (const auto& r : rows) {
    auto f = parse_feature_list(std::vector<value>{parse(r.item)});
    ASSERT_TRUE(f) << r.item;
    EXPECT_EQ(f->at(0), r.f) << r.item;
  }
}

TEST(FontShorthand, Components) {
  auto f = parse_canvas_font(parse("italic bold 12pt/1.5 Georgia, serif"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->props.style.parsed, font_style::italic);
  // Each longhand records whether it was written or filled in; stretch, which the text leaves out,
  // is marked implied below with normal as its source.
  EXPECT_EQ(f->props.style.type, value_type::specified);
  EXPECT_EQ(f->props.weight.parsed, spec_font_weight(spec_font_weight::computed{font_weight{700}}));
  EXPECT_EQ(f->line_height.parsed, spec_line_height(spec_line_height::computed{line_height(lh::number{1.5})}));
  EXPECT_EQ(std::get<spec_font_family::computed>(f->props.family.parsed.v).value, (font_family{"Georgia", "serif"}));
  EXPECT_EQ(f->props.stretch.type, value_type::implied);
  EXPECT_EQ(f->props.stretch.source, value(values::ident{"normal"}));

  // Up to four optional parts may come before the size, in any order but each at most once. Four
  // normals therefore pass and five do not, and bold 700 fails because both words are weights.
  // Size and family are required, and a slash must be followed by a valid line height.
  accepts(parse_font_shorthand_props,
          {{"12pt serif", true}, {"12pt", false}, {"12pt/1.5", false}, {"12pt / serif", false}, {"12pt serif /", false},
           {"normal normal normal normal 12pt serif", true}, {"normal normal normal normal normal 12pt serif", false},
           {"italic oblique 12pt serif", false}, {"bold 700 12pt serif", false}, {"700 12pt serif", true},
           {"100% serif", true}, {"larger serif", true}, {"condensed small-caps 12pt serif", true},
           {"caption", false}, {"12pt/-1 serif", false}});
  auto p = parse_font_shorthand_props(parse("oblique 12pt serif"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->props.style, font_style::italic);
  // Kerning has no place in the shorthand text, yet the result still carries its initial value.
  EXPECT_EQ(p->props.kerning, font_kerning::font_kerning_auto);
  EXPECT_EQ(p->props.variant_ligatures, font_variant_ligatures(font_variant_ligatures_normal{}));
}

TEST(FontVariantShorthand, Forms) {
  const auto v = [](std::string_view text) { return *parse_font_variant_shorthand(parse(text)); };
  // none switches the ligatures off but leaves the other variants at normal.
  EXPECT_EQ(v("none").ligatures, font_variant_ligatures(ligatures_none{}));
  EXPECT_EQ(v("none").numeric, font_variant_numeric(font_variant_numeric_normal{}));
  EXPECT_EQ(v("small-caps").caps, font_variant_caps::small_caps);
  // A value made of keywords gives ligatures and numerals their default sets, not the separate
  // normal alternative that none gives for numerals.
  EXPECT_EQ(v("small-caps").ligatures, font_variant_ligatures(default_ligatures_set()));
  EXPECT_EQ(v("small-caps").numeric, font_variant_numeric(default_numeric_set()));
  accepts(parse_font_variant_shorthand, {{"small-caps all-small-caps", false}, {"bogus", false}});
  // The keywords are sorted out by the longhand they belong to, so one value can fill several
  // longhands at once.
  const auto all = v("small-caps tabular-nums no-common-ligatures");
  EXPECT_EQ(std::get<ligatures_set>(all.ligatures.v).common_ligatures, false);
  EXPECT_EQ(std::get<numeric_set>(all.numeric.v).spacing, numeric_spacing::numeric_spacing_tabular_nums);
  const auto ot = v("zelvar-opentype(smcp)");
  // With only an OpenType feature list the ligatures come out as none, unlike the default set that
  // small-caps alone gives.
  EXPECT_EQ(ot.ligatures, font_variant_ligatures(ligatures_none{}));
  EXPECT_EQ(ot.opentype, font_variant_opentype(zelvar_opentype{{{"smcp", std::nullopt}}, true}));
}

TEST(FontValueGrammars, RangesLanguagesAndSources) {
  using R = unicode_range::unicode_range;
  auto ranges = [](std::string_view text) { return parse_unicode_ranges(parse(text)); };
  EXPECT_EQ(ranges("U+0-7F, U+100-17F"), (R{{0, 0x7F}, {0x100, 0x17F}}));
  // Overlapping ranges are merged into one. The next case shows that ranges which merely touch,
  // 0-7F and 80-FF, stay separate.
  EXPECT_EQ(ranges("U+0-FF, U+80-1FF"), (R{{0, 0x1FF}}));
  EXPECT_EQ(ranges("U+0-7F, U+80-FF"), (R{{0, 0x7F}, {0x80, 0xFF}}));
  // The result is sorted by start whatever the written order, and one trailing comma is tolerated,
  // while a leading or doubled comma is not.
  EXPECT_EQ(ranges("U+100-17F, U+0-7F,"), (R{{0, 0x7F}, {0x100, 0x17F}}));
  EXPECT_FALSE(ranges("U+0-7F U+100-17F"));
  EXPECT_FALSE(ranges(", U+0-7F"));
  EXPECT_FALSE(ranges("U+0-7F,, U+100"));

  // The format must be a quoted string, matched without regard to case, and an unsupported one
  // refuses the source. local() takes one string or one word, so a name of several words has to be
  // quoted.
  accepts(parse_font_src, {{"url(a.woff2) format('WOFF2')", true}, {"url(a.svg) format('svg')", false},
                           {"local('Times New Roman')", true}, {"local(a, b)", false}, {"local(Foo Bold)", false},
                           {"zelvar-lookup(Foo)", true}, {"url(a) format(woff)", false},
                           {"url(a) format('woff') x", false}, {"'a.ttf'", false}});
}

// Builds the declarations by hand, without the style sheet parser. The split is purely textual, so
// a value must not contain a semicolon, even inside quotes, but may contain further colons after
// the first.
font_face face_of(std::string_view sheet_declarations) {
  declarations decls;
  // One declaration per "name: value" pair, split at ';'.
  std::string_view rest = sheet_declarations;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const std::string_view d = rest.substr(0, end);
    const auto colon = d.find(':');
    decls.push_back(declaration{*propnames::string_to_prop_name(std::string(d.substr(0, colon))),
                                parse(d.substr(colon + 1))});
    // The test for npos is needed to end the loop: npos + 1 wraps round to 0, and the last
    // declaration would be read again for ever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  auto r = parse_font_face(log::internal{}, decls);
  if (!std::holds_alternative<font_face>(r)) {
    ADD_FAILURE() << "no face: " << sheet_declarations;
    return {};
  }
  return std::get<font_face>(r);
}

TEST(FontFace, Descriptors) {
  // Invalid descriptors are skipped and do not undo earlier valid ones, so the weight stays 600
  // although bolder follows it. The relative wider is passed over in the same way. The source with
  // the unknown format xyz is dropped by itself, leaving two of three, and color has no effect.
  const font_face f = face_of(
      "font-family:x;src:url(a.woff2) format('woff2'), local('Foo Bold'), url(b.xyz) format('xyz');"
      "font-style:oblique;font-weight:bolder;font-weight:600;font-weight:bolder;font-stretch:wider;"
      "font-stretch:condensed;zelvar-font-lang:EN-us;unicode-range:U+0-FF, U+80-1FF;font-variant:small-caps;"
      "color:red");
  EXPECT_EQ(f.family, "x");
  EXPECT_EQ(f.style, font_style::italic);
  EXPECT_EQ(f.weight, font_weight{600});
  EXPECT_EQ(f.width, font_stretch::condensed);
  EXPECT_EQ(f.variant_caps, font_variant_caps::small_caps);
  EXPECT_EQ(f.lang, font_lang(font_lang_set{{*language_tag::from_string("en-us")}}));
  EXPECT_EQ(f.unicode_range, (unicode_range::unicode_range{{0, 0x1FF}}));
  // Stops the test if the count is wrong, since the next line indexes the second source.
  ASSERT_EQ(f.src.size(), 2u);
  EXPECT_EQ(f.src[1], font_src(src::local{"Foo Bold"}));

  EXPECT_EQ(face_of("font-family:x;src:url(a.ttf) format('WOFF')").src.size(), 1u);
  // The sources of two src descriptors are not joined into one list.
  EXPECT_EQ(face_of("font-family:x;src:url(a.ttf);src:, url(b.ttf)").src.size(), 1u);
  // A src whose only entry is unusable still counts as given, so a face with an empty source list
  // comes back and not a warning.
  EXPECT_TRUE(face_of("font-family:x;src:local(Foo Bold)").src.empty());
  EXPECT_EQ(face_of("font-family:x;src:url(a.ttf);zelvar-font-lang:auto").lang, font_lang(font_lang_auto{}));
  // Several languages are separated by spaces and stored in lower case.
  EXPECT_EQ(face_of("font-family:x;src:url(a.ttf);zelvar-font-lang:en DE").lang,
            font_lang(font_lang_set{{*language_tag::from_string("en"), *language_tag::from_string("de")}}));
}

TEST(FontFace, MissingFamilyAndSource) {
  using namespace warnings;
  // The location passed in is copied into the expected warnings, which shows that they point at
  // the rule.
  const log::log_context where = log::file_line{{}, 7};
  const warning family{where, msg::missing_property{"font-face", propnames::prop_font_family}};
  const warning src_missing{where, msg::missing_property{"font-face", propnames::prop_src}};
  // Both gaps are reported in one go, the family first; the comparison depends on that order.
  EXPECT_EQ(std::get<css::warnings::warnings>(parse_font_face(where, {})), (css::warnings::warnings{family, src_missing}));
  // A face has exactly one family, so the list "A, B" counts as missing. The empty place at the
  // start of src does not, and only the family warning remains.
  declarations two_names{{*propnames::string_to_prop_name("font-family"), parse("A, B")},
                         {*propnames::string_to_prop_name("src"), parse(", url(a.ttf)")}};
  EXPECT_EQ(std::get<css::warnings::warnings>(parse_font_face(where, two_names)), (css::warnings::warnings{family}));
  EXPECT_EQ(message_text(family.message), "missing 'font-family' property in '@font-face' rule");
}

// Long flat lists read in one pass: families and ranges.
TEST(FontValueGrammars, LongListsAreLinear) {
  std::string names, ranges;
  // The ranges count down, so the parser has to sort all of them. Read as hexadecimal, the
  // largest, U+100000, still lies inside the Unicode range.
  for (int i = 0; i < 100000; ++i) {
    names += (i ? ", F" : "F") + std::to_string(i);
    ranges += (i ? ", U+" : "U+") + std::to_string(100000 - i);
  }
  EXPECT_EQ(families(names).size(), 100000u);
  auto r = parse_unicode_ranges(parse(ranges));
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::is_sorted(r->begin(), r->end()));
}

TEST(ValueOrders, LineHeightsWithNaNKeyASet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::set<line_height> set;
  // With the built-in < a NaN is neither less nor greater than any number and would look
  // equivalent to all of them, breaking the order std::set relies on. All five members must stay
  // distinct, including a NaN number beside a NaN length.
  const std::vector<line_height> members{lh::number{nan}, lh::number{1}, lh::length{nan}, lh::length{-0.0},
                                         lh::normal{}};
  set.insert(members.begin(), members.end());
  EXPECT_EQ(set.size(), members.size());
  // Finding each member again, NaN included, shows that lookup follows the same order as
  // insertion.
  for (const auto& m : members) EXPECT_EQ(set.count(m), 1u);
  // Zero and negative zero count as the same length even though their bit patterns differ.
  EXPECT_EQ(line_height(lh::length{0.0}), line_height(lh::length{-0.0}));
}

}  // namespace
}  // namespace zelvar::css::fonts
