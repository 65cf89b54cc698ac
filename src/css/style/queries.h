#pragma once
// The questions layout asks of a computed style over and over (is the box
// in flow, a float, multi-column; which decoration lines does it draw; does
// it link somewhere), and the styles layout derives from one style when it
// splits an element or draws a footnote call. Every test is a pure function;
// every derivation builds a new style sharing each group it leaves alone,
// and gives back the style itself when there is nothing to change.
#include <optional>
#include <utility>

#include "css/props/box.h"
#include "css/props/text.h"
#include "css/style/style.h"
#include "resource/locator.h"

namespace zelvar::css::style::queries {

// Normal flow, static or relative, not floated.
bool is_in_flow(const style& s);
// Left, right, inside and outside floats, and page floats aligned to the
// top or bottom of their area unless they go to a side-note area.
bool is_float(const style& s);
// Any float placement at all.
bool is_floated(const style& s);
// Page and region floats, named flows and running elements.
bool is_out_of_flow(const style& s);
// A column width or a column count (1 included).
bool is_multicol(const style& s);
// A page float at the top or bottom of its column: its position.
std::optional<box::float_position> column_top_bottom_float(const style& s);
// A page float at the top or bottom of the page (or, aligned, of a
// side-note area): its position. `inside_columns` is whether the box lies
// in a multi-column container.
std::optional<box::float_position> page_top_bottom_float(const style& s, bool inside_columns);
// The target of a link on a visible box.
std::optional<resource::locator::locator> visible_link(const style& s);

// Whether a decoration line of this style is drawn, given whether
// text-decoration-line names it: an explicit line style always draws, no
// style defers to the flag, and "none" never draws.
bool line_style_drawn(text::text_line_style style, bool flagged);
struct decoration_lines {
  bool underline = false, overline = false, line_through = false;
  friend bool operator==(const decoration_lines&, const decoration_lines&) = default;
};
// A line is drawn when its style says so and its colour is not transparent.
decoration_lines text_decoration_lines(const style& s);

// The group without the properties that belong to the first piece of a
// split element only (page group, breaks before, counters, destination,
// string-set), and whether anything changed.
std::pair<misc_uninh_props, bool> reset_start_only_props(const misc_uninh_props& g);

// The style of the second and later pieces of a split element; not
// canonical.
style_ptr continuation_style(const style_ptr& s);
// The same with an auto height.
style_ptr continuation_style_auto_height(const style_ptr& s);
// Without background colour and images, border widths and radii, margins
// and paddings; canonical.
style_ptr without_box_decorations(const style_ptr& s);
// With four zero margins; canonical.
style_ptr without_margins(const style_ptr& s);
// A footnote call where no footnote-call rule applies: an anonymous box of
// the footnote at 0.83 of its font size, raised, with no line height of its
// own; canonical.
style_ptr default_footnote_call_style(const style_ptr& footnote);

}  // namespace zelvar::css::style::queries
