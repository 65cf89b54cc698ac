#pragma once
// Vertical margins between blocks. Adjoining margins do not act one by one:
// they gather in a gap (the largest positive and the most negative margin
// seen) and take effect only where something separates them: a border, a
// padding, content, a new formatting context. A `margin_eater` gap drops
// every margin that reaches it; the paginator starts and ends pages and
// columns with one, so that margins vanish at a break.
//
// Block packing runs three steps around every block: before_block (its top
// margin, clearance and content areas), after_content (the trailing margin
// of its last child) and after_block (its bottom margin). They see the
// block through a narrow view: its content kind, style, fragment type and
// whether any child is in normal flow.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>
#include <variant>

#include "css/props/box.h"
#include "css/style/style.h"
#include "pack/block/areas.h"
#include "pack/block/util.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::margin_collapsing {

// Whether the margins in a gap adjoin the top margin of a block that had
// clearance: they must not collapse through the bottom of its parent.
enum class pushdown : std::uint8_t { pushdown, pushdown_ancestor, no_pushdown };

struct margin_eater {
  friend bool operator==(const margin_eater&, const margin_eater&) = default;
  friend auto operator<=>(const margin_eater&, const margin_eater&) = default;
};
struct normal {
  double positive = 0;  // the largest margin seen
  double negative = 0;  // the most negative one
  std::optional<double> committed;  // already taken into account elsewhere
  margin_collapsing::pushdown pushdown = pushdown::no_pushdown;
  friend bool operator==(const normal&, const normal&) = default;
  friend auto operator<=>(const normal&, const normal&) = default;
};
using gap = std::variant<margin_eater, normal>;

inline const gap initial_gap = normal{};
inline const gap cleared_gap = normal{0, 0, std::nullopt, pushdown::pushdown_ancestor};

// No clearance, or the amount the block moves down.
using clearance = std::optional<double>;

// What the margin steps look at in a block. The fields are fixed at
// construction so that the intrusion worked out from them cannot go stale.
// The first ask writes the cache behind a const view: a view belongs to the
// one thread packing its block and is not to be shared.
class block_view {
 public:
  block_view(util::content_kind kind, css::style::style_ptr style, const prepack::element_type& type,
             bool any_inflow_child, bool hr_or_legend)
      : kind(kind), style(std::move(style)), type(type), any_inflow_child(any_inflow_child),
        hr_or_legend(hr_or_legend) {}

  const util::content_kind kind;
  const css::style::style_ptr style;
  const prepack::element_type type;
  const bool any_inflow_child;  // block lists and list items
  const bool hr_or_legend;

  // How floats treat the block (util::float_intrusion_of of the fields
  // above), worked out on the first ask: each margin step of a block asks.
  const areas::float_intrusion& intrusion() const {
    if (!intrusion_) intrusion_ = util::float_intrusion_of(kind, *style, hr_or_legend);
    return *intrusion_;
  }

 private:
  mutable std::optional<areas::float_intrusion> intrusion_;
};

// The view of a layout block.
block_view view_of(const prepack::block& b);

// ---- Gap arithmetic ----

// What still has to be applied: positive + negative - committed.
double pending_margin(const gap& g);
gap add_margin(const gap& g, double m);
// The top lowered by the pending amount.
areas::areas apply_gap(const gap& g, const areas::areas& a);
areas::areas apply_gap(const gap& g, areas::areas&& a);
// The bottom raised by it: room kept for margins still to come.
areas::areas apply_gap_to_bottom(const gap& g, const areas::areas& a);
// The container's height once `g` is applied at its top and `bottom_gap`
// at its bottom, read off the edges: what
// container_height(apply_gap_to_bottom(bottom_gap, apply_gap(g, a))) gives,
// without making either areas.
double height_within_gaps(const gap& g, const gap& bottom_gap, const areas::areas& a);

// ---- Tests on a block ----

enum class margin_kind : std::uint8_t { collapsing, float_, flex_rows_item, self_contained };
margin_kind margin_kind_of(const block_type& t);

// A block list or list item without a child in normal flow.
bool only_out_of_flow_children(const block_view& b);
// The used height when set, else the used minimum height, is not 0.
bool has_nonzero_height(const used_style::used_style& u);
// Whether the block's top (bottom) margin cannot collapse with its first
// (last) child's.
bool top_separated(const block_view& b, const used_style::used_style& u, const gap& g);
bool bottom_separated(const block_view& b, const used_style::used_style& u, const gap& g);

clearance compute_clearance(const block_view& b, const used_style::used_style_ptr& u, bool right_page,
                            const areas::areas& a, css::box::direction direction, const gap& g);
// The same by its steps on copied areas; compute_clearance answers most
// blocks from the strips in place and must agree with this.
clearance compute_clearance_general(const block_view& b, const used_style::used_style_ptr& u, bool right_page,
                                    const areas::areas& a, css::box::direction direction, const gap& g);

// ---- The three steps ----

struct before_result {
  used_style::used_style_ptr used;  // fitted beside floats for collapsing blocks
  gap bottom_gap;                   // for the children
  gap top_gap;                      // for the children
  areas::areas content;
  bool cleared = false;
};
before_result before_block(const block_type& t, bool right_page, const block_view& b, const gap& bottom_gap,
                           const gap& g, std::optional<double> top_limit, const areas::areas& a,
                           css::box::direction direction, const used_style::used_style_ptr& u);

struct after_content_result {
  areas::areas areas;
  margin_collapsing::gap gap;
  bool applied = false;  // a pushed-down gap was applied here
};
after_content_result after_content(const block_type& t, const block_view& b, const used_style::used_style& u,
                                   const gap& content_gap, const areas::areas& after);

struct after_block_result {
  margin_collapsing::gap gap;
  areas::areas areas;
};
after_block_result after_block(const block_type& t, bool right_page, const block_view& b,
                               const used_style::used_style& u, const gap& gap_before,
                               const areas::areas& areas_before, const gap& content_gap,
                               const areas::areas& content_areas, const areas::areas& after_content, bool runs_on,
                               bool cleared);

// The areas of the block's content inside its borders and paddings.
areas::areas block_content_areas(const block_type& t, const block_view& b, const used_style::used_style& u,
                                 css::box::direction direction, areas::areas a);
// A flex column item's margin box in the container, placed by `align-self`.
areas::areas flex_col_item_areas(const css::style::style& s, const used_style::used_style& u,
                                 css::box::direction direction, const areas::areas& a);

}  // namespace zelvar::pack::margin_collapsing
