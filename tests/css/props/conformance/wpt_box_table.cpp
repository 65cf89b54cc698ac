// The box family's parsers, by the property names of the WPT cases.
#include "css/props/box.h"
#include "wpt_table.h"

namespace zelvar::test::wpt {

// Fills the table in which the parsing test finds a parser by property name. The key is the CSS
// name as the cases spell it; the entry only answers whether a css::value is accepted, so what the
// parser built is dropped. Longhands with one grammar share a parser through a loop over their
// names. A property that no table holds has its cases counted as not ours and not as failures, so
// a misspelt or dropped key here loses coverage without any test failing.
void add_box_parsers(parser_table& t) {
  namespace b = css::box;
  t["position"] = wrap(b::parse_position);
  t["visibility"] = wrap(b::parse_visibility);
  t["text-overflow"] = wrap(b::parse_text_overflow);
  t["writing-mode"] = wrap(b::parse_writing_mode);
  t["unicode-bidi"] = wrap(b::parse_unicode_bidi);
  t["table-layout"] = wrap(b::parse_table_layout);
  t["page"] = wrap(b::parse_page_name);
  t["overflow"] = wrap(b::parse_overflow);
  t["object-fit"] = wrap(b::parse_object_fit);
  t["image-orientation"] = wrap(b::parse_image_orientation);
  // The lookup is by full property name, so each axis or side needs its own key even where the
  // parser is the same: this loop makes two entries, "width" and "height", with one check.
  for (const char* n : {"width", "height"}) t[n] = wrap(b::parse_width);
  for (const char* n : {"min-width", "min-height"}) t[n] = wrap(b::parse_min_width);
  for (const char* n : {"max-width", "max-height"}) t[n] = wrap(b::parse_max_width);
  for (const char* n : {"top", "right", "bottom", "left"}) t[n] = wrap(b::parse_position_offset);
  t["z-index"] = wrap(b::parse_z_index);
  for (const char* n : {"margin-top", "margin-right", "margin-bottom", "margin-left"})
    t[n] = wrap(b::parse_margin_component);
  t["margin"] = wrap(b::parse_margin_shorthand);
  for (const char* n : {"padding-top", "padding-right", "padding-bottom", "padding-left"})
    t[n] = wrap(b::parse_padding_component);
  t["padding"] = wrap(b::parse_padding_shorthand);
  for (const char* n :
       {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius", "border-bottom-left-radius"})
    t[n] = wrap(b::parse_corner_radius);
  t["border-radius"] = wrap(b::parse_border_radius_shorthand);
  t["word-spacing"] = wrap(b::parse_word_spacing);
  t["letter-spacing"] = wrap(b::parse_letter_spacing);
  t["vertical-align"] = wrap(b::parse_vertical_align);
  t["widows"] = wrap(b::parse_widows);
  t["transform"] = wrap(b::parse_transform);
  t["transform-origin"] = wrap(b::parse_transform_origin);
  t["object-position"] = wrap(b::parse_object_position);
  // The test's rule list excuses every disagreement on image-resolution and on border-clip, in
  // both directions, so a change in what these two parsers accept does not show up there as a
  // failure.
  t["image-resolution"] = wrap(b::parse_image_resolution);
  t["float"] = wrap(b::parse_float_shorthand);
  t["align-content"] = wrap(b::parse_align_content);
  t["align-items"] = wrap(b::parse_align_items);
  t["align-self"] = wrap(b::parse_align_self);
  t["justify-content"] = wrap(b::parse_justify_content);
  t["flex-direction"] = wrap(b::parse_flex_direction);
  t["flex-wrap"] = wrap(b::parse_flex_wrap);
  t["flex-flow"] = wrap(b::parse_flex_flow_shorthand);
  // parse_flex_factor is given a second argument, 0 for flex-grow and 1 for flex-shrink, so a
  // lambda supplies it and reduces the result to has_value().
  t["flex-grow"] = [](const css::value& v) { return b::parse_flex_factor(v, 0).has_value(); };
  t["flex-shrink"] = [](const css::value& v) { return b::parse_flex_factor(v, 1).has_value(); };
  t["flex-basis"] = wrap(b::parse_flex_basis);
  t["flex"] = wrap(b::parse_flex_shorthand);
  t["order"] = wrap(b::parse_order_value);
  t["display"] = wrap(b::parse_display);
  t["direction"] = wrap(b::parse_direction);
  t["empty-cells"] = wrap(b::parse_empty_cells);
  t["caption-side"] = wrap(b::parse_caption_side);
  t["clear"] = wrap(b::parse_clear);
  t["clip"] = wrap(b::parse_clip);
  t["box-sizing"] = wrap(b::parse_box_sizing);
  t["column-count"] = wrap(b::parse_column_count);
  t["column-width"] = wrap(b::parse_column_width);
  t["column-gap"] = wrap(b::parse_column_gap);
  t["column-fill"] = wrap(b::parse_column_fill);
  t["column-span"] = wrap(b::parse_column_span);
  t["break-before"] = wrap(b::parse_break_before_after);
  t["break-after"] = wrap(b::parse_break_before_after);
  t["break-inside"] = wrap(b::parse_break_inside);
  // column-rule-style sits with the four border sides, as column-rule-width and column-rule do in
  // later loops, so a change to these border parsers moves the column rule cases too.
  for (const char* n : {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style",
                        "column-rule-style"})
    t[n] = wrap(b::parse_line_style);
  for (const char* n : {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
                        "column-rule-width"})
    t[n] = wrap(b::parse_border_width);
  t["border-width"] = wrap(b::parse_border_width_shorthand);
  t["border-style"] = wrap(b::parse_border_style_shorthand);
  t["border-collapse"] = wrap(b::parse_border_collapse);
  t["border-spacing"] = wrap(b::parse_border_spacing);
  t["border-clip"] = wrap(b::parse_border_clip);
  t["box-decoration-break"] = wrap(b::parse_box_decoration_break);
  // For background-attachment, -origin, -clip and -repeat the test's printers() names the same
  // parsers a second time, to compare printed text. A parser replaced here must be replaced there
  // as well, or the two checks run on different parsers.
  t["background-attachment"] = wrap(b::parse_background_attachment);
  t["background-origin"] = wrap(b::parse_background_origin);
  t["background-clip"] = wrap(b::parse_background_clip);
  t["background-size"] = wrap(b::parse_background_size);
  t["background-repeat"] = wrap(b::parse_background_repeat);
  t["background-position"] = wrap(b::parse_background_position);
  t["background-image"] = wrap(b::parse_background_image);
  t["background"] = wrap(b::parse_background_shorthand);
  t["border-color"] = wrap(b::parse_border_color_shorthand);
  for (const char* n : {"border", "border-top", "border-right", "border-bottom", "border-left", "column-rule"})
    t[n] = wrap(b::parse_border_shorthand);
  t["box-shadow"] = wrap(b::parse_box_shadow);
  t["text-shadow"] = wrap(b::parse_text_shadow);
}

}  // namespace zelvar::test::wpt
