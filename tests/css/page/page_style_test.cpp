// Page styles: page properties resolved to points, the page box and its
// areas, the page edges that give a page's body, and the page sides.
#include "css/page/page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "css/props/propnames.h"
#include "css/style/compute_style.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace zelvar::css::page {
namespace {

// 3mm in points, at 72 points and 25.4mm to the inch: 216 / 25.4, about 8.504.
constexpr double mm3 = 3 * 72 / 25.4;

// "name: value" declarations weighted in the order given (later is heavier).
page_pdecls decls(const std::vector<std::string>& texts) {
  // A text must hold a colon: the name is what stands before the first one, and the rest, leading
  // space included, goes to the value parser. Two good texts get the weights 1 and 2; a text that
  // is refused fails the test and uses up no weight.
  page_pdecls out;
  const auto base = resource::locator::parse_absolute("about:blank");
  double weight = 1;
  for (const auto& t : texts) {
    const auto colon = t.find(':');
    auto name = propnames::lookup_prop_name(t.substr(0, colon));
    auto v = parser::parse_value_string(base, t.substr(colon + 1));
    EXPECT_TRUE(name && v) << t;
    auto p = parse_page_declaration(*name, *v);
    EXPECT_TRUE(p.ok()) << t;
    if (p) out.push_back({*p, weight++});
  }
  return out;
}

// A parent style carrying a custom property, as a root element would.
style::style_ptr parent_with(const std::string& custom, const std::string& text) {
  // The custom property is added to a specified style whose parent is the initial style, and the
  // whole is computed at once. A page style computed with the result as its parent can then
  // resolve var() against it.
  const auto base = resource::locator::parse_absolute("about:blank");
  auto p = property::parse_property(*propnames::string_to_prop_name(custom), *parser::parse_value_string(base, text));
  auto s = style::add_spec_property(*p, style::spec_style_without_props(style::parent_yes{style::initial_style()}));
  return style::compute_vals::compute_style_bare(default_page_size_info(), s, 12);
}

// Runs the whole path from texts to a page style with the default page size. Most tests need just
// the declarations, so margin-box rules and the parent are optional.
page_style computed(const std::vector<std::string>& texts, const pregions& regions = {},
                    const style::style_ptr& parent = style::initial_style()) {
  return compute_page_style(parent, default_page_size_info(), decls(texts), regions);
}

// Compares with a small tolerance, as millimetres and percentages do not come out as exact
// doubles.
void expect_edges(const page_edges& got, const page_edges& want, const std::string& what) {
  EXPECT_NEAR(got.top, want.top, 1e-9) << what;
  EXPECT_NEAR(got.right, want.right, 1e-9) << what;
  EXPECT_NEAR(got.bottom, want.bottom, 1e-9) << what;
  EXPECT_NEAR(got.left, want.left, 1e-9) << what;
}

// Asking for marks changes the defaults: the bleed becomes 6pt and the trim 57pt and 48pt. The
// mark offset follows the bleed unless it is set itself, so "bleed: 3mm" moves both, while the
// trim stays as it was.
TEST(PageStyle, PrinterMarksBleedTrimAndOffsets) {
  const page_edges zero{}, six{6, 6, 6, 6}, trim_marks{57, 48, 57, 48}, mm{mm3, mm3, mm3, mm3};
  const struct {
    std::vector<std::string> d;
    marks m;
    page_edges bleed, trim, offset;
  } cases[] = {
      {{}, marks::none, zero, zero, zero},
      {{"marks: crop"}, marks::crop, six, trim_marks, six},
      {{"marks: cross crop"}, marks::both, six, trim_marks, six},
      {{"marks: crop", "bleed: 3mm"}, marks::crop, mm, trim_marks, mm},
      {{"marks: cross", "zelvar-trim: 1pt 2pt"}, marks::cross, six, {1, 2, 1, 2}, six},
      // A negative mark offset stays; a calc() bleed that comes out
      // negative is clamped; one that is not a length counts 0.
      {{"zelvar-mark-offset: -3mm"}, marks::none, zero, zero, {-mm3, -mm3, -mm3, -mm3}},
      {{"bleed: calc(10pt - 20pt) calc(2pt * 3)"}, marks::none, {0, 6, 0, 6}, zero, {0, 6, 0, 6}},
      // Page properties do not inherit: inherit gives the initial value.
      {{"marks: crop", "bleed: 1pt", "bleed: inherit"}, marks::crop, six, trim_marks, six},
      // The heavier of two declarations wins.
      {{"bleed: 2pt", "bleed: 1pt"}, marks::none, {1, 1, 1, 1}, zero, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    // The last declaration names the row in a failure. The first row has none, and back() on an
    // empty vector is undefined.
    const std::string what = c.d.empty() ? "none" : c.d.back();
    const page_style s = computed(c.d);
    EXPECT_EQ(s.page_marks, c.m) << what;
    expect_edges(s.bleed, c.bleed, what + " (bleed)");
    expect_edges(s.trim, c.trim, what + " (trim)");
    expect_edges(s.page_mark_offset, c.offset, what + " (offset)");
  }
  // With no font size set, 1em is the initial 12pt.
  const page_style lengths = computed({"zelvar-mark-length: 1em", "zelvar-mark-width: 2pt"});
  EXPECT_EQ(lengths.page_mark_length, 12);
  EXPECT_EQ(lengths.page_mark_width, 2);
  EXPECT_EQ(computed({}).page_mark_width, 0.1);
}

// The two font sizes differ on purpose, so a mix-up shows: 2em gives 2 * 10 = 20 and 2rem gives 2
// * 12 = 24.
TEST(PageStyle, FontRelativeLengthsOfPageProperties) {
  // em against the page box (10pt), rem against the root (12pt).
  EXPECT_EQ(computed({"font-size: 10pt", "bleed: 2em"}).bleed.top, 20);
  EXPECT_EQ(computed({"font-size: 10pt", "bleed: 2rem"}).bleed.top, 24);
}

// The keyword names the orientation wanted for the body, so the turn depends on the page. The
// default page is 612 by 792, which is portrait, so "landscape" turns it by 90 degrees; on a
// landscape page the same keyword turns nothing. An angle is brought into the range of a full
// turn: -90deg becomes 270.
TEST(PageStyle, BodyRotationAndSettings) {
  using enum zelvar_rotate_body;
  const struct {
    std::vector<std::string> d;
    zelvar_rotate_body r;
  } cases[] = {
      {{}, rotate_body_0},
      {{"zelvar-rotate-body: landscape"}, rotate_body_90},
      {{"size: landscape", "zelvar-rotate-body: landscape"}, rotate_body_0},
      {{"size: landscape", "zelvar-rotate-body: portrait"}, rotate_body_90},
      {{"zelvar-rotate-body: portrait"}, rotate_body_0},
      {{"zelvar-rotate-body: -90deg"}, rotate_body_270},
  };
  for (const auto& c : cases) EXPECT_EQ(computed(c.d).zelvar_rotate_body, c.r) << (c.d.empty() ? "" : c.d.back());

  const page_style s = computed({"zelvar-page-fill: balance-all", "zelvar-pdf-page-colorspace: cmyk",
                                 "zelvar-shrink-to-fit: auto", "zelvar-shrink-margin-boxes: yes", "size: a4"});
  EXPECT_EQ(s.page_fill, page_fill::prefer_balance);
  EXPECT_EQ(s.zelvar_pdf_page_colorspace, zelvar_pdf_page_colorspace::page_colorspace_cmyk);
  EXPECT_EQ(s.zelvar_shrink_to_fit, shrink_to_fit::auto_);
  EXPECT_TRUE(s.zelvar_shrink_margin_boxes);
  // 210mm by 297mm in points, compared exactly: 210 * 72 / 25.4 is 595.2755905511812.
  EXPECT_EQ(s.page_size, (paper{595.2755905511812, 841.8897637795276}));
  EXPECT_TRUE(std::holds_alternative<page_label>(computed({"zelvar-pdf-page-label: \"i\""}).zelvar_pdf_page_label));
}

TEST(PageStyle, PagePropertiesWithVariables) {
  const auto parent = parent_with("--b", "7pt");
  // var() is still unresolved when the declaration is parsed; the 7pt comes from the parent at
  // computation.
  EXPECT_EQ(computed({"bleed: var(--b)"}, {}, parent).bleed.left, 7);
  // An unknown variable or a value its property refuses leaves the field
  // initial; the two shrink settings read anything but their keyword as
  // the other setting.
  EXPECT_EQ(computed({"marks: crop", "bleed: var(--none)"}, {}, parent).bleed.left, 6);
  // 7pt parses as a value but is no kind of mark, so the refusal comes after substitution.
  EXPECT_EQ(computed({"marks: var(--b)"}, {}, parent).page_marks, marks::none);
  const auto odd = parent_with("--x", "maybe");
  // The earlier "auto" is there to show that the heavier declaration still wins: were it dropped
  // for its odd value, the result would be auto.
  EXPECT_EQ(computed({"zelvar-shrink-to-fit: auto", "zelvar-shrink-to-fit: var(--x)"}, {}, odd).zelvar_shrink_to_fit,
            shrink_to_fit::none);
  EXPECT_FALSE(computed({"zelvar-shrink-margin-boxes: var(--x)"}, {}, odd).zelvar_shrink_margin_boxes);
}

TEST(PageStyle, PageBoxAndAreas) {
  // The default style must equal one computed from no declarations, so the two ways of getting it
  // cannot drift apart.
  const page_style def = default_page_style();
  EXPECT_EQ(def, computed({}));
  EXPECT_EQ(def.page_size, (paper{612, 792}));
  for (const auto* m : {&def.region_body->margin_top, &def.region_body->margin_left}) {
    EXPECT_EQ(*m, box::margin{box::margin_length{54}});
  }
  expect_edges(def.bleed, {}, "default bleed");
  expect_edges(def.trim, {}, "default trim");

  using ta = text::text_align;
  using va = box::vertical_align_keyword;
  // A row without an alignment means that the area sets none and keeps that of the page box.
  // Corner boxes align towards the page area between them: the left corners to the right, the
  // right corners to the left. The side boxes are centred and take their vertical alignment from
  // their name.
  const struct {
    region r;
    std::optional<ta> align;
    va vertical;
  } cases[] = {
      {region::top_left_corner, ta::right, va::middle},  {region::top_left, ta::left, va::middle},
      {region::top_center, ta::center, va::middle},      {region::top_right, ta::right, va::middle},
      {region::top_right_corner, ta::left, va::middle},  {region::left_top, ta::center, va::top},
      {region::left_middle, ta::center, va::middle},     {region::left_bottom, ta::center, va::bottom},
      {region::right_top, ta::center, va::top},          {region::right_bottom, ta::center, va::bottom},
      {region::bottom_left_corner, ta::right, va::middle}, {region::bottom_left, ta::left, va::middle},
      {region::bottom_right, ta::right, va::middle},     {region::bottom_right_corner, ta::left, va::middle},
      {region::zelvar_overlay, ta::center, va::middle},  {region::footnotes, std::nullopt, va::baseline},
      {region::page_float_top, std::nullopt, va::baseline},
  };
  for (const auto& c : cases) {
    const auto& s = *def.region_style(c.r);
    EXPECT_EQ(style::text_align_all(s), c.align.value_or(style::text_align_all(*def.region_body)))
        << static_cast<int>(c.r);
    if (c.align) {
      // Areas that set an alignment also reset that of the last line, so an inherited value cannot
      // override it there.
      EXPECT_EQ(style::text_align_last(s), ta::auto_) << static_cast<int>(c.r);
    }
    EXPECT_EQ(s.vertical_align, box::vertical_align{c.vertical}) << static_cast<int>(c.r);
  }

  // A margin-box rule overrides the default alignment; areas inherit from
  // the page box.
  region_pdecls left;
  const auto base = resource::locator::parse_absolute("about:blank");
  // The default for this corner is right, so getting left proves that the rule was applied.
  left.push_back({*property::parse_property(propnames::prop_text_align, *parser::parse_value_string(base, "left")), 1});
  const page_style ruled = computed({"font-size: 10pt"}, {{region::top_left_corner, left}});
  EXPECT_EQ(style::text_align_all(*ruled.region_style(region::top_left_corner)), ta::left);
  EXPECT_EQ(ruled.region_style(region::top_center)->font_size.value, 10);
  EXPECT_NE(ruled, def);
}

// The width adds up margin, border and padding on the left and right, the height those at the top
// and bottom. The fourth row gives 2 + 4 + 1 + 1 = 8 across and 1 + 3 + 1 + 1 = 6 down.
// Percentages go by the axis: 10% is 61.2pt across and 79.2pt down. An auto margin counts 0.
TEST(PageEdges, MarginsBordersAndPaddings) {
  const struct {
    std::vector<std::string> d;
    double width, height;  // on a 612 x 792 page
  } cases[] = {
      {{}, 108, 108},
      {{"margin: 10%"}, 122.4, 158.4},
      {{"margin: auto 1in"}, 144, 0},
      {{"margin: 0", "padding: 1pt 2pt 3pt 4pt", "border: 1pt solid"}, 8, 6},
      // A padding that comes out negative counts 0; a margin may reduce the edges.
      {{"margin: 0", "padding: calc(10% - 100pt)"}, 0, 0},
      {{"margin: calc(10% - 100pt)"}, 2 * (61.2 - 100), 2 * (79.2 - 100)},
      // The inside margin goes on the left or the right, whichever takes more.
      {{"margin: 0 20pt 0 10pt", "zelvar-margin-inside: 72pt"}, 92, 0},
      {{"margin: 0 20pt 0 10pt", "zelvar-margin-outside: 72pt"}, 92, 0},
      {{"margin: 0", "zelvar-margin-inside: 30pt", "zelvar-margin-outside: 5pt"}, 35, 0},
  };
  for (const auto& c : cases) {
    const auto& body = *computed(c.d).region_body;
    const std::string what = c.d.empty() ? "none" : c.d.back();
    EXPECT_NEAR(page_edges_width(body, 612), c.width, 1e-9) << what;
    EXPECT_NEAR(page_edges_height(body, 792), c.height, 1e-9) << what;
  }
  // The body is what the edges leave of the page: 400 - 2 * 50 = 300 across and 300 - 2 * 50 = 200
  // down.
  const auto info = page_size_info_of(computed({"size: 400pt 300pt", "margin: 50pt"}));
  EXPECT_EQ(info.trimbox_width, 400);
  EXPECT_EQ(info.trimbox_height, 300);
  EXPECT_EQ(info.body_width, 300);
  EXPECT_EQ(info.body_height, 200);
}

// By default page 1 is a right page and page 2 a left one, and page_side gives 1 for the left page
// and 0 for the right. With the first page on the left, page 1 gets 1 instead. Asking
// progression_flags for a left page break must yield the same flags as building them by hand.
TEST(PageSides, FirstPageSides) {
  using lr = first_page_left_or_right;
  using rv = first_page_recto_or_verso;
  const page_progression_flags ltr = default_progression_flags();
  EXPECT_FALSE(is_left_page(ltr, 1));
  EXPECT_TRUE(is_left_page(ltr, 2));
  EXPECT_EQ(page_side(ltr, 1), 0);
  EXPECT_EQ(page_side(ltr, 2), 1);
  const page_progression_flags left{lr::first_page_on_left, rv::first_page_on_verso};
  EXPECT_TRUE(is_left_page(left, 1));
  EXPECT_EQ(page_side(left, 1), 1);
  EXPECT_EQ(progression_flags(false, box::page_break::left), left);
}

}  // namespace
}  // namespace zelvar::css::page
