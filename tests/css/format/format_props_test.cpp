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

style::style_ptr computed(prop_id p, std::string_view text) {
  auto d = property::parse_property(prop_name(p), css::testing::parse(text));
  if (!d) {
    ADD_FAILURE() << "declaration refused: " << text;
    return style::initial_style();
  }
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
  EXPECT_EQ(empty, without_text);
  for (const auto& n : unwritten) std::cout << "computed-value writer not built yet: " << n << "\n";
}

TEST(ComputedValueText, CustomProperties) {
  auto d = property::parse_property(prop_name(custom_prop_name{"--x"}), css::testing::parse("10px"));
  ASSERT_TRUE(d);
  style::spec_style spec{style::parent_yes{style::initial_style()}, {*d}};
  auto s = style::compute_style::compute_style({}, spec);
  EXPECT_EQ(computed_value_text(*s, prop_name(custom_prop_name{"--x"})), "10px");
  EXPECT_EQ(computed_value_text(*s, prop_name(custom_prop_name{"--y"})), std::nullopt);
}

// Declared text, computed, written: the row's text; and the written text,
// declared and computed again, gives the same style.
TEST(ComputedValueText, DeclaredComputedWritten) {
  struct row {
    prop_id p;
    const char* declared;
    const char* text;
  };
  const row rows[] = {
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
  for (const auto& r : rows) {
    const std::string name(prop_name_to_string(r.p));
    auto s = computed(r.p, r.declared);
    const auto text = computed_value_text(*s, prop_name(r.p));
    ASSERT_TRUE(text) << name;
    EXPECT_EQ(*text, r.text) << name << ": " << r.declared;
    auto again = computed(r.p, *text);
    EXPECT_TRUE(style::style_equal(s, again)) << name << ": " << *text << " does not read back";
  }
}

// No declaration reaches clip yet, so only its initial value is written.
TEST(ComputedValueText, ClipOfTheInitialStyle) {
  EXPECT_EQ(computed_value_text(*style::initial_style(), prop_name(prop_clip)), "auto");
}

// Only six of the eleven values have keywords; the parser makes no other,
// so meeting one is a broken invariant, not a silent empty text.
TEST(ComputedValueText, ResizeInsertKeywordsAndTheInternalValues) {
  using enum box::resize_insert;
  const prop_name p(prop_resize_insert);
  EXPECT_EQ(computed_value_text(*style::initial_style(), p), "margin");
  EXPECT_EQ(computed_value_text(*style::set_resize_insert(style::initial_style(), insert_padding_prefer_end), p),
            "padding-end");
  for (auto v : {insert_margin_only_start, insert_padding_only_end, insert_none}) {
    auto s = style::set_resize_insert(style::initial_style(), v);
    try {
      computed_value_text(*s, p);
      ADD_FAILURE() << "no error for an internal value";
    } catch (const abort::program_error& e) {
      EXPECT_STREQ(e.what(), "internal resize-insert value, cannot convert to CSS string");
    }
  }
}

}  // namespace
}  // namespace zelvar::css::format_props
