/*
 * Turns a page style into the rectangles of its sheet and into its page-label entry. The geometry
 * starts from the paper size and works inward, from media box to body area, then turns the results
 * for the body rotation, and last looks for a shrink factor and enlarges the boxes by it. That
 * order matters, because the factor is measured against the width of the body after turning. The
 * label code is separate: it splits a trailing counter off the label's content when a viewer can
 * number with it, and evaluates the rest as text.
 */
#include "pack/paginator/page_paper.h"

#include <algorithm>

#include "base/abort.h"
#include "css/page/page.h"
#include "css/styledom/hostjs.h"
#include "pack/paginator/eval_text.h"
#include "prepack/generated.h"

namespace zelvar::pack {
namespace {

using areas::area;

// Scaling is about the origin, the media box's bottom-left corner, so distances from that corner
// grow along with the sizes.
area scaled(const area& a, double s) { return {a.top * s, a.bottom * s, a.left * s, a.right * s}; }

// The insets come in CSS order (top, right, bottom, left), while area lists top, bottom, left,
// right. With y pointing up, moving the top edge inward lowers its value.
area inset(const area& a, double top, double right, double bottom, double left) {
  return {a.top - top, a.bottom + bottom, a.left + left, a.right - right};
}

double total_width(const used_style::used_style_ptr& u) { return u ? used_style::margin_box_width(*u) : 0; }

// The numbering a PDF viewer can show for a counter style, if any.
std::optional<page_label_counter_style> label_style(const css::counter_styles::counter_style& style) {
  namespace ls = css::list_styles;
  using cs = css::counter_styles::counter_style;
  if (const auto* a = std::get_if<cs::algorithmic>(&style.v)) {
    if (a->style == ls::list_style_algorithmic::lower_roman) return page_label_counter_style::lower_roman;
    if (a->style == ls::list_style_algorithmic::upper_roman) return page_label_counter_style::upper_roman;
  } else if (const auto* b = std::get_if<cs::alphabetic>(&style.v)) {
    if (b->style == ls::list_style_alphabetic::lower_alpha) return page_label_counter_style::lower_alpha;
    if (b->style == ls::list_style_alphabetic::upper_alpha) return page_label_counter_style::upper_alpha;
  } else if (const auto* n = std::get_if<cs::numeric>(&style.v)) {
    if (n->style == ls::list_style_numeric::decimal) return page_label_counter_style::decimal;
  }
  // A style with no match here is not an error: the caller leaves the counter among the items
  // evaluated as text.
  return std::nullopt;
}

template <class T>
const T& need(const held<T>& h, const char* what) {
  if (!h.ptr()) abort::abort(std::string("page_label_entry: no ") + what);
  return *h.ptr();
}

}  // namespace

zelvar_rotate_body rotate_body_of(css::page::zelvar_rotate_body r) {
  // The mask keeps the two low bits, so the result is one of 0 to 3 whatever value comes in.
  return static_cast<zelvar_rotate_body>(static_cast<int>(r) & 3);
}

// On a media box 100 wide and 200 high, take an area with top 190, bottom 20, left 10 and right
// 70. Turned by 90 it has top 70, bottom 10, left 10 and right 180, so its width is now the old
// height of 170. Turned by 270 it has top 90, bottom 30, left 20 and right 190.
area turn_area(zelvar_rotate_body rotation, const area& media_box, const area& a) {
  const double ct = media_box.top, cr = media_box.right;
  switch (rotation) {
    case zelvar_rotate_body::rotate_body_0:
      return a;
    case zelvar_rotate_body::rotate_body_90:
      return {a.right, a.left, ct - a.top, ct - a.bottom};
    case zelvar_rotate_body::rotate_body_180:
      return {ct - a.bottom, ct - a.top, cr - a.right, cr - a.left};
    case zelvar_rotate_body::rotate_body_270:
      return {cr - a.left, cr - a.right, a.bottom, a.top};
  }
  return a;
}

std::pair<paper_areas, std::optional<double>> page_paper_areas(const css::page::page_style& style,
                                                               const paper_used_styles& used,
                                                               const std::optional<double>& carried_factor,
                                                               const widest_content& measure) {
  if (!used.paper) abort::abort("page_paper_areas: no used style of the page box");
  const used_style::used_style& u = *used.paper;
  const double w = style.page_size.paper_width, h = style.page_size.paper_height;
  const auto& b = style.bleed;
  const auto& t = style.trim;
  // The trim and bleed widths lie outside the paper size, trim outermost. With a paper width of
  // 400, bleed of 10 and trim of 20 on each side, the media box runs from 0 to 460, the bleed box
  // from 20 to 440 and the trim box from 30 to 430.
  const area media{h + t.top + t.bottom + b.top + b.bottom, 0, 0, w + t.left + t.right + b.left + b.right};
  const area bleed{h + t.bottom + b.top + b.bottom, t.bottom, t.left, w + t.left + b.left + b.right};
  const area trim{h + t.bottom + b.bottom, t.bottom + b.bottom, t.left + b.left, w + t.left + b.left};
  const area margin = inset(trim, used_style::used_margin_top(u), used_style::used_margin_right(u),
                            used_style::used_margin_bottom(u), used_style::used_margin_left(u));
  const area wide = inset(margin, used_style::border_top_width(u) + u.used_padding_top,
                          used_style::border_right_width(u) + u.used_padding_right,
                          used_style::border_bottom_width(u) + u.used_padding_bottom,
                          used_style::border_left_width(u) + u.used_padding_left);
  area body = wide;
  if (used.notes) {
    const auto [left_notes, right_notes] = used.notes(wide);
    body.left = wide.left + total_width(left_notes);
    // Columns wider than the area leave a body of width 0, never a negative one: with wide from 50
    // to 250 and columns of 120 and 100, left and right both become 170.
    body.right = std::max(body.left, wide.right - total_width(right_notes));
  }

  const zelvar_rotate_body rotation = rotate_body_of(style.zelvar_rotate_body);
  const area turned_wide = turn_area(rotation, media, wide);
  const area turned_body = turn_area(rotation, media, body);

  std::optional<double> factor;
  if (style.zelvar_shrink_to_fit == css::page::shrink_to_fit::auto_) {
    if (carried_factor) {
      // A carried factor is taken as it is, even at 1 or less, and nothing is measured again.
      factor = carried_factor;
    } else {
      const double width = areas::area_width(turned_body);
      // A body with no width has nothing to shrink into.
      factor = width > 0 ? measure(width) / width : 1.0;
    }
  }
  const double s = factor && *factor > 1 ? *factor : 1.0;
  auto grow = [&](const area& a) { return s > 1 ? scaled(a, s) : a; };
  const area media_s = grow(media), bleed_s = grow(bleed), trim_s = grow(trim), margin_s = grow(margin);

  paper_areas p;
  p.pa_used_paper_style = prepack::opaque<used_style::used_style>::make(used.paper);
  p.pa_real_media_box = media;
  p.pa_real_bleed_box = bleed;
  p.pa_real_trim_box = trim;
  p.pa_real_margin_area = margin;
  p.pa_real_body_wide_area = wide;
  p.pa_real_body_area = body;
  // The media box passed here must be grown by the same factor as the area. Turning inside it then
  // gives the same rectangle as growing the turned one, which is how the two body areas below are
  // made.
  p.pa_body_bleed_box = turn_area(rotation, media_s, bleed_s);
  p.pa_body_trim_box = turn_area(rotation, media_s, trim_s);
  p.pa_body_wide_area = grow(turned_wide);
  p.pa_body_area = grow(turned_body);
  p.pa_body_margin_area = turn_area(rotation, media_s, margin_s);
  p.pa_scaled_margin_area = margin_s;
  const bool hfs_scaled = style.zelvar_shrink_margin_boxes;
  p.pa_hfs_bleed_box = hfs_scaled ? bleed_s : bleed;
  p.pa_hfs_trim_box = hfs_scaled ? trim_s : trim;
  p.pa_hfs_margin_area = hfs_scaled ? margin_s : margin;
  // Set only when the page really is enlarged, unlike the returned factor, which is also present
  // at 1 or less.
  if (s > 1) p.pa_shrink_to_fit = s;
  return {std::move(p), factor};
}

std::pair<std::pair<std::int64_t, std::optional<page_label>>, page_info> page_label_entry(
    const css::page::page_style& style, const prepack::page_values& values, std::int64_t pdf_page_num,
    const page_info& pi) {
  const auto* label = std::get_if<css::page::page_label>(&style.zelvar_pdf_page_label);
  if (!label) return {{pdf_page_num, std::nullopt}, pi};
  // A copy, since a counter that becomes the numbering is taken off its end.
  std::vector<css::content::text_content> items = label->items;
  std::optional<page_label_numbering> numbering;
  if (!items.empty())
    if (const auto* c = std::get_if<css::content::tc::counter>(&items.back().v))
      if (auto numbered = label_style(c->style))
        for (const auto& [name, value] : *pi.general->page_context_counters)
          if (name == c->name) {
            // PDF page labels number from 1 up, so a counter at zero or below stays in the text
            // instead.
            if (value > 0) {
              // A counter at 3 on PDF page 10 gives an offset of -7.
              numbering = page_label_numbering{*numbered, value - pdf_page_num};
              // Left in, the counter would show twice, in the prefix and as the number. c points
              // into the removed item, so the loop must end here without comparing names again.
              items.pop_back();
            }
            break;
          }

  const general& g = *pi.general;
  static const prepack::targets::document_table no_documents;
  const hostjs::opt_host_js host =
      g.host_js.ptr() ? hostjs::opt_host_js(hostjs::host_js_used{std::const_pointer_cast<hostjs::host_js>(g.host_js.ptr())})
                      : hostjs::opt_host_js(hostjs::host_js_unused{});
  const prepack::generated::eval_env env{need(g.loader, "loader"), need(g.log, "log"), host,
                                         g.doc_env.ptr() ? *g.doc_env.ptr() : no_documents};
  prepack::generated::page_content_context context;
  if (g.base.ptr()) context.base = *g.base.ptr();
  context.page_style = prepack::style_ref(style.region_body);
  context.values = values;
  context.scopes = prepack::counter_scopes().push_front(prepack::counter_scope::from_list(*g.page_context_counters));
  auto [text, state] =
      eval_text_things(std::nullopt, prepack::generated::eval_text_contents(env, context, items), pi);
  page_label out{std::nullopt, numbering};
  // An empty prefix is left out only when there is a numbering to show; without one the text is
  // stored even if empty.
  if (!numbering || !text.empty()) out.prefix = std::move(text);
  return {{pdf_page_num, std::move(out)}, std::move(state)};
}

}  // namespace zelvar::pack
