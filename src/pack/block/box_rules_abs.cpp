/*
 * Solves the position equations of absolutely positioned boxes by cases, depending on which of the
 * size and the two offsets the style gives. What the style leaves open comes from the container's
 * size, the static position or, for a width, the content measure passed in by the caller. Each
 * case ends in a helper that writes offsets, margins and size of its axis together and
 * canonicalises the record. Boxes that are not absolute pass through the vertical function too,
 * but skip its equation.
 */
#include "pack/block/box_rules_abs.h"

#include <algorithm>

#include "base/abort.h"
#include "pack/block/resolve.h"
#include "pack/block/used_memo.h"

namespace zelvar::pack::box_rules_abs {
namespace {

using used_style::used_style_ptr;
using static_pos::static_pos_x;
using static_pos::static_pos_y;

// Each number the lambda reads also stands in the list beside `u`. Keep the two in step: a result
// depending on a value outside the list could not be told apart by it.
used_style_ptr horizontal_result(const used_style_ptr& u, double l, double r, double ml, double mr, double w) {
  return used_memo::derived(used_memo::step::horizontal_absolute, u, {l, r, ml, mr, w}, [&] {
    used_style_ptr out =
        used_style::set_used_offsets(u, used_style::set_horizontal_used_offsets(u->used_offsets, l, r));
    out = used_style::set_used_margins(out, used_style::set_horizontal_used_margins(out->used_margins, ml, mr));
    return used_style::canonical_used_style(used_style::set_used_width(out, w));
  });
}

used_style_ptr vertical_result(const used_style_ptr& u, std::optional<double> top, std::optional<double> bottom,
                               double mt, double mb, std::optional<double> h) {
  return used_memo::derived(used_memo::step::vertical_absolute, u, {top, bottom, mt, mb, h}, [&] {
    used_style_ptr out =
        used_style::set_used_offsets(u, used_style::set_vertical_used_offsets(u->used_offsets, top, bottom));
    out = used_style::set_used_margins(out, used_style::set_vertical_used_margins(out->used_margins, mt, mb));
    return used_style::canonical_used_style(used_style::set_used_height(out, h));
  });
}

}  // namespace

used_style_ptr apply_absolute_rules(bool right_page, css::box::direction direction, std::optional<double> width,
                                    const css::style::style& s, const prepack::element_type& type,
                                    const box_rules::outer_widths& measure, static_pos_x side,
                                    const used_style_ptr& used, double c, double m, double d) {
  const double b = used_style::horizontal_borders_and_padding(*used);
  const auto lo = resolve::resolve_signed_value(box_rules::left_offset_spec(s, right_page), c);
  const auto ro = resolve::resolve_signed_value(box_rules::right_offset_spec(s, right_page), c);
  const auto ml = box_rules::left_margin_maybe(s, right_page, m);
  const auto mr = box_rules::right_margin_maybe(s, right_page, m);
  const double ml0 = ml.value_or(0), mr0 = mr.value_or(0);
  const double edges = b + ml0 + mr0;

  auto shrink_to_fit = [&](double available) {
    // A continued box takes the earlier width as it is: it is already a content-box width, so
    // `edges` is not subtracted and nothing is measured.
    if (const auto* rem = std::get_if<prepack::element_type_alt::remaining>(&type); rem && rem->prev_frag_size)
      return double(rem->prev_frag_size->frag_width);
    const auto [mn, mx] = measure(available);
    // The measures are outer widths, so `edges` comes off last. With measures 100 and 250 and
    // edges 20, 300 available gives 230 and 60 available gives 80.
    return std::min(mx, std::max(mn, available)) - edges;
  };
  // Both offsets from the static position.
  auto from_static = [&](double w) {
    const double rest = c - (edges + w) - d;
    switch (side) {
      case static_pos_x::right: return horizontal_result(used, rest, d, ml0, mr0, w);
      case static_pos_x::center: {
        const double o = d - (edges + w) * 0.5;
        return horizontal_result(used, o, o, ml0, mr0, w);
      }
      default: return horizontal_result(used, d, rest, ml0, mr0, w);
    }
  };

  if (!width) {
    if (!lo && !ro) return from_static(shrink_to_fit(c - d));
    // The open right offset closes the equation: c 500, left 40, edges 20 and a fitted width of
    // 180 leave 260.
    if (lo && !ro) {
      const double w = shrink_to_fit(c - *lo);
      return horizontal_result(used, *lo, c - w - edges - *lo, ml0, mr0, w);
    }
    if (!lo) {
      const double w = shrink_to_fit(c - *ro);
      return horizontal_result(used, c - w - edges - *ro, *ro, ml0, mr0, w);
    }
    // Nothing is measured here, and large offsets can make the width negative; the block rules
    // then pass the result through apply_width_limits, which may run this function again with a
    // given width.
    return horizontal_result(used, *lo, *ro, ml0, mr0, c - edges - *lo - *ro);
  }
  const double w = *width;
  if (!lo && !ro) return from_static(w);
  if (!lo) return horizontal_result(used, c - w - edges - *ro, *ro, ml0, mr0, w);
  if (!ro) return horizontal_result(used, *lo, c - w - edges - *lo, ml0, mr0, w);
  // Width and both offsets given: the margins share what is left, and the
  // surplus of an over-constrained box goes to the end margin.
  const double rest = c - w - b - *lo - *ro;
  auto both_auto = [&] {
    // Subtracting the first half keeps the two margins adding up to `rest`. A negative rest is not
    // split: -30 in ltr gives 0 and -30.
    if (rest >= 0) return std::pair{rest * 0.5, rest - rest * 0.5};
    return direction == css::box::direction::rtl ? std::pair{rest, 0.0} : std::pair{0.0, rest};
  };
  // None comes back only when both margins are `auto`. With rest 80 and a left margin of 10, the
  // right one becomes 70, whether it was `auto` or given in ltr.
  const auto given = box_rules::share_given_margins(ml, mr, direction, rest);
  const auto [left, right] = given ? *given : both_auto();
  return horizontal_result(used, *lo, *ro, left, right, w);
}

used_style_ptr height_absolute_rules(const std::optional<static_y>& absolute, std::optional<double> height_base,
                                     std::optional<double> h, const css::style::style& s, const used_style_ptr& used,
                                     double margin_base) {
  const auto mt = box_rules::margin_maybe(s.margin_top, margin_base);
  const auto mb = box_rules::margin_maybe(s.margin_bottom, margin_base);
  const double mt0 = mt.value_or(0), mb0 = mb.value_or(0);
  // A `static_absolute` block also lands here, because absolute_y() gives a position only for
  // `absolute_block`.
  if (!absolute) {
    return used_memo::derived(used_memo::step::vertical_margins_and_height, used, {mt0, mb0, h}, [&] {
      used_style_ptr out =
          used_style::set_used_margins(used, used_style::set_vertical_used_margins(used->used_margins, mt0, mb0));
      return used_style::canonical_used_style(used_style::set_used_height(out, h));
    });
  }
  // Checked before any case is chosen, so it also stops boxes placed from the static position,
  // which would not read the height.
  if (!height_base) abort::abort("absolute block: container height undefined.");
  const double ch = *height_base;
  const double v = used_style::vertical_borders_and_padding(*used);
  const auto t = resolve::resolve_signed_value(css::style::top(s), ch);
  const auto bo = resolve::resolve_signed_value(css::style::bottom(s), ch);

  auto from_static = [&](std::optional<double> height) {
    // Only the known side is set; unlike the horizontal axis, the opposite offset stays none.
    if (absolute->side == static_pos_y::bottom)
      return vertical_result(used, std::nullopt, absolute->distance, mt0, mb0, height);
    return vertical_result(used, absolute->distance, std::nullopt, mt0, mb0, height);
  };

  if (h) {
    if (t && bo) {
      // For example, ch 800, height 500, v 20, top 100 and bottom 80 leave 100 for the margins: a
      // given top margin of 30 makes the bottom one 70, replacing any given value.
      const double rest = ch - *h - v - *t - *bo;
      double top, bottom;
      if (mb) {
        if (mt) {
          top = *mt;
          bottom = rest - top;
        } else {
          bottom = *mb;
          top = rest - bottom;
        }
      } else if (mt) {
        top = *mt;
        bottom = rest - top;
      } else {
        // A negative rest is halved as well, unlike on the horizontal axis.
        top = bottom = rest * 0.5;
      }
      return vertical_result(used, t, bo, top, bottom, h);
    }
    if (!t && !bo) return from_static(h);
    if (!t) return vertical_result(used, ch - *h - v - mt0 - mb0 - *bo, bo, mt0, mb0, h);
    return vertical_result(used, t, ch - *h - v - mt0 - mb0 - *t, mt0, mb0, h);
  }
  if (t && bo) return vertical_result(used, t, bo, mt0, mb0, ch - v - mt0 - mb0 - *t - *bo);
  // The height follows the content and is not known yet, so the missing offset cannot be solved
  // and stays none.
  if (t || bo) return vertical_result(used, t, bo, mt0, mb0, std::nullopt);
  return from_static(std::nullopt);
}

}  // namespace zelvar::pack::box_rules_abs
