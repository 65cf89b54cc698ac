#pragma once
// The width and height rules: from a block's computed style to the used
// values packing works with (paddings, margins, content-box width, height
// and height limits). Widths are always content-box widths: a size given
// under `box-sizing` is converted before it enters an equation.
//
// Page-side margins and offsets: on a right-hand page the left margin is
// `zelvar-margin-inside` and the right one `zelvar-margin-outside`, on a
// left-hand page the other way round, each falling back to `margin-left` /
// `margin-right` while `auto`; `inset-inside` / `inset-outside` fall back
// to `left` / `right` the same way.
//
// The rules that need a block's content measured (min-content and
// max-content widths, shrink-to-fit) take the measure as a function, so
// that the caller decides how it is measured and cached. Every used style
// returned is canonical.
#include "pack/block/records.h"  // first: see there
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "css/props/box.h"
#include "css/style/style.h"
#include "pack/block/static_pos.h"
#include "pack/paginator/page_state.h"
#include "prepack/bg.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::box_rules {

// ---- Page-side selectors and single values ----

const css::box::margin& left_margin_spec(const css::style::style& s, bool right_page);
const css::box::margin& right_margin_spec(const css::style::style& s, bool right_page);
const css::box::position_offset& left_offset_spec(const css::style::style& s, bool right_page);
const css::box::position_offset& right_offset_spec(const css::style::style& s, bool right_page);

// `auto` gives none; a percentage plus a length keeps its sign.
std::optional<double> margin_maybe(const css::box::margin& m, double base);
// `auto` as 0.
double margin_value(const css::box::margin& m, double base);
std::optional<double> left_margin_maybe(const css::style::style& s, bool right_page, double base);
std::optional<double> right_margin_maybe(const css::style::style& s, bool right_page, double base);
double left_margin_value(const css::style::style& s, bool right_page, double base);
double right_margin_value(const css::style::style& s, bool right_page, double base);
double margin_bottom_value(const css::style::style& s, double base);

// All four against the one base.
used_style::paddings used_paddings(const css::style::style& s, double base);
// Top and bottom against the second base, the sides against the width
// base; four zeros give no margins.
used_style::used_margins resolve_used_margins(const css::style::style& s, bool right_page, double width_base,
                                              double second_base);

// Paddings (sides against the width base, top and bottom against the
// second) and margins; width 0, no height.
used_style::used_style_ptr make_used_style(const css::style::style& s, bool right_page,
                                           const std::vector<prepack::bg>& layers, double width_base,
                                           double second_base);
// The same for a style held by its handle, remembered per thread: page
// regions, margin boxes and measured blocks ask for one style's record with
// the same bases again and again, and each making ends in a
// canonicalisation. Found by the style's identity, the page side, the two
// bases by their bits and the layers' value; an entry holds its style, so
// the address it is found by is not reused while it stands. The memo
// empties with the canonical tables its answers come from, and starts over
// past a bound.
used_style::used_style_ptr kept_used_style(const css::style::style_ptr& s, bool right_page,
                                           const std::vector<prepack::bg>& layers, double width_base,
                                           double second_base);
// The same with the width from `width`, limited by `max-width` then
// `min-width` and converted by `box-sizing`; 0 for `auto` and the keywords.
used_style::used_style_ptr used_style_with_width(const css::style::style& s, bool right_page,
                                                 const std::vector<prepack::bg>& layers, double width_base,
                                                 double second_base);
// That one remembered like kept_used_style.
used_style::used_style_ptr kept_used_style_with_width(const css::style::style_ptr& s, bool right_page,
                                                      const std::vector<prepack::bg>& layers, double width_base,
                                                      double second_base);

// ---- Sizes ----

// `auto` and the keywords give none.
std::optional<double> resolve_width(const css::style::style& s, double base);
std::optional<double> resolve_height(const css::style::style& s, std::optional<double> base);
// 0 when there is no value.
double resolve_min_height(const css::style::style& s, std::optional<double> base);
std::optional<double> resolve_max_height(const css::style::style& s, std::optional<double> base);
double min_width_value(const css::style::style& s, double base);
std::optional<double> resolve_max_width(const css::style::style& s, double base);

// `text-indent` against the base, not floored.
used_style::used_indent used_text_indent(const css::style::style& s, double base);

// ---- Measures the rules ask for ----

// A block's outer minimum and maximum widths (margins, borders and
// paddings included) for a containing width.
using outer_widths = std::function<std::pair<double, double>(double containing_width)>;
// A block's content-box min-content and max-content widths.
using content_widths = std::function<std::pair<double, double>()>;

// Two margins sharing `rest` when at least one is given: a given margin
// keeps its value and the other takes the difference; with both given the
// end one (the right one in ltr, the left one in rtl) takes it. None when
// both are `auto`.
std::optional<std::pair<double, double>> share_given_margins(std::optional<double> left,
                                                             std::optional<double> right,
                                                             css::box::direction direction, double rest);

// ---- Width equations (content-box widths; `used` carries the paddings) ----

// The in-flow equation: `auto` margins take what the width leaves, or 0
// when the box overflows; with both margins given the end one absorbs the
// difference (the right one in ltr, the left one in rtl). Without a width
// the width takes the rest and may go negative.
used_style::used_style_ptr inflow_width_rule(const css::style::style& s, bool right_page,
                                             css::box::direction direction, std::optional<double> width,
                                             const used_style::used_style_ptr& used, double container_width,
                                             double margin_base);
// Floats and inline blocks: the width given, else the previous fragment's
// width, else the shrink-to-fit width from the outer measures.
used_style::used_style_ptr shrink_to_fit_width_rule(const css::style::style& s, bool right_page,
                                                    std::optional<double> width,
                                                    std::optional<double> prev_frag_width,
                                                    const used_style::used_style_ptr& used,
                                                    double container_width, double margin_base,
                                                    const outer_widths& measure);
// Flex items: the width chosen by flex layout (0 without one).
used_style::used_style_ptr flex_item_width_rule(const css::style::style& s, bool right_page,
                                                std::optional<double> width,
                                                const used_style::used_style_ptr& used, double margin_base);
// An item of a single-line flex column of width `column_width`.
used_style::used_style_ptr width_flex_col_item_rules(const css::style::style& s, bool right_page,
                                                     css::box::direction direction, std::optional<double> width,
                                                     const used_style::used_style_ptr& used, double column_width,
                                                     const content_widths& measure);

// The specified width as a content-box width: `width` resolved against the
// width base and converted by `box-sizing`; the keywords take the content
// measure; none for `auto`.
std::optional<double> specified_width(const css::style::style& s, const used_style::used_style& used,
                                      double width_base, const content_widths& measure);

// `min-width` and `max-width` as content-box limits; the keywords take the
// content measure (only asked for when a keyword is used).
struct width_limits {
  double min = 0;
  std::optional<double> max;
};
width_limits width_limits_of(const css::style::style& s, const used_style::used_style& used, double width_base,
                             const content_widths& measure);
// The tentative result, or the rule run once more with the width the
// limits impose: the minimum when the width is below it, else the larger
// of the two limits when it is above the maximum.
used_style::used_style_ptr apply_width_limits(const used_style::used_style_ptr& tentative, const width_limits& l,
                                              const std::function<used_style::used_style_ptr(double)>& rerun);

}  // namespace zelvar::pack::box_rules

namespace zelvar::pack::box_rules_abs {
struct static_y;
}

namespace zelvar::pack::box_rules {

// The height rules of one block: the height already set (replaced and flex
// content) or `height` against the height base under `box-sizing`; the
// vertical equation (`absolute` set) or the plain vertical margins; then,
// except for replaced content, `min-height` and `max-height`: applied to a
// used height at once, or carried as limits for a height that follows the
// content.
used_style::used_style_ptr height_rules(const std::optional<box_rules_abs::static_y>& absolute,
                                        std::optional<double> height_base, const css::style::style& s,
                                        const used_style::used_style_ptr& used, double margin_base, bool replaced);

}  // namespace zelvar::pack::box_rules

namespace zelvar::pack::box_rules {

// ---- A block's used style ----

// Image and SVG content (form controls do not count).
bool is_replaced_content(const prepack::block& b);

struct used_block {
  prepack::block block;  // the block, or one whose content was prepared for its width
  used_style::used_style_ptr used;
  page_info pi;          // content measures may reset the footnote counter
};

// The used style of a block packed as `kind` in a container of the given
// width (the base of widths, margins and paddings) and the optional height
// base, by the rule of its kind, its limits and its height rules.
//
// An absolutely positioned block's static distances (the two floats of its
// `absolute_block` type) are measured from the sides `sides` names: the
// block type does not carry them.
//
// Outside list markers keep this function's answers in list_item.cpp's memo
// (marker_used_style), keyed by the inputs listed there: an input newly read
// here must join that key.
struct abs_sides {
  static_pos::static_pos_x x = static_pos::static_pos_x::left;
  static_pos::static_pos_y y = static_pos::static_pos_y::top;
};
used_block block_used_style(bool in_columns, const block_type& kind, const page_info& pi,
                            std::optional<double> height_base, css::box::direction direction,
                            const prepack::block& b, double container_width, double container_height,
                            abs_sides sides = {});

// The used style block_used_style has already worked out and kept for these
// arguments, or null. A kept answer is one whose block and page state come
// back as they went in, so a caller holding a kept style can go on with its
// own block and state instead of the copies in a used_block.
used_style::used_style_ptr kept_block_used_style(const block_type& kind, const page_info& pi,
                                                 std::optional<double> height_base, css::box::direction direction,
                                                 const prepack::block& b, double container_width);

}  // namespace zelvar::pack::box_rules
