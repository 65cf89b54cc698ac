/*
 * Checks the parsing of page box declarations, from paper sizes to bleed, marks, body rotation and
 * page labels. The size tests call the size parser and the named size table directly, with results
 * in points. The rest go through the general declaration parser, which takes a property id and a
 * value and yields one alternative of a variant or a failure. Two small helpers unwrap that
 * result, first to the alternative and then to its typed value. The last test covers how weighted
 * declarations are ordered.
 */
#include "css/props/page.h"

#include <gtest/gtest.h>

#include <string>

#include "css/props/longhands.h"
#include "support/css_value.h"

namespace zelvar::css::page {
namespace {

using testing::parse;

// A4 is 210 by 297 mm, turned into points by 72/25.4. All digits are written out because the rows
// compare with EXPECT_EQ and allow no tolerance.
constexpr double a4w = 595.2755905511812, a4h = 841.8897637795276;

TEST(PageSize, KeywordsNamesOrientationsAndLengths) {
  struct row {
    const char* text;
    std::optional<paper> want;
  };
  // With no size given, the page is 612 by 792 points. An orientation reorders the sides instead
  // of turning the page, so "200pt 100pt portrait" becomes 100 by 200 while "a4 PORTRAIT" stays as
  // it was. One length makes a square. Zero needs no unit but 5 does, and font, viewport and
  // percentage units are refused. An orientation may stand before or after a size name, yet not
  // beside "auto".
  const row rows[] = {
      {"auto", paper{612, 792}},
      {"portrait", paper{612, 792}},
      {"landscape", paper{792, 612}},
      {"a4", paper{a4w, a4h}},
      {"A4 landscape", paper{a4h, a4w}},
      {"landscape a4", paper{a4h, a4w}},
      {"a4 PORTRAIT", paper{a4w, a4h}},
      {"ledger portrait", paper{792, 1224}},
      {"us-tabloid", paper{792, 1224}},
      {"10cm", paper{283.46456692913387, 283.46456692913387}},
      {"100pt 200pt", paper{100, 200}},
      {"200pt 100pt portrait", paper{100, 200}},
      {"100pt 200pt landscape", paper{200, 100}},
      {"0", paper{0, 0}},
      {"10em", std::nullopt},
      {"10vw 10pt", std::nullopt},
      {"5", std::nullopt},
      {"50%", std::nullopt},
      {"-10cm", std::nullopt},
      {"tabloid", std::nullopt},
      {"a11", std::nullopt},
      {"portrait landscape", std::nullopt},
      {"a4 a5", std::nullopt},
      {"auto landscape", std::nullopt},
      {"10pt 20pt a4", std::nullopt},
      {"10pt 20pt 30pt", std::nullopt},
      {"a4 landscape portrait", std::nullopt},
      {"1pt 2pt 3pt portrait", std::nullopt},
      {"\"a4\"", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_size(parse(r.text)), r.want) << r.text;
}

TEST(PageSize, PixelsGoThroughTheCurrentResolution) {
  // The resolution is shared state that outlives this test, so it is saved here and put back at
  // the end. The checks between are EXPECT and not ASSERT, since a fatal one would return before
  // the restore.
  const double saved = units::get_px_resolution();
  // This relies on the starting resolution being 96 pixels per inch, where 96px is 72 points. At
  // 72 per inch a pixel equals a point, so 96px gives 96.
  EXPECT_EQ(parse_size(parse("96px 192px")), (paper{72, 144}));
  units::set_px_resolution(72);
  EXPECT_EQ(parse_size(parse("96px")), (paper{96, 96}));
  units::set_px_resolution(saved);
}

TEST(NamedPageSize, TableFigures) {
  EXPECT_EQ(named_page_size("a4"), (paper{a4w, a4h}));
  EXPECT_EQ(named_page_size("letter"), (paper{612, 792}));
  // The table stores ledger with its long side across, which is why "ledger portrait" swaps the
  // figures.
  EXPECT_EQ(named_page_size("us-ledger"), (paper{1224, 792}));
  EXPECT_EQ(named_page_size("arch-e1"), (paper{2160, 3024}));
  EXPECT_EQ(named_page_size("royal-quarto"), (paper{720, 900}));
  EXPECT_EQ(named_page_size("c10"), (paper{28 * 72 / 25.4, 40 * 72 / 25.4}));
  EXPECT_EQ(named_page_size("b0"), (paper{1000 * 72 / 25.4, 1414 * 72 / 25.4}));
  // Cards are landscape unless asked otherwise.
  auto id1 = named_page_size("id-1");
  ASSERT_TRUE(id1);
  EXPECT_GT(id1->paper_width, id1->paper_height);
  auto id1p = parse_size(parse("id-1 portrait"));
  ASSERT_TRUE(id1p);
  // 53.98 mm is about 153.01 points and 85.60 mm about 242.65, so the card now stands on its short
  // side. The figures are rounded, hence the tolerance.
  EXPECT_NEAR(id1p->paper_width, 153.01, 0.01);
  EXPECT_NEAR(id1p->paper_height, 242.65, 0.01);
  // Names are looked up as given; the caller lower-cases.
  EXPECT_FALSE(named_page_size("A4"));
  EXPECT_FALSE(named_page_size("tabloid"));
}

// Picks one alternative out of a parsed declaration; std::get throws if the parser produced a
// different one. The reference points into the argument, so with a temporary result it must be
// used within the same expression.
template <class Alt>
const Alt& as(const result<page_property>& r) {
  if (!r) ADD_FAILURE() << r.message();
  return std::get<Alt>(r.value());
}

// Works only for a spec holding a parsed value. One that holds inherit or unresolved variables
// makes std::get throw, so those states are compared as whole specs instead.
template <class T>
const T& typed(const property::spec<T>& s) {
  return std::get<typename property::spec<T>::value>(s.v).typed;
}

spec_page_length pt(double n) { return spec_page_length{spec_page_length::length{units::points{n}}}; }

TEST(PageDeclaration, BleedTrimAndMarkOffset) {
  auto bleed = parse_page_declaration({propnames::prop_bleed}, parse("1pt 2pt 3pt"));
  // Edges follow the CSS order of top, right, bottom, left. With three values the left edge copies
  // the right one, so 2pt appears twice.
  EXPECT_EQ(typed(as<alt::bleed>(bleed).spec), spec_bleed(spec_page_edges{pt(1), pt(2), pt(3), pt(2)}));
  EXPECT_EQ(typed(as<alt::bleed>(parse_page_declaration({propnames::prop_bleed}, parse("auto"))).spec),
            spec_bleed(spec_bleed_auto{}));
  EXPECT_FALSE(parse_page_declaration({propnames::prop_bleed}, parse("-3mm")));
  EXPECT_FALSE(parse_page_declaration({propnames::prop_zelvar_trim}, parse("1pt 2pt 3pt 4pt 5pt")));
  EXPECT_FALSE(parse_page_declaration({propnames::prop_zelvar_trim}, parse("5%")));
  // A calc() of length type is kept, even when it may come out negative.
  EXPECT_TRUE(parse_page_declaration({propnames::prop_zelvar_trim}, parse("calc(1mm - 2mm)")));
  // Mixing in a percentage means the calc() is no longer a plain length, so it is refused just as
  // a bare 5% is.
  EXPECT_FALSE(parse_page_declaration({propnames::prop_zelvar_trim}, parse("calc(1mm + 5%)")));
  auto offset = parse_page_declaration({propnames::prop_mark_offset}, parse("-3mm"));
  // Unlike bleed, the mark offset may be negative. The single value fills all four edges.
  const auto m3 = pt(-3 * 72 / 25.4);
  EXPECT_EQ(typed(as<alt::mark_offset>(offset).spec), spec_mark_offset(spec_page_edges{m3, m3, m3, m3}));
  EXPECT_FALSE(parse_page_declaration({propnames::prop_mark_length}, parse("-1pt")));
  EXPECT_EQ(typed(as<alt::mark_width>(parse_page_declaration({propnames::prop_mark_width}, parse("2pt"))).spec),
            spec_mark_length(spec_mark_length_length{pt(2)}));
}

TEST(PageDeclaration, Keywords) {
  auto marks_of = [](const char* text) -> std::optional<marks> {
    auto r = parse_page_declaration({propnames::prop_marks}, parse(text));
    if (!r) return std::nullopt;
    return typed(std::get<alt::marks>(r.value()).spec);
  };
  EXPECT_EQ(marks_of("crop"), marks::crop);
  EXPECT_EQ(marks_of("cross crop"), marks::both);
  // The two keywords combine in either order, but repeating one is an error. "both" exists only as
  // an enumerator and is no keyword, and case matters here, unlike in page size names.
  EXPECT_EQ(marks_of("crop cross"), marks::both);
  EXPECT_EQ(marks_of("crop crop"), std::nullopt);
  EXPECT_EQ(marks_of("both"), std::nullopt);
  EXPECT_EQ(marks_of("Crop"), std::nullopt);

  EXPECT_EQ(typed(as<alt::page_fill>(parse_page_declaration({propnames::prop_page_fill}, parse("balance-all"))).spec),
            page_fill::prefer_balance);
  EXPECT_EQ(typed(as<alt::zelvar_pdf_page_colorspace>(
                      parse_page_declaration({propnames::prop_zelvar_pdf_page_colorspace}, parse("cmyk")))
                      .spec),
            zelvar_pdf_page_colorspace::page_colorspace_cmyk);
  EXPECT_TRUE(typed(as<alt::zelvar_shrink_margin_boxes>(
                        parse_page_declaration({propnames::prop_zelvar_shrink_margin_boxes}, parse("yes")))
                        .spec));
  // "yes" is valid for the margin box property above but not for this one, so the two do not share
  // a keyword set.
  EXPECT_FALSE(parse_page_declaration({propnames::prop_zelvar_shrink_to_fit}, parse("yes")));
}

TEST(PageDeclaration, RotateBodyAngles) {
  auto rot = [](const char* text) -> std::optional<spec_zelvar_rotate_body> {
    auto r = parse_page_declaration({propnames::prop_zelvar_rotate_body}, parse(text));
    if (!r) return std::nullopt;
    return typed(std::get<alt::zelvar_rotate_body>(r.value()).spec);
  };
  using enum zelvar_rotate_body;
  // Negative angles are brought into one turn by adding 360 degrees: -90 becomes 270 and -270
  // becomes 90. Only quarter turns are accepted, and 360deg is refused although it equals 0.
  EXPECT_EQ(rot("-90deg"), spec_zelvar_rotate_body(rotate_body_angle{rotate_body_270}));
  EXPECT_EQ(rot("-270deg"), spec_zelvar_rotate_body(rotate_body_angle{rotate_body_90}));
  EXPECT_EQ(rot("0.5turn"), spec_zelvar_rotate_body(rotate_body_angle{rotate_body_180}));
  EXPECT_EQ(rot("0"), spec_zelvar_rotate_body(rotate_body_angle{rotate_body_0}));
  EXPECT_EQ(rot("landscape"), spec_zelvar_rotate_body(rotate_body_landscape{}));
  EXPECT_EQ(rot("45deg"), std::nullopt);
  EXPECT_EQ(rot("360deg"), std::nullopt);
}

TEST(PageDeclaration, SpecStatesAndOtherProperties) {
  using S = property::spec<spec_bleed>;
  EXPECT_EQ(as<alt::bleed>(parse_page_declaration({propnames::prop_bleed}, parse("inherit"))).spec, S(S::inherit{}));
  auto with_var = parse("var(--b)");
  // A value containing var() cannot be typed yet, so the spec keeps the component values as
  // written. The expected spec is built from the same parsed list.
  EXPECT_EQ(as<alt::bleed>(parse_page_declaration({propnames::prop_bleed}, with_var)).spec,
            S(S::value_with_vars{with_var}));
  EXPECT_EQ(typed(as<alt::size>(parse_page_declaration({propnames::prop_size}, parse("a4 landscape"))).spec),
            (paper{a4h, a4w}));

  // Other properties are typed for the page box.
  auto margin = parse_page_declaration({propnames::prop_margin_top}, parse("1in"));
  // The property is wrapped in the style alternative with its length already in points, 1in being
  // 72.
  EXPECT_EQ(as<alt::style_prop>(margin).prop,
            property::property(property::margin_top{property::spec<box::spec_margin>::value{
                box::spec_margin(box::spec_length{units::points{72}})}}));
  // The page label: auto, or one or more content items.
  const auto label = [&](const char* text) -> std::optional<spec_zelvar_pdf_page_label> {
    auto d = parse_page_declaration({propnames::prop_zelvar_pdf_page_label}, parse(text));
    if (!d) return std::nullopt;
    return typed(as<alt::zelvar_pdf_page_label>(d).spec);
  };
  EXPECT_EQ(label("auto"), spec_zelvar_pdf_page_label(spec_auto_page_label{}));
  // Gives the number of content items, or -1 when the declaration is refused and -2 when it parsed
  // as auto, so a failed check shows which case occurred.
  const auto items = [&](const char* text) -> int {
    auto l = label(text);
    if (!l) return -1;
    const auto* p = std::get_if<spec_page_label>(&*l);
    return p ? static_cast<int>(p->items.size()) : -2;
  };
  EXPECT_EQ(items("counter(page)"), 1);
  EXPECT_EQ(items("'p. ' counter(page, lower-roman)"), 2);
  EXPECT_EQ(items("1px"), -1);
  // "auto" must stand alone and cannot be mixed with content items.
  EXPECT_EQ(items("auto counter(page)"), -1);
  auto color = parse_page_declaration({propnames::prop_color}, parse("red"));
  EXPECT_TRUE(as<alt::style_prop>(color).prop.is<property::color>());
  EXPECT_FALSE(parse_page_declaration({propnames::prop_color}, parse("1px")));
}

TEST(PageDeclarations, OrderByDeclarationThenWeight) {
  const page_property a = alt::size{property::spec<paper>::value{paper{1, 1}}};
  const page_property b = alt::size{property::spec<paper>::value{paper{2, 2}}};
  // The declaration is compared first and the weight only breaks ties, so the 1 by 1 paper sorts
  // before the 2 by 2 one despite its weight of 9.
  EXPECT_LT((pdecls::pdeclaration<page_property>{a, 9}), (pdecls::pdeclaration<page_property>{b, 1}));
  EXPECT_LT((pdecls::pdeclaration<page_property>{a, 1}), (pdecls::pdeclaration<page_property>{a, 2}));
  page_declarations d{{{a, 1}, {b, 2}}};
  EXPECT_EQ(d, d);
}

}  // namespace
}  // namespace zelvar::css::page
