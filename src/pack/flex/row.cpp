/*
 * Builds, measures and packs a single flex row, splitting it where the page area ends. Widths are
 * resolved first, then the items are packed in document order, the height of the line is derived
 * from their boxes, and items that must move or stretch are packed a second time. Whatever is left
 * goes into a copy of the row that shares its item infos and holds the rest of each item at the
 * same index, empty for a finished one. Vertical positions decrease down the page, so a lower edge
 * is a smaller number and a height is top minus bottom.
 */
#include "pack/flex/row.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "css/style/queries.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/util.h"
#include "pack/flex/item_pack.h"
#include "pack/flex/items.h"

namespace zelvar::pack::flex::row {
namespace {

namespace cb = css::box;
namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
constexpr physical_axis horizontal = physical_axis::ax_horizontal;
constexpr physical_axis vertical = physical_axis::ax_vertical;
// Offsets and leftover heights up to this size count as zero, so rounding noise does not cause a
// second packing.
constexpr double tiny = 1e-4;

// What an item is in one fragment.
struct item_used_style {
  prepack::block block;
  used_style::used_style_ptr used;
};
// An item whose content has ended but whose stretched box still runs on in this fragment.
struct empty_stretch {
  used_style::used_style_ptr used;
};
// An item that draws nothing here; its width is kept so that the items after it stay in their
// place.
struct outer_size {
  double size = 0;
};
using item_style = std::variant<item_used_style, empty_stretch, outer_size>;

double margin_box_width(const item_style& s) {
  if (const auto* o = std::get_if<outer_size>(&s)) return o->size;
  const used_style::used_style& u =
      std::holds_alternative<item_used_style>(s) ? *std::get<item_used_style>(s).used : *std::get<empty_stretch>(s).used;
  return used_style::margin_box_width(u);
}

// Gives 0, 1 or 2. An item without a box needs this for its outer width: main size 100, edges 10
// and two auto margins of 15 make 140.
int auto_horizontal_margins(bool right_page, const css::style::style& s) {
  const auto [l, r] = resolve::margin_specs_on_axis(horizontal, right_page, s);
  return int(std::holds_alternative<cb::margin_auto>(l)) + int(std::holds_alternative<cb::margin_auto>(r));
}

bool is_overflowing(const prepack::element_type& t) {
  return std::holds_alternative<prepack::element_type_alt::overflowing>(t);
}

// The height between the item's min-height and max-height against `base`:
// raised to the minimum, then lowered to the maximum.
double within_heights(const item_info& i, std::optional<double> base, double h) {
  const css::style::style& s = *i.ii_orig_block.block_style;
  h = std::max(h, resolve::min_size_on_axis(vertical, s, i.ii_cross_edges, base));
  if (const auto mx = resolve::max_size_on_axis(vertical, s, i.ii_cross_edges, base)) h = std::min(h, *mx);
  return h;
}

// The fixed inputs of one fragment.
struct fragment {
  // These are references to what repack_flex_items was given or holds, so a fragment must not
  // outlive that call.
  const css::style::style& container;
  const used_style::used_style& container_used;
  const prepack::element_type& type;
  const flex_row& row;
  areas::area area;
  const mc::gap& bottom_gap;
  const mc::gap& gap_in;
  bool right_page;
  double w;
  std::optional<double> h;
  // The container's height is its content's alone (no height, minimum or
  // maximum of its own on the way up): broken later than measured, the
  // line takes more.
  bool grows;
  // Both vectors start empty and are filled once the fragment exists; make_item_used_style reads
  // main_sizes with at() and throws if it is called before that.
  std::vector<frag_info> frags;
  std::vector<double> main_sizes;

  const css::style::style& style_of(const item_info& i) const { return *i.ii_orig_block.block_style; }

  // Picks the item's height in order: stretched to the row's height, its own specified height, or
  // its width carried through the intrinsic ratio. The parameter p is the share of free space that
  // an auto margin receives.
  used_style::used_style_ptr make_item_used_style(const prepack::block& b, const item_info& i, double p) const {
    const css::style::style& s = *b.block_style;
    const double main = main_sizes.at(std::size_t(i.ii_index));
    auto u = row_item_used_style(s, right_page, w, p, *b.block_bg, main);
    std::optional<double> cross;
    // A row height of 100 and vertical edges of 20 leave 80; edges larger than the row give 0
    // rather than a negative height.
    if (h && item_is_stretched(vertical, right_page, s))
      cross = std::max(0.0, *h - i.ii_cross_edges.edges_mbp);
    else if (auto v = resolve::size_on_axis(vertical, s, i.ii_cross_edges, h))
      cross = std::max(0.0, *v);
    else if (const auto ratio = intrinsic_ratio(i.ii_orig_block))
      cross = transfer_through_ratio(vertical, main, *ratio);
    // Without a height the limits are passed on for the content to be held to. The missing
    // used_height also tells the cross alignment later that the item may still be stretched to the
    // line.
    if (cross) {
      u->used_height = within_heights(i, h, *cross);
    } else {
      u->used_min_height = resolve::min_size_on_axis(vertical, s, i.ii_cross_edges, h);
      u->used_max_height = resolve::max_size_on_axis(vertical, s, i.ii_cross_edges, h);
    }
    return used_style::canonical_used_style(std::move(u));
  }

  struct item_packing {
    double bottom = 0;  // margin-box bottom
    block::block_res res;
    page_info pi;
  };

  item_packing pack_row_item(const prepack::block& b, const used_style::used_style_ptr& used, double x, double offset,
                             const page_info& pi) const {
    // Only the top moves by the offset. An item lowered by 30 has 30 less room above the area's
    // bottom, so it may break earlier than in its first packing.
    const areas::area item_area{area.top - offset, area.bottom, x, x + used_style::margin_box_width(*used)};
    // Its height is its content's when the row gives it none, or
    // stretches it to a height that is.
    const util::content_height_scope from_content(
        !used->used_height || (grows && h && item_is_stretched(vertical, right_page, *b.block_style)));
    packed_item p = pack_item_block(b, used, block_type_alt::flex_row_item{}, css::style::direction(container), w,
                                    std::nullopt, areas::from_area(item_area), bottom_gap, gap_in, pi);
    return {p.bottom, std::move(p.res), std::move(p.pi)};
  }
};

}  // namespace

// Item infos count only through their original blocks, and a row without infos compares as one
// with an empty list. The visual order and the item count take no part.
std::weak_ordering operator<=>(const flex_row& a, const flex_row& b) {
  if (auto c = a.fr_row_items <=> b.fr_row_items; c != 0) return c;
  const auto blocks_of = [](const flex_row& r) {
    std::vector<prepack::block> out;
    if (r.fr_item_infos)
      for (const item_info& i : *r.fr_item_infos) out.push_back(i.ii_orig_block);
    return out;
  };
  // A row and its rest point at the same infos, which makes the walk over the blocks unnecessary.
  if (a.fr_item_infos != b.fr_item_infos)
    if (auto c = blocks_of(a) <=> blocks_of(b); c != 0) return c;
  return a.fr_abspos <=> b.fr_abspos;
}

std::pair<flex_row, page_info> make_flex_row(physical_axis main, const css::style::style& container,
                                             std::optional<double> width, std::optional<double> height,
                                             std::optional<double> max_height,
                                             const std::vector<prepack::block>& children, const page_info& pi) {
  container_items c = make_item_infos(main, width, height, max_height, children, pi);
  flex_row r;
  r.fr_num_items = std::int64_t(c.infos.size());
  r.fr_row_items.reserve(c.infos.size());
  // Each item starts with its whole block; repacking later replaces it with a rest, or with
  // nothing once the item has ended.
  for (const item_info& i : c.infos) r.fr_row_items.emplace_back(i.ii_orig_block);
  // The visual order has to be taken before the next line moves the infos away.
  r.fr_vis_item_infos = std::make_shared<const item_infos>(visual_item_order(container, c.infos));
  r.fr_item_infos = std::make_shared<const item_infos>(std::move(c.infos));
  r.fr_abspos = std::move(c.abspos);
  return {std::move(r), std::move(c.pi)};
}

// The result follows the order of the infos. The packing reads it by position as well as by
// ii_index, so the two must agree for every item of the row.
std::vector<frag_info> make_row_frag_info(physical_axis main, bool right_page, std::optional<double> width,
                                          std::optional<double> height, const flex_row& row) {
  const item_infos& infos = *row.fr_item_infos;
  if (std::int64_t(infos.size()) < row.fr_num_items) abort::abort("make_row_frag_info: length mismatch");
  std::vector<frag_info> out;
  out.reserve(std::size_t(row.fr_num_items));
  for (std::int64_t k = 0; k < row.fr_num_items; ++k)
    out.push_back(make_frag_info(main, right_page, width, width, height, infos[std::size_t(k)]));
  return out;
}

std::pair<double, double> flex_row_intrinsic_sizes(physical_axis a, bool right_page, std::optional<double> cross_base,
                                                   const flex_row& row) {
  return line_intrinsic_sizes(a, right_page, cross_base, *row.fr_item_infos);
}

// Gives the minimum and maximum content size of a line. The largest flex fraction of the items is
// applied to all of them, then the clamped sizes and the edges are added up. An empty line is 0
// wide, which also keeps entries[0] below valid.
std::pair<double, double> line_intrinsic_sizes(physical_axis a, bool right_page, std::optional<double> cross_base,
                                               const item_infos& infos) {
  if (infos.empty()) return {0, 0};
  struct entry {
    double base_min, base_max;
    flex_fraction min, max;
    frag_info frag;
  };
  std::vector<entry> entries;
  entries.reserve(infos.size());
  for (const item_info& i : infos) {
    const frag_info f = make_frag_info(a, right_page, std::nullopt, std::nullopt, cross_base, i);
    const std::optional<double> b = flex_base_size(a, std::nullopt, cross_base, i, f);
    // There is no container size to resolve against here, so an item without a base size falls
    // back on its content sizes.
    const double bmin = b.value_or(i.ii_min_content), bmax = b.value_or(i.ii_max_content);
    const std::optional<double> floor = resolve::size_on_axis(a, *i.ii_orig_block.block_style, f.fi_main_edges,
                                                              std::nullopt);
    entries.push_back({bmin, bmax, item_flex_fraction(i, floor, f, i.ii_min_content, bmin),
                       item_flex_fraction(i, floor, f, i.ii_max_content, bmax), f});
  }
  const auto size = [&](bool max) {
    // Starting from an entry rather than from 0 lets the result be negative when every fraction
    // is, which the shrinking formula below depends on.
    double chosen = max ? entries[0].max.fraction : entries[0].min.fraction;
    for (const entry& e : entries) chosen = std::max(chosen, max ? e.max.fraction : e.min.fraction);
    double sum = 0;
    for (std::size_t k = 0; k < infos.size(); ++k) {
      const entry& e = entries[k];
      const double b = max ? e.base_max : e.base_min;
      // With a fraction of 20, a base of 100 and a grow factor of 2 give 140. With a fraction of
      // -0.25, a base of 200 and a shrink factor of 1 give 150.
      const double v = chosen > 0 ? b + grow_factor(infos[k]) * chosen : b + shrink_factor(infos[k]) * b * chosen;
      sum += clamp_main_size(e.frag, v) + e.frag.fi_main_edges.edges_mbp;
    }
    return sum;
  };
  return {size(false), size(true)};
}

// Neither finished items nor rests that merely overflow count as content in the flow.
bool row_has_inflow(const flex_row& row) {
  return std::any_of(row.fr_row_items.begin(), row.fr_row_items.end(),
                     [](const std::optional<prepack::block>& b) { return b && !is_overflowing(b->block_type); });
}

block::packed<block::bcontent_res> repack_flex_items(const css::style::style& container,
                                                     const used_style::used_style& cu,
                                                     const prepack::element_type& type, const flex_row& row,
                                                     const areas::areas& a, const mc::gap& bottom_gap,
                                                     const mc::gap& gap_in, const page_info& pi) {
  // The answer when any item cannot be placed: it carries the page info, gap and areas as they
  // came in, so no trace of the items packed so far remains.
  const block::packed<block::bcontent_res> refused{block::bcontent_res_alt::none{}, pi, gap_in, a};
  const item_infos& infos = *row.fr_item_infos;
  const std::size_t n = infos.size();
  // Blocks and infos are matched by position, so a row whose lists differ in length cannot be
  // packed.
  if (row.fr_row_items.size() != n) abort::abort("make_item_used_styles: length mismatch");
  fragment fr{container, cu, type, row, a.container, bottom_gap, gap_in, is_right_page(pi), cu.used_width,
              cu.used_height, util::height_from_content(), {}, {}};
  const areas::area& A = fr.area;
  // The order matters: the base sizes need the frag infos, and the main sizes need both. Finished
  // items take part too, so the others do not widen into their space in a later fragment.
  fr.frags = make_row_frag_info(horizontal, fr.right_page, fr.w, fr.h, row);
  const std::vector<double> bases = flex_base_sizes(horizontal, fr.w, fr.h, infos, fr.frags);
  fr.main_sizes =
      items::resolve_flexible_lengths(infos, fr.frags, bases, fr.w, std::vector<double>(n, 0.0)).targets;
  const double free = free_main_space(infos, fr.frags, fr.main_sizes, fr.w);
  const distribution d = distribute_main_space(horizontal, fr.right_page, container, infos, free);

  std::vector<item_style> styles;
  styles.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const item_info& i = infos[k];
    const css::style::style& s = fr.style_of(i);
    // A finished item keeps a box only if it is stretched and the container itself is not just
    // overflowing; otherwise its outer width is all that is recorded.
    if (const auto& b = row.fr_row_items[k])
      styles.push_back(item_used_style{*b, fr.make_item_used_style(*b, i, d.auto_margin)});
    else if (!is_overflowing(type) && item_is_stretched(vertical, fr.right_page, s))
      styles.push_back(empty_stretch{fr.make_item_used_style(i.ii_orig_block, i, d.auto_margin)});
    else
      styles.push_back(outer_size{fr.main_sizes[k] + fr.frags[k].fi_main_edges.edges_mbp +
                                  auto_horizontal_margins(fr.right_page, s) * d.auto_margin});
  }

  // Positions are handed out in visual order but stored by document index. With the left edge at
  // 0, leading space 10, 5 between items and widths 100 and 50, they are 10 and 115.
  std::vector<double> xs(n, 0);
  double x = A.left + d.leading;
  for (const item_info& i : *row.fr_vis_item_infos) {
    const auto k = std::size_t(i.ii_index);
    xs[k] = x;
    x += margin_box_width(styles[k]) + d.between;
  }

  // First packing, in document order.
  std::vector<std::optional<block::block_res>> results(n);
  // The page info each item was first packed with, kept so that a second packing can start from
  // the same state.
  std::vector<std::optional<page_info>> started(n);
  std::vector<std::optional<prepack::block>> next(n);
  page_info cur = pi;
  double lowest = A.top;
  double reached = A.top;  // by the items whose content ends here or goes on in the line
  for (std::size_t k = 0; k < n; ++k) {
    const auto* u = std::get_if<item_used_style>(&styles[k]);
    if (u == nullptr) continue;
    started[k] = cur;
    fragment::item_packing p = fr.pack_row_item(u->block, u->used, xs[k], 0, cur);
    // A single item that cannot be placed refuses the whole line, even if the ones before it
    // fitted.
    if (box_of(p.res) == nullptr) return refused;
    cur = std::move(p.pi);
    lowest = std::min(lowest, p.bottom);
    if (const prepack::block* rest = rest_of(p.res)) next[k] = *rest;
    // The rest of an item the row gives a height to is that height again
    // less the content room of its earlier pieces, so by its vertical
    // edges too tall: those do not reach further down. A rest whose
    // content took more than that height (broken later than measured) was
    // raised to its content, and its edges are its own.
    const bool row_sized = fr.h && item_is_stretched(vertical, fr.right_page, *u->block.block_style);
    const bool held = row_sized && !next[k] && !util::is_original(u->block.block_type) &&
                      util::content_height(*box_of(p.res)) <=
                          util::remaining_height(*u->used, 0, util::prev_frags_height(u->block.block_type)) + 1e-4;
    // A bottom at 300 with 20 of vertical borders and padding then counts as reaching down to 320
    // only.
    const double over = held ? used_style::vertical_borders_and_padding(*u->used) : 0;
    if (!next[k] || util::counts_as_inflow(*next[k], true)) reached = std::min(reached, p.bottom + over);
    results[k] = std::move(p.res);
  }

  // The top the container would have if its earlier fragments stood right above this one. With the
  // area's top at 700 and 200 already used it is 900, so heights measured from it cover all
  // fragments.
  const double t = A.top + util::prev_frags_height(type);
  const auto content_bottom_for = [&](double line_bottom) {
    double h = util::clamp_used_height(cu, t - line_bottom);
    // Broken later than measured, the line takes what its items took,
    // save the room of an item whose rest only overflows it.
    if (fr.grows) h = std::max(h, t - std::max(line_bottom, reached));
    // The bottom stops at the area's edge while h does not: from 900, a height of 500 ends at 400,
    // or at the area's bottom if that is higher. The caller compares the two to see whether the
    // line ends here.
    return std::pair{std::max(t - h, A.bottom), h};
  };
  double content_bottom = 0, line_baseline = 0;
  // Baselines and cross alignment are worked out in the first fragment only; later ones go on from
  // where the items were broken.
  if (util::is_original(type) && n > 0) {
    // Baselines: the line's is the lowest of the baseline-aligned items'.
    std::vector<double> baselines(n, 0);
    std::optional<double> line_base;
    double descent = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (!results[k] || !item_has_baseline_alignment(vertical, fr.right_page, fr.style_of(infos[k]))) continue;
      const pack::box& b = *box_of(*results[k]);
      baselines[k] = baseline_or_bottom(b);
      line_base = line_base ? std::min(*line_base, baselines[k]) : baselines[k];
      // The furthest that any of these items reaches below its own baseline, margin included.
      descent = std::max(descent, baselines[k] - margin_box_bottom(b));
    }
    double line_bottom = lowest;
    if (line_base) {
      // Aligning can push an item below every bottom seen so far. Baselines 680 and 670 with
      // descents 12 and 5 have their lowest bottom at 665, but the first item will drop by 10 and
      // end at 658.
      line_bottom = std::min(lowest, *line_base - descent);
      line_baseline = *line_base;
    } else {
      // Without baseline-aligned items, the first item in visual order supplies the baseline.
      const auto k = std::size_t(row.fr_vis_item_infos->front().ii_index);
      line_baseline = results[k] ? baseline_or_bottom(*box_of(*results[k])) : lowest;
    }
    const auto [bottom, h] = content_bottom_for(line_bottom);
    content_bottom = bottom;

    // The line's cross size, known only when the whole line ends here.
    const bool continues = std::any_of(next.begin(), next.end(), [](const std::optional<prepack::block>& b) {
      return b && util::counts_as_inflow(*b, true);
    });
    // A height that only measured the content does not end a line that
    // goes on.
    std::optional<double> l;
    // Left empty while the line goes on, which turns off stretching and leaves no free space to
    // align in. With t at 900, h at 500 and the top at 700, the line is 300 high.
    if ((util::height_limit_reached(type, cu, A.top - A.bottom) && !(fr.grows && continues)) ||
        (t - h + 0.1 >= A.bottom && !continues))
      l = A.top - (t - h);

    // Cross alignment; an item moves or changes only by packing it again.
    std::optional<page_info> after_repack;
    bool previous_repacked = false;
    for (std::size_t k = 0; k < n; ++k) {
      const auto* u = std::get_if<item_used_style>(&styles[k]);
      if (u == nullptr) {
        previous_repacked = false;
        continue;
      }
      if (!results[k]) abort::abort("repack_flex_items: missing item");
      const pack::box& b = *box_of(*results[k]);
      const css::style::style& s = fr.style_of(infos[k]);
      const used_style::used_style& used = *u->used;
      // Stays 0 for an item that goes on in the flow, as its full height is not known yet. In a
      // line of 300, a box of 200 with margins of 10 and 10 leaves 80, and centering lowers it by
      // 40.
      double cross_free = 0;
      if (l && (!next[k] || is_overflowing(next[k]->block_type)))
        cross_free = *l - (b.box_h + used_style::used_margin_top(used) + used_style::used_margin_bottom(used));
      double offset = 0;
      used_style::used_style_ptr changed;
      const bool top_auto = std::holds_alternative<cb::margin_auto>(s.margin_top);
      const bool bottom_auto = std::holds_alternative<cb::margin_auto>(s.margin_bottom);
      // An auto margin above or below takes the free space itself, so align_self is consulted only
      // when there is none.
      if (!top_auto && !bottom_auto) {
        switch (s.align_self) {
          case cb::align_items::flex_start: break;
          case cb::align_items::flex_end: offset = cross_free; break;
          case cb::align_items::center: offset = cross_free / 2; break;
          case cb::align_items::baseline:
            // The line's baseline is the lowest, so this is never negative: an item at 680 in a
            // line at 670 moves down by 10.
            if (item_has_baseline_alignment(vertical, fr.right_page, s)) offset = baselines[k] - line_baseline;
            break;
          case cb::align_items::stretch:
            // An item that already has a height was sized in make_item_used_style and is left as
            // it is.
            if (l && !used.used_height) {
              // The change is made on a copy, because styles[k] still holds the style of the first
              // packing.
              auto v = std::make_shared<used_style::used_style>(used);
              v->used_height = within_heights(infos[k], *l, std::max(0.0, *l - infos[k].ii_cross_edges.edges_mbp));
              changed = used_style::canonical_used_style(std::move(v));
            }
            break;
        }
      } else if (std::abs(cross_free) > tiny) {
        double top = used_style::used_margin_top(used);
        // With 80 free, two auto margins put 40 above the item and a top one alone puts all 80
        // there. With only the bottom one auto the item stays at the top.
        if (cross_free > 0 && top_auto) top = bottom_auto ? cross_free / 2 : cross_free;
        auto v = std::make_shared<used_style::used_style>(used);
        v->used_margins = used_style::set_vertical_used_margins(used.used_margins, top, 0);
        changed = used_style::canonical_used_style(std::move(v));
      }
      if (!changed && std::abs(offset) <= tiny) {
        previous_repacked = false;
        continue;
      }
      // Directly after a repacked item the page info continues from that one. Otherwise it is the
      // state from before this item's own first packing, whose effects are thus not carried in
      // twice.
      const page_info& from = previous_repacked && after_repack ? *after_repack : *started[k];
      const used_style::used_style_ptr style = changed ? changed : u->used;
      fragment::item_packing p = fr.pack_row_item(u->block, style, xs[k], offset, from);
      if (box_of(p.res) == nullptr) return refused;
      styles[k] = item_used_style{u->block, style};
      // A new height or offset can move the break, so the earlier rest no longer applies.
      next[k] = rest_of(p.res) ? std::optional(*rest_of(p.res)) : std::nullopt;
      results[k] = std::move(p.res);
      after_repack = std::move(p.pi);
      previous_repacked = true;
    }
    if (after_repack) cur = *after_repack;
  } else {
    content_bottom = content_bottom_for(lowest).first;
    // In a later fragment, or a row without items, the bottom of the container's margin box serves
    // as the baseline.
    line_baseline = content_bottom - cu.used_padding_bottom - used_style::border_bottom_width(cu) -
                    used_style::used_margin_bottom(cu);
  }

  // Wider than the test used for the line's height: a rest that only overflows also has to be
  // carried on.
  const bool continues = std::any_of(next.begin(), next.end(), [](const auto& b) { return b.has_value(); });
  std::vector<pack::box> placed;
  // Boxes are listed in visual order, and this keeps the document position of each, counted from
  // 1.
  std::vector<std::int64_t> orders;
  for (const item_info& i : *row.fr_vis_item_infos) {
    const auto k = std::size_t(i.ii_index);
    const css::style::style& s = fr.style_of(i);
    const bool stretched = item_is_stretched(vertical, fr.right_page, s);
    pack::box b;
    bool continuation;
    if (const auto* e = std::get_if<empty_stretch>(&styles[k])) {
      b = empty_item_box(i, e->used, xs[k], A.top, slices(s));
      continuation = true;
    } else if (results[k]) {
      b = *box_of(*results[k]);
      continuation = !util::is_starting(b.box_type);
    } else {
      // A finished item that is not stretched leaves no box in this fragment.
      continue;
    }
    // In a line broken over several fragments, a stretched box is drawn down to the end of the
    // content here, however short its own content was.
    if (stretched && (continuation || continues)) {
      // This has to come before the height, which reads the bottom margin from the style that the
      // box ends up with.
      if (continues && slices(s)) b.box_used_style = held<used_style::used_style>(used_style::slice_bottom(b.box_used_style.ptr()));
      // A box starting at 700 with a bottom margin of 10, over content ending at 400, becomes 290
      // high.
      b.box_h = b.box_y - (content_bottom + used_style::used_margin_bottom(*b.box_used_style.ptr()));
    }
    placed.push_back(std::move(b));
    orders.push_back(i.ii_index + 1);
  }

  block::cookie_or_rem<prepack::bcontent> remains =
      block::all_packed<prepack::bcontent>{block::less_cookie_alt::pack_less_not_yet_implemented{}};
  if (continues) {
    // The copy keeps the infos and replaces only the blocks, so index k still means the same item
    // in the next fragment.
    flex_row rest = row;
    rest.fr_row_items = std::move(next);
    remains = block::remaining<prepack::bcontent>{
        bc::resolved_flex_row{prepack::opaque<flex_row>::make(std::make_shared<const flex_row>(std::move(rest)))}};
  }
  cur = add_abspos_static_positions(type, container, row.fr_abspos, A.left, A.right, A.top, content_bottom, cur);
  flexlinebox line{A.left, A.top, fr.w, A.top - content_bottom, line_baseline, boxes(std::move(placed)),
                   list_of<std::int64_t>(std::move(orders))};
  // What follows the row starts at its content bottom, with a fresh margin gap instead of the one
  // passed in.
  return {block::bcontent_res_alt::packed_main{box_content_alt::flex{flexlineboxes(std::vector{std::move(line)})},
                                               std::move(remains), block::top_bottom{A.top, content_bottom}},
          std::move(cur), mc::initial_gap, areas::set_top(a, content_bottom)};
}

}  // namespace zelvar::pack::flex::row
