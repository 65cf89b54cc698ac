#pragma once
// The packers and measures of the layout stages that sit beside block
// layout and call back into it: line breaking packs inline blocks through
// block packing, table cells and flex items are blocks, and the paginator's
// columns and page floats pack block lists. To keep the libraries free of
// cycles, those stages register their entry points here once, at start-up,
// before any job runs; block layout only reads the table afterwards.
//
// A slot left empty means the stage is not built (or not linked): calling
// it raises an internal error that names the missing stage, so a document
// that needs it fails plainly rather than laying out wrong.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "css/props/box.h"
#include "css/style/style.h"
#include "pack/block/block.h"

namespace zelvar::pack::stages {

// Packing a paragraph into the content areas. The style comes as the block's
// own handle, which the paragraph's items share.
using pack_para_fn = std::function<block::packed<block::bcontent_res>(
    const style_ref& s, const used_style::used_style_ptr& used, const used_style::used_indent& indent,
    const block::pack_less& cookie, const prepack::para& para, const page_info& pi, const areas::areas& a)>;

// A paragraph's (min-content, max-content) widths in a containing width.
struct para_widths {
  page_info pi;
  double min = 0, max = 0;
};
using para_min_max_fn = std::function<para_widths(const page_info& pi, const style_ref& s,
                                                  const prepack::para& para, double containing_width)>;

// Any other content kind that a later stage packs (tables, captions, flex
// containers, multi-column block lists): the block, its used style, the
// gaps and the content areas.
using pack_other_fn = std::function<block::packed<block::bcontent_res>(
    bool in_columns, const prepack::block& b, const used_style::used_style_ptr& used, std::int64_t column_count,
    const block::pack_less& cookie, const page_info& pi, const margin_collapsing::gap& bottom_gap,
    const margin_collapsing::gap& gap, const areas::areas& a)>;

// Pending page material placed after an in-flow block (footnotes, then
// floats, then footnotes again), for the page or for one column.
using place_page_stuff_fn =
    std::function<std::pair<page_info, areas::areas>(const page_info& pi, const areas::areas& a)>;

// The pending page floats (without a column key) or the floats waiting for
// one column, placed where they can go now: the page state and areas after
// them, or none when none was placed.
using place_floats_fn = std::function<std::optional<std::pair<page_info, areas::areas>>(
    const page_info& pi, const areas::areas& a, std::optional<std::int64_t> column_key)>;
// The areas a float packs into when its reference reaches into the page
// margins; other blocks get the areas unchanged.
using wide_float_areas_fn = std::function<areas::areas(const block_type& type, const page_info& pi,
                                                       const css::style::style& s, const areas::areas& a)>;
// A float placed in the flow that reaches into a page margin keeps its
// height there free of sidenotes.
using reserve_wide_float_fn = std::function<page_info(const pack::box& float_box, const page_info& pi)>;

// The baseline of an empty text line whose top is at `top`, set in the
// style's strut: where controls that align on text put theirs.
using strut_baseline_fn = std::function<double(const page_info& pi, const css::style::style& s, double top)>;

// Whether the rest of a paragraph, or of a resolved flex container, still
// holds content in flow.
using para_has_inflow_fn = std::function<bool(const prepack::para& para, bool every_block_counts)>;
using flex_has_inflow_fn = std::function<bool(const prepack::bcontent& rest)>;
// The content still to lay out of each item of a resolved flex row, in
// document order: none for an item that is complete.
using flex_row_items_fn =
    std::function<const std::vector<std::optional<prepack::block>>&(const prepack::bcontent_alt::resolved_flex_row& row)>;
// The content still to lay out of each item of the lines a wrapping flex
// container goes on with (those that overflowed a height of its own, then
// the line the last fragment cut through), line after line.
using flex_item_rests = std::vector<std::reference_wrapper<const std::optional<prepack::block>>>;
using flex_rows_items_fn = std::function<flex_item_rests(const prepack::bcontent_alt::computed_flex_rows& rows)>;
// Whether every block out of flow that the rest of a paragraph holds (a
// float met after its last line, the rest of one it cut) passes `test`.
using para_outflow_all_fn =
    std::function<bool(const prepack::para& para, const std::function<bool(const prepack::block&)>& test)>;

// Content that must know its width before packing, prepared by its stage:
// the block comes back with the content in its computed form.
struct prepared_block {
  prepack::block block;
  page_info pi;
};
// A table wrapper (content table_anony_box) becomes the computed wrapper
// holding the computed table. The bases are the height base, the width
// base and the margin base.
using prepare_table_fn = std::function<prepared_block(const page_info& pi, std::optional<double> height_base,
                                                      const prepack::block& wrapper, double width_base,
                                                      double margin_base)>;
// A continued table wrapper (content computed_table_anony_box) narrowed to
// `room`, its border-box width on this page, when it is wider than that;
// otherwise the wrapper as it is.
using fit_table_fn = std::function<prepack::block(const prepack::block& wrapper, double room)>;
// A flex row or wrapping row container (content flex_row or flex_rows)
// becomes its resolved form for its specified width and its used height
// and maximum height.
using prepare_flex_fn = std::function<prepared_block(const page_info& pi, const prepack::block& container,
                                                     std::optional<double> width, std::optional<double> height,
                                                     std::optional<double> max_height)>;

// A wrapping column flex container of the older model (content flex)
// sized for its containing width and height base: the used style it
// settles (horizontal margins, width, height) and the block holding its
// measured lines. `used` is the container's used style after the height
// rules. A container that is to be laid out in the single-line column
// model instead comes back as a block of that model's content (flex_col),
// still to take the rules as such.
struct sized_flex {
  prepack::block block;
  used_style::used_style_ptr used;
  page_info pi;
};
using compute_flex_fn = std::function<sized_flex(const page_info& pi, const prepack::block& container,
                                                 std::optional<double> height_base,
                                                 const used_style::used_style_ptr& used, double width_base)>;

// A table wrapper's (min, max) widths in the containing width x with the
// available width k, and the table's horizontal borders and paddings,
// which the measure adds on its own. `ignore_width` as for min/max widths.
struct table_widths {
  page_info pi;
  double min = 0, max = 0, edges = 0;
};
using table_min_max_fn = std::function<table_widths(const page_info& pi, bool ignore_width,
                                                    const prepack::block& wrapper, double x, double k)>;
// A flex container's (min-content, max-content) content-box widths: rows
// and wrapping rows, and a measured container of the older column model.
using flex_min_max_fn = std::function<para_widths(const page_info& pi, const prepack::block& container)>;

// A footnote's body with its footnote counters showing the number n, as the
// record the page's pending footnotes hold (an inline body keeps the
// footnote's style): page furniture numbers footnotes, and line breaking
// queues a footnote when it meets its call.
using number_footnote_fn =
    std::function<footnote_thing(std::int64_t n, const prepack::footnote_body& body, const style_ref& style)>;

struct registry {
  pack_para_fn pack_para;
  para_min_max_fn para_min_max;
  strut_baseline_fn strut_baseline;
  pack_other_fn pack_columns;        // multi-column block lists
  pack_other_fn pack_table;          // a computed table
  pack_other_fn pack_table_wrapper;  // a computed table with its captions
  pack_other_fn pack_flex;           // every flex model
  place_page_stuff_fn place_page_stuff;
  place_page_stuff_fn place_column_stuff;
  place_floats_fn place_floats;
  wide_float_areas_fn wide_float_areas;
  reserve_wide_float_fn reserve_wide_float;
  para_has_inflow_fn para_has_inflow;
  para_outflow_all_fn para_outflow_all;
  flex_has_inflow_fn flex_has_inflow;
  flex_row_items_fn flex_row_items;
  flex_rows_items_fn flex_rows_items;
  prepare_table_fn prepare_table;
  fit_table_fn fit_table;
  prepare_flex_fn prepare_flex;
  compute_flex_fn compute_flex;
  // Measures for min/max widths of content not yet prepared.
  table_min_max_fn table_min_max;
  flex_min_max_fn flex_min_max;
  number_footnote_fn number_footnote;
};

// The table of registered stages.
const registry& stages();
// Replaces the table; for start-up (and for tests, which put doubles in
// and restore the previous table afterwards). Returns the previous table.
registry set_stages(registry r);

// The internal error for a stage that is not built: "<what> is not built yet".
[[noreturn]] void not_built(std::string_view what);

}  // namespace zelvar::pack::stages
