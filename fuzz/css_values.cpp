// fuzz-libs: zelvar_css_props
// One CSS value from arbitrary text, as command-line options and scripts
// hand them in, and the same text as a declaration value inside a rule
// block: no input may crash, hang, throw or run the stack out. Every box
// property parser reads the value too, and a value it gives must be equal
// and equivalent to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "css/props/annot_props.h"
#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/filter_values.h"
#include "css/props/fonts.h"
#include "css/props/pdf_props.h"
#include "css/props/propnames.h"
#include "css/props/list_styles.h"
#include "css/props/text_families.h"
#include "css/syntax/parse_values.h"

namespace cp = zelvar::css::parser;
namespace loc = zelvar::resource::locator;

namespace {

namespace box = zelvar::css::box;

// Works for a parser result that can be tested as a bool and dereferenced. An empty result passes,
// because turning the value down is a legal outcome; only a value that was really produced is
// compared.
template <class R>
void check_self(const R& r) {
  if (!r) return;
  // The two tests catch different faults: a NaN inside a defaulted comparison makes == false,
  // while a hand-written <=> may disagree with ==. An unordered result also traps, since comparing
  // it with 0 by != gives true.
  if (!(*r == *r) || (*r <=> *r) != 0) __builtin_trap();
}

// Hands one and the same value to parsers of unrelated properties, whatever property the text was
// meant for, so each also meets values of the wrong shape. An empty result from one does not keep
// the later ones from running, and results are never compared across parsers.
void run_box_parsers(const zelvar::css::value& v) {
  check_self(box::parse_width(v));
  check_self(box::parse_min_width(v));
  check_self(box::parse_max_width(v));
  check_self(box::parse_position_offset(v));
  check_self(box::parse_z_index(v));
  check_self(box::parse_clip(v));
  check_self(box::parse_margin_shorthand(v));
  check_self(box::parse_padding_shorthand(v));
  check_self(box::parse_border_radius_shorthand(v));
  check_self(box::parse_margin_alt(v));
  check_self(box::parse_display(v));
  check_self(box::parse_position(v));
  check_self(box::parse_clear(v));
  check_self(box::parse_float_shorthand(v));
  check_self(box::parse_float_placement(v));
  check_self(box::parse_float_defer_column(v));
  check_self(box::parse_float_defer_page(v));
  check_self(box::parse_order_value(v));
  check_self(box::parse_flow(v));
  check_self(box::parse_word_spacing(v));
  check_self(box::parse_letter_spacing(v));
  check_self(box::parse_vertical_align(v));
  check_self(box::parse_widows(v));
  check_self(box::parse_orphans(v));
  check_self(box::parse_table_baseline(v));
  check_self(box::parse_transform(v));
  check_self(box::parse_transform_origin(v));
  check_self(box::parse_object_position(v));
  check_self(box::parse_image_resolution(v));
  check_self(box::parse_flex_shorthand(v));
  check_self(box::parse_flex_flow_shorthand(v));
  check_self(box::parse_align_self(v));
  check_self(box::parse_columns_shorthand(v));
  check_self(box::parse_column_gap(v));
  check_self(box::parse_column_span(v));
  check_self(box::parse_break_before_after(v));
  check_self(box::parse_page_name(v));
  check_self(box::parse_border_spacing(v));
  // The first argument stays fixed at 1, so only the value varies with the input.
  check_self(box::parse_cellspan(1, v));
  check_self(box::parse_border_width_shorthand(v));
  check_self(box::parse_border_style_shorthand(v));
  check_self(box::parse_border_clip(v));
  check_self(box::parse_overflow(v));
  check_self(box::parse_writing_mode(v));
  check_self(box::parse_border_parts(v));
  check_self(box::parse_border_color_shorthand(v));
  check_self(box::parse_box_shadow(v));
  check_self(box::parse_text_shadow(v));
  check_self(box::parse_bg_image_item(v));
  check_self(box::parse_background_image(v));
  check_self(box::parse_background_parts(v));
  check_self(box::parse_background_position(v));
  check_self(box::parse_background_size(v));
  check_self(box::parse_background_repeat(v));
}

// The generated-content, font, filter and PDF parsers; a counter style read
// from the value formats values taken from the input, extreme ones
// included, within the counter-text limit; the value as every @font-face
// descriptor at once gives a face or warnings.
void run_gencontent_parsers(const zelvar::css::value& v, std::string_view input) {
  namespace css = zelvar::css;
  check_self(css::content::parse_content(v));
  check_self(css::content::parse_string_set(v));
  check_self(css::content::parse_text_content(v));
  check_self(css::counter_props::parse_counter_reset(v));
  check_self(css::bookmark_props::parse_bookmark_label(v));
  check_self(css::bookmark_props::parse_bookmark_level(v));
  check_self(css::bookmark_props::parse_bookmark_target(v));
  check_self(css::annot_props::parse_annotation_type(v));
  check_self(css::annot_props::parse_annotation_color(v));
  check_self(css::annot_props::parse_annotation_position(v));
  check_self(css::annot_props::parse_annotation_contents(v));
  check_self(css::annot_props::parse_annotation_string(v));
  check_self(css::filter_props::parse_filter(v));
  check_self(css::filter_props::parse_filter_resolution(v));
  check_self(css::dest_props::parse_pdf_destination(v));
  check_self(css::fonts::parse_font_family(v));
  check_self(css::fonts::parse_font_size(v));
  check_self(css::fonts::parse_font_weight(v));
  check_self(css::fonts::parse_font_stretch(v));
  check_self(css::fonts::parse_font_variant_ligatures(v));
  check_self(css::fonts::parse_font_variant_numeric(v));
  check_self(css::fonts::parse_font_variant_opentype(v));
  check_self(css::fonts::parse_line_height(v));
  check_self(css::fonts::parse_font_shorthand_props(v));
  check_self(css::fonts::parse_font_variant_shorthand(v));
  check_self(css::fonts::parse_unicode_ranges(v));

  if (auto style = css::counter_styles::parse_counter_style(v)) {
    std::int64_t n = 0;
    // Packs up to eight leading bytes, first byte highest: "A1" gives 0x41 << 8 | 0x31 = 16689,
    // eight 0xFF bytes give -1, and empty input leaves 0. The shift is done unsigned to keep clear
    // of signed overflow, and the unsigned char cast stops a byte from 0x80 up from sign-extending
    // over the bytes already packed.
    for (std::size_t i = 0; i < input.size() && i < 8; ++i) n = static_cast<std::int64_t>(static_cast<std::uint64_t>(n) << 8 | static_cast<unsigned char>(input[i]));
    // INT64_MIN is the hard case, as its magnitude does not fit in an int64_t; -1, 0 and 1 cover
    // the change of sign.
    for (std::int64_t x : {n, INT64_MIN, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, INT64_MAX})
      if (css::counter_styles::format_counter(*style, x).size() > css::list_styles::counter_text_limit) __builtin_trap();
    (void)css::counter_styles::marker_bidi_class(*style);
  }

  // The same value is filed under eight descriptors. The lookup result is dereferenced untested,
  // so a name added to this list must be one that string_to_prop_name knows.
  css::declarations decls;
  for (const char* name : {"font-family", "src", "unicode-range", "zelvar-font-lang", "font-weight", "font-style",
                           "font-stretch", "font-variant"})
    decls.push_back(css::declaration{*css::propnames::string_to_prop_name(name), v});
  auto face = css::fonts::parse_font_face(zelvar::log::internal{}, decls);
  // The other alternative of the result is accepted as it is; a face must equal itself, but its
  // ordering is not checked.
  if (auto* f = std::get_if<css::fonts::font_face>(&face); f && !(*f == *f)) __builtin_trap();
}
#include "css_values_text.inc"

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Takes the raw text and runs ahead of the parse, so it is reached even by input that is no
  // valid CSS value.
  run_counter_styles(input);
  // Parsed once, on the first call, and then shared by the value parse and the block read below.
  static const loc::locator base = loc::parse_absolute("http://example.com/dir/style.css");
  // A refused value skips only this branch; the same text is still read as block content
  // afterwards.
  if (auto v = cp::parse_value_string(base, input)) {
    (void)cp::find_stray_token("filter", *v);
    run_box_parsers(*v);
    run_gencontent_parsers(*v, input);
    run_text_parsers(*v);
  }

  // The text is read a second time from its start, independently of how the parse above ended.
  const cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"fuzz.css"}, input);
  // This position carries the progress from one declaration to the next, so it must be set up
  // outside the loop.
  cp::position pos = cp::start_position(1, cp::sheet_buffer_hint);
  // Reading starts as if the block were already open, so the input needs no opening brace.
  const cp::stop_at stop = cp::stop_at_close_brace{cp::in_block_type::in_decl_block};
  // Declaration after declaration, as a rule block reads them, until the
  // end of input; every call moves forward or stops at eof.
  for (int i = 0; i < 1000; ++i) {
    cp::values_result r = cp::skip_space_then_parse_values(in, stop, cp::values_context::toplevel, pos);
    // Runs before the eof test so that the items of the last declaration are scanned too.
    for (const auto& item : r.items) (void)cp::find_stray_token("width", item);
    // Only eof ends the loop early. After another stop, such as a closing brace, reading goes on
    // from the current position, for at most 1000 rounds; reaching that cap is not treated as a
    // failure.
    if (r.stop.kind == zelvar::css_lexer::kind::eof) break;
  }
  return 0;
}
