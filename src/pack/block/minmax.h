#pragma once
// How wide a block wants to be: its minimum width (the widest unbreakable
// piece), its maximum width (nothing wraps) and its overflow width (the
// widest minimum anywhere inside, even where a fixed width lets content
// overflow). All three are outer widths, the block's own margins, borders
// and paddings included.
//
// What is here is the arithmetic that combines measures: the block's own
// limits, the finish applied to a content measure, multi-column repeats,
// the table grid and the edges of a table cell. Measuring paragraphs needs
// line breaking's items, and measuring block content needs the blocks;
// both come with those stages.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::minmax {

struct min_max {
  double min = 0, max = 0, overflow = 0;
  friend bool operator==(const min_max&, const min_max&) = default;
};

// Only absolute lengths count, converted to content-box widths by
// `box-sizing`: `width` (ignored when `ignore_width` is set), `min-width`
// (0 otherwise) and `max-width`.
struct own_limits {
  std::optional<double> width;
  double min_width = 0;
  std::optional<double> max_width;
};
own_limits own_width_limits(const css::style::style& s, const used_style::used_style& u, bool ignore_width);

// A content measure (content-box) finished with the block's own limits
// and its edges z: a fixed width is both sizes, the limits apply, and the
// overflow is never below the minimum.
min_max standard_finish(double min, double max, double overflow, const own_limits& l, double z);

// A multi-column block with a column width: all three are the columns and
// gaps plus the edges.
min_max multicol_fixed(double z, std::int64_t count, double gap, double column_width);
// A multi-column block measured per column: the content repeats `count`
// times, the block's own edges count once.
min_max multicol_repeat(const min_max& per_column, double z, std::int64_t count, double gap);

// The grid of a table: the column widths plus the spacing around them.
std::pair<double, double> grid_min_max(const std::vector<double>& column_mins,
                                       const std::vector<double>& column_maxs, double spacing);
// The table's (min, max) from its grid and its own limits.
std::pair<double, double> table_min_max(double grid_min, double grid_max, const own_limits& l);

// The left and right edges of a table cell: border plus padding, or half
// the border with collapsing borders.
std::pair<double, double> cell_edges(bool collapse, double border_left, double padding_left, double border_right,
                                     double padding_right);
// A cell's (min, max) with its `min-width` and `max-width` lengths; the
// maximum is not raised to the minimum.
std::pair<double, double> cell_limits(double min, double max, std::optional<double> min_width,
                                      std::optional<double> max_width);

// ---- Measuring blocks ----
//
// The page info is threaded through: measuring a block applies its
// footnote-counter reset, as packing it would. Paragraphs are measured by
// line breaking's items (pack/block/stages.h); tables and flex containers
// not yet computed are measured by their own stages.

struct measured {
  page_info pi;
  min_max widths;
};

// The address of the record a content's value is kept in (its list of
// blocks, paragraph, table or flex record): blocks made from one another
// share it. Null for content held by value (images).
const void* content_identity(const prepack::bcontent& c);

// A block by the identity of its content, style and backgrounds, with the
// small fields by value: what a memo of layout results keys a block by, so
// that finding one never walks a tree. None when the content has no
// identity.
struct block_identity {
  std::tuple<const void*, std::size_t, const void*, const void*> ids;
  prepack::element_type type;
  zelvar::block_size_info::block_size_info size_info;
  prepack::element_origin origin;
  friend auto operator<=>(const block_identity&, const block_identity&) = default;
};
std::optional<block_identity> identity_of(const prepack::block& b);

// While one is alive on the thread, a block measured again with the same
// page info, flags and containing width gives its first result. Flex
// layout keeps one alive while it packs, and so does an inline block: each
// level of nested containers, or of inline blocks nested in one another,
// measures everything below it, and without this nesting would cost the
// square of its depth. Measuring that logged a message or took a column
// identity is measured again. The last one to end forgets the results.
class measure_scope {
 public:
  measure_scope();
  ~measure_scope();
  measure_scope(const measure_scope&) = delete;
  measure_scope& operator=(const measure_scope&) = delete;
};

// While one is alive on the thread, a table measured again with the same
// page info, flags and widths gives its first result. A paragraph keeps one
// alive while it packs: a table inside a table's cell is measured by each
// table around it, and again when each of those is packed, so tables
// nested inline cost the square of their depth. Measuring that logged a
// message or took a column identity is measured again. The last one to end
// forgets the results.
class table_measure_scope {
 public:
  table_measure_scope();
  ~table_measure_scope();
  table_measure_scope(const table_measure_scope&) = delete;
  table_measure_scope& operator=(const table_measure_scope&) = delete;
};

// While one is alive on the thread and no measure_scope is, a block
// measured again with the same page info, flags, containing width and
// nesting depth gives its first result, and the measure's other traces on
// the thread are made again as `traces` tells. A measure reads nothing but
// those inputs (deeper, the nesting limit may drop a block), but it also
// evaluates the items, and so counts them and numbers footnote calls,
// which the walks around it read: only a caller that can make those again
// opens one. A side float's packing measures its block for its width, and
// that measures every float nested in it, whose packings inside measure
// them again, so the nesting cost the square of its depth for every
// packing. Measures that logged a message or took a column identity, and
// those `traces` refuses, are measured again. The last one to end forgets
// the results.
class repeated_measures {
 public:
  class traces {
   public:
    virtual ~traces() = default;
    // Before a measure: what `end` compares with, or nothing where no
    // measure may be taken from the memo or kept in it now.
    virtual std::shared_ptr<const void> begin() const = 0;
    // After it: what makes its traces again, or nothing where it may not be
    // taken again.
    virtual std::shared_ptr<const void> end(const std::shared_ptr<const void>& begun) const = 0;
    // `made` may come from `end` of another scope's traces: every scope's
    // traces must be of one kind, as the memo outlives each inner scope.
    virtual void repeat(const std::shared_ptr<const void>& made) const = 0;
  };
  // `t` outlives the scope.
  explicit repeated_measures(const traces& t);
  ~repeated_measures();
  repeated_measures(const repeated_measures&) = delete;
  repeated_measures& operator=(const repeated_measures&) = delete;

 private:
  const traces* outer_;
};

// A block in a containing width, multi-column blocks included. With
// `ignore_width` the block's own `width` (and an image's) counts as `auto`.
measured block_min_max(const page_info& pi, bool ignore_width, bool in_columns, const prepack::block& b, double x);
measured block_min_max_by_content(const page_info& pi, bool ignore_width, bool in_columns, const prepack::block& b,
                                  double x);
// The largest of each value over the blocks in flow and the floats; 0 for
// none.
measured blocks_min_max(const page_info& pi, bool in_columns, const prepack::block_list& list, double x);

}  // namespace zelvar::pack::minmax
