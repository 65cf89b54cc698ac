#include "pack/table/table_captions.h"

#include <algorithm>
#include <optional>

#include "pack/block/blocks.h"
#include "pack/paginator/tree.h"
#include "prepack/strip_out_of_flow.h"

namespace zelvar::pack::table_captions {
namespace {

namespace mc = margin_collapsing;
namespace bc = prepack::bcontent_alt;
namespace br = blocks::blocks_res_alt;
using block::packed;
using caption_page = css::box::caption_page;

caption_page page_of(const prepack::block& b) { return css::style::caption_page(*b.block_style); }

// One part of the wrapper packed as a block list.
packed<blocks::blocks_res> pack_part(const used_style::used_style_ptr& used, css::box::direction direction,
                                     const block::pack_less& cookie, const std::vector<prepack::block>& list,
                                     const page_info& pi, const mc::gap& bottom_gap, const mc::gap& gap,
                                     const areas::areas& a, bool drop_unfit = true) {
  return blocks::pack_blocks(used, direction, false, std::nullopt, cookie, prepack::blocks(list), pi, bottom_gap, gap,
                             a, true, drop_unfit);
}

// Packed whole, as captions must be.
const br::packed_main* whole(const packed<blocks::blocks_res>& r) {
  const auto* m = std::get_if<br::packed_main>(&r.res);
  return m != nullptr && m->remain.empty() ? m : nullptr;
}

std::vector<prepack::block> joined(const std::vector<prepack::block>& a, const std::vector<prepack::block>& b,
                                   const std::vector<prepack::block>& c) {
  std::vector<prepack::block> out = a;
  out.insert(out.end(), b.begin(), b.end());
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

const box_content& unwrapped(const box_content& c) {
  const box_content* p = &c;
  while (const auto* w = std::get_if<box_content_alt::with_abs>(p)) p = &*w->content;
  return *p;
}

// Whether a table in `b` holds a row that overran its room, or a table
// nested in the blocks of its cells does: a nested table stops at the foot
// of its cell however far its rows run, so the cell does not show it.
bool has_overrun_row(const box& b) {
  const box_content& c = unwrapped(b.box_content);
  if (const auto* w = std::get_if<box_content_alt::table_anony_box>(&c))
    return std::any_of(w->children->begin(), w->children->end(), has_overrun_row);
  if (const auto* l = std::get_if<box_content_alt::boxes>(&c))
    return std::any_of(l->children->begin(), l->children->end(), has_overrun_row);
  const auto* t = std::get_if<box_content_alt::table>(&c);
  if (t == nullptr) return false;
  for (const rowboxes* rows : {&t->grid->thead, &t->grid->tbody, &t->grid->tfoot})
    for (const rowbox& r : **rows) {
      if (r.row_overran) return true;
      const auto* cells = std::get_if<box_content_alt::table_row>(&r.row_content.box_content);
      if (cells == nullptr) continue;
      for (const tablecellbox& cell : *cells->cells)
        if (has_overrun_row(cell.tablecell_content)) return true;
    }
  return false;
}

// What of the bottom captions `shown` a fragment could not place below its
// rows, from `rest`, the blocks left at the end of that list. A repeating
// copy is left out: its caption is shown whole on another fragment. While
// the table goes on, so is any caption the next fragment shows again: only
// a caption for the first page hands its rest on then.
//
// A rest is told by its place from the end of the list: the rests left are
// those of the last captions, in order, one each. That holds unless a
// remainder is carried in front of the list, as that of a floated caption
// split at the foot, or of a caption of fixed height that its content
// overflows while another caption follows it; the list is then longer than
// the captions, or a rest is judged by its neighbour's page.
std::vector<prepack::block> handed_on(const std::vector<prepack::block>& shown, const blocks::remain_list& rest,
                                      bool table_goes_on) {
  std::vector<prepack::block> left = rest.to_vector();
  // More rests than captions: which caption each stands for is unknown, so
  // all of them go on rather than lose words.
  if (left.size() > shown.size()) return left;
  std::vector<prepack::block> out;
  const std::size_t from = shown.size() - left.size();
  for (std::size_t i = 0; i < left.size(); ++i) {
    const prepack::block& c = shown[from + i];
    if (std::holds_alternative<prepack::element_type_alt::repeating>(c.block_type)) continue;
    if (table_goes_on && page_of(c) != caption_page::first) continue;
    out.push_back(std::move(left[i]));
  }
  return out;
}

}  // namespace

std::vector<prepack::block> captions_for_fragment(const std::vector<prepack::block>& captions, bool first) {
  std::vector<prepack::block> out;
  for (const prepack::block& c : captions)
    if (page_of(c) != (first ? caption_page::following : caption_page::first)) out.push_back(c);
  return out;
}

std::vector<prepack::block> repeat_captions(bool first, const std::vector<prepack::block>& captions) {
  std::vector<prepack::block> out;
  out.reserve(captions.size());
  for (const prepack::block& c : captions) {
    const caption_page p = page_of(c);
    if (p == caption_page::all_pages || (p == caption_page::following && !first))
      out.push_back(set_element_type(prepack::element_type_alt::repeating{}, strip_out_of_flow(c)));
    else
      out.push_back(c);
  }
  return out;
}

packed<block::bcontent_res> pack_table_wrapper(const used_style::used_style_ptr& used, css::box::direction direction,
                                               const block::pack_less& cookie, const wrapper& w, const page_info& pi,
                                               const mc::gap& bottom_gap, const mc::gap& gap, const areas::areas& a) {
  const packed<block::bcontent_res> refused{block::bcontent_res_alt::none{}, pi, gap, a};
  const std::vector<prepack::block> tops = captions_for_fragment(*w.caption_tops, w.first_fragment);
  const std::vector<prepack::block> bottoms = captions_for_fragment(*w.caption_bottoms, w.first_fragment);

  auto as_plain_blocks = [&]() -> packed<block::bcontent_res> {
    if (!pi.flags.max_page_area) return refused;
    wrapper plain{w.table_width, {}, joined(tops, *w.table_blocks, bottoms), {}, w.first_fragment};
    return pack_table_wrapper(used, direction, std::nullopt, plain, pi, bottom_gap, gap, a);
  };

  // Top captions.
  std::vector<box> top_boxes;
  double ht = 0, dt = 0;
  areas::areas at = a;
  mc::gap gap_t = gap;
  page_info pi_t = pi;
  std::optional<block::top_bottom> top_edges;
  if (!tops.empty()) {
    const packed<blocks::blocks_res> r = pack_part(used, direction, std::nullopt, tops, pi, mc::initial_gap, gap, a);
    const br::packed_main* m = whole(r);
    if (m == nullptr) return as_plain_blocks();
    top_boxes = m->boxes;
    ht = a.container.top - r.areas.container.top;
    dt = r.areas.container.bottom - a.container.bottom;
    at = r.areas;
    gap_t = r.gap;
    pi_t = r.pi;
    top_edges = m->edges;
  }

  // Bottom captions, measured only.
  double hb = 0, db = 0;
  mc::gap table_bottom_gap = bottom_gap;
  if (!bottoms.empty()) {
    const packed<blocks::blocks_res> r = pack_part(used, direction, std::nullopt, bottoms, pi_t, bottom_gap,
                                                   mc::initial_gap, mc::apply_gap(gap_t, at));
    if (whole(r) == nullptr) return as_plain_blocks();
    hb = at.container.top - r.areas.container.top;
    db = r.areas.container.bottom - at.container.bottom;
    table_bottom_gap = mc::initial_gap;
  }

  // The table, above the room kept for the bottom captions.
  page_info table_pi = pi_t;
  table_pi.flags = pi.flags;
  const areas::areas before = areas::shrink_bottom(at, hb + db);
  // The table keeps the largest area's flags, yet the captions may have
  // taken the room its first row needs: it is then not dropped as if no
  // page could hold it, but packed with the captions as plain blocks, so
  // that the rows go on below the top captions or on the next page (a
  // bottom caption follows the rows as a block of its own, and may break
  // with them). Packed so, captions for the following pages are not
  // repeated there.
  const bool with_captions = !tops.empty() || !bottoms.empty();
  const packed<blocks::blocks_res> t =
      pack_part(used, direction, cookie, *w.table_blocks, table_pi, table_bottom_gap, gap_t, before, !with_captions);
  const auto* tm = std::get_if<br::packed_main>(&t.res);
  if (tm == nullptr) return with_captions ? as_plain_blocks() : refused;
  // On an empty page a row that does not fit is taken all the same, and
  // runs past the room the captions leave: the bottom captions would be
  // drawn over it, or under top captions it would run past the area's
  // foot. The captions and that row do not go together, as when the row
  // is refused. Without the largest area's flags no row is taken so.
  if (with_captions && pi.flags.max_page_area &&
      std::any_of(tm->boxes.begin(), tm->boxes.end(), has_overrun_row))
    return as_plain_blocks();
  const double ht2 = ht + (before.container.top - t.areas.container.top);
  const double dt2 = dt + (t.areas.container.bottom - before.container.bottom);

  std::vector<box> children = top_boxes;
  children.insert(children.end(), tm->boxes.begin(), tm->boxes.end());
  page_info out_pi = t.pi;
  mc::gap out_gap = t.gap;
  // Measured before the rows, the bottom captions did not yet give up the
  // room that footnotes called in those rows take at the page's foot: what
  // of them no longer fits below the rows is handed on, and opens the next
  // fragment, rather than lost, unless that fragment shows the caption
  // whole again.
  std::vector<prepack::block> caption_rest;
  std::optional<areas::areas> cut_areas;
  const bool goes_on = !tm->remain.empty();
  if (!bottoms.empty()) {
    const packed<blocks::blocks_res> r =
        pack_part(used, direction, std::nullopt, bottoms, t.pi, bottom_gap, t.gap,
                  areas::shrink_bottom(areas::shrink_top(a, ht2), dt2));
    if (const auto* m = std::get_if<br::packed_main>(&r.res)) {
      children.insert(children.end(), m->boxes.begin(), m->boxes.end());
      caption_rest = handed_on(bottoms, m->remain, goes_on);
    } else if (const auto* s = std::get_if<br::packed_page_stuff>(&r.res)) {
      caption_rest = handed_on(bottoms, s->remain, goes_on);
    } else {
      caption_rest = handed_on(bottoms, prepack::blocks(bottoms), goes_on);
    }
    out_pi = r.pi;
    out_gap = r.gap;
    if (!caption_rest.empty()) cut_areas = r.areas;
  }
  // A caption cut short ends the fragment below what of it was placed: the
  // room its rest takes on the next fragment is not also kept here, where
  // columns would set their footnotes below it, past the page's foot.
  const areas::areas out_areas =
      cut_areas ? *cut_areas : areas::shrink_bottom(areas::shrink_top(a, hb + ht2), db + dt2);

  block::cookie_or_rem<prepack::bcontent> rest = block::all_packed<prepack::bcontent>{tm->cookie};
  if (goes_on)
    rest = block::remaining<prepack::bcontent>{bc::computed_table_anony_box{
        w.table_width, repeat_captions(w.first_fragment, *w.caption_tops),
        joined(caption_rest, tm->remain.to_vector(), {}), repeat_captions(w.first_fragment, *w.caption_bottoms),
        false}};
  else if (!caption_rest.empty())
    // The table has ended: no caption is due again, only the rest.
    rest = block::remaining<prepack::bcontent>{bc::computed_table_anony_box{w.table_width, {}, caption_rest, {}, false}};
  return {block::bcontent_res_alt::packed_main{box_content_alt::table_anony_box{boxes(std::move(children))},
                                               std::move(rest), top_edges.value_or(tm->edges)},
          std::move(out_pi), std::move(out_gap), out_areas};
}

}  // namespace zelvar::pack::table_captions
