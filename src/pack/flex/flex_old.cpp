#include "pack/flex/flex_old.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "base/carried.h"
#include "base/float_util.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/replaced_size.h"
#include "pack/block/resolve.h"
#include "pack/block/util.h"
#include "pack/flex/flex.h"
#include "pack/paginator/page_state.h"
#include "pack/table/table.h"

namespace zelvar::pack::flex_old {
namespace {

namespace cb = css::box;
namespace bc = prepack::bcontent_alt;
namespace br = block::block_res_alt;
namespace mc = margin_collapsing;
using resolve::physical_axis;
constexpr physical_axis horizontal = physical_axis::ax_horizontal;
constexpr physical_axis vertical = physical_axis::ax_vertical;
constexpr double deep = 1000000;

struct intrinsic_sizes {
  double min_content = 0, max_content = 0, pmin_content = 0;
};

struct flex_main_item {
  item0 flex_main_item0;
  std::size_t flex_main_index = 0;
  intrinsic_sizes flex_main_intrinsic;
  std::optional<double> flex_main_maybe_cross;
  double flex_main_base = 0;
  double flex_main_min_main = 0;
  std::optional<double> flex_main_max_main;
  double flex_main_edges = 0;

  const css::style::style& style() const { return *flex_main_item0.item0_block.block_style; }
  double grow() const { return css::style::flex_grow(style()).value; }
  double shrink() const { return css::style::flex_shrink(style()).value; }
  double clamped(double v) const {
    v = std::max(v, flex_main_min_main);
    return flex_main_max_main ? std::min(v, *flex_main_max_main) : v;
  }
  double hypothetical_outer() const { return clamped(flex_main_base) + flex_main_edges; }
};

bool is_replaced(const prepack::block& b) {
  return std::holds_alternative<bc::image>(b.block_content) || std::holds_alternative<bc::svg>(b.block_content);
}

// The used size of replaced content with one side given.
replaced_size::size replaced_used(const prepack::block& b, const used_style::used_style& u,
                                 std::optional<double> width, std::optional<double> height, double width_base) {
  const css::style::style& s = *b.block_style;
  if (const auto* im = std::get_if<bc::image>(&b.block_content))
    return replaced_size::image_used_size(s, u, std::nullopt, *im->id, width, height, width_base);
  return replaced_size::svg_used_size(s, u, std::nullopt, {}, width, height, width_base);
}

// A page info for laying items out where nothing may refuse them: an item
// taller than the body area is placed overflowing.
page_info measuring(page_info pi) {
  pi.flags.max_page_area = true;
  pi.flags.refuse_unfit = false;  // a measure must have a result
  return pi;
}

areas::area body_area(const page_info& pi) { return pi.general->body_area; }

pack::box packed_box(block::packed<block::block_res>& r, const char* where) {
  if (std::holds_alternative<br::packed_page_stuff>(r.res))
    abort::abort(std::string(where) + ": packed page stuff");
  auto* m = std::get_if<br::packed_main>(&r.res);
  if (m == nullptr) abort::abort(std::string(where) + ": none");
  return std::move(m->box);
}

// Set when a wrapping column container packed while another is sized
// leaves out items below the paper: most such packings are measures the
// outer container throws away, so the outer one says so only for a packing
// it keeps. Carried, as the sizing depth is.
struct unsaid_drop {
  bool dropped = false;
};
bool& dropped_unsaid() { return stack_guard::carried<unsaid_drop>().dropped; }

// Takes to `dropped` what the packings in its life leave out unsaid, and
// gives the walk around it back what it had.
struct unsaid_drops_of {
  explicit unsaid_drops_of(bool* dropped) : dropped_(dropped), before_(dropped_unsaid()) { dropped_unsaid() = false; }
  ~unsaid_drops_of() {
    if (dropped_) *dropped_ = dropped_unsaid();
    dropped_unsaid() = before_;
  }
  unsaid_drops_of(const unsaid_drops_of&) = delete;
  unsaid_drops_of& operator=(const unsaid_drops_of&) = delete;

 private:
  bool* dropped_;
  bool before_;
};

// An item whose content fits no area is emptied in `b`, so that it is left
// out once, and every later packing of the item packs it as measured.
// `dropped`, unless null, is set when containers in the item leave out
// items that only the packing of this item may report (unsaid_drop).
block::packed<block::block_res> pack_item(prepack::block& b, const used_style::used_style_ptr& u,
                                          cb::direction dir, double width, const areas::area& area,
                                          const page_info& pi, bool* left_out, bool* dropped) {
  const unsaid_drops_of drops(dropped);
  block::pack_block_args args;
  args.direction = dir;
  args.type = block_type_alt::flex_block{};
  args.containing_width = width;
  args.rest_left_out = left_out;
  const used_style::used_style_ptr cu = used_style::canonical_used_style(u);
  const page_info mpi = measuring(pi);
  block::packed<block::block_res> r =
      block::pack_block(args, b, cu, mpi, mc::initial_gap, mc::initial_gap, areas::from_area(area));
  // The item's own margins, borders and paddings come out of the area
  // first: deeper than it (a margin taller than the page, a page smaller
  // than a border), they leave its content no area at all, and block
  // layout packs nothing. The area is then lowered by them, so that the
  // content has below them the depth it has in an item without edges.
  if (!std::holds_alternative<br::none>(r.res)) return r;
  const double edges = std::max(0.0, used_style::used_margin_top(*cu)) +
                       std::max(0.0, used_style::used_margin_bottom(*cu)) +
                       used_style::vertical_borders_and_padding(*cu);
  areas::area lowered = area;
  lowered.bottom -= edges;
  if (edges > 0) {
    r = block::pack_block(args, b, cu, mpi, mc::initial_gap, mc::initial_gap, areas::from_area(lowered));
    if (!std::holds_alternative<br::none>(r.res)) return r;
  }
  // What the item holds fits no area even so (an item of its own, say,
  // with such edges): as in the flow, it is left out, and the job says so;
  // the item keeps its own box.
  util::report_dropped_block(pi);
  b.block_content = bc::blocks{};
  return block::pack_block(args, b, cu, mpi, mc::initial_gap, mc::initial_gap, areas::from_area(lowered));
}

used_style::used_style_ptr changed(const used_style::used_style_ptr& u, auto&& f) {
  auto v = std::make_shared<used_style::used_style>(*u);
  f(*v);
  return used_style::canonical_used_style(std::move(v));
}

bool cross_reversed(const css::style::style& s) {
  const bool rtl = css::style::direction(s) == cb::direction::rtl;
  const cb::flex_wrap w = css::style::flex_wrap(s);
  return (rtl && w == cb::flex_wrap::flex_wrap) || (!rtl && w == cb::flex_wrap::flex_wrap_reverse);
}

struct sizing {
  const css::style::style& container;
  bool right_page;
  double w;
  std::optional<double> l;
  double a;
  cb::direction dir;
  bool* left_out;

  flex_main_item make_main_item(item0 i, std::size_t index, const intrinsic_sizes& inline_sizes) const {
    prepack::block& b = i.item0_block;
    const css::style::style& s = *b.block_style;
    const used_style::used_style& u = *i.item0_used_style;
    const resolve::edges ev = resolve::edges_on_axis(vertical, right_page, s, w);
    const resolve::edges eh = resolve::edges_on_axis(horizontal, right_page, s, w);
    flex_main_item m;
    m.flex_main_index = index;
    bool measured_over = false;
    m.flex_main_max_main = resolve::max_size_on_axis(vertical, s, ev, l);
    m.flex_main_edges = used_style::vertical_margins_borders_padding(u);
    if (css::style::writing_mode(s) == cb::writing_mode::horizontal) {
      double c = 0;
      if (const auto v = resolve::size_on_axis(horizontal, s, eh, w))
        c = *v;
      else
        c = std::max(std::min(w - used_style::horizontal_margins_borders_padding(u), inline_sizes.max_content),
                     inline_sizes.min_content);
      double height = 0;
      if (is_replaced(b)) {
        height = replaced_used(b, u, c, std::nullopt, w).second;
      } else {
        const used_style::used_style_ptr measure = changed(i.item0_used_style, [&](used_style::used_style& v) {
          v.used_width = c;
          v.used_height.reset();
        });
        const areas::area body = body_area(i.item0_page_info);
        block::packed<block::block_res> r =
            pack_item(b, measure, dir, c, body, i.item0_page_info, &measured_over, nullptr);
        height = util::content_height(packed_box(r, "get_block_size"));
      }
      m.flex_main_intrinsic = {height, height, height};
      m.flex_main_maybe_cross = c;
    } else {
      m.flex_main_intrinsic = inline_sizes;
    }
    if (!std::holds_alternative<cb::min_width_auto>(resolve::min_size_prop(vertical, s))) {
      m.flex_main_min_main = resolve::min_size_on_axis(vertical, s, ev, l);
    } else if (flex::is_scroll_container_item(b)) {
      m.flex_main_min_main = 0;
    } else {
      double v = m.flex_main_intrinsic.min_content;
      const std::optional<double> ratio = flex::intrinsic_ratio(b);
      if (ratio && *ratio > 0) {
        v = std::max(v, resolve::min_size_on_axis(horizontal, s, eh, w) / *ratio);
        if (const auto mx = resolve::max_size_on_axis(horizontal, s, eh, w)) v = std::min(v, *mx / *ratio);
      }
      if (const auto h = resolve::size_on_axis(vertical, s, ev, l))
        v = std::min(v, *h);
      else if (const auto wd = resolve::size_on_axis(horizontal, s, eh, w); wd && ratio && *ratio > 0)
        v = std::min(v, *wd / *ratio);
      m.flex_main_min_main = v;
    }
    if (m.flex_main_max_main && *m.flex_main_max_main < m.flex_main_min_main)
      m.flex_main_min_main = *m.flex_main_max_main;
    const cb::flex_basis& fb = css::style::flex_basis(s);
    std::optional<double> base;
    if (const auto* x = std::get_if<cb::flex_basis_length>(&fb)) {
      base = x->value;
    } else if (const auto* x = std::get_if<cb::flex_basis_percent>(&fb)) {
      if (l) base = x->value * *l / 100;
    } else if (const auto* x = std::get_if<cb::flex_basis_percent_plus_length>(&fb)) {
      if (l) base = std::max(0.0, x->percent * *l / 100 + x->length);
    } else if (std::holds_alternative<cb::flex_basis_auto>(fb)) {
      base = resolve::resolve_value(s.height, l);
    }
    m.flex_main_base = base.value_or(m.flex_main_intrinsic.max_content);
    // Measured without its height, an item would seem to leave content over
    // where its own height or basis clips it: only where its size comes
    // from this measure (a page high at most) does the measure tell; else
    // its packing at its own size does (make_flex_cross).
    if (measured_over && !base) *left_out = true;
    m.flex_main_item0 = std::move(i);
    return m;
  }
};

// The container's max-content height from its items' flex fractions.
double max_content_height(const std::vector<flex_main_item>& items) {
  double chosen = 0;
  for (const flex_main_item& i : items) {
    double s = i.flex_main_intrinsic.max_content;
    if (i.grow() == 0) s = std::min(s, i.flex_main_base);
    if (i.shrink() == 0) s = std::max(s, i.flex_main_base);
    s = i.clamped(s);
    const double d = s - i.flex_main_base;
    double f = 0;
    if (d > 0) f = d / std::max(1.0, i.grow());
    // A zero base cannot shrink: its fraction stays 0 rather than dividing by it.
    else if (d < 0 && i.flex_main_base * std::max(1.0, i.shrink()) != 0)
      f = d / (i.flex_main_base * std::max(1.0, i.shrink()));
    chosen = std::max(chosen, f);
  }
  double sum = 0;
  for (const flex_main_item& i : items) {
    if (chosen == 0)
      sum += std::max(i.flex_main_min_main, i.flex_main_base) + i.flex_main_edges;
    else
      sum += (i.flex_main_max_main ? std::min(*i.flex_main_max_main, i.flex_main_base + i.grow() * chosen)
                                   : i.flex_main_base + i.grow() * chosen) +
             i.flex_main_edges;
  }
  return sum;
}

// One line's flexible heights into `targets`, by the items' indexes.
void resolve_line(const std::vector<const flex_main_item*>& line, double m, std::vector<double>& targets) {
  double size = 0;
  for (const flex_main_item* i : line) size += i->hypothetical_outer();
  const bool growing = m > size;
  double free = m;
  for (const flex_main_item* i : line) free -= i->flex_main_edges;
  std::vector<const flex_main_item*> unfrozen;
  for (const flex_main_item* i : line) {
    double frozen = -1;
    bool freeze = false;
    if (growing) {
      if (i->grow() == 0) freeze = true, frozen = i->clamped(i->flex_main_base);
      else if (i->flex_main_max_main && i->flex_main_base > *i->flex_main_max_main)
        freeze = true, frozen = *i->flex_main_max_main;
    } else {
      if (i->shrink() == 0) freeze = true, frozen = i->clamped(i->flex_main_base);
      else if (i->flex_main_base < i->flex_main_min_main) freeze = true, frozen = i->flex_main_min_main;
    }
    if (freeze) {
      targets[i->flex_main_index] = frozen;
      free -= frozen;
    } else {
      unfrozen.push_back(i);
      free -= i->flex_main_base;
    }
  }
  const double f0 = free;
  double r = free;
  // Every round freezes at least one item or ends the loop.
  while (!unfrozen.empty()) {
    double g = 0, t = 0;
    for (const flex_main_item* i : unfrozen) {
      g += growing ? i->grow() : i->shrink();
      t += i->shrink() * i->flex_main_base;
    }
    if ((growing && g == 0) || (!growing && t == 0)) break;
    double d = r;
    if (g < 1 && std::abs(f0 * g) < std::abs(r)) d = f0 * g;
    double violation = 0;
    bool out_of_range = false;
    for (const flex_main_item* i : unfrozen) {
      double& target = targets[i->flex_main_index];
      target = growing ? i->flex_main_base + i->grow() * d / g
                       : (1 - i->shrink() * std::abs(d) / t) * i->flex_main_base;
      if (target < i->flex_main_min_main) {
        violation += i->flex_main_min_main - target;
        out_of_range = true;
      } else if (i->flex_main_max_main && target > *i->flex_main_max_main) {
        violation += *i->flex_main_max_main - target;
        out_of_range = true;
      }
    }
    if (!out_of_range) break;
    std::vector<const flex_main_item*> still;
    for (const flex_main_item* i : unfrozen) {
      double& target = targets[i->flex_main_index];
      if (violation > 0 && i->flex_main_min_main > target) {
        target = i->flex_main_min_main;
        r -= target - i->flex_main_base;
      } else if (violation < 0 && i->flex_main_max_main && *i->flex_main_max_main < target) {
        target = *i->flex_main_max_main;
        r -= target - i->flex_main_base;
      } else if (violation == 0) {
        target = i->clamped(target);
      } else {
        still.push_back(i);
      }
    }
    if (violation == 0) break;
    unfrozen = std::move(still);
  }
}

flex_cross make_flex_cross(const css::style::style& container, const std::vector<flex_main_item>& items, double m,
                           double w, std::optional<double> l, cb::direction dir, const page_info& pi) {
  std::vector<std::vector<const flex_main_item*>> lines;
  double size = 0;
  for (const flex_main_item& i : items) {
    const double h = i.hypothetical_outer();
    if (lines.empty() || size + h > m) {
      lines.emplace_back();
      size = 0;
    }
    lines.back().push_back(&i);
    size += h;
  }
  std::vector<double> targets(items.size(), 0.0);
  for (const auto& line : lines) resolve_line(line, m, targets);

  flex_cross out;
  out.flex_cross_avail_width = w;
  out.flex_cross_avail_height = l;
  out.flex_cross_used_height = m;
  out.flex_cross_base_area = body_area(pi);
  const areas::area& a0 = out.flex_cross_base_area;
  const bool reversed = cross_reversed(container);
  page_info p = pi;
  {
    accum acc = *p.accum;
    acc.abs_blocks = {};
    p.accum = std::move(acc);
  }
  for (const auto& line : lines) {
    flex_cross_line fl;
    double plain = 0, ascent = 0, descent = 0;
    for (const flex_main_item* i : line) {
      const item0& i0 = i->flex_main_item0;
      const prepack::block& b = i0.item0_block;
      const css::style::style& s = *b.block_style;
      used_style::used_style_ptr u = changed(i0.item0_used_style, [&](used_style::used_style& v) {
        if (i->flex_main_maybe_cross) v.used_width = *i->flex_main_maybe_cross;
        v.used_height = targets[i->flex_main_index];
      });
      if (is_replaced(b)) {
        const double width = replaced_used(b, *u, std::nullopt, targets[i->flex_main_index], w).first;
        u = changed(u, [&](used_style::used_style& v) { v.used_width = width; });
      }
      flex_cross_item ci{i0, {}, std::nullopt, {}};
      block::packed<block::block_res> r =
          pack_item(ci.flex_cross_item0.item0_block, u, dir, w, a0, p, &out.flex_cross_left_out,
                    &ci.flex_cross_item_dropped);
      ci.flex_cross_item_box = packed_box(r, "make_flex_cross_items");
      ci.flex_cross_item0.item0_used_style = u;
      p = std::move(r.pi);
      ci.flex_cross_item_abs_blocks = rlist::to_list(p.accum->abs_blocks);
      if (!ci.flex_cross_item_abs_blocks.empty()) {
        accum acc = *p.accum;
        acc.abs_blocks = {};
        p.accum = std::move(acc);
      }
      const pack::box& box = ci.flex_cross_item_box;
      const used_style::used_style& bu = *box.box_used_style.ptr();
      const auto [ml, mr] = resolve::margin_specs_on_axis(horizontal, is_right_page(pi), s);
      if (s.align_self == cb::align_items::baseline &&
          css::style::writing_mode(s) != cb::writing_mode::horizontal &&
          !std::holds_alternative<cb::margin_auto>(ml) && !std::holds_alternative<cb::margin_auto>(mr))
        ci.flex_cross_item_baseline = box.box_x + box.box_w - a0.left;
      fl.flex_cross_line_main_size += box.box_h + used_style::vertical_margins(bu);
      const double extent = box.box_w + used_style::horizontal_margins(bu);
      if (ci.flex_cross_item_baseline) {
        ascent = std::max(ascent, std::max(*ci.flex_cross_item_baseline, 0.0));
        descent = std::max(descent, std::max(extent - *ci.flex_cross_item_baseline, 0.0));
      } else {
        plain = std::max(plain, std::max(extent, 0.0));
      }
      fl.flex_cross_line_items.push_back(std::move(ci));
    }
    fl.flex_cross_line_cross_size = std::max(ascent + descent, plain);
    fl.flex_cross_line_baseline = reversed ? fl.flex_cross_line_cross_size - descent : ascent;
    out.flex_cross_lines.push_back(std::move(fl));
  }
  accum acc = *p.accum;
  acc.abs_blocks = pi.accum->abs_blocks;
  p.accum = std::move(acc);
  // Measuring set the max-page-area flag for its own packings only.
  p.flags = pi.flags;
  out.flex_cross_page_info = std::move(p);
  return out;
}

const flex_cross& cross_of(const computed_flex& flex, const char* where) {
  const auto* c = std::get_if<computed_flex_alt::computed_flex_cross>(&flex);
  if (c == nullptr || !c->value) abort::abort(where);
  return *c->value.ptr();
}

struct item_spacing {
  double offset = 0, between = 0, auto_margin = 0;
};

item_spacing justify_line(double free, cb::justify_content v, bool reversed, std::size_t n) {
  const auto start = [&](bool r) { return item_spacing{r ? free : 0, 0, 0}; };
  switch (v) {
    case cb::justify_content::flex_start: return start(reversed);
    case cb::justify_content::flex_end: return start(!reversed);
    case cb::justify_content::center: return {free / 2, 0, 0};
    case cb::justify_content::space_between:
      if (n > 1 && free >= 0) return {0, free / double(n - 1), 0};
      return start(reversed);
    case cb::justify_content::space_around:
      if (n > 1 && free >= 0) return {free / double(n) / 2, free / double(n), 0};
      return {free / 2, 0, 0};
  }
  return {};
}

struct placed_item {
  pack::box box;
  std::vector<abs_block> abs;
  bool dropped = false;  // containers in it left out items unsaid
};

// An item's offset from its line's left edge by its `align-self`, where it
// leaves `g` of the line's width.
double aligned_offset(const flex_cross_item& item, bool reversed, double g, double lb) {
  switch (item.flex_cross_item0.item0_block.block_style->align_self) {
    case cb::align_items::flex_start:
    case cb::align_items::stretch: return reversed ? g : 0;
    case cb::align_items::flex_end: return reversed ? 0 : g;
    case cb::align_items::center: return g / 2;
    case cb::align_items::baseline:
      return item.flex_cross_item_baseline ? lb - *item.flex_cross_item_baseline : (reversed ? g : 0);
  }
  return 0;
}

placed_item stretch_flex_item(double y, double x, double lw, double lb, const css::style::style& container,
                              const flex_cross& cross, const item_spacing& spacing, const flex_cross_item& item) {
  const item0& i0 = item.flex_cross_item0;
  const css::style::style& s = *i0.item0_block.block_style;
  const bool right = is_right_page(i0.item0_page_info);
  const bool reversed = cross_reversed(container);
  pack::box b = item.flex_cross_item_box;
  used_style::used_style_ptr u = b.box_used_style.ptr();
  const bool top_auto = std::holds_alternative<cb::margin_auto>(s.margin_top);
  const bool bottom_auto = std::holds_alternative<cb::margin_auto>(s.margin_bottom);
  double m = 0;
  if (spacing.auto_margin > 0 && (top_auto || bottom_auto)) {
    u = changed(u, [&](used_style::used_style& v) {
      v.used_margins = used_style::set_vertical_used_margins(
          v.used_margins, top_auto ? spacing.auto_margin : used_style::used_margin_top(v),
          bottom_auto ? spacing.auto_margin : used_style::used_margin_bottom(v));
    });
    if (top_auto) m = spacing.auto_margin;
  }
  const double extent = b.box_w + used_style::horizontal_margins(*u);
  const double g = lw - extent;
  const auto [ml, mr] = resolve::margin_specs_on_axis(horizontal, right, s);
  const bool left_auto = std::holds_alternative<cb::margin_auto>(ml);
  const bool right_auto = std::holds_alternative<cb::margin_auto>(mr);
  double c = 0;
  if (left_auto || right_auto) {
    if (g > 0) {
      const double share = left_auto && right_auto ? g / 2 : g;
      u = changed(u, [&](used_style::used_style& v) {
        v.used_margins = used_style::set_horizontal_used_margins(
            v.used_margins, left_auto ? share : used_style::used_margin_left(v),
            right_auto ? share : used_style::used_margin_right(v));
      });
      c = left_auto ? share : 0;
    }
  } else if (s.align_self == cb::align_items::stretch && std::holds_alternative<cb::width_auto>(s.width) &&
             !float_util::near(lw, extent, 0.0001)) {
    const resolve::edges eh = resolve::edges_on_axis(horizontal, right, s, cross.flex_cross_avail_width);
    double width = std::max(resolve::min_size_on_axis(horizontal, s, eh, cross.flex_cross_avail_width),
                            lw - used_style::horizontal_margins_borders_padding(*u));
    if (const auto mx = resolve::max_size_on_axis(horizontal, s, eh, cross.flex_cross_avail_width))
      width = std::min(width, *mx);
    u = changed(u, [&](used_style::used_style& v) { v.used_width = width; });
    const double outer = width + used_style::horizontal_margins_borders_padding(*u);
    const double d = reversed ? std::max(0.0, outer - lw) : 0;
    page_info p = i0.item0_page_info;
    accum acc = *p.accum;
    acc.abs_blocks = {};
    p.accum = std::move(acc);
    const double w = cross.flex_cross_avail_width;
    prepack::block b = i0.item0_block;
    bool dropped = false;
    block::packed<block::block_res> r = pack_item(b, u, css::style::direction(container), w,
                                                  areas::area{y, y - deep, x - d, x - d + w}, p, nullptr, &dropped);
    pack::box out = packed_box(r, "stretch_flex_item");
    return {std::move(out), rlist::to_list(r.pi.accum->abs_blocks), dropped};
  } else {
    c = aligned_offset(item, reversed, g, lb);
  }
  b.box_used_style = held<used_style::used_style>(u);
  const double dx = x + c - cross.flex_cross_base_area.left;
  const double dy = cross.flex_cross_base_area.top - (y - m);
  placed_item out{util::move_box(b, dx, dy), {}, item.flex_cross_item_dropped};
  for (const abs_block& a : item.flex_cross_item_abs_blocks)
    out.abs.push_back(abs_block{a.block, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(
                                             static_pos::moved(*a.pos.ptr(), dx, dy)))});
  return out;
}

// An item that starts below `foot` (after one taller than the page, say)
// is left out, and `left_out` set: the container is never split, so it
// would be drawn below the page's foot, off the paper. One that starts
// above it overflows it, as a block that cannot be split does.
flexlinebox pack_flex_line(double top, double x, double h, const css::style::style& container,
                           const flex_cross& cross, double stretch, const flex_cross_line& line, double foot,
                           std::vector<abs_block>& abs, bool& left_out) {
  const double lw = line.flex_cross_line_cross_size + stretch;
  const double lb = line.flex_cross_line_baseline + (cross_reversed(container) ? stretch : 0);
  const bool main_reversed = flex::main_axis_reversed(container);
  std::vector<const flex_cross_item*> items;
  for (const flex_cross_item& i : line.flex_cross_line_items) items.push_back(&i);
  if (main_reversed) std::reverse(items.begin(), items.end());
  const double free = h - line.flex_cross_line_main_size;
  std::int64_t autos = 0;
  for (const flex_cross_item* i : items) {
    const css::style::style& s = *i->flex_cross_item0.item0_block.block_style;
    autos += int(std::holds_alternative<cb::margin_auto>(s.margin_top)) +
             int(std::holds_alternative<cb::margin_auto>(s.margin_bottom));
  }
  const item_spacing spacing = free > 0 && autos > 0
                                   ? item_spacing{0, 0, free / double(autos)}
                                   : justify_line(free, css::style::justify_content(container), main_reversed,
                                                  items.size());
  const double line_top = top - spacing.offset;
  double y = line_top;
  std::vector<pack::box> placed;
  std::vector<std::int64_t> orders;
  bool baseline_item = false;
  for (const flex_cross_item* i : items) {
    placed_item p = stretch_flex_item(y, x, lw, lb, container, cross, spacing, *i);
    const used_style::used_style& u = *p.box.box_used_style.ptr();
    y -= p.box.box_h + used_style::vertical_margins(u) + spacing.between;
    if (!fits::fits_loose(foot, p.box.box_y)) {
      left_out = true;
      continue;
    }
    if (p.dropped) left_out = true;
    if (i->flex_cross_item_baseline) baseline_item = true;
    abs.insert(abs.end(), p.abs.begin(), p.abs.end());
    placed.push_back(std::move(p.box));
    orders.push_back(i->flex_cross_item0.item0_src_order);
  }
  double baseline = line_top - lb;
  if (!baseline_item && !placed.empty())
    baseline = table::first_baseline(placed.front()).value_or(placed.front().box_y - placed.front().box_h);
  return flexlinebox{x, line_top, lw, h, baseline, boxes(std::move(placed)), list_of<std::int64_t>(std::move(orders))};
}

// Whether the single-line column model would place this container's one
// line and its items where placing here does: the line spans the
// container, and every item sits at the same cross offset (the other
// model knows no `align-self` but stretching, nor a reversed cross axis).
bool placed_alike_in_one_line(const css::style::style& container, const flex_cross& cross) {
  constexpr double near = 0.01;
  if (cross.flex_cross_lines.size() != 1) return false;
  const flex_cross_line& line = cross.flex_cross_lines.front();
  const double w = cross.flex_cross_avail_width;
  const double free = w - line.flex_cross_line_cross_size;
  const bool stretches = css::style::align_content(container) == cb::align_content::stretch && free > 0;
  if (!stretches && std::abs(free) > near) return false;
  const double lw = stretches ? w : line.flex_cross_line_cross_size;
  const bool reversed = cross_reversed(container);
  const double lb = line.flex_cross_line_baseline + (reversed ? lw - line.flex_cross_line_cross_size : 0);
  const bool rtl = css::style::direction(container) == cb::direction::rtl;
  for (const flex_cross_item& i : line.flex_cross_line_items) {
    const css::style::style& s = *i.flex_cross_item0.item0_block.block_style;
    const pack::box& b = i.flex_cross_item_box;
    const double g = lw - (b.box_w + used_style::horizontal_margins(*b.box_used_style.ptr()));
    const bool right = is_right_page(i.flex_cross_item0.item0_page_info);
    const auto [ml, mr] = resolve::margin_specs_on_axis(horizontal, right, s);
    const bool left_auto = std::holds_alternative<cb::margin_auto>(ml);
    const bool right_auto = std::holds_alternative<cb::margin_auto>(mr);
    const bool stretched = !left_auto && !right_auto && s.align_self == cb::align_items::stretch &&
                           std::holds_alternative<cb::width_auto>(s.width);
    // A stretched item that `min-width` or `max-width` may keep narrower
    // or wider than its line is placed by its own block layout here,
    // across the line, and by the item's alignment in the other model.
    if (stretched) {
      // The width stretching gives it here (stretch_flex_item).
      const resolve::edges eh = resolve::edges_on_axis(horizontal, right, s, w);
      const double full = lw - used_style::horizontal_margins_borders_padding(*b.box_used_style.ptr());
      double width = std::max(resolve::min_size_on_axis(horizontal, s, eh, w), full);
      if (const auto mx = resolve::max_size_on_axis(horizontal, s, eh, w)) width = std::min(width, *mx);
      if (std::abs(width - full) > near) return false;
      continue;
    }
    double here = 0, there = rtl ? g : 0;
    if (left_auto || right_auto) {
      here = g > 0 ? (left_auto && right_auto ? g / 2 : left_auto ? g : 0) : 0;
      if (g > 0) there = here;
    } else {
      here = aligned_offset(i, reversed, g, lb);
    }
    if (std::abs(here - there) > near) return false;
  }
  return true;
}

// How many wrapping column containers are being sized in this walk, the
// one being sized holding those inside it; carried, so that a walk moved
// to a fresh stack still sees the containers around it.
struct wrapping_sizing {
  int depth = 0;
};
int& sizing_depth() { return stack_guard::carried<wrapping_sizing>().depth; }
// What a measure while sizing leaves out unsaid goes with the measure;
// the items' packings that are kept take theirs themselves (pack_item).
struct sizing_scope {
  sizing_scope() { ++sizing_depth(); }
  ~sizing_scope() { --sizing_depth(); }
  sizing_scope(const sizing_scope&) = delete;
  sizing_scope& operator=(const sizing_scope&) = delete;

 private:
  unsaid_drops_of measures_{nullptr};
};

void report_left_out(const page_info& pi) {
  log::warning(*pi.general->log.ptr(), page_log_context(pi),
               "dropping the content of a wrapping column flex item that does not fit on one page");
  log::note_failure(*pi.general->log.ptr(), log::fail_type::dropped_content_fail);
}

}  // namespace

std::weak_ordering operator<=>(const flex_cross& a, const flex_cross& b) {
  // Two measured containers are the same when they hold the same items
  // measured to the same boxes.
  const auto items_of = [](const flex_cross& c) {
    std::vector<std::pair<prepack::block, pack::box>> out;
    for (const flex_cross_line& l : c.flex_cross_lines)
      for (const flex_cross_item& i : l.flex_cross_line_items)
        out.emplace_back(i.flex_cross_item0.item0_block, i.flex_cross_item_box);
    return out;
  };
  if (auto c = float_util::compare(a.flex_cross_avail_width, b.flex_cross_avail_width); c != 0) return c;
  if (auto c = float_util::compare(a.flex_cross_used_height, b.flex_cross_used_height); c != 0) return c;
  if (auto c = items_of(a) <=> items_of(b); c != 0) return c;
  return a.flex_cross_abspos <=> b.flex_cross_abspos;
}

sized compute_flex(const css::style::style& s, std::optional<double> containing_height,
                   const used_style::used_style_ptr& used, const prepack::opaque<computed_flex>& handle, double x,
                   const page_info& pi) {
  if (!handle) abort::abort("compute_flex: no set-up");
  const computed_flex& flex = *handle.ptr();
  const bool right = is_right_page(pi);
  used_style::used_style_ptr u = changed(used, [&](used_style::used_style& v) {
    v.used_margins = used_style::set_horizontal_used_margins(v.used_margins, box_rules::left_margin_value(s, right, x),
                                                             box_rules::right_margin_value(s, right, x));
  });
  const resolve::edges eh = resolve::edges_on_axis(horizontal, right, s, x);
  const double w = resolve::size_on_axis(horizontal, s, eh, x)
                       .value_or(x - used_style::horizontal_margins_borders_padding(*u));
  u = changed(u, [&](used_style::used_style& v) { v.used_width = w; });
  if (const auto* c = std::get_if<computed_flex_alt::computed_flex_cross>(&flex)) {
    const double h = c->value.ptr()->flex_cross_used_height;
    return {changed(u, [&](used_style::used_style& v) { v.used_height = h; }), handle, pi};
  }
  const flex_setup& setup = std::get<computed_flex_alt::computed_flex_setup>(flex).value;
  std::optional<double> l = u->used_height;
  if (!l && containing_height) l = *containing_height - used_style::vertical_margins_borders_padding(*u);
  // Only a height from the content alone is sure to keep the items in one
  // line once they are measured whole; read from the style as well, since
  // the measure of widths, which has no heights yet, must decide as the
  // layout does. An inline container sits whole in its line, which no
  // model splits over pages.
  const bool content_sized = !u->used_height && !u->used_max_height &&
                             std::holds_alternative<cb::width_auto>(resolve::size_prop(vertical, s)) &&
                             std::holds_alternative<cb::max_width_none>(resolve::max_size_prop(vertical, s)) &&
                             s.display.kind != cb::display_kind::inline_flex;
  bool left_out = false;
  const sizing sz{s, right, w, l, l.value_or(area_height(body_area(pi))), css::style::direction(s), &left_out};
  const bool nested = sizing_depth() > 0;
  const sizing_scope sizing_items;

  page_info p = pi;
  std::vector<flex_main_item> items;
  const auto& blocks = *setup.flex_setup_items;
  items.reserve(blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    box_rules::used_block ub = box_rules::block_used_style(false, block_type_alt::flex_block{}, p, l, sz.dir,
                                                           blocks[k], w, sz.a);
    const minmax::measured mm = minmax::block_min_max(ub.pi, true, false, ub.block, w);
    p = mm.pi;
    const double z = used_style::horizontal_margins_borders_padding(*ub.used);
    const intrinsic_sizes inline_sizes{mm.widths.min - z, mm.widths.max - z, mm.widths.overflow - z};
    const std::int64_t order = k < setup.flex_setup_item_src_orders.size() ? setup.flex_setup_item_src_orders[k]
                                                                            : std::int64_t(k) + 1;
    items.push_back(sz.make_main_item(item0{std::move(ub.block), order, ub.used, p}, k, inline_sizes));
  }
  if (!u->used_height) {
    const double h = util::clamp_used_height(*u, max_content_height(items));
    u = changed(u, [&](used_style::used_style& v) { v.used_height = h; });
  }
  flex_cross cross = make_flex_cross(s, items, *u->used_height, w, l, sz.dir, p);
  cross.flex_cross_left_out = cross.flex_cross_left_out || left_out;
  // Items that each fit a page but together do not, or follow one taller
  // than the page, would be placed below the page's foot, off the paper:
  // a container of one line that is taller than the page goes over the
  // pages in the single-line model as well. Inside an item of another such
  // container, which is never split, it stays whole, as that item does.
  const bool taller_than_page = !nested && !fits::fits_loose(*u->used_height, area_height(body_area(pi)));
  if ((cross.flex_cross_left_out || taller_than_page) && content_sized && placed_alike_in_one_line(s, cross))
    return {used, handle, pi, true};
  page_info after = cross.flex_cross_page_info;
  cross.flex_cross_abspos = std::vector<prepack::block>(setup.flex_setup_abspos->begin(), setup.flex_setup_abspos->end());
  return {u,
          prepack::opaque<computed_flex>::make(std::make_shared<const computed_flex>(computed_flex_alt::computed_flex_cross{
              prepack::opaque<flex_cross>::make(std::make_shared<const flex_cross>(std::move(cross)))})),
          std::move(after)};
}

double flex_intrinsic_sizes(const css::style::style&, const computed_flex& flex, double extra) {
  const flex_cross& c = cross_of(flex, "unexpected flex setup");
  double sum = extra;
  for (const flex_cross_line& l : c.flex_cross_lines) sum += l.flex_cross_line_cross_size;
  return sum;
}

block::packed<block::bcontent_res> pack_flex(const css::style::style& container, const used_style::used_style& cu,
                                             const page_info& pi, const areas::areas& a, const computed_flex& flex) {
  const flex_cross& cross = cross_of(flex, "unexpected flex setup in pack");
  const double t = a.container.top, l = a.container.left, r = a.container.right;
  const double w = cu.used_width;
  const double h = cu.used_height.value_or(cross.flex_cross_used_height);
  if (!fits::fits_loose(h, areas::container_height(a)) && !pi.flags.max_page_area)
    return {block::bcontent_res_alt::none{}, pi, mc::initial_gap, a};
  const auto& lines = cross.flex_cross_lines;
  const std::size_t n = lines.size();
  double sum = 0;
  for (const flex_cross_line& line : lines) sum += line.flex_cross_line_cross_size;
  const double free = w - sum;
  const bool wrap_reverse = css::style::flex_wrap(container) == cb::flex_wrap::flex_wrap_reverse;
  double offset = 0, between = 0, stretch = 0;
  const auto start = [&] { offset = wrap_reverse ? free : 0; };
  switch (css::style::align_content(container)) {
    case cb::align_content::flex_start: start(); break;
    case cb::align_content::flex_end: offset = wrap_reverse ? 0 : free; break;
    case cb::align_content::center: offset = free / 2; break;
    case cb::align_content::space_between:
      if (n >= 2 && free > 0)
        between = free / double(n - 1);
      else
        start();
      break;
    case cb::align_content::space_around:
      if (free > 0 && n > 0) {
        between = free / double(n);
        offset = between / 2;
      } else {
        offset = free / 2;
      }
      break;
    case cb::align_content::stretch:
      if (free > 0 && n > 0)
        stretch = free / double(n);
      else
        start();
      break;
  }
  std::vector<abs_block> abs;
  for (const prepack::block& b : cross.flex_cross_abspos)
    abs.push_back(abs_block{b, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(
                                   static_pos::block_static_pos(css::style::direction(container), l, r, t)))});
  std::vector<const flex_cross_line*> order;
  for (const flex_cross_line& line : lines) order.push_back(&line);
  if (cross_reversed(container)) std::reverse(order.begin(), order.end());
  std::vector<flexlinebox> boxes_of_lines;
  bool past_foot = false;
  double x = l + offset;
  for (const flex_cross_line* line : order) {
    // Only items that would start below the paper's edge are left out: one
    // starting in the bottom margin, or below a set-height column's foot,
    // shows as before.
    boxes_of_lines.push_back(pack_flex_line(t, x, h, container, cross, stretch, *line,
                                            std::min(a.container.bottom, 0.0), abs, past_foot));
    x += line->flex_cross_line_cross_size + stretch + between;
  }
  page_info out = pi;
  // Packed while an outer container is sized, this packing is most often
  // a measure: the outer one reports the drop if it keeps it.
  const bool unsaid = past_foot && !cross.flex_cross_left_out && sizing_depth() > 0;
  if (unsaid)
    dropped_unsaid() = true;
  else if (cross.flex_cross_left_out || past_foot)
    report_left_out(pi);
  if (!abs.empty()) {
    accum acc = *out.accum;
    acc.abs_blocks = rlist::snoc_list(acc.abs_blocks, abs);
    out.accum = std::move(acc);
  }
  return {block::bcontent_res_alt::packed_main{box_content_alt::flex{flexlineboxes(std::move(boxes_of_lines))},
                                               block::all_packed<prepack::bcontent>{
                                                   block::less_cookie_alt::no_break_avail{}},
                                               block::top_bottom{t, t - h}},
          std::move(out), mc::initial_gap, areas::set_top(a, t - h)};
}

}  // namespace zelvar::pack::flex_old
