// Which children are flex items, and each item's base size, limits and
// cross-axis tests: what every flex model asks of one item.
#include <algorithm>
#include <map>
#include <tuple>

#include "base/abort.h"
#include "base/carried.h"
#include "css/style/queries.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/flex/flex.h"

namespace zelvar::pack::flex {
namespace {

namespace box = css::box;
namespace bc = prepack::bcontent_alt;
using resolve::other_axis;

bool positioned_out(const css::style::style& s) {
  return std::holds_alternative<box::position_absolute>(s.position) ||
         std::holds_alternative<box::position_fixed>(s.position);
}

// Measured heights, kept while the outermost flex container is packed. A
// column sizes its items by packing them, then packs them again to place
// them, and each nested column does the same: without this, every level
// of nesting would double the work. The kept block holds its lists alive,
// so no address in a key can be reused by another block meanwhile. Whether
// the container's height is its content's is in the key: a row stretched
// within the item measures differently by it.
struct measure_cache {
  // Number of live measure_scope objects; at 0 nothing is looked up or stored.
  int scopes = 0;
  std::map<std::tuple<const void*, const void*, double, bool>, std::pair<prepack::block, double>> heights;
};
measure_cache& cache() { return stack_guard::carried<measure_cache>(); }

// Gives an address only for content that sits in a shared list. Null means that the content cannot
// be recognised again, and the block is then measured afresh each time.
const void* content_identity(const prepack::bcontent& c) {
  if (const auto* l = std::get_if<bc::blocks>(&c)) return l->content.whole_address();
  if (const auto* f = std::get_if<bc::flex_col>(&c)) return &*f->items;
  return nullptr;
}

std::pair<double, page_info> measure_height(const prepack::block& b, std::optional<double> width, const page_info& pi);

// An item's content height at the column's width: packed once into an area
// deep enough for anything, as block layout measures block-axis sizes.
std::pair<double, page_info> measured_height(const prepack::block& b, std::optional<double> width,
                                             const page_info& pi) {
  const void* id = content_identity(b.block_content);
  if (cache().scopes == 0 || id == nullptr) return measure_height(b, width, pi);
  // A missing width is keyed as 0, the same value measure_height lays out with, so both cases may
  // share an entry.
  const auto key = std::tuple{id, static_cast<const void*>(b.block_style.ptr().get()), width.value_or(0),
                              util::height_from_content()};
  // On a match the page info goes back as it came in, so whatever the first measuring added to it
  // is not added a second time.
  if (auto it = cache().heights.find(key); it != cache().heights.end()) return {it->second.second, pi};
  auto r = measure_height(b, width, pi);
  cache().heights.emplace(key, std::pair{b, r.first});
  return r;
}

// Lays the block out as a column item with no containing height and reads the height off the
// resulting box. A missing width is laid out as 0.
std::pair<double, page_info> measure_height(const prepack::block& b, std::optional<double> width,
                                            const page_info& pi) {
  constexpr double deep = 1000000;
  const double w = width.value_or(0);
  const block_type kind = block_type_alt::flex_col_item{false};
  const css::box::direction dir = css::style::direction(*b.block_style);
  box_rules::used_block u = box_rules::block_used_style(false, kind, pi, std::nullopt, dir, b, w, deep);
  block::pack_block_args args;
  args.direction = dir;
  args.type = kind;
  args.containing_width = w;
  const util::measuring_scope measuring;
  const auto r = block::pack_block(args, u.block, u.used, u.pi, margin_collapsing::initial_gap,
                                   margin_collapsing::initial_gap, areas::from_area(areas::area{deep, 0, 0, w}));
  // Without a box the height is 0, and the page info is the one from before the packing.
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (m == nullptr) return {0, u.pi};
  // The box height includes borders and padding, while callers want the content height: 120 with
  // 24 of borders and padding gives 96. Should the edges exceed the box, the result stops at 0.
  const double inner = m->box.box_h - used_style::vertical_borders_and_padding(*u.used);
  return {std::max(0.0, inner), r.pi};
}

// A missing cap means no limit, and a missing value stays missing even with a cap: 150 capped at
// 100 gives 100, nothing capped at 100 gives nothing. Callers that dereference the result must
// therefore pass a value.
std::optional<double> lowered(std::optional<double> v, std::optional<double> cap) {
  if (v && cap) return std::min(*v, *cap);
  return v;
}

}  // namespace

measure_scope::measure_scope() { ++cache().scopes; }
measure_scope::~measure_scope() {
  // Inner scopes leave the heights in place for the container around them; the outermost one
  // releases them along with the blocks they keep.
  if (--cache().scopes == 0) cache().heights.clear();
}

// Document order is kept within both lists. A child that is neither absolutely or fixed positioned
// nor in flow lands in neither list, so callers must not expect the two sizes to add up to the
// number of children.
flex_children split_flex_children(const std::vector<prepack::block>& children) {
  flex_children out;
  for (const prepack::block& c : children) {
    if (positioned_out(*c.block_style))
      out.abspos.push_back(c);
    else if (css::style::queries::is_in_flow(*c.block_style))
      out.items.push_back(c);
  }
  return out;
}

std::pair<item_info, page_info> make_item_info(physical_axis main, std::optional<double> container_width,
                                               std::optional<double> container_height, std::optional<double>,
                                               std::int64_t index, const prepack::block& b, const page_info& pi) {
  const css::style::style& s = *b.block_style;
  const bool right = is_right_page(pi);
  // The cross edges are resolved against the container's width even when the cross axis is
  // vertical, because percentages in margins and paddings refer to the width on both axes.
  item_info info{index, b, resolve::edges_on_axis(other_axis(main), right, s, container_width), 0, 0};
  if (main == physical_axis::ax_vertical) {
    // The block axis has one content size: the height at the given width.
    (void)container_height;
    auto [h, after] = measured_height(b, container_width, pi);
    info.ii_min_content = info.ii_max_content = h;
    return {std::move(info), std::move(after)};
  }
  const minmax::measured m = minmax::block_min_max(pi, false, false, b, container_width.value_or(0));
  // The measured widths include margins, borders and padding, and the item record wants content
  // widths. With edges of 40, a maximum of 220 becomes 180 and a minimum of 30 becomes 0 rather
  // than -10.
  const double z = resolve::edges_on_axis(main, right, s, container_width).edges_mbp;
  info.ii_min_content = std::max(0.0, m.widths.min - z);
  info.ii_max_content = std::max(0.0, m.widths.max - z);
  return {std::move(info), m.pi};
}

// Width over height, for images only: 300 by 150 gives 2. An image with a zero side counts as
// square, which avoids dividing by 0; other content has no ratio.
std::optional<double> intrinsic_ratio(const prepack::block& b) {
  const auto* im = std::get_if<bc::image>(&b.block_content);
  if (im == nullptr) return std::nullopt;
  const css::style::style& s = *b.block_style;
  const auto size = util::calc_image_size_in_points(css::style::image_resolution(s), css::style::image_orientation(s), *im->id);
  if (size.w == 0 || size.h == 0) return 1.0;
  return size.w / size.h;
}

// `a` is the axis of the result and `size` lies on the other one. With ratio 2, a height of 100
// gives a width of 200, and a width of 100 gives a height of 50.
double transfer_through_ratio(physical_axis a, double size, double ratio) {
  if (a == physical_axis::ax_horizontal) return size * ratio;
  return ratio == 0 ? 0 : size / ratio;
}

// Decides whether min_main_size skips the content-based minimum, which lets such an item shrink
// below its content. Replaced content never counts, whatever its overflow value.
bool is_scroll_container_item(const prepack::block& b) {
  if (box_rules::is_replaced_content(b)) return false;
  const box::overflow o = css::style::overflow(*b.block_style);
  return o == box::overflow::hidden || o == box::overflow::scroll || o == box::overflow::auto_;
}

// Tries the flex basis first, then, for an image, a definite cross size carried over by its ratio.
// Nothing found means that the content decides: flex_base_sizes then takes the item's maximum
// content size.
std::optional<double> flex_base_size(physical_axis main, std::optional<double> main_base,
                                     std::optional<double> cross_base, const item_info& i, const frag_info& f) {
  const css::style::style& s = *i.ii_orig_block.block_style;
  const box::flex_basis& basis = css::style::flex_basis(s);
  // Stays empty when the basis is a percentage without a base to take it from, or when an auto
  // basis meets a main size that does not resolve.
  std::optional<double> v;
  if (std::holds_alternative<box::flex_basis_auto>(basis)) {
    v = resolve::resolve_value(resolve::size_prop(main, s), main_base);
  } else if (const auto* l = std::get_if<box::flex_basis_length>(&basis)) {
    v = l->value;
  } else if (const auto* p = std::get_if<box::flex_basis_percent>(&basis)) {
    if (main_base) v = p->value * *main_base / 100;
  } else if (const auto* pl = std::get_if<box::flex_basis_percent_plus_length>(&basis)) {
    // A negative length can outweigh the percentage: 50% of 400 with a length of -250 would be -50
    // and becomes 0.
    if (main_base) v = std::max(0.0, pl->percent * *main_base / 100 + pl->length);
  }
  // The base size is a content size like ii_max_content, so a size specified for the border box
  // has to lose its borders and padding first.
  if (v) return resolve::box_sizing_adjust(s, f.fi_main_edges, *v);
  const std::optional<double> ratio = intrinsic_ratio(i.ii_orig_block);
  const physical_axis cross = other_axis(main);
  if (!ratio) return std::nullopt;
  const std::optional<double> cross_size = resolve::size_on_axis(cross, s, i.ii_cross_edges, cross_base);
  if (!cross_size) return std::nullopt;
  // The cross size is limited before it is carried over, the minimum last so that it wins over the
  // maximum. An image with ratio 2, height 100 and maximum height 80 gets a base width of 160.
  // Dereferencing is allowed because cross_size was just found to be set.
  double c = *lowered(cross_size, resolve::max_size_on_axis(cross, s, i.ii_cross_edges, cross_base));
  c = std::max(c, resolve::min_size_on_axis(cross, s, i.ii_cross_edges, cross_base));
  return transfer_through_ratio(main, c, *ratio);
}

// The smallest size flexing may shrink the item to. A minimum other than auto, or a scroll
// container, is answered from the style alone; otherwise the minimum comes from the content, held
// down by the item's maximum and by a specified or carried-over size.
double min_main_size(physical_axis main, const prepack::block& b, const resolve::edges& main_edges,
                     const resolve::edges& cross_edges, std::optional<double> main_base,
                     std::optional<double> cross_base, double min_content) {
  const css::style::style& s = *b.block_style;
  if (!std::holds_alternative<box::min_width_auto>(resolve::min_size_prop(main, s)) || is_scroll_container_item(b))
    return resolve::min_size_on_axis(main, s, main_edges, main_base);
  const physical_axis cross = other_axis(main);
  const std::optional<double> ratio = intrinsic_ratio(b);
  const double min_cross = resolve::min_size_on_axis(cross, s, cross_edges, cross_base);
  double suggestion = min_content;
  // An image's content size is held within its cross limits, carried over by the ratio. With
  // content 300, ratio 2 and maximum height 100 it drops to 200; a minimum height of 120 then
  // raises it to 240, as the minimum is applied last.
  if (ratio) {
    if (auto mx = resolve::max_size_on_axis(cross, s, cross_edges, cross_base))
      suggestion = std::min(suggestion, transfer_through_ratio(main, *mx, *ratio));
    suggestion = std::max(suggestion, transfer_through_ratio(main, min_cross, *ratio));
  }
  suggestion = *lowered(suggestion, resolve::max_size_on_axis(main, s, main_edges, main_base));
  // A specified main size caps the minimum, so content 300 in an item of width 200 gives 200. It
  // also ends the search: the cross size is carried over only when there is no main size. For an
  // image with ratio 2 and just a height of 50, the minimum is at most 100.
  if (auto specified = resolve::size_on_axis(main, s, main_edges, main_base)) return std::min(suggestion, *specified);
  if (ratio)
    if (auto cross_size = resolve::size_on_axis(cross, s, cross_edges, cross_base))
      return std::min(suggestion, transfer_through_ratio(main, std::max(*cross_size, min_cross), *ratio));
  return suggestion;
}

// The edges have a base of their own because their percentages refer to the container's width,
// which is not the main size in a column. They must be set before the two limits, which are
// computed from them. A missing maximum means no limit.
frag_info make_frag_info(physical_axis main, bool right_page, std::optional<double> edges_base,
                         std::optional<double> main_base, std::optional<double> cross_base, const item_info& i) {
  const css::style::style& s = *i.ii_orig_block.block_style;
  frag_info f;
  f.fi_main_edges = resolve::edges_on_axis(main, right_page, s, edges_base);
  f.fi_min_main_size =
      min_main_size(main, i.ii_orig_block, f.fi_main_edges, i.ii_cross_edges, main_base, cross_base, i.ii_min_content);
  f.fi_max_main_size = resolve::max_size_on_axis(main, s, f.fi_main_edges, main_base);
  return f;
}

// Results are placed by each item's ii_index, not by its position in `items`, so that list may be
// a part of the container's items or in another order. Entries without an item stay 0, and an
// index beyond `frags` throws.
std::vector<double> flex_base_sizes(physical_axis main, std::optional<double> main_base,
                                    std::optional<double> cross_base, const item_infos& items,
                                    const std::vector<frag_info>& frags) {
  std::vector<double> out(frags.size(), 0.0);
  for (const item_info& i : items) {
    const auto k = std::size_t(i.ii_index);
    out.at(k) = flex_base_size(main, main_base, cross_base, i, frags.at(k)).value_or(i.ii_max_content);
  }
  return out;
}

// The minimum is applied last and wins when the two conflict: size 50 with maximum 80 and minimum
// 100 gives 100.
double clamp_by_size_properties(physical_axis a, const css::style::style& s, const resolve::edges& e,
                                std::optional<double> base, double size) {
  const double capped = *lowered(size, resolve::max_size_on_axis(a, s, e, base));
  return std::max(capped, resolve::min_size_on_axis(a, s, e, base));
}

bool cross_margins_not_auto(physical_axis cross, bool right_page, const css::style::style& s) {
  const auto [a, b] = resolve::margin_specs_on_axis(cross, right_page, s);
  return !std::holds_alternative<box::margin_auto>(a) && !std::holds_alternative<box::margin_auto>(b);
}

// A cross size set in the style or an auto margin on either cross side turns stretching off, even
// where the alignment asks for it.
bool item_is_stretched(physical_axis cross, bool right_page, const css::style::style& s) {
  return s.align_self == box::align_items::stretch &&
         std::holds_alternative<box::width_auto>(resolve::size_prop(cross, s)) &&
         cross_margins_not_auto(cross, right_page, s);
}

// Baselines line up only along the axis on which the item's lines stack. With horizontal writing
// that is the vertical one, so such items align by baseline in rows but not in columns.
bool item_has_baseline_alignment(physical_axis cross, bool right_page, const css::style::style& s) {
  const physical_axis block_axis = css::style::writing_mode(s) == box::writing_mode::horizontal
                                       ? physical_axis::ax_vertical
                                       : physical_axis::ax_horizontal;
  return s.align_self == box::align_items::baseline && cross == block_axis &&
         cross_margins_not_auto(cross, right_page, s);
}

// Each side counts on its own: an item with both margins auto and another with one give 3.
std::int64_t count_auto_margins(physical_axis a, bool right_page, const item_infos& items) {
  std::int64_t n = 0;
  for (const item_info& i : items) {
    const auto [x, y] = resolve::margin_specs_on_axis(a, right_page, *i.ii_orig_block.block_style);
    n += std::holds_alternative<box::margin_auto>(x) + std::holds_alternative<box::margin_auto>(y);
  }
  return n;
}

distribution distribute_main_space(physical_axis main, bool right_page, const css::style::style& container,
                                   const item_infos& items, double free) {
  box::justify_content v = resolve_justify_content(css::style::justify_content(container), items.size(), free);
  // A reversed main axis swaps start and end, while the other values are symmetric and stay. This
  // comes after resolve_justify_content, so a value that it turned into start or end is swapped
  // too.
  if (main_axis_reversed(container)) {
    if (v == box::justify_content::flex_start)
      v = box::justify_content::flex_end;
    else if (v == box::justify_content::flex_end)
      v = box::justify_content::flex_start;
  }
  // Auto margins take positive free space before justification sees any: 90 of free space over 3
  // auto margins gives 30 each, with no spacing around or between the items. With no free space,
  // or a negative amount, they get 0 and justification applies.
  if (free > 0)
    if (const std::int64_t n = count_auto_margins(main, right_page, items); n > 0) return {0, 0, 0, free / double(n)};
  const spacing sp = justify_spacing(v, items.size(), free);
  return {sp.leading, sp.between, sp.trailing, 0};
}

namespace {

enum class side { start, end, center };

side flipped(side k) { return k == side::start ? side::end : k == side::end ? side::start : side::center; }

// Treats the child as if it were the container's only item: space_between then puts it at the
// start, and values such as space_around in the centre.
side by_justify(const css::style::style& c) {
  switch (css::style::justify_content(c)) {
    case box::justify_content::flex_start:
    case box::justify_content::space_between: return side::start;
    case box::justify_content::flex_end: return side::end;
    default: return side::center;
  }
}

// In a wrapping container align_content places the line, and the child's own alignment matters
// only when the lines stretch. Reversed wrapping swaps start and end first, so flex_end under
// flex_wrap_reverse comes out as start.
side by_cross(const css::style::style& c, const css::style::style& child) {
  side k = side::start;
  const box::flex_wrap wrap = css::style::flex_wrap(c);
  if (wrap == box::flex_wrap::flex_wrap_reverse) k = flipped(k);
  if (wrap != box::flex_wrap::flex_nowrap) {
    switch (css::style::align_content(c)) {
      case box::align_content::flex_start:
      case box::align_content::space_between: return k;
      case box::align_content::flex_end: return flipped(k);
      case box::align_content::center:
      case box::align_content::space_around: return side::center;
      case box::align_content::stretch: break;
    }
  }
  // Values not tested here, stretch and baseline among them, fall back to the start side, which
  // reversed wrapping has already flipped.
  if (child.align_self == box::align_items::center) return side::center;
  if (child.align_self == box::align_items::flex_end) return flipped(k);
  return k;
}

}  // namespace

// Works out a side for each axis in the container's own terms and then turns it into a coordinate.
// Right-to-left direction flips x in rows and columns alike, on top of any reversal: flex_start in
// a right-to-left flex_row_reverse is flipped twice and ends at the left.
static_pos::static_pos flex_static_pos(const css::style::style& c, const css::style::style& child, double left,
                                       double right, double top, double bottom) {
  const bool rtl = css::style::direction(c) == box::direction::rtl;
  const box::flex_direction d = css::style::flex_direction(c);
  const bool row = d == box::flex_direction::flex_row || d == box::flex_direction::flex_row_reverse;
  side x, y;
  if (row) {
    x = by_justify(c);
    if (d == box::flex_direction::flex_row_reverse) x = flipped(x);
    y = by_cross(c, child);
  } else {
    y = by_justify(c);
    if (d == box::flex_direction::flex_column_reverse) y = flipped(y);
    x = by_cross(c, child);
  }
  // Start is the left side in left-to-right containers, the top for y.
  if (rtl) x = flipped(x);
  static_pos::static_pos p;
  p.x_kind = x == side::start ? static_pos::static_pos_x::left
             : x == side::end ? static_pos::static_pos_x::right
                              : static_pos::static_pos_x::center;
  p.y_kind = y == side::start ? static_pos::static_pos_y::top
             : y == side::end ? static_pos::static_pos_y::bottom
                              : static_pos::static_pos_y::center;
  // Centring uses the midpoint of the two edges, so 100 and 300 give 200.
  p.x = p.x_kind == static_pos::static_pos_x::left    ? left
        : p.x_kind == static_pos::static_pos_x::right ? right
                                                      : (left + right) * 0.5;
  p.y = p.y_kind == static_pos::static_pos_y::top      ? top
        : p.y_kind == static_pos::static_pos_y::bottom ? bottom
                                                       : (top + bottom) * 0.5;
  return p;
}

page_info add_abspos_static_positions(const prepack::element_type& container_type, const css::style::style& container,
                                      const std::vector<prepack::block>& abspos, double left, double right,
                                      double top, double bottom, const page_info& pi) {
  // Continued fragments of the container add nothing, otherwise each absolutely positioned child
  // would be recorded once per fragment.
  if (!util::is_original(container_type) || abspos.empty()) return pi;
  // The records are added to a copy in document order, and the caller's page info stays as it was;
  // the additions are lost unless the returned one is used.
  accum a = *pi.accum;
  for (const prepack::block& b : abspos) {
    const static_pos::static_pos p = flex_static_pos(container, *b.block_style, left, right, top, bottom);
    a.abs_blocks = rlist::snoc(a.abs_blocks,
                               abs_block{b, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(p))});
  }
  page_info out = pi;
  out.accum = std::move(a);
  return out;
}

}  // namespace zelvar::pack::flex
