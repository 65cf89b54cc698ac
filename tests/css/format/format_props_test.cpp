/*
 * Checks the CSS text written for computed values by taking it round a loop: declare a value,
 * compute a style, write the text, declare that text, compute again and compare the two styles.
 * Two tables drive the loop. One goes by property id through computed(), which handles a single
 * declaration; the other goes by name through computed_all(), which takes several and returns null
 * on refusal. A set of names without text and walks over the whole property range hold the tables
 * complete, so a new property needs either a row or an entry in that set.
 */
#include "css/format/format_props.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/abort.h"
#include "css/props/property.h"
#include "css/props/propnames.h"
#include "css/style/compute_style.h"
#include "support/css_value.h"

namespace zelvar::css::format_props {
namespace {

using namespace propnames;

// Computes one declaration of p with the initial style as parent. A refused declaration is
// recorded as a failure and the initial style is returned, so the caller goes on without a null
// check. computed_all() below reports a refusal by a null pointer instead, so the two cannot
// simply be swapped.
style::style_ptr computed(prop_id p, std::string_view text) {
  auto d = property::parse_property(prop_name(p), css::testing::parse(text));
  if (!d) {
    ADD_FAILURE() << "declaration refused: " << text;
    return style::initial_style();
  }
  // With the initial style as parent, em lengths resolve against its 12pt font size, which is why
  // a row expects 24.0pt for 2em.
  style::spec_style s{style::parent_yes{style::initial_style()}, {*d}};
  return style::compute_style::compute_style({}, s);
}

// The names that have no computed text: shorthands, page-only and
// font-face descriptors, and values the record keeps elsewhere.
const std::set<std::string> without_text = {
    "zelvar-alternate-color", "background", "zelvar-bleed", "border", "border-bottom", "border-color",
    "border-left", "border-radius", "border-right", "border-style", "border-top", "border-width", "break-after",
    "break-before", "break-inside", "column-rule", "columns", "flex", "flex-flow", "float", "font", "font-variant",
    "list-style", "margin", "zelvar-mark-length", "zelvar-mark-offset", "zelvar-mark-width", "marker", "marks",
    "padding", "zelvar-page-fill", "zelvar-fallback-cmyk-profile", "zelvar-font-lang", "zelvar-pdf-color-options",
    "zelvar-pdf-display-doc-title", "zelvar-pdf-duplex", "zelvar-pdf-event-scripts", "zelvar-pdf-open-action",
    "zelvar-pdf-output-intent", "zelvar-pdf-page-colorspace", "zelvar-pdf-page-label", "zelvar-pdf-page-layout",
    "zelvar-pdf-page-mode", "zelvar-pdf-paper-tray", "zelvar-pdf-print-scaling", "zelvar-pdf-profile",
    "zelvar-pdf-script", "zelvar-pdf-xmp", "zelvar-rotate-body", "zelvar-shrink-margin-boxes",
    "zelvar-shrink-to-fit", "zelvar-trim", "size", "src", "text-align", "text-decoration", "text-line-through",
    "text-overline", "text-underline", "unicode-range"};

TEST(ComputedValueText, OnlyTheListedNamesGiveNothingOnTheInitialStyle) {
  // A set drops repeats, so a name entered twice leaves the count short of the number of entries
  // typed. The number has to change together with the list.
  ASSERT_EQ(without_text.size(), 60u);
  const style::style& s = *style::initial_style();
  std::set<std::string> empty, unwritten;
  for (int i = 0; i < named_prop_count; ++i) {
    const prop_name p(static_cast<prop_id>(i));
    const std::string name(prop_name_to_string(p));
    try {
      if (!computed_value_text(s, p)) empty.insert(name);
    } catch (const abort::program_error& e) {
      // A writer still missing names its property; it never passes for
      // "no such property".
      EXPECT_NE(std::string(e.what()).find("'" + name + "' is not built yet"), std::string::npos) << e.what();
      unwritten.insert(name);
    }
  }
  // Set equality works both ways: a name that gives no text but is not listed fails, and so does a
  // listed name that has gained a text. A listed name whose writer throws fails as well, since it
  // went into unwritten and is missing from empty.
  EXPECT_EQ(empty, without_text);
  // Names whose writer threw are printed and do not by themselves fail this test. The later walks
  // over all properties do not catch that exception, so there such a property ends the test.
  for (const auto& n : unwritten) std::cout << "computed-value writer not built yet: " << n << "\n";
}

TEST(ComputedValueText, CustomProperties) {
  // A custom property is expected back as the text it was declared with: 10px stays 10px, where a
  // length of a named property such as padding-top is turned into points, 1in giving 72.0pt.
  auto d = property::parse_property(prop_name(custom_prop_name{"--x"}), css::testing::parse("10px"));
  ASSERT_TRUE(d);
  style::spec_style spec{style::parent_yes{style::initial_style()}, {*d}};
  auto s = style::compute_style::compute_style({}, spec);
  EXPECT_EQ(computed_value_text(*s, prop_name(custom_prop_name{"--x"})), "10px");
  EXPECT_EQ(computed_value_text(*s, prop_name(custom_prop_name{"--y"})), std::nullopt);
}

// Declared text, computed, written: the row's text; and the written text,
// declared and computed again, gives the same style. These rows hold the
// structured forms, several per property.
struct row {
  prop_id p;
  const char* declared;
  // The writer's output has to match this exactly. The output is then declared again for the same
  // property, so the text must also be valid CSS that the parser accepts, not just a readable
  // form.
  const char* text;
};
// The written text often differs from the declared one. Absolute and em lengths go to points, so
// 1in becomes 72.0pt, while unitless stroke lengths get px, so 3 1 becomes 3.0px 1.0px. Keyword
// lists come out in a fixed order: line-through underline is written underline line-through. Some
// numbers turn into words, a font weight of 400 into normal and a column defer of 0 into none.
// Repeated lengths may be folded, as with 10pt 10pt into 10.0pt for the margin row, or kept, as
// with 3pt into 3.0pt 3.0pt for a corner radius.
const row structured_rows[] = {
    {prop_margin_left, "12pt", "12.0pt"},
    {prop_margin_left, "50%", "50.0%"},
    {prop_margin_left, "calc(50% + 10pt)", "calc(50.0% + 10.0pt)"},
    {prop_margin_left, "calc(50% - 10pt)", "calc(50.0% - 10.0pt)"},
    {prop_margin_left, "auto", "auto"},
    {prop_padding_top, "1in", "72.0pt"},
    {prop_flex_grow, "1", "1.0"},
    {prop_opacity, "0.5", "0.5"},
    {prop_margin_alt, "10pt 10pt", "10.0pt"},
    {prop_margin_alt, "10pt 20pt", "10.0pt 20.0pt"},
    {prop_border_top_left_radius, "3pt", "3.0pt 3.0pt"},
    {prop_border_spacing, "2pt 4pt", "2.0pt 4.0pt"},
    {prop_z_index, "3", "3"},
    {prop_column_count, "auto", "auto"},
    {prop_border_top_style, "double", "double"},
    {prop_white_space, "pre-line", "pre-line"},
    {prop_dominant_baseline, "text-before-edge", "text-before-edge"},
    {prop_color, "red", "rgb(255, 0, 0)"},
    {prop_font_family, "serif", "\"serif\""},
    {prop_text_underline_style, "none", "none"},
    {prop_page, "cover", "cover"},
    {prop_font_weight, "400", "normal"},
    {prop_stroke_dasharray, "none", "none"},
    {prop_bookmark_level, "none", "none"},
    {prop_bookmark_level, "2", "2"},
    {prop_stroke_dasharray, "3 1", "3.0px 1.0px"},
    {prop_stroke_width, "2", "2.0px"},
    {prop_baseline_shift, "super", "super"},
    {prop_baseline_shift, "20%", "20.0%"},
    {prop_font_weight, "bold", "bold"},
    {prop_font_weight, "500", "500"},
    {prop_line_height, "1.5", "1.5"},
    {prop_line_height, "normal", "normal"},
    {prop_text_decoration_line, "line-through underline", "underline line-through"},
    {prop_text_underline_position, "left", "left"},
    {prop_text_underline_position, "under right", "under right"},
    {prop_vertical_align, "text-top", "text-top"},
    {prop_position, "running(header)", "running(header)"},
    {prop_zelvar_pdf_annotation_author, "\"Ann\"", "\"Ann\""},
    {prop_text_indent, "2em", "24.0pt"},
    {prop_text_indent, "10% hanging", "10.0% hanging"},
    {prop_transform_origin, "0 100%", "0.0pt 100.0%"},
    {prop_zelvar_filter_resolution, "auto", "auto"},
    {prop_zelvar_filter_resolution, "150dpi", "150.0dpi"},
    {prop_n_lines, "auto", "auto"},
    {prop_n_lines, "change", "change"},
    {prop_n_lines, "3", "3"},
    {prop_n_lines, "2 shorter", "2 shorter"},
    {prop_zelvar_text_replace, "none", "none"},
    {prop_zelvar_text_replace, "\"a\" \"b\" \"c\" \"d\"", "\"a\" \"b\" \"c\" \"d\""},
    {prop_list_style_image, "none", "none"},
    {prop_hyphenate_patterns, "none", "none"},
    {prop_link, "none", "none"},
    {prop_bookmark_target, "self", "self"},
    {prop_zelvar_pdf_destination, "none", "none"},
    {prop_zelvar_pdf_destination, "\"ch1\"", "\"ch1\""},
    {prop_zelvar_pdf_annotation_color, "auto", "auto"},
    {prop_zelvar_pdf_annotation_color, "red", "rgb(255, 0, 0)"},
    {prop_zelvar_pdf_link_type, "auto", "auto"},
    {prop_zelvar_pdf_link_type, "new-window", "new-window"},
    {prop_zelvar_pdf_link_type, "file", "file"},
    {prop_zelvar_pdf_link_type, "web new-window", "web new-window"},
    {prop_font_variant_ligatures, "none", "none"},
    {prop_font_variant_ligatures, "normal", "normal"},
    {prop_font_variant_ligatures, "no-contextual-ligatures historical-ligatures no-common-ligatures",
     "no-common-ligatures historical-ligatures no-contextual-ligatures"},
    {prop_font_variant_numeric, "normal", "normal"},
    {prop_font_variant_numeric, "slashed-zero oldstyle-nums", "oldstyle-nums slashed-zero"},
    {prop_font_variant_numeric, "ordinal stacked-fractions tabular-nums lining-nums",
     "lining-nums tabular-nums stacked-fractions ordinal"},
    {prop_font_variant_opentype, "normal", "normal"},
    {prop_font_variant_opentype, "zelvar-no-kerning", "zelvar-no-kerning"},
    // A feature's value is written straight after its tag and read back
    // from the bytes after the first four.
    {prop_font_variant_opentype, "zelvar-opentype(ss02(2), kern-1)", "zelvar-opentype(ss022, kern-1)"},
    {prop_font_variant_opentype, "zelvar-opentype(liga, smcp)", "zelvar-opentype(liga, smcp)"},
    {prop_font_variant_opentype, "zelvar-opentype(liga) zelvar-no-kerning",
     "zelvar-opentype(liga) zelvar-no-kerning"},
    {prop_zelvar_pdf_annotation_position, "left top", "left top"},
    {prop_zelvar_pdf_annotation_position, "page-right 10pt bottom 5%", "page-right 10.0pt bottom 5.0%"},
    {prop_zelvar_pdf_annotation_position, "right page-top 2pt", "right page-top 2.0pt"},
    {prop_zelvar_image_magic, "none", "none"},
    {prop_zelvar_image_magic, "ignore-icc-profile jpeg-verbatim snap-to-integer-coords",
     "snap-to-integer-coords ignore-icc-profile jpeg-verbatim"},
    {prop_zelvar_image_magic, "convert-to-jpeg(80%) recompress-jpeg(50%)",
     "recompress-jpeg(50%) convert-to-jpeg(80%)"},
    {prop_zelvar_image_magic, "convert-to-jpeg", "convert-to-jpeg"},
    {prop_display, "table-row-group", "table-row-group"},
    {prop_display, "inline-flex", "inline-flex"},
    {prop_float_placement, "none", "none"},
    {prop_float_placement, "outside", "outside"},
    {prop_float_placement, "top-bottom", "top-bottom"},
    {prop_float_placement, "footnote", "footnote"},
    {prop_float_reference, "column", "column"},
    {prop_float_reference, "wide-inside", "wide-inside"},
    {prop_float_reference, "sidenote", "sidenote"},
    {prop_float_defer_column, "0", "none"},
    {prop_float_defer_column, "2", "2"},
    {prop_float_defer_column, "last", "last"},
    {prop_float_defer_page, "none", "none"},
    {prop_float_defer_page, "left", "left"},
    {prop_float_defer_page, "2", "2"},
    {prop_float_defer_page, "2 right", "2 right"},
    {prop_zelvar_lang, "auto", "auto"},
    {prop_zelvar_lang, "en-US", "en-us"},
    {prop_image_resolution, "normal", "normal"},
    {prop_image_resolution, "auto", "auto"},
    {prop_image_resolution, "150dpi", "150.0dpi"},
    {prop_image_resolution, "auto, 300dpi", "auto, 300.000000dpi"},
    {prop_background_image_resolution, "300dpi", "300.0dpi"},
    {prop_object_position, "left bottom", "left bottom"},
    {prop_object_position, "center", "center center"},
    {prop_object_position, "10pt 20%", "10.0pt 20.0%"},
    {prop_object_position, "right 5pt top 10%", "right 5.0pt top 10.0%"},
};

TEST(ComputedValueText, DeclaredComputedWritten) {
  for (const auto& r : structured_rows) {
    const std::string name(prop_name_to_string(r.p));
    auto s = computed(r.p, r.declared);
    const auto text = computed_value_text(*s, prop_name(r.p));
    // ASSERT leaves the test function at once, so a row without text hides the rows after it. It
    // is needed because text is dereferenced on the following lines; the EXPECT checks let the
    // loop go on.
    ASSERT_TRUE(text) << name;
    EXPECT_EQ(*text, r.text) << name << ": " << r.declared;
    auto again = computed(r.p, *text);
    // Equality of styles shows that the writer kept all that the style holds, which a comparison
    // of texts alone could not. The reordered underline line-through passes because the order of
    // the keywords makes no difference to the computed style.
    EXPECT_TRUE(style::style_equal(s, again)) << name << ": " << *text << " does not read back";
  }
}

// The initial clip is its keyword, not an empty rect().
TEST(ComputedValueText, ClipOfTheInitialStyle) {
  EXPECT_EQ(computed_value_text(*style::initial_style(), prop_name(prop_clip)), "auto");
}

// Only six of the eleven values have keywords; the parser makes no other,
// so meeting one is a broken invariant, not a silent empty text.
TEST(ComputedValueText, ResizeInsertKeywordsAndTheInternalValues) {
  using enum box::resize_insert;
  const prop_name p(prop_resize_insert);
  EXPECT_EQ(computed_value_text(*style::initial_style(), p), "margin");
  // set_resize_insert puts the value into a style with no declaration parsed. The loop below
  // depends on this route, since the parser makes none of the values it tries.
  EXPECT_EQ(computed_value_text(*style::set_resize_insert(style::initial_style(), insert_padding_prefer_end), p),
            "padding-end");
  for (auto v : {insert_margin_only_start, insert_padding_only_end, insert_none}) {
    auto s = style::set_resize_insert(style::initial_style(), v);
    try {
      // The result is not used: the call is expected to throw, and the next line is reached only
      // when it returned. ADD_FAILURE does not leave the loop, so the remaining values are still
      // tried.
      computed_value_text(*s, p);
      ADD_FAILURE() << "no error for an internal value";
    } catch (const abort::program_error& e) {
      EXPECT_STREQ(e.what(), "internal resize-insert value, cannot convert to CSS string");
    }
  }
}

// The style of a list of declarations on the initial style, the way the
// cascade builds it (compound declarations expanded).
style::style_ptr computed_all(std::initializer_list<std::pair<std::string_view, std::string_view>> decls) {
  // Starts from a specified style that has a parent but no declarations, then folds the list into
  // it. An unknown name or a refused value gives a null pointer without recording a failure, which
  // lets InitialTextsReadBack examine a refusal as a result. Callers have to check the pointer
  // before using it.
  auto spec = style::spec_style_without_props(style::parent_yes{style::initial_style()});
  for (const auto& [name, text] : decls) {
    auto p = propnames::lookup_prop_name(name);
    if (!p) return nullptr;
    auto d = property::parse_property(*p, css::testing::parse(text));
    if (!d) return nullptr;
    // add_spec_property returns the extended style, so its result has to replace spec before the
    // next declaration is added. Declarations go in list order; the callers put a row's neighbour
    // first and the tested property after it.
    spec = style::add_spec_property(*d, spec);
  }
  return style::compute_style::compute_style({}, spec);
}

// One value other than the initial one for every served property the
// structured rows leave out, with a declaration it needs beside it (a
// border width is 0 while its style is none).
struct named_row {
  // This spelling is both looked up and counted as covered, so it has to be the very name that
  // prop_name_to_string gives for the property.
  const char* name;
  const char* declared;
  const char* text;
  // Null in rows that need no neighbour. When it is set, beside must be set too, since both are
  // turned into string views and a view cannot be made from a null character pointer.
  const char* beside_name = nullptr;
  const char* beside = nullptr;
};
// Filter lengths come out in px: 2pt of blur is 2 * 96 / 72 = 2.666 px and so on. Hex colours come
// out in decimal: #336699 is 3*16+3 = 51, 6*16+6 = 102 and 9*16+9 = 153. Parts the declaration
// leaves out are written in full, so counter-reset on item gets its 0, counter(x) gets decimal and
// first, and a box shadow gets its 0.0pt spread. A bare fragment such as url(#c) is written with
// about:blank before it, while url(a.png) stays relative.
const named_row one_per_property[] = {
  {"align-content", "space-between", "space-between"},
  {"align-items", "center", "center"},
  {"align-self", "flex-end", "flex-end"},
  {"background-attachment", "fixed", "fixed"},
  {"background-clip", "content-box", "content-box"},
  {"background-color", "#336699", "rgb(51, 102, 153)"},
  {"background-image", "url(a.png)", "url(\"a.png\")"},
  {"background-origin", "border-box", "border-box"},
  {"background-position", "right 10pt bottom", "right 10.0pt bottom"},
  {"background-repeat", "no-repeat", "no-repeat"},
  {"background-size", "cover", "cover"},
  {"zelvar-baseline-grid", "new", "new"},
  {"zelvar-bookmark-label", "\"Chapter\"", "\"Chapter\""},
  {"zelvar-bookmark-state", "closed", "closed"},
  {"border-bottom-color", "blue", "rgb(0, 0, 255)"},
  {"border-bottom-left-radius", "2pt 4pt", "2.0pt 4.0pt"},
  {"border-bottom-right-radius", "5%", "5.0% 5.0%"},
  {"border-bottom-style", "dashed", "dashed"},
  {"border-bottom-width", "thick", "2.8125pt", "border-bottom-style", "solid"},
  {"zelvar-border-clip", "3pt", "3.0pt"},
  {"border-collapse", "collapse", "collapse"},
  {"border-left-color", "#0f0", "rgb(0, 255, 0)"},
  {"border-left-style", "groove", "groove"},
  {"border-left-width", "2pt", "2.0pt", "border-left-style", "solid"},
  {"border-right-color", "rgba(0,0,255,0.5)", "rgba(0, 0, 255, 0.500000)"},
  {"border-right-style", "dotted", "dotted"},
  {"border-right-width", "thin", "0.5625pt", "border-right-style", "solid"},
  {"border-top-color", "green", "rgb(0, 128, 0)"},
  {"border-top-right-radius", "1pt", "1.0pt 1.0pt"},
  {"border-top-width", "5pt", "5.0pt", "border-top-style", "solid"},
  {"bottom", "-3pt", "-3.0pt"},
  {"box-decoration-break", "slice", "slice"},
  {"box-shadow", "2pt 3pt 4pt red", "2.0pt 3.0pt 4.0pt 0.0pt rgb(255, 0, 0)"},
  {"box-sizing", "border-box", "border-box"},
  {"zelvar-caption-page", "all", "all"},
  {"caption-side", "bottom", "bottom"},
  {"clear", "both", "both"},
  {"clip-path", "url(#c)", "url(\"about:blank#c\")"},
  {"clip-rule", "evenodd", "evenodd"},
  {"color-interpolation", "linearRGB", "linearRGB"},
  {"color-interpolation-filters", "sRGB", "sRGB"},
  {"column-break-after", "always", "always"},
  {"column-break-before", "always", "always"},
  {"column-fill", "auto", "auto"},
  {"column-gap", "12pt", "12.0pt"},
  {"column-rule-color", "red", "rgb(255, 0, 0)"},
  {"column-rule-style", "solid", "solid"},
  {"column-rule-width", "3pt", "3.0pt", "column-rule-style", "solid"},
  {"column-span", "all", "all"},
  {"column-width", "100pt", "100.0pt"},
  {"content", "\"a\" counter(x) attr(title)", "\"a\" counter(x, decimal, first) \"\""},
  {"counter-increment", "item 2", "item 2"},
  {"counter-reset", "item", "item 0"},
  {"direction", "rtl", "rtl"},
  {"empty-cells", "hide", "hide"},
  {"fill", "blue", "rgb(0, 0, 255)"},
  {"fill-opacity", "0.25", "0.25"},
  {"fill-rule", "evenodd", "evenodd"},
  {"filter", "blur(2pt)", "blur(2.6666666666666665px)"},
  {"flex-basis", "30%", "30.0%"},
  {"flex-direction", "column-reverse", "column-reverse"},
  {"flex-shrink", "0", "0.0"},
  {"flex-wrap", "wrap-reverse", "wrap-reverse"},
  {"zelvar-float-modifier", "unless-fit", "unless-fit"},
  {"zelvar-float-policy", "in-order", "in-order"},
  {"zelvar-float-tail", "fill-page", "fill-page"},
  {"flood-color", "yellow", "rgb(255, 255, 0)"},
  {"flood-opacity", "0.5", "0.5"},
  {"zelvar-flow", "static(side, start)", "static(side, start)"},
  {"font-kerning", "none", "none"},
  {"font-size", "18pt", "18.0pt"},
  {"font-stretch", "condensed", "condensed"},
  {"font-style", "italic", "italic"},
  {"font-variant-caps", "small-caps", "small-caps"},
  {"zelvar-footnote-display", "inline", "inline"},
  {"footnote-style-position", "inside", "inside"},
  {"height", "40pt", "40.0pt"},
  {"zelvar-hyphenate-after", "3", "3"},
  {"zelvar-hyphenate-before", "4", "4"},
  {"zelvar-hyphenate-lines", "2", "2"},
  {"zelvar-hyphens", "auto", "auto"},
  {"image-orientation", "none", "none"},
  {"inset-inside", "5pt", "5.0pt"},
  {"inset-outside", "6pt", "6.0pt"},
  {"justify-content", "space-around", "space-around"},
  {"left", "10%", "10.0%"},
  {"letter-spacing", "1pt", "1.0pt"},
  {"lighting-color", "red", "rgb(255, 0, 0)"},
  {"zelvar-line-break-choices", "pie-crust", "pie-crust"},
  {"line-stacking-strategy", "max-height", "max-height"},
  {"list-style-position", "inside", "inside"},
  {"list-style-type", "lower-roman", "lower-roman"},
  {"margin-bottom", "1em", "12.0pt"},
  {"zelvar-margin-inside", "20pt", "20.0pt"},
  {"zelvar-margin-outside", "12pt", "12.0pt"},
  {"margin-right", "-5pt", "-5.0pt"},
  {"margin-top", "3%", "3.0%"},
  {"marker-end", "url(#m)", "url(\"about:blank#m\")"},
  {"marker-mid", "url(#m)", "url(\"about:blank#m\")"},
  {"marker-start", "url(#m)", "url(\"about:blank#m\")"},
  {"mask", "url(#k)", "url(\"about:blank#k\")"},
  {"max-height", "200pt", "200.0pt"},
  {"max-width", "50%", "50.0%"},
  {"min-height", "10pt", "10.0pt"},
  {"min-width", "0", "0.0pt"},
  {"object-fit", "contain", "contain"},
  {"order", "-2", "-2"},
  {"orphans", "3", "3"},
  {"overflow", "hidden", "hidden"},
  {"overflow-wrap", "break-word", "break-word"},
  {"padding-bottom", "4pt", "4.0pt"},
  {"padding-left", "2%", "2.0%"},
  {"padding-right", "1em", "12.0pt"},
  {"page-break-after", "always", "always"},
  {"page-break-before", "left", "left"},
  {"page-break-inside", "avoid", "avoid"},
  {"zelvar-page-group", "start", "start"},
  {"zelvar-alt-text", "\"A picture\"", "\"A picture\""},
  {"zelvar-expansion-text", "\"Portable Document Format\"", "\"Portable Document Format\""},
  {"zelvar-footnote-policy", "keep-with-line", "keep-with-line"},
  {"zelvar-forced-breaks", "full", "full"},
  {"zelvar-hyphenate-character", "\"-\"", "\"-\""},
  {"zelvar-linebreak-magic", "none", "none"},
  {"zelvar-pdf-annotation-contents", "\"text\"", "\"text\""},
  {"zelvar-pdf-annotation-createdate", "\"2024-01-01\"", "\"2024-01-01\""},
  {"zelvar-pdf-annotation-icon", "comment", "comment"},
  {"zelvar-pdf-annotation-modifydate", "\"2024-01-02\"", "\"2024-01-02\""},
  {"zelvar-pdf-annotation-title", "\"Title\"", "\"Title\""},
  {"zelvar-pdf-annotation-type", "text", "text"},
  {"zelvar-pdf-color-conversion", "none", "none"},
  {"zelvar-pdf-form", "disable", "disable"},
  {"zelvar-pdf-tag-type", "P", "P"},
  {"zelvar-tooltip", "\"tip\"", "\"tip\""},
  {"zelvar-wrap-inside", "avoid", "avoid"},
  {"zelvar-resize-insert", "padding-end", "padding-end"},
  {"right", "2pt", "2.0pt"},
  {"stop-color", "red", "rgb(255, 0, 0)"},
  {"stop-opacity", "0.5", "0.5"},
  {"string-set", "title content()", "title content()"},
  {"stroke", "red", "rgb(255, 0, 0)"},
  {"stroke-dashoffset", "2", "2.0px"},
  {"stroke-linecap", "round", "round"},
  {"stroke-linejoin", "bevel", "bevel"},
  {"stroke-miterlimit", "10", "10.0"},
  {"stroke-opacity", "0.75", "0.75"},
  {"zelvar-tab-size", "4", "4"},
  {"zelvar-table-baseline", "2", "2"},
  {"zelvar-table-column-span", "3", "3"},
  {"table-layout", "fixed", "fixed"},
  {"zelvar-table-row-span", "2", "2"},
  {"zelvar-text-align-all", "justify", "justify"},
  {"text-align-last", "center", "center"},
  {"text-anchor", "middle", "middle"},
  {"text-decoration-color", "red", "rgb(255, 0, 0)"},
  {"text-decoration-style", "wavy", "wavy"},
  {"zelvar-text-justify", "zelvar-cjk", "zelvar-cjk"},
  {"text-line-through-color", "red", "rgb(255, 0, 0)"},
  {"text-line-through-style", "solid", "solid"},
  {"text-overflow", "ellipsis", "ellipsis"},
  {"text-overline-color", "blue", "rgb(0, 0, 255)"},
  {"text-overline-style", "double", "double"},
  {"text-shadow", "1pt 1pt gray", "1.0pt 1.0pt 0.0pt rgb(128, 128, 128)"},
  {"text-transform", "uppercase", "uppercase"},
  {"text-underline-color", "green", "rgb(0, 128, 0)"},
  {"top", "5pt", "5.0pt"},
  {"transform", "rotate(45deg)", "matrix(0.707107, 0.707107, -0.707107, 0.707107, 0.000000, 0.000000)"},
  {"unicode-bidi", "embed", "embed"},
  {"visibility", "hidden", "hidden"},
  {"widows", "2", "2"},
  {"width", "300pt", "300.0pt"},
  {"word-break", "break-all", "break-all"},
  {"word-spacing", "2pt", "2.0pt"},
  {"writing-mode", "vertical-rl", "vertical-rl"},
    {"color", "rgb(50%, 25%, 10%)", "rgb(127, 63, 25)"},
    {"clip", "rect(1pt, auto, -2pt, 0)", "rect(1.0pt,auto,-2.0pt,0.0pt)"},
};

// Matrices print their six numbers in the fixed form and percentages of a
// colour channel round to k/255: both read back to the same text, not to
// the same bits.
bool same_text_only(std::string_view text) {
  // Prefixes are compared, so a shadow that merely contains a colour gets no exemption, nor does a
  // text starting with rgba(. For rgb(50%, 25%, 10%) the channels are 127.5, 63.75 and 25.5,
  // written 127, 63 and 25. Read back, the first is 127/255, about 0.498 and not 0.5, yet it
  // prints as 127 again. In the same way rotate(45deg) comes back with 0.707107, the cosine cut to
  // six decimals.
  return text.starts_with("matrix(") || text.starts_with("rgb(");
}

TEST(ComputedValueText, EveryServedPropertyRoundTrips) {
  std::set<std::string> covered;
  for (const auto& r : structured_rows) covered.insert(std::string(prop_name_to_string(r.p)));
  for (const auto& r : one_per_property) {
    covered.insert(r.name);
    const auto p = propnames::lookup_prop_name(r.name);
    ASSERT_TRUE(p) << r.name;
    // The base is the style before the tested property is declared: the neighbour alone, or the
    // initial style. For border-top-width it holds a solid border-top-style, so the inequality
    // check below sees the effect of the width and not of the style.
    auto base = r.beside_name ? computed_all({{r.beside_name, r.beside}}) : style::initial_style();
    auto s = r.beside_name ? computed_all({{r.beside_name, r.beside}, {r.name, r.declared}})
                           : computed_all({{r.name, r.declared}});
    ASSERT_TRUE(base && s) << r.name << ": " << r.declared << " refused";
    // A row whose value equals the one already in the style could pass the text check even if its
    // declaration had been dropped on the way, so it would prove nothing.
    EXPECT_FALSE(style::style_equal(s, base)) << r.name << ": " << r.declared << " is the value already there";
    const auto text = computed_value_text(*s, *p);
    ASSERT_TRUE(text) << r.name;
    EXPECT_EQ(*text, r.text) << r.name << ": " << r.declared;
    // The neighbour has to be declared again with the written text. Without the solid style, a
    // bottom border of 2.8125pt would compute to 0 and the two styles would differ.
    auto again = r.beside_name ? computed_all({{r.beside_name, r.beside}, {r.name, *text}})
                               : computed_all({{r.name, *text}});
    ASSERT_TRUE(again) << r.name << ": " << *text << " refused";
    // Equal styles are the normal end of a row. Rows that get past this line must have a text of
    // the exempt kinds and must print that same text a second time, so the rounding has to settle
    // after one pass.
    if (style::style_equal(s, again)) continue;
    EXPECT_TRUE(same_text_only(*text)) << r.name << ": " << *text << " does not read back";
    EXPECT_EQ(computed_value_text(*again, *p), *text) << r.name;
  }
  // Every property with a computed text has a row.
  const style::style& init = *style::initial_style();
  // Finds what the tables miss. A property counts as served when it has a text on the initial
  // style, so one that gains a writer fails here until a row for it is added to either table.
  for (int i = 0; i < named_prop_count; ++i) {
    const prop_name p(static_cast<prop_id>(i));
    if (!computed_value_text(init, p)) continue;
    EXPECT_TRUE(covered.contains(std::string(prop_name_to_string(p)))) << prop_name_to_string(p)
                                                                       << " has no round-trip row";
  }
}

// The initial value's text, declared, gives the initial style back, but
// for two rules: the per-line decoration styles start as "follow
// text-decoration-line", which has no keyword and prints "none" (declared,
// that switches the line off); and "auto" is only ever the initial value of
// the alternate and expansion texts: a declaration refuses it.
TEST(ComputedValueText, InitialTextsReadBack) {
  // This set and the next are exact expectations, not permissions: the final checks compare them
  // with what the loop found, so a name that no longer needs its exception fails the test until it
  // is taken out.
  const std::set<std::string> per_line_none = {"text-underline-style", "text-overline-style",
                                               "text-line-through-style"};
  const std::set<std::string> auto_only_initial = {"zelvar-alt-text", "zelvar-expansion-text"};
  const auto init = style::initial_style();
  std::set<std::string> by_per_line, by_auto;
  for (int i = 0; i < named_prop_count; ++i) {
    const prop_name p(static_cast<prop_id>(i));
    const std::string name(prop_name_to_string(p));
    const auto text = computed_value_text(*init, p);
    if (!text) continue;
    auto s = computed_all({{name, *text}});
    // Null means that the property refused its own text. That is accepted for auto alone, and the
    // name is kept so that the last check can tell the two expected names from a new one.
    if (!s) {
      EXPECT_EQ(*text, "auto") << name << " refuses its own initial text";
      by_auto.insert(name);
      continue;
    }
    if (style::style_equal(s, init)) continue;
    // The difference is the line switched off, which prints as before.
    EXPECT_EQ(*text, "none") << name;
    // Two different styles share one text here, so comparing texts first would miss these names
    // altogether. Comparing styles finds them, and this line confirms that the text cannot tell
    // them apart.
    EXPECT_EQ(computed_value_text(*s, p), "none") << name;
    by_per_line.insert(name);
  }
  EXPECT_EQ(by_per_line, per_line_none);
  EXPECT_EQ(by_auto, auto_only_initial);
}

}  // namespace
}  // namespace zelvar::css::format_props
