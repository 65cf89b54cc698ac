/*
 * Lays out a horizontal flex container that may wrap into several lines, one page or column
 * fragment at a time. A first pass fills lines from the pending items, resolves widths and packs
 * each line at its natural height; `align_lines` then spreads the measured lines, and a second
 * pass packs the same content again at its final place and height. Whatever does not fit travels
 * in a new `flex_rows`: overflowing lines, one line cut by the fragment's end, and items not yet
 * placed. Vertical coordinates grow upward, so moving down the page subtracts. The helpers in
 * `context` depend on this order, since alignment needs the boxes left by the first pass.
 */
#include "pack/flex/rows.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/util.h"
#include "pack/flex/item_pack.h"
#include "pack/flex/items.h"
#include "pack/flex/row.h"
#include "pack/paginator/break.h"
#include "pack/table/table.h"
#include "prepack/break.h"

namespace zelvar::pack::flex::rows {
namespace {

namespace cb = css::box;
namespace bc = prepack::bcontent_alt;
namespace br = block::block_res_alt;
namespace et = prepack::element_type_alt;
namespace mc = margin_collapsing;
constexpr physical_axis horizontal = physical_axis::ax_horizontal;
constexpr physical_axis vertical = physical_axis::ax_vertical;
// Rounding slack for heights: a line no taller than this counts as taking no room, and one may
// exceed the room left by this much before it is treated as cut.
constexpr double tiny = 1e-4;
const std::vector<prepack::bg> no_layers;

// One item of a line in one fragment.
struct flex_item {
  // Kept for items that are already complete too, because their style, index and edges still
  // decide the width and place of their empty column.
  item_info i_info;
  std::optional<prepack::block> i_block;  // content still to lay out here
  frag_info i_frag_info;
  double i_base = 0;
  // Final content width from `resolve_flexible_lengths`; it stays 0 until `layout_flex_line` has
  // run.
  double i_main_size = 0;
  used_style::used_style_ptr i_used_style;  // null until the line is placed
  double i_outer_left = 0;
  std::optional<br::packed_main> i_res;  // none until packed
  double i_baseline = 0;                 // margin-box top to baseline

  // Reads the original block, so it also works for an item whose `i_block` is none.
  const css::style::style& style() const { return *i_info.ii_orig_block.block_style; }
  // The remaining portion the item's packing left, or null.
  const prepack::block* rest() const {
    // Null covers two cases, an item not packed in this fragment and one packed to its end; code
    // that must tell them apart tests `i_res`.
    if (!i_res) return nullptr;
    const auto* r = std::get_if<block::remaining<prepack::block>>(&i_res->rest);
    return r ? &r->rest : nullptr;
  }
};
using flex_items = std::vector<flex_item>;
using line_base = std::optional<std::pair<double, double>>;  // largest ascent and descent

// The top is known only after alignment. The cross size starts as the measured height and grows by
// the stretch increment when the line is placed. The baseline offsets are none when no packed item
// aligns by baseline.
struct flex_line {
  double fl_line_top = 0;
  double fl_cross_size = 0;
  line_base fl_baseline_offset;
  flex_items fl_items;
};

// Sorts out two kinds of leftover. A rest whose block type is `remaining` makes the whole line go
// on in the next fragment; any other rest sends the line only to the overflowing lines, which take
// no height.
bool continues_remaining(const flex_items& items) {
  return std::any_of(items.begin(), items.end(), [](const flex_item& i) {
    const prepack::block* r = i.rest();
    return r != nullptr && std::holds_alternative<et::remaining>(r->block_type);
  });
}
bool has_rest(const flex_items& items) {
  return std::any_of(items.begin(), items.end(), [](const flex_item& i) { return i.rest() != nullptr; });
}

// Completed items are kept with an empty second member, so that `make_line_items` can give them
// their columns again in the next fragment.
flex_line_rem line_rem_pairs(const flex_items& items) {
  flex_line_rem out;
  out.reserve(items.size());
  for (const flex_item& i : items)
    out.emplace_back(i.i_info, i.rest() ? std::optional(*i.rest()) : std::nullopt);
  return out;
}

// Equal `order` values fall back to the item index, so the result does not depend on how the items
// were arranged before.
void sort_by_order(flex_items& items) {
  std::stable_sort(items.begin(), items.end(), [](const flex_item& a, const flex_item& b) {
    const auto oa = css::style::order(a.style()), ob = css::style::order(b.style());
    return oa != ob ? oa < ob : a.i_info.ii_index < b.i_info.ii_index;
  });
}
void sort_by_index(flex_items& items) {
  std::sort(items.begin(), items.end(),
            [](const flex_item& a, const flex_item& b) { return a.i_info.ii_index < b.i_info.ii_index; });
}

// The result, 0 to 2, is also the divisor that shares free height among the auto margins.
int auto_vertical_margins(const css::style::style& s) {
  return int(std::holds_alternative<cb::margin_auto>(s.margin_top)) +
         int(std::holds_alternative<cb::margin_auto>(s.margin_bottom));
}

// The distance from an item's margin-box top to its first baseline, or to
// its border-box bottom without one.
double item_ascent(const pack::box& b) {
  const double top = used_style::used_margin_top(*b.box_used_style.ptr());
  // The baseline lies below `box_y`, hence the subtraction: with a top margin of 10, `box_y` 500
  // and a baseline at 488 the ascent is 10 + 12 = 22.
  if (const auto base = table::first_baseline(b)) return top + (b.box_y - *base);
  return top + b.box_h;
}

// Negative margins can make this smaller than the box, even below zero, which is why
// `line_cross_size` clamps it.
double outer_height(const pack::box& b) {
  const used_style::used_style& u = *b.box_used_style.ptr();
  return b.box_h + used_style::used_margin_top(u) + used_style::used_margin_bottom(u);
}

// Values such as `avoid` give false and so have no say in where lines end.
bool forced(css::box::page_break b) {
  return b == cb::page_break::always || b == cb::page_break::left || b == cb::page_break::right ||
         b == cb::page_break::recto || b == cb::page_break::verso;
}

// The fixed inputs of one fragment of the container.
struct context {
  // Held by reference, like `cu` and `bottom_gap`: the caller's objects must outlive the context.
  const css::style::style& container;
  const used_style::used_style& cu;
  bool right_page = false;
  bool in_columns = false;
  std::optional<double> w;  // the container's used width
  std::optional<double> h;  // its used height, when set
  const mc::gap& bottom_gap;
  // Stays false until `pack_flex_rows` has found that the whole container ends in this fragment,
  // so measuring and cut lines run without it.
  bool reverse = false;  // wrap-reverse while align-content applies

  // An unset width counts as zero for placement and free space. `next_flex_line` tests `w` itself
  // instead, as a zero there would put every item on its own line.
  double width() const { return w.value_or(0); }

  flex_item make_item(const item_info& i, std::optional<prepack::block> b) const {
    flex_item out;
    out.i_info = i;
    out.i_block = std::move(b);
    out.i_frag_info = make_frag_info(horizontal, right_page, w, w, h, i);
    // Without a definite flex base size the item's max-content width is the starting point for
    // flexing.
    out.i_base = flex_base_size(horizontal, w, h, i, out.i_frag_info).value_or(i.ii_max_content);
    return out;
  }
  // The width an item claims while lines are being filled: its base size clamped to its minimum
  // and maximum, plus margins, borders and padding. Growing and shrinking come later and do not
  // change which items share a line.
  double hypothetical_outer(const flex_item& i) const {
    return clamp_main_size(i.i_frag_info, i.i_base) + i.i_frag_info.fi_main_edges.edges_mbp;
  }

  // The next line's items from `pending`, and how many were taken.
  std::pair<flex_items, std::size_t> next_flex_line(const pending_items& pending) const {
    if (pending.empty()) abort::abort("next_flex_line: no items");
    const bool wraps = css::style::flex_wrap(container) != cb::flex_wrap::flex_nowrap;
    flex_items line;
    // The first item is taken without a test, even if it is wider than the container. Each call
    // therefore consumes at least one item, and the loops that drop the returned count come to an
    // end.
    line.push_back(make_item(pending[0], pending[0].ii_orig_block));
    double sum = hypothetical_outer(line.back());
    std::size_t k = 1;
    for (; k < pending.size(); ++k) {
      flex_item next = make_item(pending[k], pending[k].ii_orig_block);
      const double size = hypothetical_outer(next);
      if (wraps) {
        // With a width of 300 and outer sizes 120, 100 and 90, the third item would bring the sum
        // to 310 and starts the next line. With no width, only forced breaks end a line.
        if (w && sum + size > *w) break;
        const auto after = break_::page_col_break::make(css::style::page_break_after(*pending[k - 1].ii_orig_block.block_style),
                                                        css::style::column_break_after(*pending[k - 1].ii_orig_block.block_style));
        const auto before = break_::page_col_break::make(css::style::page_break_before(*pending[k].ii_orig_block.block_style),
                                                         css::style::column_break_before(*pending[k].ii_orig_block.block_style));
        // The break after the previous item and the one before this item are joined first, so a
        // forced value on either side can end the line. Containers that do not wrap skip this test
        // and keep all items together.
        if (forced(break_::effective_break(in_columns, break_::join_breaks(in_columns, after, before)))) break;
      }
      sum += size;
      line.push_back(std::move(next));
    }
    return {std::move(line), k};
  }

  flex_items make_line_items(const flex_line_rem& rem) const {
    flex_items out;
    out.reserve(rem.size());
    for (const auto& [info, b] : rem) out.push_back(make_item(info, b));
    return out;
  }

  // The item's used style on its line; `p` is the size of an auto margin.
  used_style::used_style_ptr line_item_used_style(const flex_item& i, double p) const {
    // A completed item has no block left, so its original block supplies the style needed to keep
    // its column's width.
    const prepack::block& b = i.i_block ? *i.i_block : i.i_info.ii_orig_block;
    const css::style::style& s = *b.block_style;
    auto u = row_item_used_style(s, right_page, width(), p, i.i_block ? *b.block_bg : no_layers, i.i_main_size);
    // Height rules are left out for a completed item, as it has no content to pack;
    // `extend_stretched_items` gives it a box height later if it is stretched.
    if (!i.i_block) return used_style::canonical_used_style(std::move(u));
    const resolve::edges& cross = i.i_info.ii_cross_edges;
    std::optional<double> height;
    if (const auto v = resolve::size_on_axis(vertical, s, cross, cu.used_height))
      height = std::max(0.0, *v);
    else if (const auto ratio = intrinsic_ratio(i.i_info.ii_orig_block))
      height = transfer_through_ratio(vertical, i.i_main_size, *ratio);
    const double mn = resolve::min_size_on_axis(vertical, s, cross, cu.used_height);
    const std::optional<double> mx = resolve::max_size_on_axis(vertical, s, cross, cu.used_height);
    if (height) {
      // The minimum is applied last and wins over a smaller maximum: height 50, maximum 40 and
      // minimum 60 give 60.
      u->used_height = std::max(mx ? std::min(*height, *mx) : *height, mn);
    } else {
      // With no definite height the limits are handed on, and packing the content settles the
      // height between them.
      u->used_min_height = mn;
      u->used_max_height = mx;
    }
    return used_style::canonical_used_style(std::move(u));
  }

  struct line_packing {
    flex_items items;
    bool ok = false;
    areas::areas areas;
    page_info pi;
  };

  // Packs, or packs again, one item; false when it packs nothing.
  bool pack_line_item(std::optional<double> l, const line_base& b, flex_item& item, const areas::areas& a,
                      const page_info& pi, const mc::gap& gap_in, areas::areas& a_out, page_info& pi_out) const {
    // Callers must skip completed items and must have placed the line, since both the content and
    // the used style are read below.
    if (!item.i_block) abort::abort("flex item block not found");
    if (!item.i_used_style) abort::abort("flex item used style not found");
    const css::style::style& s = item.style();
    // The function serves both passes. On the first there is no earlier result and `l` is none, so
    // the item is packed at its natural height. On the second, the box in `i_res` supplies the
    // measured height from which stretching, auto margins and the offset are worked out. `item` is
    // changed only on success.
    const int autos = auto_vertical_margins(s);
    const bool stretch = s.align_self == cb::align_items::stretch;
    const double cross_mbp = item.i_info.ii_cross_edges.edges_mbp;
    used_style::used_style_ptr used = item.i_used_style;
    auto change = [&](auto&& f) {
      // Works on a copy because the used style is shared through a pointer; the line's stored
      // style must stay as it was if packing fails.
      auto v = std::make_shared<used_style::used_style>(*used);
      f(*v);
      used = used_style::canonical_used_style(std::move(v));
    };
    double offset = 0;
    if (item.i_res) {
      const pack::box& x = item.i_res->box;
      // Content height measured by the earlier packing, used to pin the height where the item must
      // not be stretched.
      const double inner = x.box_h - used_style::vertical_borders_and_padding(*used);
      const double free = l ? *l - outer_height(x) : 0;
      if (autos > 0) {
        change([&](used_style::used_style& v) {
          double top = used_style::used_margin_top(v);
          // With 40 free and both margins auto the top margin becomes 20; with only the top one
          // auto it becomes 40. The bottom margin is set to 0 because the space below the item
          // already belongs to the line. Without positive free space the used top margin is kept.
          if (l && free > 0 && std::holds_alternative<cb::margin_auto>(s.margin_top)) top = free / autos;
          v.used_margins = used_style::set_vertical_used_margins(v.used_margins, top, 0);
          if (stretch) v.used_height = inner;
        });
      } else if (l) {
        if (stretch) {
          change([&](used_style::used_style& v) {
            // An auto height fills the line: a line of 80 with 20 of margins, borders and padding
            // gives 60, then clamped by the item's limits. Any other height keeps the measured
            // value.
            v.used_height = std::holds_alternative<cb::width_auto>(s.height)
                                ? used_style::clamp_height(v, std::max(0.0, *l - cross_mbp))
                                : inner;
          });
        }
        switch (s.align_self) {
          // `offset` counts downward from the line's top. Under wrap-reverse the start side is the
          // bottom: in a line of 100, an item with outer height 60 moves down 40 for `flex_start`
          // and 0 for `flex_end`, while `center` gives 20 either way.
          case cb::align_items::flex_start: offset = reverse ? free : 0; break;
          case cb::align_items::flex_end: offset = reverse ? 0 : free; break;
          case cb::align_items::center: offset = free / 2; break;
          case cb::align_items::stretch:
            // A stretched item can still be shorter than the line, for example when a maximum
            // height holds it at 50 in a line of 80; it then sits at the bottom edge, 30 down.
            if (reverse && used->used_height)
              offset = *l - (*used->used_height + used_style::vertical_margins_borders_padding(*used));
            break;
          case cb::align_items::baseline:
            // Brings the item's baseline to the line's: with a largest ascent of 20, an item with
            // ascent 12 moves down 8. Under wrap-reverse the baseline is measured up from the
            // line's bottom by the largest descent.
            if (b) offset = (reverse ? *l - b->second : b->first) - item_ascent(x);
            break;
        }
      } else if (b && s.align_self == cb::align_items::baseline) {
        // A line cut by the fragment's end has no cross size to align in, so only baseline
        // alignment still applies.
        offset = b->first - item_ascent(x);
      }
    } else if (l && autos == 0 && stretch && std::holds_alternative<cb::width_auto>(s.height)) {
      change([&](used_style::used_style& v) { v.used_height = used_style::clamp_height(v, std::max(0.0, *l - cross_mbp)); });
    }
    const double left = item.i_outer_left;
    // Narrows the areas to the item's own column, as wide as its margin box, and lowers the top by
    // the offset. The bottom is left alone, so a lowered item has less room.
    const areas::areas placed = areas::set_right(
        areas::set_left(areas::set_top(a, a.container.top - offset), left), left + used_style::margin_box_width(*used));
    packed_item p = pack_item_block(*item.i_block, used, block_type_alt::flex_rows_item{},
                                    css::style::direction(container), width(), cu.used_height, placed, bottom_gap,
                                    gap_in, pi);
    auto* m = std::get_if<br::packed_main>(&p.res);
    if (m == nullptr) return false;
    item.i_used_style = used;
    item.i_res = std::move(*m);
    a_out = std::move(p.areas);
    pi_out = std::move(p.pi);
    return true;
  }

  // Every item with content packed, in the order given. Each item's
  // packing keeps the top of the areas and hands on their bottom, so room
  // reserved at the page's foot stays reserved.
  line_packing pack_line_items(std::optional<double> l, const line_base& b, bool flag, flex_items items,
                               const areas::areas& a, const page_info& pi, const mc::gap& gap_in) const {
    // `items` is a copy, so a failed call leaves the caller's line as it was, and the original
    // areas and page state are returned with it.
    areas::areas cur = a;
    page_info p = pi;
    for (flex_item& item : items) {
      if (!item.i_block) continue;
      // Reset for each item because the items stand side by side: content packed for one does not
      // mean that the next no longer starts at the top of the page.
      p.flags.max_page_area = flag;
      areas::areas after = cur;
      page_info pafter = p;
      if (!pack_line_item(l, b, item, cur, p, gap_in, after, pafter)) return {std::move(items), false, a, pi};
      cur = areas::set_bottom(cur, after.container.bottom);
      p = std::move(pafter);
    }
    return {std::move(items), true, std::move(cur), std::move(p)};
  }

  // One line resolved, placed and packed at the top of `a`; none when an
  // item packs nothing.
  std::optional<line_packing> layout_flex_line(bool flag, flex_items items, const areas::areas& a,
                                               const page_info& pi) const {
    const double avail = width();
    std::vector<items::flexing_item> flexing;
    flexing.reserve(items.size());
    // `sizes` is matched to `items` by position, so the targets must be copied back before the
    // sort below changes the order.
    for (const flex_item& i : items)
      flexing.push_back({grow_factor(i.i_info), shrink_factor(i.i_info), i.i_base, i.i_frag_info});
    const std::vector<double> sizes =
        items::resolve_flexible_lengths(flexing, avail, std::vector<double>(items.size(), 0.0)).targets;
    double free = avail;
    for (std::size_t k = 0; k < items.size(); ++k) {
      items[k].i_main_size = sizes[k];
      // What is left for auto margins and justification: 300 wide with two items of 100 and 10 of
      // edges each leaves 80. Completed items are subtracted too, which keeps the other columns
      // where they were.
      free -= sizes[k] + items[k].i_frag_info.fi_main_edges.edges_mbp;
    }
    // Horizontal places are handed out in visual order; the later sort by index restores the order
    // used for packing. Each item carries its `i_outer_left` through the sort.
    sort_by_order(items);
    if (main_axis_reversed(container)) std::reverse(items.begin(), items.end());
    item_infos visual;
    visual.reserve(items.size());
    for (const flex_item& i : items) visual.push_back(i.i_info);
    const distribution d = distribute_main_space(horizontal, right_page, container, visual, free);
    double x = a.container.left + d.leading;
    for (flex_item& i : items) {
      i.i_used_style = line_item_used_style(i, d.auto_margin);
      i.i_outer_left = x;
      x += used_style::margin_box_width(*i.i_used_style) + d.between;
    }
    sort_by_index(items);
    line_packing r = pack_line_items(std::nullopt, std::nullopt, flag, std::move(items), a, pi, mc::initial_gap);
    if (!r.ok) return std::nullopt;
    return r;
  }

  // The line's cross size and baseline offsets from its packed items.
  std::pair<double, line_base> line_cross_size(flex_items& items) const {
    double plain = 0, ascent = 0, descent = 0;
    bool baselines = false;
    for (flex_item& i : items) {
      if (!i.i_res) continue;
      const pack::box& b = i.i_res->box;
      const double outer = outer_height(b);
      if (item_has_baseline_alignment(vertical, right_page, i.style())) {
        i.i_baseline = item_ascent(b);
        // The first baseline item sets the values instead of being compared with 0, since an
        // ascent or descent may be negative.
        ascent = baselines ? std::max(ascent, i.i_baseline) : i.i_baseline;
        descent = baselines ? std::max(descent, outer - i.i_baseline) : outer - i.i_baseline;
        baselines = true;
      } else {
        plain = std::max(plain, std::max(0.0, outer));
      }
    }
    // Ascent and descent can come from different items: 20 above and 5 below beside 12 above and
    // 15 below need 20 + 15 = 35, more than either item's own height.
    const double c = std::max(0.0, std::max(plain, baselines ? ascent + descent : 0.0));
    return {c, baselines ? line_base(std::pair{ascent, descent}) : std::nullopt};
  }

  // At the end of a fragment, stretched items reach down to the line's
  // bottom; one complete earlier shows an empty box there.
  void extend_stretched_items(bool continues, flex_items& items, double top, double bottom) const {
    for (flex_item& i : items) {
      const css::style::style& s = i.style();
      if (!item_is_stretched(vertical, right_page, s) || !i.i_used_style) continue;
      // No result here means that the item was completed in an earlier fragment. Giving it one
      // also makes `make_line_box` include it, and because that result is marked all packed,
      // `rest()` still reports nothing left.
      if (!i.i_res) {
        used_style::used_style_ptr u = i.i_used_style;
        if (slices(s)) {
          // The item's upper part was already shown in an earlier fragment, so its top edge is not
          // drawn again when the style slices.
          u = used_style::slice_top(u);
          std::vector<prepack::bg> layers;
          for (const prepack::bg& layer : u->background_image) layers.push_back(prepack::break_::resolve_break(layer));
          u = used_style::set_background_image(u, std::move(layers));
        }
        pack::box e = empty_item_box(i.i_info, u, i.i_outer_left, top, false);
        i.i_res = br::packed_main{std::move(e),
                                  block::all_packed<prepack::block>{block::less_cookie_alt::pack_less_not_yet_implemented{}},
                                  block::top_bottom{top, top}};
      }
      pack::box& b = i.i_res->box;
      if (continues && slices(s))
        b.box_used_style = held<used_style::used_style>(used_style::slice_bottom(b.box_used_style.ptr()));
      // Puts the margin box's lower edge on `bottom`: with `box_y` 500, a bottom margin of 10 and
      // `bottom` 300 the height becomes 190.
      b.box_h = b.box_y - (used_style::used_margin_bottom(*b.box_used_style.ptr()) + bottom);
    }
  }

  // The line box over the items that have a box, in the order given.
  flexlinebox make_line_box(double top, double left, double right, const flex_items& items, double height,
                            double baseline_offset) const {
    std::vector<pack::box> placed;
    std::vector<std::int64_t> orders;
    for (const flex_item& i : items) {
      if (!i.i_res) continue;
      placed.push_back(i.i_res->box);
      // The stored order counts from 1 and stays aligned with `placed`, because items without a
      // box are skipped for both lists.
      orders.push_back(i.i_info.ii_index + 1);
    }
    return flexlinebox{left, top, right - left, height, top - baseline_offset, boxes(std::move(placed)),
                       list_of<std::int64_t>(std::move(orders))};
  }

  // The baseline offset of a line box: from the baseline-aligned items,
  // else the first item's ascent, else the line's height.
  double baseline_offset(const line_base& b, const flex_items& sorted, double height) const {
    // Must agree with the baseline offset used in `pack_line_item`, or the reported baseline would
    // miss the aligned text.
    if (b) return reverse ? height - b->second : b->first;
    for (const flex_item& i : sorted)
      if (i.i_res) return item_ascent(i.i_res->box);
    return height;
  }
};

double lowest_bottom(const flex_items& items, double top) {
  // Starting from `top` means a line without boxes, or with boxes that end above it, has zero
  // height and not a negative one.
  double a = top;
  for (const flex_item& i : items)
    if (i.i_res) a = std::min(a, margin_box_bottom(i.i_res->box));
  return a;
}

item_infos infos_of(const flex_items& items) {
  item_infos out;
  out.reserve(items.size());
  for (const flex_item& i : items) out.push_back(i.i_info);
  return out;
}

// Items in visual order: sorted by `order`, reversed with the main axis.
item_infos visual_infos(const context& ctx, flex_items items) {
  sort_by_order(items);
  if (main_axis_reversed(ctx.container)) std::reverse(items.begin(), items.end());
  return infos_of(items);
}

struct spacing_of_lines {
  double leading = 0, between = 0, trailing = 0, increment = 0;
};

spacing_of_lines align_lines(cb::align_content v, double free, std::size_t n, bool reverse) {
  const double count = double(n);
  // These fallbacks come before the swap for wrap-reverse, so that a `stretch` falling back to
  // `flex_start` is then mirrored as well. They also keep the divisions below from dividing by
  // zero: `space_between` needs two lines, the others one.
  if (v == cb::align_content::stretch && (free < 0 || n == 0)) v = cb::align_content::flex_start;
  if (v == cb::align_content::space_around && (free < 0 || n == 0)) v = cb::align_content::center;
  if (v == cb::align_content::space_between && (free < 0 || n < 2)) v = cb::align_content::flex_start;
  if (reverse && v == cb::align_content::flex_start)
    v = cb::align_content::flex_end;
  else if (reverse && v == cb::align_content::flex_end)
    v = cb::align_content::flex_start;
  switch (v) {
    case cb::align_content::flex_start: return {0, 0, free, 0};
    case cb::align_content::flex_end: return {free, 0, 0, 0};
    case cb::align_content::center: return {free / 2, 0, free / 2, 0};
    // For 60 free and three lines this gives 30 between neighbours; `space_around` gives 10 at
    // both ends and 20 between; `stretch` adds 20 to each line.
    case cb::align_content::space_between: return {0, free / (count - 1), 0, 0};
    case cb::align_content::space_around: return {free / (2 * count), free / count, free / (2 * count), 0};
    case cb::align_content::stretch: return {0, 0, 0, free / count};
  }
  return {};
}

}  // namespace

// Removes from `front` first and then advances in the shared list, which is not copied. With 2
// items in front and `next` at 5, dropping 3 empties the front and moves `next` to 6. The caller
// must not drop more items than are pending.
pending_items pending_items::drop(std::size_t n) const {
  pending_items out;
  out.all = all;
  out.next = next;
  if (n < front.size()) {
    out.front.assign(front.begin() + std::ptrdiff_t(n), front.end());
  } else {
    out.next += n - front.size();
  }
  return out;
}

// The given items go ahead of any already in front, so they are the first ones the next line
// takes.
pending_items pending_items::with_front(const item_infos& items) const {
  pending_items out = *this;
  out.front.insert(out.front.begin(), items.begin(), items.end());
  return out;
}

std::weak_ordering operator<=>(const flex_rows& a, const flex_rows& b) {
  const auto blocks_of = [](const flex_line_rem& l) {
    std::vector<std::optional<prepack::block>> out;
    for (const auto& [i, r] : l) {
      out.emplace_back(i.ii_orig_block);
      out.push_back(r);
    }
    return out;
  };
  const auto lines_of = [&](const flex_rows& r) {
    std::vector<std::vector<std::optional<prepack::block>>> out;
    for (const flex_line_rem& l : r.frs_overflowing) out.push_back(blocks_of(l));
    // An absent cut line is entered as an empty list to keep the positions comparable; the test of
    // the two flags below then tells absent from present but empty.
    out.push_back(r.frs_remaining ? blocks_of(*r.frs_remaining) : std::vector<std::optional<prepack::block>>{});
    return out;
  };
  if (auto c = lines_of(a) <=> lines_of(b); c != 0) return c;
  if (auto c = bool(a.frs_remaining) <=> bool(b.frs_remaining); c != 0) return c;
  // The walk over the items is skipped when both sides share the same list, position and front
  // length.
  if (a.frs_items.all != b.frs_items.all || a.frs_items.next != b.frs_items.next ||
      a.frs_items.front.size() != b.frs_items.front.size()) {
    // In place: a long container's rest is compared page after page.
    const std::size_t n = a.frs_items.size(), m = b.frs_items.size();
    for (std::size_t k = 0; k < n && k < m; ++k)
      if (auto c = a.frs_items[k].ii_orig_block <=> b.frs_items[k].ii_orig_block; c != 0) return c;
    if (auto c = n <=> m; c != 0) return c;
  }
  return a.frs_abspos <=> b.frs_abspos;
}

std::pair<flex_rows, page_info> make_flex_rows(std::optional<double> width, std::optional<double> height,
                                               std::optional<double> max_height,
                                               const std::vector<prepack::block>& children, const page_info& pi) {
  container_items c = make_item_infos(horizontal, width, height, max_height, children, pi);
  // Lines are filled in `order` sequence, so the sort has to precede any line breaking. Being
  // stable, it leaves items of equal `order` in the sequence they arrived in.
  std::stable_sort(c.infos.begin(), c.infos.end(), [](const item_info& a, const item_info& b) {
    return css::style::order(*a.ii_orig_block.block_style) < css::style::order(*b.ii_orig_block.block_style);
  });
  flex_rows r;
  r.frs_items.all = std::make_shared<const item_infos>(std::move(c.infos));
  r.frs_abspos = std::move(c.abspos);
  return {std::move(r), std::move(c.pi)};
}

// Overflowing lines do not count here, although `pack_flex_rows` still hands them on as remaining
// content.
bool flex_rows_has_inflow_content(const flex_rows& rows) {
  return rows.frs_remaining.has_value() || !rows.frs_items.empty();
}

std::pair<double, double> flex_rows_intrinsic_sizes(bool right_page, bool in_columns, const css::style::style& container,
                                                    std::optional<double> cross_base, const flex_rows& rows) {
  const used_style::used_style none_used;
  // No width is given, so lines end only at forced breaks. That yields the widest line the content
  // could fill.
  const context ctx{container, none_used, right_page, in_columns, std::nullopt, cross_base, mc::initial_gap};
  const bool wraps = css::style::flex_wrap(container) != cb::flex_wrap::flex_nowrap;
  double mn = 0, mx = 0;
  pending_items pending = rows.frs_items;
  while (!pending.empty()) {
    auto [line, taken] = ctx.next_flex_line(pending);
    pending = pending.drop(taken);
    const item_infos infos = infos_of(line);
    const auto [line_min, line_max] = row::line_intrinsic_sizes(horizontal, right_page, cross_base, infos);
    mx = std::max(mx, line_max);
    if (!wraps) {
      mn = std::max(mn, line_min);
      continue;
    }
    // A wrapping container can narrow until each item has a line to itself, so its minimum is the
    // widest single item: contributions of 50, 80 and 30 give 80. Without wrapping, the minimum of
    // the whole line counts instead.
    for (const item_info& i : infos) {
      const frag_info f = make_frag_info(horizontal, right_page, std::nullopt, std::nullopt, cross_base, i);
      const double base = flex_base_size(horizontal, std::nullopt, cross_base, i, f).value_or(i.ii_min_content);
      const std::optional<double> floor =
          resolve::size_on_axis(horizontal, *i.ii_orig_block.block_style, f.fi_main_edges, std::nullopt);
      mn = std::max(mn, item_contribution(i, floor, f, i.ii_min_content, base) + f.fi_main_edges.edges_mbp);
    }
  }
  return {mn, mx};
}

block::packed<block::bcontent_res> pack_flex_rows(const prepack::element_type& type, bool in_columns,
                                                  const css::style::style& container, const used_style::used_style& cu,
                                                  const mc::gap& bottom_gap, const mc::gap& gap_in,
                                                  const flex_rows& rows, const areas::areas& a, const page_info& pi) {
  // Carries the untouched inputs, so that a refusal discards the areas and page state gathered on
  // the way.
  const block::packed<block::bcontent_res> refused{block::bcontent_res_alt::none{}, pi, gap_in, a};
  context ctx{container, cu, is_right_page(pi), in_columns, cu.used_width, cu.used_height, bottom_gap};
  const double t0 = a.container.top, left = a.container.left, right = a.container.right;
  const double right_edge = left + ctx.width();
  bool flag = pi.flags.max_page_area;
  areas::areas cur = a;
  page_info p = pi;
  std::vector<flexlinebox> earlier;  // overflowing and cut lines, top to bottom
  flex_rows next;
  next.frs_abspos = rows.frs_abspos;
  next.frs_items = rows.frs_items;

  const auto remains = [&](flex_rows r) -> block::cookie_or_rem<prepack::bcontent> {
    // Out-of-flow blocks alone do not keep the container going; they are carried along only when
    // some line or item remains.
    if (r.frs_overflowing.empty() && !r.frs_remaining && r.frs_items.empty())
      return block::all_packed<prepack::bcontent>{block::less_cookie_alt::pack_less_not_yet_implemented{}};
    return block::remaining<prepack::bcontent>{
        bc::computed_flex_rows{prepack::opaque<flex_rows>::make(std::make_shared<const flex_rows>(std::move(r)))}};
  };

  // Lines whose items overflowed a fixed height take no height.
  for (const flex_line_rem& rem : rows.frs_overflowing) {
    // `cur` is not moved, so these lines share the fragment's top with each other and with the
    // in-flow line that follows. Only the page state passes from one to the next.
    auto r = ctx.layout_flex_line(flag, ctx.make_line_items(rem), cur, p);
    if (!r) return refused;
    p = std::move(r->pi);
    flex_items items = std::move(r->items);
    sort_by_order(items);
    earlier.push_back(ctx.make_line_box(cur.container.top, left, right_edge, items, 0, 0));
    if (has_rest(items)) next.frs_overflowing.push_back(line_rem_pairs(items));
  }

  // The line the previous fragment cut through.
  if (rows.frs_remaining) {
    auto r = ctx.layout_flex_line(flag, ctx.make_line_items(*rows.frs_remaining), cur, p);
    if (!r) return refused;
    const double top = cur.container.top;
    flex_items items = std::move(r->items);
    p = std::move(r->pi);
    const double bottom = lowest_bottom(items, top);
    // Content now stands above whatever follows, so later lines no longer start at the top of the
    // page area.
    if (bottom < top) p.flags.max_page_area = false;
    cur = areas::set_top(areas::set_bottom(cur, r->areas.container.bottom), bottom);
    const bool continues = continues_remaining(items);
    ctx.extend_stretched_items(continues, items, top, bottom);
    sort_by_order(items);
    earlier.push_back(ctx.make_line_box(top, left, right_edge, items, top - bottom, 0));
    // A line cut once more uses up the fragment. The function returns at once, and
    // `next.frs_items` still holds all the pending items from the input.
    if (continues) {
      next.frs_remaining = line_rem_pairs(items);
      return {block::bcontent_res_alt::packed_main{box_content_alt::flex{flexlineboxes(std::move(earlier))},
                                                   remains(std::move(next)), block::top_bottom{t0, bottom}},
              std::move(p), mc::initial_gap, std::move(cur)};
    }
    if (has_rest(items)) next.frs_overflowing.push_back(line_rem_pairs(items));
    flag = p.flags.max_page_area;
  }

  // New lines: first packed to learn their sizes, then at their places.
  const double t = cur.container.top;
  // Both passes start from this state; the areas and page state produced by the measuring pass are
  // thrown away.
  const areas::areas start_areas = cur;
  const page_info start_pi = p;
  const bool had_items = !rows.frs_items.empty();
  std::vector<flex_line> lines;
  std::optional<flex_line> cut;
  pending_items pending = rows.frs_items;
  {
    bool f = flag;
    areas::areas sizing = cur;
    page_info sp = p;
    while (!pending.empty()) {
      auto [items, taken] = ctx.next_flex_line(pending);
      auto r = ctx.layout_flex_line(f, std::move(items), sizing, sp);
      // The items have not been dropped from `pending` yet, so a line that packs nothing stays
      // there for the next fragment.
      if (!r) break;
      pending = pending.drop(taken);
      flex_line line;
      line.fl_items = std::move(r->items);
      const auto [c, base] = ctx.line_cross_size(line.fl_items);
      line.fl_cross_size = c;
      line.fl_baseline_offset = base;
      sp = std::move(r->pi);
      // Compares against the room left for this line after its own packing. A line that is too
      // tall or has an item going on ends the filling, so there is at most one cut line and it is
      // the last.
      if (c > areas::container_height(r->areas) + tiny || continues_remaining(line.fl_items)) {
        cut = std::move(line);
        break;
      }
      sizing = areas::set_top(r->areas, sizing.container.top - c);
      // Lines without height keep the flag alive; the first line with height clears it for those
      // after it.
      f = f && c <= tiny;
      lines.push_back(std::move(line));
    }
  }

  // align-content, where the whole container ends here.
  spacing_of_lines spacing;
  double sum = 0;
  for (const flex_line& l : lines) sum += l.fl_cross_size;
  // Free height is known only if the container starts and ends here and its clamped height fits,
  // with a slack of 0.1. Otherwise the spacing stays zero and lines stack from the top, also for
  // wrap-reverse.
  if (util::is_original(type) && !cut && pending.empty()) {
    const double h = util::clamp_used_height(cu, sum);
    if (h <= (t - a.container.bottom) + 0.1) {
      ctx.reverse = css::style::flex_wrap(container) == cb::flex_wrap::flex_wrap_reverse;
      spacing = align_lines(css::style::align_content(container), h - sum, lines.size(), ctx.reverse);
    }
  }
  {
    double top = t - spacing.leading;
    auto place = [&](flex_line& l) {
      l.fl_line_top = top;
      // The increment is added before stepping down, so the next line starts below the stretched
      // one. Example: from 700, lines of 100 and 50 centred in 210 have 60 free and get the tops
      // 670 and 570.
      l.fl_cross_size += spacing.increment;
      top -= l.fl_cross_size + spacing.between;
    };
    if (ctx.reverse)
      std::for_each(lines.rbegin(), lines.rend(), place);
    else
      std::for_each(lines.begin(), lines.end(), place);
  }
  double content_bottom = t;
  // A minimum over the lines is needed because under wrap-reverse the last line is not the lowest.
  for (const flex_line& l : lines) content_bottom = std::min(content_bottom, l.fl_line_top - l.fl_cross_size);
  if (cut) cut->fl_line_top = content_bottom;

  // Second packing, in line order, from the areas the lines started from.
  cur = start_areas;
  p = start_pi;
  std::vector<flexlinebox> placed;
  // Under wrap-reverse the first line packed is not the one at the top, so the flag cannot be
  // carried down from line to line and is held on.
  bool f = ctx.reverse || flag;
  std::size_t done = 0;
  for (; done < lines.size(); ++done) {
    flex_line& l = lines[done];
    const areas::areas at = areas::set_top(cur, l.fl_line_top);
    // Passes a copy of the items. Each still has its whole `i_block` and its measured box, so the
    // content is packed afresh, and a failure leaves `lines[done]` complete for putting back.
    auto r = ctx.pack_line_items(l.fl_cross_size, l.fl_baseline_offset, ctx.reverse || f, l.fl_items, at, p,
                                 mc::initial_gap);
    if (!r.ok) break;
    // Takes over the bottom, which keeps room reserved at the page's foot, but restores the common
    // top, since each line sets its own.
    cur = areas::set_top(r.areas, cur.container.top);
    p = std::move(r.pi);
    flex_items items = std::move(r.items);
    sort_by_order(items);
    placed.push_back(ctx.make_line_box(l.fl_line_top, left, right_edge, items, l.fl_cross_size,
                                       ctx.baseline_offset(l.fl_baseline_offset, items, l.fl_cross_size)));
    // The line's height is already fixed, so whatever an item could not show goes on as overflow
    // and not as a cut line.
    if (has_rest(items)) next.frs_overflowing.push_back(line_rem_pairs(items));
    f = f && l.fl_cross_size <= tiny;
  }
  if (done < lines.size()) {
    // These lines could not be packed at their places: their items go
    // back in front of the items not yet placed, line after line.
    item_infos back;
    for (std::size_t k = done; k < lines.size(); ++k) {
      const item_infos v = visual_infos(ctx, lines[k].fl_items);
      back.insert(back.end(), v.begin(), v.end());
    }
    if (cut) {
      const item_infos v = visual_infos(ctx, cut->fl_items);
      back.insert(back.end(), v.begin(), v.end());
    }
    pending = pending.with_front(back);
    cut.reset();
    // Content now ends at the last line that was placed, or where the lines began if none was.
    content_bottom = done == 0 ? t : lines[done - 1].fl_line_top - lines[done - 1].fl_cross_size;
  } else if (cut) {
    const double top = cut->fl_line_top;
    // Packed with no cross size, as the full height of a cut line is unknown; its items align only
    // by baseline.
    auto r = ctx.pack_line_items(std::nullopt, cut->fl_baseline_offset, f, cut->fl_items, areas::set_top(cur, top), p,
                                 mc::initial_gap);
    if (!r.ok) {
      pending = pending.with_front(visual_infos(ctx, cut->fl_items));
    } else {
      p = std::move(r.pi);
      cur = r.areas;
      flex_items items = std::move(r.items);
      const double bottom = lowest_bottom(items, top);
      const bool continues = continues_remaining(items);
      // `bottom` must be taken before this call, which adds empty boxes and stretches existing
      // ones down to it.
      ctx.extend_stretched_items(continues, items, top, bottom);
      sort_by_order(items);
      if (continues)
        next.frs_remaining = line_rem_pairs(items);
      else if (has_rest(items))
        next.frs_overflowing.push_back(line_rem_pairs(items));
      placed.push_back(ctx.make_line_box(top, left, right_edge, items, top - bottom,
                                         ctx.baseline_offset(cut->fl_baseline_offset, items, top - bottom)));
      content_bottom = bottom;
    }
  }
  next.frs_items = pending;

  // Lines were packed in item order; reversing puts them top to bottom, after the boxes carried
  // over from earlier fragments.
  if (ctx.reverse) std::reverse(placed.begin(), placed.end());
  earlier.insert(earlier.end(), placed.begin(), placed.end());
  // Refuses only when there were items and nothing at all was placed. A container without items
  // still yields a box, possibly of zero height.
  if (earlier.empty() && had_items) return refused;

  // Adds the space that alignment left below the last line. In the centred example content ends at
  // 520 and 30 trail, so the container ends at 490, which is 210 below 700.
  const double new_top = content_bottom - spacing.trailing;
  cur = areas::set_top(cur, new_top);
  p = add_abspos_static_positions(type, container, rows.frs_abspos, left, right, t0, new_top, p);
  if (t0 - new_top > tiny) p.flags.max_page_area = false;
  return {block::bcontent_res_alt::packed_main{box_content_alt::flex{flexlineboxes(std::move(earlier))},
                                               remains(std::move(next)), block::top_bottom{t0, new_top}},
          std::move(p), mc::initial_gap, std::move(cur)};
}

}  // namespace zelvar::pack::flex::rows
