#pragma once
// One chosen line made into a line box: its items are placed along the
// line, inline elements become nested span boxes, text, spaces, leaders and
// a final hyphen become character boxes, packed inline blocks become inline
// boxes; horizontal and vertical alignment give the line its x, width,
// baseline and height. A line taller than its area is refused unless the
// caller forces it (the first line of an otherwise empty area).
//
// Everything is a value: the page state and areas come in and go out, and a
// refused line leaves the areas as they were. The inline elements still
// open at the line's end come back as the opening items of their next
// fragment (no start edge, no start-side decoration, a continuation type).
//
// Text for the tagged output's space glyphs and the ellipsis comes through
// the services' text measurer, so tests can set lines with a test font.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fonts/font_metrics.h"
#include "pack/block/areas.h"
#include "pack/knuth/knuth.h"
#include "pack/knuth/measure.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::para_valign {
struct strut_line;
}  // namespace zelvar::pack::para_valign

namespace zelvar::pack::para_main {

using knuth::items;
using knuth::real;
using metrics = font_metrics::font_metrics_scaled;

// What setting a line needs beyond its items: the fonts (as a measurer),
// and the strut metrics of a style (its primary font at its size), given
// the style's font request, which the items and the paragraph already hold.
struct line_services {
  const knuth::text_measurer* measurer = nullptr;
  std::function<metrics(const page_info& pi, const knuth::req_ref& font_req, const css::style::style& s)> strut_of;
};

struct line_args {
  std::optional<real> used_height;
  style_ref style;                       // the paragraph's
  std::optional<style_ref> first_line;   // the ::first-line style, when it applies
  metrics strut;                         // the paragraph's strut
  bool force = false;                    // accept the line even when too tall
  std::int64_t n = 1;                    // line number
  real natural_width = 0;
  items line;      // reading order
  items trailing;  // set after the line's break
  knuth::break_type break_type = knuth::break_type::other_break_type_zero_width;
  std::vector<knuth::knuth> open_tags;  // open items of the elements continued from the previous line
  // Where `line` ends: a total-fit line read in place from its paragraph's
  // items stops before the rest of the paragraph, which its list holds.
  items::iterator line_end{};
  // The job's record of `strut` (shared_metrics), when the caller holds
  // one: a paragraph's lines share the paragraph's strut, and finding its
  // record again at every line cost more than the rest of setting it.
  // Null: the line finds it.
  const held<metrics>* strut_record = nullptr;
  // Read in place of open_tags where set: a paragraph's lines read the
  // open items the line before left where they lie, not a copy each.
  const std::vector<knuth::knuth>* open_tags_at = nullptr;
  // Where the line box goes when set: at the end of this list, made there,
  // not moved into it from the result. The result then says only that the
  // line was set (an engaged, empty box, and `in_list`). Null: the box is
  // the result's.
  std::vector<parabox>* boxes_into = nullptr;
  // What the paragraph's lines of text alone share of its style and strut,
  // found at the first and kept for the rest (para_valign::strut_line);
  // the style and strut must stay the same while it is kept. Null: each
  // line finds it again.
  para_valign::strut_line* strut_line = nullptr;
};

// No result: the line does not fit. A result without a box: an empty line.
struct line_out {
  std::optional<std::optional<parabox>> result;
  bool in_list = false;  // the box was made at the end of the caller's list (line_args::boxes_into)
  std::vector<knuth::knuth> open_tags;  // for the next line
  page_info pi;
  areas::areas areas;
  line_out() = default;
  // No line yet, from the page state and areas it starts from, each field
  // made once: built as an aggregate, the whole record was cleared first.
  line_out(const page_info& p, const areas::areas& a) : pi(p), areas(a) {}
};

line_out pack_line(const line_services& sv, const line_args& a, const page_info& pi, const areas::areas& areas);

struct placed_item {
  real x = 0;
  knuth::knuth item;
};
struct placed_items {
  std::vector<placed_item> items;
  bool leader_took_slack = false;
};
// Items at their x along the line; the first leader takes the slack, its
// pattern kept in phase with the body area's left edge.
placed_items place_line_items(std::vector<knuth::knuth> line, real body_left, real area_left, real slack);

// The job's record of a metrics value, found again by its bits: a book's
// lines and spans hold a handful of struts, each usually in one record
// shared by its boxes. The memo is per thread and puts records out, so
// equal metrics may be two records: equality of held records is identity
// only, and a reader that needs the value compares the values.
held<metrics> shared_metrics(const metrics& m);

// The opening item of an inline element's next fragment.
knuth::knuth continue_open_item(const knuth::knuth& open);

// Positioned blocks met in a line, handed to the page with their static
// position at the container's top.
page_info add_outflow(css::box::direction dir, const areas::area& container,
                      const std::vector<shared<prepack::block>>& blocks, const page_info& pi);

// The scaled font metrics are single-precision: at a font size near the
// top of that range the ascent or descent overflows, and nothing can be
// set on such a line. Logs the error, naming the size when it is known,
// and stops the job.
[[noreturn]] void stop_on_unscalable_font(const page_info& pi, std::optional<double> size);

// How often a leader's pattern may repeat in one line: a hostile leader
// width cannot make a line of millions of glyphs.
inline constexpr std::int64_t max_leader_repeats = 10000;

}  // namespace zelvar::pack::para_main
