#pragma once
// Value types and parsers of box sizes, margins, paddings, offsets of
// positioned boxes, clip rectangles, box sizing and block-step insertion.
#include "css/props/box_model.h"

namespace zelvar::css::box {

// ---- Sizes ----

using width_auto = keyword_alt<struct width_auto_tag>;
using width_min_content = keyword_alt<struct width_min_content_tag>;
using width_max_content = keyword_alt<struct width_max_content_tag>;
using width_length = float_alt<struct width_length_tag>;
using width_percent = float_alt<struct width_percent_tag>;
using width_percent_plus_length = percent_plus_length_alt<struct width_pl_tag>;
// Computed "width" and "height".
using width = std::variant<width_auto, width_min_content, width_max_content, width_length, width_percent,
                           width_percent_plus_length>;
using spec_width = specified<width>;

using min_width_auto = keyword_alt<struct min_width_auto_tag>;
using min_width_min_content = width_min_content;
using min_width_max_content = width_max_content;
using min_width_length = float_alt<struct min_width_length_tag>;
using min_width_percent = float_alt<struct min_width_percent_tag>;
using min_width_percent_plus_length = percent_plus_length_alt<struct min_width_pl_tag>;
// Computed "min-width" and "min-height".
using min_width = std::variant<min_width_auto, min_width_min_content, min_width_max_content, min_width_length,
                               min_width_percent, min_width_percent_plus_length>;
using spec_min_width = specified<min_width>;

using max_width_none = keyword_alt<struct max_width_none_tag>;
using max_width_min_content = width_min_content;
using max_width_max_content = width_max_content;
using max_width_length = float_alt<struct max_width_length_tag>;
using max_width_percent = float_alt<struct max_width_percent_tag>;
using max_width_percent_plus_length = percent_plus_length_alt<struct max_width_pl_tag>;
// Computed "max-width" and "max-height".
using max_width = std::variant<max_width_none, max_width_min_content, max_width_max_content, max_width_length,
                               max_width_percent, max_width_percent_plus_length>;
using spec_max_width = specified<max_width>;

// ---- Margins ----

using margin_auto = keyword_alt<struct margin_auto_tag>;
using margin_length = float_alt<struct margin_length_tag>;
using margin_percent = float_alt<struct margin_percent_tag>;
using margin_percent_plus_length = percent_plus_length_alt<struct margin_pl_tag>;
// Computed margins (the four sides and zelvar-margin-inside/-outside).
using margin = std::variant<margin_auto, margin_length, margin_percent, margin_percent_plus_length>;
// A zero percentage or a zero in points is held as computed margin_length 0.
using spec_margin = specified<margin>;

// Computed "zelvar-margin-alt": none, or two lengths in points as written.
using margin_alt_none = keyword_alt<struct margin_alt_none_tag>;
struct margin_alt_margins {
  double first = 0, second = 0;
  friend bool operator==(const margin_alt_margins& a, const margin_alt_margins& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const margin_alt_margins& a, const margin_alt_margins& b) {
    if (auto c = float_util::compare(a.first, b.first); c != 0) return c;
    return float_util::compare(a.second, b.second);
  }
};
using margin_alt = std::variant<margin_alt_none, margin_alt_margins>;

// One component of a specified zelvar-margin-alt.
using spec_margin_alt1 = specified<double>;
struct spec_margin_alt_margins {
  spec_margin_alt1 first, second;
  friend bool operator==(const spec_margin_alt_margins&, const spec_margin_alt_margins&) = default;
  friend auto operator<=>(const spec_margin_alt_margins&, const spec_margin_alt_margins&) = default;
};
struct spec_margin_alt
    : one_of<computed_alt<margin_alt>, spec_margin_alt_margins, expr_alt<spec_margin_alt>> {
  using computed = computed_alt<margin_alt>;
  using margins = spec_margin_alt_margins;
  using expr = expr_alt<spec_margin_alt>;
  using one_of::one_of;
};

// ---- Paddings ----

using padding_length = float_alt<struct padding_length_tag>;
using padding_percent = float_alt<struct padding_percent_tag>;
using padding_percent_plus_length = percent_plus_length_alt<struct padding_pl_tag>;
using padding = std::variant<padding_length, padding_percent, padding_percent_plus_length>;
using spec_padding = specified<padding>;
using spec_paddings = edges<spec_padding>;
// Each side with the source value it was read from.
using spec_paddings_with_value = edges<std::pair<value, spec_padding>>;
// The margin shorthand's sides with their source values.
using spec_margins_with_value = edges<std::pair<value, spec_margin>>;

// ---- Offsets of positioned boxes and clip rectangles ----

using position_offset_auto = keyword_alt<struct position_offset_auto_tag>;
using position_offset_length = float_alt<struct position_offset_length_tag>;
using position_offset_percent = float_alt<struct position_offset_percent_tag>;
using position_offset_percent_plus_length = percent_plus_length_alt<struct position_offset_pl_tag>;
using position_offset = std::variant<position_offset_auto, position_offset_length, position_offset_percent,
                                     position_offset_percent_plus_length>;
using spec_position_offset = specified<position_offset>;

// One edge of a clip rectangle.
using offset_auto = keyword_alt<struct offset_auto_tag>;
using offset_length = float_alt<struct offset_length_tag>;
using offset = std::variant<offset_auto, offset_length>;

// Unlike the other specified forms, attr() comes before calc() here.
struct spec_offset : one_of<computed_alt<offset>, spec_length, expr_alt<spec_offset>, calc_alt> {
  using computed = computed_alt<offset>;
  using length = spec_length;
  using expr = expr_alt<spec_offset>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

// Computed "clip".
using clip_auto = keyword_alt<struct clip_auto_tag>;
struct clip_rect {
  offset rect_top, rect_right, rect_bottom, rect_left;
  friend bool operator==(const clip_rect&, const clip_rect&) = default;
  friend auto operator<=>(const clip_rect&, const clip_rect&) = default;
};
using clip = std::variant<clip_auto, clip_rect>;

struct spec_clip_rect {
  spec_offset spec_rect_top, spec_rect_right, spec_rect_bottom, spec_rect_left;
  friend bool operator==(const spec_clip_rect&, const spec_clip_rect&) = default;
  friend auto operator<=>(const spec_clip_rect&, const spec_clip_rect&) = default;
};
using spec_clip = std::variant<computed_alt<clip>, spec_clip_rect>;

// ---- Box sizing and block-step insertion ----

enum class box_sizing : std::uint8_t { content_box, padding_box, border_box };
static_assert(fits_in_bits(box_sizing::border_box, 2));
using spec_box_sizing = box_sizing;

// Where space inserted into a block goes. The only_* values and insert_none
// have no keyword: they arise when a block is split by a break.
enum class resize_insert : std::uint8_t {
  insert_margin_equal,
  insert_margin_prefer_start,
  insert_margin_prefer_end,
  insert_margin_only_start,
  insert_margin_only_end,
  insert_padding_equal,
  insert_padding_prefer_start,
  insert_padding_prefer_end,
  insert_padding_only_start,
  insert_padding_only_end,
  insert_none,
};
static_assert(fits_in_bits(resize_insert::insert_none, 4));
using spec_resize_insert = resize_insert;

// What remains for the fragment before a break (its start side only) and
// for the fragment after it (its end side only).
resize_insert resize_insert_start_part(resize_insert r);
resize_insert resize_insert_end_part(resize_insert r);

// ---- Parsers ----

// "width" and "height", their minimums and maximums, and the six offsets of
// positioned boxes. A unit-less 0 is the length 0 (not a computed zero).
std::optional<spec_width> parse_width(const value& v);
std::optional<spec_min_width> parse_min_width(const value& v);
std::optional<spec_max_width> parse_max_width(const value& v);
std::optional<spec_position_offset> parse_position_offset(const value& v);

// "clip": auto or rect() of exactly four comma-separated edges.
std::optional<spec_clip> parse_clip(const value& v);
std::optional<spec_offset> parse_clip_offset(const value& v);
std::optional<box_sizing> parse_box_sizing(const value& v);
std::optional<resize_insert> parse_resize_insert(const value& v);

std::optional<spec_margin> parse_margin_component(const value& v);
std::optional<spec_padding> parse_padding_component(const value& v);
std::optional<spec_margin_alt1> parse_margin_alt_component(const value& v);

// A whole "margin" or "padding" value: one component for all sides, or a list
// of 2 to 4 components distributed as top/right/bottom/left.
std::optional<spec_margins_with_value> expand_box_sides(const value& v);
std::optional<spec_paddings_with_value> expand_padding_sides(const value& v);
std::optional<edges<spec_margin>> parse_margin_shorthand(const value& v);
std::optional<spec_paddings> parse_padding_shorthand(const value& v);

std::optional<spec_margin_alt> parse_margin_alt(const value& v);

}  // namespace zelvar::css::box
