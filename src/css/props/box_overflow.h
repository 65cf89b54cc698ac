/*
 * Pairs the computed type of each property with the specified type that its parser returns, and
 * declares the questions layout asks of them. Keyword-only properties need no separate specified
 * type, so there the spec_ name is an alias of the enum. Properties that take lengths, calc() or
 * attr() have a spec_ type whose further alternatives hold what was written before it is computed.
 * Small tag structs make otherwise identical keyword and number wrappers distinct types, which
 * lets them sit side by side in one variant.
 */
#pragma once
// Value types and parsers of overflow and visibility, writing mode and
// bidirectional text, replaced content, inline spacing and vertical
// alignment, and line stacking.
#include <cstdint>
#include <optional>
#include <variant>

#include "css/props/box_model.h"
#include "css/props/writing_mode.h"

namespace zelvar::css::box {

// ---- Overflow and visibility ----

enum class overflow : std::uint8_t { visible, hidden, clip, scroll, auto_ };
// auto_ has the value 4, binary 100, and so needs three bits. Only the enumerator named here is
// tested, so one added after it has to replace it in the assertion.
static_assert(fits_in_bits(overflow::auto_, 3));
using spec_overflow = overflow;
// The two values are 0 and 1 and fill a single bit; a third value would need a wider field.
enum class visibility : std::uint8_t { visible, hidden };
static_assert(fits_in_bits(visibility::hidden, 1));
using spec_visibility = visibility;
// clip here is a different enumerator from overflow::clip, and the scoped enums keep the two from
// being mixed up.
enum class text_overflow : std::uint8_t { clip, ellipsis };
static_assert(fits_in_bits(text_overflow::ellipsis, 1));
using spec_text_overflow = text_overflow;

// ---- Writing mode and bidirectional text ----

// Both vertical modes are one value: the property records only whether
// lines run vertically. The type is shared with the drawing tree's text
// shows, which include only its own small header.
static_assert(fits_in_bits(writing_mode::vertical, 1));
using spec_writing_mode = writing_mode;
// ltr comes first and is therefore 0, the value of a zero-initialised direction.
enum class direction : std::uint8_t { ltr, rtl };
static_assert(fits_in_bits(direction::rtl, 1));
using spec_direction = direction;
enum class unicode_bidi : std::uint8_t { normal, embed, bidi_override };
// bidi_override is 2, which leaves one spare value in two bits.
static_assert(fits_in_bits(unicode_bidi::bidi_override, 2));
using spec_unicode_bidi = unicode_bidi;

// ---- Replaced content ----

enum class object_fit : std::uint8_t { fill, contain, cover, none, scale_down };
// scale_down is 4, so five values take three bits; up to three more would fit.
static_assert(fits_in_bits(object_fit::scale_down, 3));
using spec_object_fit = object_fit;

using object_position_length = float_alt<struct object_position_length_tag>;
using object_position_percent = float_alt<struct object_position_percent_tag>;
using object_position_percent_plus_length = percent_plus_length_alt<struct object_position_pl_tag>;
using object_position_length_percent =
    std::variant<object_position_length, object_position_percent, object_position_percent_plus_length>;

using object_position_min = keyword_alt<struct object_position_min_tag>;
using object_position_mid = keyword_alt<struct object_position_mid_tag>;
using object_position_max = keyword_alt<struct object_position_max_tag>;
using object_position_component =
    std::variant<object_position_min, object_position_mid, object_position_max, object_position_length_percent>;

// Serves both axes: edge_min is left or top, edge_max is right or bottom. Which one is meant
// follows from the field that holds it.
enum class object_position_edge : std::uint8_t { edge_min, edge_max };
static_assert(fits_in_bits(object_position_edge::edge_max, 1));

// A computed position given per axis. An axis that nobody sets is centred, so a
// default-constructed pair is "center center".
struct object_position_pair {
  object_position_component horizontal = object_position_mid{};
  object_position_component vertical = object_position_mid{};
  friend bool operator==(const object_position_pair&, const object_position_pair&) = default;
  // Compares horizontal first, then vertical. Within an axis std::variant orders by alternative
  // before value, so min, mid and max sort in that order and ahead of any length or percentage.
  // Reordering the fields or alternatives changes the sort order.
  friend auto operator<=>(const object_position_pair&, const object_position_pair&) = default;
};
// Each axis as an edge and an offset from it, horizontal first.
template <class Offset>
struct rel_to_edge {
  // The edges default to left and top. The offsets have no initialiser here, so give them values
  // explicitly, as parse_object_position_list does. Offset is the computed or the specified length
  // type, depending on the variant that uses the template.
  object_position_edge horizontal_edge = object_position_edge::edge_min;
  Offset horizontal_offset;
  object_position_edge vertical_edge = object_position_edge::edge_min;
  Offset vertical_offset;
  friend bool operator==(const rel_to_edge&, const rel_to_edge&) = default;
  friend auto operator<=>(const rel_to_edge&, const rel_to_edge&) = default;
};
using object_position = std::variant<object_position_pair, rel_to_edge<object_position_length_percent>>;

using spec_object_position_percent = float_alt<struct spec_object_position_percent_tag>;
// A struct and not an alias because expr_alt takes this very type as its argument, and an alias
// cannot refer to itself. It has no computed alternative: even a plain "50%" is held as percent.
struct spec_object_position_length_percent
    : one_of<spec_length, spec_object_position_percent, expr_alt<spec_object_position_length_percent>, calc_alt> {
  using length = spec_length;
  using percent = spec_object_position_percent;
  using expr = expr_alt<spec_object_position_length_percent>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};
using spec_object_position_component =
    std::variant<object_position_min, object_position_mid, object_position_max, spec_object_position_length_percent>;
// The specified counterpart of object_position_pair. It shares the three keyword types with it and
// differs only in the offset alternative, which can also hold calc() and attr() forms.
struct spec_object_position_pair {
  spec_object_position_component horizontal = object_position_mid{};
  spec_object_position_component vertical = object_position_mid{};
  friend bool operator==(const spec_object_position_pair&, const spec_object_position_pair&) = default;
  friend auto operator<=>(const spec_object_position_pair&, const spec_object_position_pair&) = default;
};
using spec_object_position = std::variant<computed_alt<object_position>, spec_object_position_pair,
                                          rel_to_edge<spec_object_position_length_percent>>;

enum class image_orientation : std::uint8_t { none, from_image };
// from_image is 1, so the property takes one bit.
static_assert(fits_in_bits(image_orientation::from_image, 1));
using spec_image_orientation = image_orientation;

using image_resolution_normal = keyword_alt<struct image_resolution_normal_tag>;
using image_resolution_dpi = float_alt<struct image_resolution_dpi_tag>;
using image_resolution_auto_or_normal = keyword_alt<struct image_resolution_auto_or_normal_tag>;
using image_resolution_auto_or_dpi = float_alt<struct image_resolution_auto_or_dpi_tag>;
// "zelvar-image-resolution" and "zelvar-background-image-resolution".
using image_resolution = std::variant<image_resolution_normal, image_resolution_dpi, image_resolution_auto_or_normal,
                                      image_resolution_auto_or_dpi>;
using spec_image_resolution = image_resolution;

// ---- Inline spacing and vertical alignment ----

using letter_spacing_normal = keyword_alt<struct letter_spacing_normal_tag>;
using letter_spacing_length = float_alt<struct letter_spacing_length_tag>;
using letter_spacing = std::variant<letter_spacing_normal, letter_spacing_length>;
using spec_letter_spacing = specified<letter_spacing>;

using word_spacing_normal = keyword_alt<struct word_spacing_normal_tag>;
using word_spacing_length = float_alt<struct word_spacing_length_tag>;
using word_spacing_percent = float_alt<struct word_spacing_percent_tag>;
using word_spacing_percent_plus_length = percent_plus_length_alt<struct word_spacing_pl_tag>;
using word_spacing =
    std::variant<word_spacing_normal, word_spacing_length, word_spacing_percent, word_spacing_percent_plus_length>;
using spec_word_spacing = specified<word_spacing>;

// The enumerator order decides how keywords compare inside the vertical_align variant, so
// inserting one in the middle shifts the values of those after it.
enum class vertical_align_keyword : std::uint8_t {
  baseline,
  sub,
  super,
  text_top,
  text_bottom,
  // Not counted as line-relative, unlike center below, although the two names are close.
  middle,
  // This and the two values after it are the ones vertical_align_is_line_relative tests by name. A
  // new line-relative keyword has to be added there as well.
  top,
  center,
  bottom,
};
using vertical_align_length = float_alt<struct vertical_align_length_tag>;
// The nine keywords by ordinal, then every baseline shift by value.
using vertical_align = std::variant<vertical_align_keyword, vertical_align_length>;
using spec_vertical_align_percent = float_alt<struct spec_vertical_align_percent_tag>;
// Note the order: percent before length.
struct spec_vertical_align : one_of<computed_alt<vertical_align>, spec_vertical_align_percent, spec_length, calc_alt,
                                    expr_alt<spec_vertical_align>> {
  using computed = computed_alt<vertical_align>;
  using percent = spec_vertical_align_percent;
  using length = spec_length;
  using calc_expr = calc_alt;
  using expr = expr_alt<spec_vertical_align>;
  using one_of::one_of;
};

// ---- Line stacking and the baseline grid ----

enum class line_stacking_strategy : std::uint8_t { inline_line_height, block_line_height, max_height, grid_height };
// grid_height is 3, the largest value two bits can hold, so a fifth strategy needs a wider field.
static_assert(fits_in_bits(line_stacking_strategy::grid_height, 2));
using spec_line_stacking_strategy = line_stacking_strategy;
// auto_ and new_ carry an underscore because the bare words are reserved in C++.
enum class baseline_grid : std::uint8_t { auto_, none, new_ };
// new_ is 2, so one value is still free in two bits.
static_assert(fits_in_bits(baseline_grid::new_, 2));
using spec_baseline_grid = baseline_grid;
// The spacing of the baseline grid in points; no property sets it directly.
using baseline_grid_spacing = double;

// ---- Parsers ----

std::optional<overflow> parse_overflow(const value& v);
std::optional<visibility> parse_visibility(const value& v);
std::optional<text_overflow> parse_text_overflow(const value& v);
// Gives only horizontal or vertical; the two vertical keywords are merged.
std::optional<writing_mode> parse_writing_mode(const value& v);
std::optional<direction> parse_direction(const value& v);
std::optional<unicode_bidi> parse_unicode_bidi(const value& v);
std::optional<object_fit> parse_object_fit(const value& v);
std::optional<image_orientation> parse_image_orientation(const value& v);
std::optional<line_stacking_strategy> parse_line_stacking_strategy(const value& v);
std::optional<baseline_grid> parse_baseline_grid(const value& v);

// Accepts "normal", percentages, lengths and calc() that mixes the two.
std::optional<spec_word_spacing> parse_word_spacing(const value& v);
// Takes lengths but has no percentage form, matching letter_spacing, which has no percent
// alternative.
std::optional<spec_letter_spacing> parse_letter_spacing(const value& v);
// Keywords come back in computed form; percentages and lengths stay specified.
std::optional<spec_vertical_align> parse_vertical_align(const value& v);

// One offset without keywords. Used for a single axis and for the distance in an edge offset.
std::optional<spec_object_position_length_percent> parse_object_position_length(const value& v);
// Expects the items already separated. One item sets the horizontal axis, or the vertical for
// "top" and "bottom"; two set both axes; four give an edge and a distance for each.
std::optional<spec_object_position> parse_object_position_list(const value_list& items);
// Accepts a single value or a list and hands both to parse_object_position_list.
std::optional<spec_object_position> parse_object_position(const value& v);
// "auto" and "auto, normal" give the same result. A dpi number has to be greater than zero.
std::optional<image_resolution> parse_image_resolution(const value& v);

// ---- Tests layout asks ----

// hidden, scroll and auto make a scroll container; hidden and clip clip
// content; an SVG viewport also clips for scroll.
bool overflow_is_scroll_container(overflow o);
// Answers the same as overflow_is_scroll_container for each value.
bool overflow_is_scrollable(overflow o);
bool overflow_clips_svg(overflow o);
// False for scroll, where overflow_clips_svg is true.
bool overflow_clips(overflow o);
// top, center and bottom align to the line box rather than the parent.
bool vertical_align_is_line_relative(const vertical_align& v);

}  // namespace zelvar::css::box
