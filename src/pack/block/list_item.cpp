#include "pack/block/list_item.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "base/canon.h"
#include "css/style/queries.h"
#include "fonts/text_memo.h"
#include "pack/block/baseline.h"
#include "pack/block/blocks.h"
#include "pack/block/box_rules.h"
#include "pack/block/keyed_memo.h"
#include "pack/block/lent_items.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/paginator/costs_trace.h"

namespace zelvar::pack::list_item {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;
using block::bcontent_res;
using used_style::used_style_ptr;

prepack::bcontent item_of(prepack::marker m, prepack::block_list content) {
  return bc::list_item{prepack::list_item{std::move(m), std::move(content)}};
}

// What a remainder carries: a marker block is shown on the first fragment
// only.
prepack::marker shown_once(const prepack::marker& m) {
  if (std::holds_alternative<prepack::marker_alt::outside>(m)) return prepack::marker_alt::outside{};
  return m;
}

double bottom_of(const box& b) { return b.box_y - b.box_h; }

// Spans whose measure reads nothing of the page but the side and the job's
// fonts and dictionaries: text and separators, nested or not. A text that
// reaches the characters the fonts map afresh each time is left out too:
// with no font for one, each measure warns again, and a kept answer would
// drop those warnings. `blocks`: inline blocks too.
bool plain_spans(const prepack::spans& list, bool blocks) {
  for (const prepack::span& s : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&s)) {
      if (!plain_spans(n->span_content, blocks)) return false;
    } else if (const auto* t = std::get_if<prepack::span_alt::text>(&s)) {
      for (const char32_t c : t->value.chars())
        if (c >= fonts::shaped_text_memo::first_high) return false;
    } else if (!std::holds_alternative<prepack::span_alt::sep>(s) &&
               !(blocks && std::holds_alternative<prepack::span_alt::inline_block>(s))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool page_free(const prepack::block& m, const page_info& pi, bool inline_blocks) {
  const auto* p = std::get_if<prepack::bcontent_alt::para>(&m.block_content);
  if (p == nullptr || !std::holds_alternative<prepack::element_type_alt::original>(m.block_type)) return false;
  const css::style::style& s = *m.block_style;
  if (css::style::writing_mode(s) != pi.general->writing_mode) return false;
  for (const auto& reset : css::style::counter_reset(s))
    if (reset.first == "footnote") return false;
  const prepack::para& para = *p->value;
  return std::holds_alternative<prepack::para_content_alt::initial>(para.para_content) && !para.first_line_style &&
         !para.pass_in && plain_spans(para.para_spans, inline_blocks);
}

namespace {

// Markers of one style and text share one paragraph record down a list, and
// the used style of each measured that paragraph again. The rules read of
// such a block its style, layers and paragraph, named here by address (an
// entry holds all three), and of the page state its side and the job's
// fonts, dictionaries, loader and log, named by address too. The
// dictionaries' store is owned and made afresh for every pass, so an entry
// holds it and a later pass cannot take its address; the fonts, loader and
// log are lent by the job, with no owner to hold, and outlive this memo, as
// the per-thread tables are emptied when each job ends. The page's writing
// mode is left out, as a marker takes this path only in its style's own, and
// so is the container's height, which only a block in another writing mode
// reads.
//
// Of a marker of auto width the rules read the paragraph only through its
// measure, its (min, max) widths in the container: markers that differ in
// their text alone, as footnote numbers do, and measure the same (numbers
// of as many digits in a font whose digits are equally wide) have the same
// used style. Such an answer is kept a second time with no paragraph in the
// key and the two widths by their bits; a marker whose own entry is missing
// is measured first and looks there, and a found answer is then kept under
// its own key as well. The measure reads what the paragraph's entry names
// and is taken only when it leaves the page state as it was.
struct marker_key {
  const css::style::style* style = nullptr;
  const std::vector<prepack::bg>* layers = nullptr;
  const prepack::para* para = nullptr;
  const void* fonts = nullptr;
  const void* hyph = nullptr;
  const void* loader = nullptr;
  const void* log = nullptr;
  std::uint64_t width = 0, height_base = 0;
  std::uint64_t min_width = 0, max_width = 0;  // by the measure: para is null
  bool has_height_base = false;
  bool right_page = false;
  bool by_measure = false;
  css::box::direction direction{};
  friend bool operator==(const marker_key&, const marker_key&) = default;
};

struct marker_key_hash {
  std::size_t operator()(const marker_key& k) const {
    std::size_t h = canon::detail::mix(reinterpret_cast<std::uintptr_t>(k.style),
                                       reinterpret_cast<std::uintptr_t>(k.layers));
    h = canon::detail::mix(h, reinterpret_cast<std::uintptr_t>(k.para));
    h = canon::detail::mix(h, reinterpret_cast<std::uintptr_t>(k.fonts) ^ reinterpret_cast<std::uintptr_t>(k.hyph));
    h = canon::detail::mix(h, reinterpret_cast<std::uintptr_t>(k.loader) ^ reinterpret_cast<std::uintptr_t>(k.log));
    h = canon::detail::mix(h, k.width);
    h = canon::detail::mix(h, k.height_base);
    h = canon::detail::mix(h, k.min_width ^ (k.max_width << 1));
    return canon::detail::mix(h, (std::size_t(k.by_measure) << 24) | (std::size_t(k.has_height_base) << 16) |
                                     (std::size_t(k.right_page) << 8) | std::size_t(k.direction));
  }
};

struct marker_entry {
  // Keep the owned records of the key from passing their addresses on while
  // the entry stands.
  css::style::style_ptr style;
  prepack::list_of<prepack::bg> layers;
  prepack::shared<prepack::para> para;
  std::shared_ptr<const void> hyph;
  used_style::used_style_ptr used;
};
using marker_memo = keyed_memo::keyed_memo<marker_key, marker_entry, marker_key_hash, 1 << 12>;

// The answer found by the measure is kept under the paragraph's own key
// among the last few only: a footnote's marker has a paragraph of its own,
// met again only when a page is packed again soon after, and an entry for
// each in the memo above cost more to store than the few found there
// saved.
struct recent_tag {};
using recent_marker_memo = keyed_memo::recent_memo<recent_tag, marker_key, marker_entry, 16>;

bool same_state(const page_info& a, const page_info& b) {
  return a.general.same(b.general) && a.accum.same(b.accum) && a.packed_stuff.same(b.packed_stuff) &&
         a.flags == b.flags;
}

}  // namespace

namespace {

// `lend`, where given, is lent the paragraph's items when it is measured.
box_rules::used_block marker_used_style_lending(const page_info& pi, std::optional<double> height_base,
                                                css::box::direction direction, const prepack::block& m,
                                                double container_width, double container_height,
                                                lent_items::scope* lend) {
  const auto general_path = [&] {
    return box_rules::block_used_style(false, block_type_alt::inline_block{}, pi, height_base, direction, m,
                                       container_width, container_height);
  };
  if (!page_free(m, pi)) return general_path();
  const general& g = *pi.general;
  const prepack::shared<prepack::para>& para = std::get<prepack::bcontent_alt::para>(m.block_content).value;
  marker_key key{};
  key.style = m.block_style.ptr().get();
  key.layers = &*m.block_bg;
  key.para = &*para;
  key.fonts = g.fonts.ptr().get();
  key.hyph = g.hyph.ptr().get();
  key.loader = g.loader.ptr().get();
  key.log = g.log.ptr().get();
  key.width = std::bit_cast<std::uint64_t>(container_width);
  key.height_base = height_base ? std::bit_cast<std::uint64_t>(*height_base) : 0;
  key.has_height_base = height_base.has_value();
  key.right_page = is_right_page(pi);
  key.direction = direction;
  recent_marker_memo& recent = recent_marker_memo::mine();
  if (const marker_entry* e = recent.find(key)) return {m, e->used, pi};
  marker_memo& memo = marker_memo::mine();
  if (const marker_entry* e = memo.find(key)) return {m, e->used, pi};
  // The rules measure a marker of auto width first, with these arguments.
  marker_key by_widths = key;
  by_widths.para = nullptr;
  by_widths.by_measure = std::holds_alternative<css::box::width_auto>(m.block_style->width);
  if (by_widths.by_measure) {
    // Measured here and then packed: its items are made once for both.
    if (lend) lend->lend(&*para);
    const minmax::measured measure = minmax::block_min_max(pi, false, false, m, container_width);
    by_widths.by_measure = same_state(measure.pi, pi);
    by_widths.min_width = std::bit_cast<std::uint64_t>(measure.widths.min);
    by_widths.max_width = std::bit_cast<std::uint64_t>(measure.widths.max);
    if (by_widths.by_measure)
      if (const marker_entry* e = memo.find(by_widths)) {
        // Kept for the paragraph too: packed again, it is found unmeasured.
        const used_style_ptr used = e->used;
        recent.slot(key) = marker_entry{m.block_style.ptr(), m.block_bg, para, g.hyph.ptr(), used};
        return {m, used, pi};
      }
  }
  box_rules::used_block out = general_path();
  // Kept only when the measure left the page state as it was, as a kept
  // answer hands it back.
  if (same_state(out.pi, pi)) {
    memo.slot(key) = marker_entry{m.block_style.ptr(), m.block_bg, para, g.hyph.ptr(), out.used};
    if (by_widths.by_measure)
      memo.slot(by_widths) = marker_entry{m.block_style.ptr(), m.block_bg, {}, g.hyph.ptr(), out.used};
  }
  return out;
}

}  // namespace

box_rules::used_block marker_used_style(const page_info& pi, std::optional<double> height_base,
                                        css::box::direction direction, const prepack::block& m,
                                        double container_width, double container_height) {
  return marker_used_style_lending(pi, height_base, direction, m, container_width, container_height, nullptr);
}

namespace {

struct marker_placed {
  page_info pi;
  box marker;
};

// While the breaker traces the costs of each paragraph it breaks, every
// marker is broken afresh.
const bool g_costs_traced = costs_traced();

// The bullets of a list pack each to the same box, but for the item it
// stands for. A marker of page_free kind packs as a paragraph of plain text
// in an area of its own, with no retry state and nothing to break earlier.
// Of the block that packing reads its style, layers, paragraph and type
// (an original), and of its origin only whether it is a rule or legend;
// the origin goes on the box as it is. Of the page state it reads the
// flags, the side, the job's fonts, dictionaries, loader and log, whether
// the output is tagged and the body's area; of the pending lists only
// whether the footnotes, floats and positioned blocks are empty, and so it
// is kept only with all of them empty and outside columns. The page
// numbers, counters, page values and targets are read only by generated
// content, which plain text holds none of. Its warnings come only from a
// number of lines asked for (n_lines) or from characters the fonts map
// afresh, both left out. The dictionaries' store and the used style are
// owned, and an entry holds them with the block's records, as the keys
// name them by address. The answer is kept only when the packing handed
// the page state back as it came, which a kept answer then does too.
struct packing_key {
  std::uint64_t digest = 0;  // of the paragraph's text: see text_digest
  const css::style::style* style = nullptr;
  const std::vector<prepack::bg>* layers = nullptr;
  const prepack::para* para = nullptr;
  const used_style::used_style* used = nullptr;
  const void* fonts = nullptr;
  const void* hyph = nullptr;
  const void* loader = nullptr;
  const void* log = nullptr;
  std::uint64_t area[4]{};  // top, bottom, left, right, by their bits
  std::uint64_t body[4]{};
  std::uint64_t width = 0;
  int side = 0;
  bool right_page = false;
  bool tagged = false;
  bool hr_or_legend = false;
  std::uint8_t flags = 0;
  css::box::direction direction{};
  // The paragraph by value: each marker has a record of its own, and the
  // bullets of a list hold equal ones.
  friend bool operator==(const packing_key& a, const packing_key& b) {
    return a.digest == b.digest && a.style == b.style && a.layers == b.layers && a.used == b.used && a.fonts == b.fonts &&
           a.hyph == b.hyph && a.loader == b.loader && a.log == b.log && std::equal(a.area, a.area + 4, b.area) &&
           std::equal(a.body, a.body + 4, b.body) && a.width == b.width && a.side == b.side &&
           a.right_page == b.right_page && a.tagged == b.tagged && a.hr_or_legend == b.hr_or_legend &&
           a.flags == b.flags && a.direction == b.direction && (a.para == b.para || *a.para == *b.para);
  }
};

struct packing_entry {
  css::style::style_ptr style;
  prepack::list_of<prepack::bg> layers;
  prepack::shared<prepack::para> para;
  used_style_ptr used;
  std::shared_ptr<const void> hyph;
  box marker;  // as packed, before it is lined up with the content
};

struct packing_tag {};
using recent_packing_memo = keyed_memo::recent_memo<packing_tag, packing_key, packing_entry, 16>;

std::uint8_t flag_bits(const flags& f) {
  return std::uint8_t(f.max_page_area | f.pack_page_stuff << 1 | f.pack_column_stuff << 2 | f.last_column << 3 |
                      f.content_follows << 4 | f.content_follows_child << 5 |
                      f.refuse_unfit << 6 | f.in_last_columns << 7);
}

void put_bits(std::uint64_t (&out)[4], const areas::area& a) {
  out[0] = std::bit_cast<std::uint64_t>(a.top);
  out[1] = std::bit_cast<std::uint64_t>(a.bottom);
  out[2] = std::bit_cast<std::uint64_t>(a.left);
  out[3] = std::bit_cast<std::uint64_t>(a.right);
}

// A digest of a plain paragraph's spans, a function of their value: texts
// equal by their characters and nested spans by their content give equal
// digests, so paragraphs equal by value have equal digests. Footnote
// markers differ in their numbers alone, and a key compared with each kept
// one walked both paragraphs to the number; the digests, compared first,
// tell nearly all of them apart.
std::uint64_t text_digest(const prepack::spans& list, std::uint64_t h) {
  for (const prepack::span& s : *list) {
    h = canon::detail::mix(h, s.index() + 1);
    if (const auto* n = std::get_if<prepack::nested_span>(&s)) {
      h = canon::detail::mix(text_digest(n->span_content, h), 0);
    } else if (const auto* t = std::get_if<prepack::span_alt::text>(&s)) {
      for (const char32_t c : t->value.chars()) h = canon::detail::mix(h, c);
    }
  }
  return h;
}

// The key of a marker's packing, or none when the packing may read more
// than the key names.
std::optional<packing_key> packing_key_of(const box_rules::used_block& ub, const areas::area& area, double cw,
                                          css::box::direction direction) {
  const prepack::block& m = ub.block;
  const page_info& pi = ub.pi;
  if (g_costs_traced || !page_free(m, pi)) return std::nullopt;
  if (!std::holds_alternative<css::text::n_lines_auto>(m.block_style->misc_uninh_props->mu_n_lines.v))
    return std::nullopt;
  const general& g = *pi.general;
  const accum& acc = *pi.accum;
  if (g.column_id || !acc.page_footnotes.is_empty() || !acc.page_floats.is_empty() || !acc.abs_blocks.is_empty() ||
      !acc.column_footnotes->empty() || !acc.column_floats->empty())
    return std::nullopt;
  packing_key k;
  k.style = m.block_style.ptr().get();
  k.layers = &*m.block_bg;
  k.para = &*std::get<prepack::bcontent_alt::para>(m.block_content).value;
  k.digest = text_digest(k.para->para_spans, 0);
  k.used = ub.used.get();
  k.fonts = g.fonts.ptr().get();
  k.hyph = g.hyph.ptr().get();
  k.loader = g.loader.ptr().get();
  k.log = g.log.ptr().get();
  put_bits(k.area, area);
  put_bits(k.body, g.body_area);
  k.width = std::bit_cast<std::uint64_t>(cw);
  k.side = css::page::page_side(g.document_progression_flags, g.pdf_page_num);
  k.right_page = is_right_page(pi);
  k.tagged = g.generate_tagged_pdf.has_value();
  k.hr_or_legend = util::is_hr_or_legend(m.block_element_origin);
  k.flags = flag_bits(pi.flags);
  k.direction = direction;
  return k;
}

// The marker block beside the content, or none when it gives no box.
std::optional<marker_placed> place_marker(const used_style_ptr& used, css::box::direction direction,
                                          const prepack::block& m, const boxes& item_boxes,
                                          const page_info& pi, const areas::areas& before,
                                          const areas::areas& after) {
  const std::vector<box>& content = *item_boxes;
  const double cw = areas::container_width(before);
  lent_items::scope lent;
  const box_rules::used_block ub =
      marker_used_style_lending(pi, used->used_height, direction, m, cw, areas::container_height(before), &lent);
  const double w = used_style::margin_box_width(*ub.used);
  const bool rtl = direction == css::box::direction::rtl;
  const std::optional<double> start = util::marker_start_edge(direction, item_boxes);
  const double x = start ? *start : rtl ? after.container.right : after.container.left;
  areas::area area = pi.general->body_area;
  if (rtl) {
    area.left = x + used->used_padding_right + used_style::border_right_width(*used);
    area.right = area.left + w;
  } else {
    area.right = x - used->used_padding_left - used_style::border_left_width(*used);
    area.left = area.right - w;
  }
  // The marker is never asked to end earlier: it keeps no retry state.
  const block::pack_block_args args{false, std::nullopt, direction, block_type_alt::inline_block{}, std::nullopt,
                                    cw, std::nullopt, false};
  const std::optional<packing_key> key = packing_key_of(ub, area, cw, direction);
  recent_packing_memo* kept = key ? &recent_packing_memo::mine() : nullptr;
  const packing_entry* found = kept ? kept->find(*key) : nullptr;
  page_info pi_out;
  box marker;
  if (found != nullptr) {
    marker = found->marker;
    marker.box_element_origin = prepack::shared<prepack::element_origin>(ub.block.block_element_origin);
    pi_out = ub.pi;
  } else {
    packed<block::block_res> r =
        block::pack_block(args, ub.block, ub.used, ub.pi, mc::initial_gap, mc::initial_gap, areas::from_area(area));
    auto* pm = std::get_if<block::block_res_alt::packed_main>(&r.res);
    if (pm == nullptr) return std::nullopt;
    marker = std::move(pm->box);
    if (kept && same_state(r.pi, ub.pi))
      kept->slot(*key) = packing_entry{ub.block.block_style.ptr(), ub.block.block_bg,
                                       std::get<prepack::bcontent_alt::para>(ub.block.block_content).value,
                                       ub.used, ub.pi.general->hyph.ptr(), marker};
    pi_out = std::move(r.pi);
  }
  if (!content.empty()) {
    const box& first = content.front();
    std::optional<double> ref = baseline::box_baseline(first);
    if (!ref && first.box_style && !css::style::queries::is_in_flow(*first.box_style))
      ref = baseline::first_baseline_in(boxes(std::vector<box>(content.begin() + 1, content.end())));
    if (ref) {
      const std::optional<double> own = baseline::box_baseline(marker);
      marker = util::move_box(marker, 0, own.value_or(bottom_of(marker)) - *ref);
    } else {
      marker = util::move_box(marker, 0, bottom_of(marker) - bottom_of(first));
    }
  }
  return marker_placed{std::move(pi_out), std::move(marker)};
}

}  // namespace

packed<bcontent_res> pack_list_item(const used_style_ptr& used, const css::style::style& s, bool in_columns,
                                    const block::pack_less& cookie, const prepack::list_item& item,
                                    const page_info& pi, const mc::gap& bottom_gap, const mc::gap& gap,
                                    const areas::areas& a, bool may_retry) {
  const css::box::direction direction = css::style::direction(s);
  packed<blocks::blocks_res> r = blocks::pack_blocks(used, direction, in_columns, std::nullopt, cookie, item.content,
                                                     pi, bottom_gap, gap, a, may_retry);
  const auto* outside = std::get_if<prepack::marker_alt::outside>(&item.marker);
  const bool with_marker = outside != nullptr && outside->block.has_value();

  if (auto* ps = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&r.res))
    return {block::bcontent_res_alt::packed_page_stuff{item_of(item.marker, std::move(ps->remain))},
            std::move(r.pi), std::move(r.gap), std::move(r.areas)};
  auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res);
  if (m == nullptr) return {block::bcontent_res_alt::none{}, pi, gap, a};

  block::cookie_or_rem<prepack::bcontent> rest = block::all_packed<prepack::bcontent>{std::move(m->cookie)};
  if (!m->remain.empty())
    rest = block::remaining<prepack::bcontent>{item_of(shown_once(item.marker), m->remain)};
  // The item's boxes move into its list box; the marker reads them there.
  listbox lb{pack::boxes(std::move(m->boxes)), std::nullopt};
  page_info pi_out = std::move(r.pi);
  areas::areas areas_out = std::move(r.areas);
  if (with_marker) {
    std::optional<marker_placed> mp =
        place_marker(used, direction, **outside->block, lb.list_content, pi_out, a, areas_out);
    if (!mp) return {block::bcontent_res_alt::none{}, pi, gap, a};
    pi_out = std::move(mp->pi);
    box marker = std::move(mp->marker);
    if (lb.list_content->empty()) {
      // An empty item still takes its marker's height.
      marker = util::move_box(marker, 0, marker.box_y - a.container.top);
      areas_out = areas::set_top(a, a.container.top - marker.box_h);
    }
    lb.markerbox = std::move(marker);
  }
  return {block::bcontent_res_alt::packed_main{box_content_alt::list{shared<listbox>(std::move(lb))}, std::move(rest),
                                               m->edges},
          std::move(pi_out), std::move(r.gap), std::move(areas_out)};
}

}  // namespace zelvar::pack::list_item
