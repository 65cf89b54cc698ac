#include "pack/block/page_paper.h"

#include "pack/block/areas.h"
#include "pack/block/box_rules.h"
#include "pack/block/minmax.h"

namespace zelvar::pack::page_paper {
namespace {

using areas::area;
using css::page::zelvar_rotate_body;

area inset(const area& a, double top, double right, double bottom, double left) {
  return {a.top - top, a.bottom + bottom, a.left + left, a.right - right};
}

area turned(zelvar_rotate_body r, const area& media, const area& a) {
  switch (r) {
    case zelvar_rotate_body::rotate_body_90: return areas::rotate_area_ccw(media, a);
    case zelvar_rotate_body::rotate_body_270: return areas::rotate_area_cw(media, a);
    case zelvar_rotate_body::rotate_body_180: return areas::rotate_area_half(media, a);
    case zelvar_rotate_body::rotate_body_0: break;
  }
  return a;
}

// The page label counter a counter style continues, if any.
std::optional<page_label_counter_style> label_style(const css::counter_styles::counter_style& s) {
  namespace ls = css::list_styles;
  using css::counter_styles::counter_style;
  if (const auto* a = std::get_if<counter_style::algorithmic>(&s.v)) {
    if (a->style == ls::list_style_algorithmic::lower_roman) return page_label_counter_style::lower_roman;
    if (a->style == ls::list_style_algorithmic::upper_roman) return page_label_counter_style::upper_roman;
  } else if (const auto* b = std::get_if<counter_style::alphabetic>(&s.v)) {
    if (b->style == ls::list_style_alphabetic::lower_alpha) return page_label_counter_style::lower_alpha;
    if (b->style == ls::list_style_alphabetic::upper_alpha) return page_label_counter_style::upper_alpha;
  } else if (const auto* n = std::get_if<counter_style::numeric>(&s.v)) {
    if (n->style == ls::list_style_numeric::decimal) return page_label_counter_style::decimal;
  }
  return std::nullopt;
}

}  // namespace

std::pair<paper_areas, std::optional<double>> page_paper_areas(const page_info& pi, const prepack::blocks& blocks,
                                                               const css::page::page_style& ps, bool right_page,
                                                               std::optional<double> given_factor) {
  const double w = ps.page_size.paper_width, h = ps.page_size.paper_height;
  const css::page::bleed& b = ps.bleed;
  const css::page::trim& t = ps.trim;
  paper_areas p;
  p.pa_real_media_box = {t.bottom + b.bottom + h + b.top + t.top, 0, 0, t.left + b.left + w + b.right + t.right};
  p.pa_real_bleed_box = {t.bottom + b.bottom + h + b.top, t.bottom, t.left, t.left + b.left + w + b.right};
  const double trim_left = t.left + b.left, trim_bottom = t.bottom + b.bottom;
  p.pa_real_trim_box = {trim_bottom + h, trim_bottom, trim_left, trim_left + w};

  const css::style::style& body_style = *ps.region_body;
  p.pa_used_paper_style = box_rules::make_used_style(body_style, right_page, {}, w, h);
  const used_style::used_style& u = *p.pa_used_paper_style;
  p.pa_real_margin_area = inset(p.pa_real_trim_box, used_style::used_margin_top(u), used_style::used_margin_right(u),
                                used_style::used_margin_bottom(u), used_style::used_margin_left(u));
  p.pa_real_body_wide_area =
      inset(p.pa_real_margin_area, used_style::border_top_width(u) + u.used_padding_top,
            used_style::border_right_width(u) + u.used_padding_right,
            used_style::border_bottom_width(u) + u.used_padding_bottom,
            used_style::border_left_width(u) + u.used_padding_left);

  const area& wide = p.pa_real_body_wide_area;
  auto notes_width = [&](css::page::region r) {
    return used_style::margin_box_width(*box_rules::used_style_with_width(*ps.region_style(r), right_page, {},
                                                               areas::area_width(wide), areas::area_height(wide)));
  };
  p.pa_real_body_area = wide;
  p.pa_real_body_area.left = wide.left + notes_width(css::page::region::leftnotes);
  p.pa_real_body_area.right =
      std::max(p.pa_real_body_area.left, wide.right - notes_width(css::page::region::rightnotes));

  const zelvar_rotate_body rot = ps.zelvar_rotate_body;
  area body_wide = turned(rot, p.pa_real_media_box, wide);
  area body = turned(rot, p.pa_real_media_box, p.pa_real_body_area);

  std::optional<double> factor;
  if (ps.zelvar_shrink_to_fit != css::page::shrink_to_fit::none) {
    if (given_factor) {
      factor = given_factor;
    } else {
      const double bw = areas::area_width(body);
      // A body with no width has nothing to shrink into.
      factor = bw > 0 ? minmax::blocks_min_max(pi, false, blocks, bw).widths.overflow / bw : 1.0;
    }
  }
  area media = p.pa_real_media_box, bleed = p.pa_real_bleed_box, trim = p.pa_real_trim_box,
       margin = p.pa_real_margin_area;
  if (factor && *factor > 1) {
    const double s = *factor;
    media = areas::scale_area(media, s);
    bleed = areas::scale_area(bleed, s);
    trim = areas::scale_area(trim, s);
    margin = areas::scale_area(margin, s);
    body_wide = areas::scale_area(body_wide, s);
    body = areas::scale_area(body, s);
    p.pa_shrink_to_fit = s;
  }
  p.pa_body_wide_area = body_wide;
  p.pa_body_area = body;
  p.pa_scaled_margin_area = margin;
  p.pa_body_bleed_box = bleed;
  p.pa_body_trim_box = trim;
  p.pa_body_margin_area = margin;
  if (rot == zelvar_rotate_body::rotate_body_90 || rot == zelvar_rotate_body::rotate_body_270) {
    p.pa_body_bleed_box = turned(rot, media, bleed);
    p.pa_body_trim_box = turned(rot, media, trim);
    p.pa_body_margin_area = turned(rot, media, margin);
  } else if (rot == zelvar_rotate_body::rotate_body_180) {
    p.pa_body_margin_area = turned(rot, media, margin);
  }
  const bool shrink_hfs = ps.zelvar_shrink_margin_boxes;
  p.pa_hfs_bleed_box = shrink_hfs ? bleed : p.pa_real_bleed_box;
  p.pa_hfs_trim_box = shrink_hfs ? trim : p.pa_real_trim_box;
  p.pa_hfs_margin_area = shrink_hfs ? margin : p.pa_real_margin_area;
  return {std::move(p), factor};
}

std::pair<std::pair<std::int64_t, std::optional<page_label>>, page_info> page_label_of_page(
    const css::page::page_style& ps, const text_evaluator& eval, const page_info& pi, std::int64_t page_number) {
  const auto* label = std::get_if<css::page::page_label>(&ps.zelvar_pdf_page_label);
  if (label == nullptr) return {{page_number, std::nullopt}, pi};
  std::vector<css::content::text_content> items = label->items;
  std::optional<page_label_numbering> numbering;
  if (!items.empty())
    if (const auto* c = std::get_if<css::content::tc::counter>(&items.back().v))
      if (const std::optional<page_label_counter_style> style = label_style(c->style))
        for (const auto& [name, value] : *pi.general->page_context_counters)
          if (name == c->name) {
            if (value > 0) numbering = page_label_numbering{*style, value - page_number};
            break;
          }
  if (numbering) items.pop_back();
  auto [text, pi_out] = eval(items, pi);
  std::optional<std::string> prefix = std::move(text);
  // With a numbering, an empty prefix says nothing.
  if (numbering && prefix->empty()) prefix.reset();
  return {{page_number, page_label{std::move(prefix), numbering}}, std::move(pi_out)};
}

}  // namespace zelvar::pack::page_paper
