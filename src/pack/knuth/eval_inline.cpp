#include "pack/block/records.h"  // first: see there
#include "pack/knuth/eval_inline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "base/carried.h"
#include "log/log.h"
#include "log/message_count.h"
#include "base/rlist.h"
#include "css/props/property.h"
#include "css/style/queries.h"
#include "fonts/font_context.h"
#include "hyph/hyphen_dict.h"
#include "pack/block/areas.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/list_item.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/paginator/costs_trace.h"
#include "pack/paginator/columns.h"
#include "pack/paginator/packed_stuff.h"

namespace zelvar::pack::knuth {

namespace {

// A block in another writing mode whose width is left to its content takes
// the width it packed to; replaced content keeps the width its used style
// gave it.
bool width_from_box(const page_info& pi, const prepack::block& b) {
  const css::style::style& s = *b.block_style;
  if (css::style::writing_mode(s) == pi.general->writing_mode) return false;
  if (std::holds_alternative<prepack::bcontent_alt::svg>(b.block_content) ||
      std::holds_alternative<prepack::bcontent_alt::image>(b.block_content))
    return false;
  return std::holds_alternative<css::box::width_auto>(s.width);
}

// Warnings said through warn_repeatably while inline blocks are packed,
// as runs of the same warning: nested blocks say theirs once for every
// packing of each block around them, so that the runs, not the warnings,
// are what is held. Only while a packing that may be kept is made
// (`recording`); the runs are let go when the outermost such packing ends.
struct said_warning {
  std::shared_ptr<const log::log> g;
  log::log_context context;
  std::string text;
  std::uint64_t times = 0;
};

struct said_warnings {
  int recording = 0;
  std::vector<said_warning> runs;
  std::uint64_t dropped = 0;
  void add(const said_warning& w, std::uint64_t times) {
    if (!runs.empty() && runs.back().g == w.g && runs.back().context == w.context && runs.back().text == w.text) {
      runs.back().times += times;
      return;
    }
    // Two warnings that take turns make a run each: past a bound a packing
    // that says more is not kept (it is packed again, as it says them), so
    // that what is held never grows with the log.
    if (runs.size() >= 1024) {
      ++dropped;
      return;
    }
    runs.push_back(w);
    runs.back().times = times;
  }
};
said_warnings& said() { return stack_guard::carried<said_warnings>(); }

void say(const said_warning& w, std::uint64_t times) {
  for (std::uint64_t i = 0; i < times; ++i) log::warning(*w.g, w.context, w.text);
  if (said_warnings& s = said(); s.recording > 0) s.add(w, times);
}

// The warnings said while it lives (through warn_repeatably): only the last
// run may grow after it begins, the runs before it stay as they are.
class said_while {
 public:
  said_while()
      : s_(said()), runs_(s_.runs.size()), times_(s_.runs.empty() ? 0 : s_.runs.back().times), dropped_(s_.dropped) {
    ++s_.recording;
  }
  ~said_while() {
    if (--s_.recording == 0) s_.runs.clear();
  }
  said_while(const said_while&) = delete;
  said_while& operator=(const said_while&) = delete;
  // Whether every warning said since it began is in the runs.
  bool whole() const { return s_.dropped == dropped_; }
  // The runs said since it began, and how many warnings they hold; none
  // where some were not recorded, so that the count falls short of the
  // messages logged and the packing is not kept.
  std::vector<said_warning> runs(std::uint64_t& count) const {
    std::vector<said_warning> out;
    count = 0;
    if (!whole()) return out;
    std::size_t i = runs_;
    if (runs_ > 0 && s_.runs[runs_ - 1].times > times_) {
      out.push_back(s_.runs[runs_ - 1]);
      out.back().times -= times_;
    }
    for (; i < s_.runs.size(); ++i) out.push_back(s_.runs[i]);
    for (const said_warning& w : out) count += w.times;
    return out;
  }

 private:
  said_warnings& s_;
  std::size_t runs_;
  std::uint64_t times_;
  std::uint64_t dropped_;
};

// A line search packs an inline block each time it meets it, and it meets
// one that overflows a line twice: once where the line runs out, and again
// at the start of the next line. Inline blocks nested in one another each
// did that to the one inside, so the work doubled with each level of
// nesting. The last few results are kept while a paragraph is packed, and
// a block met again with the same inputs takes its earlier result.
// Packing that logged a message is packed again (a message names its
// page), but for the warnings said through warn_repeatably: packed again
// from the same block, inputs and whole page state, it would say them
// again, the same and in the same order, and the kept result says them
// again instead.
// A paragraph whose line count cannot be met warns so at every packing of
// it, and each level of blocks nested in such paragraphs doubled the work.
// Packing that took column identities is kept where they show in nothing
// it made (see columns_left_nothing), and taken again it takes as many.
struct kept_inline {
  shared<prepack::block> block;  // held, so its address stands for no other block
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  real container_width = 0;
  page_info pi;
  real width = 0;
  out_of_line<std::optional<packed_inline>> packed;
  page_info out_pi;
  bool read_page = false;  // items inside counted as reading the page
  std::vector<said_warning> said;  // the warnings its packing said, to say again
  std::int64_t column_ids = 0;     // the column identities its packing took
  // Packed in columns with none of their floats or footnotes waiting, it
  // left none, placed nothing besides the flow and came back in the same
  // columns: taken again in other columns alike (see in_other_columns).
  bool columns_renamable = false;
};

struct inline_memo {
  int scopes = 0;
  // The paragraph whose packing made the outermost scope, and whether it
  // is pure (see pure_spans), found when first asked: both outlive the
  // scope.
  struct outermost_para {
    const page_info* pi = nullptr;
    const prepack::para* para = nullptr;
    std::optional<bool> pure;
  } outermost;
  std::array<std::optional<kept_inline>, 8> kept;
  std::size_t next = 0;
};
inline_memo& memo() { return stack_guard::carried<inline_memo>(); }

bool same_inputs(const kept_inline& k, const eval_in& in, const box_alt::inline_block& ib) {
  return k.block.same(ib.block) && k.used_height == in.used_height && k.direction == in.direction &&
         k.container_width == in.container_width;
}

// Nothing waits for a column, so that no lookup keyed by a column finds
// anything.
bool no_column_stuff(const accum& a) {
  return a.column_floats->empty() && a.column_footnotes->empty() && a.prev_column_inline_footnotes->empty();
}

// Nothing was placed besides the flow between the two: the notes'
// reserved extents, which columns fold into the page as new values at
// every packing (compared by identity), are not looked at.
bool placed_nothing(const packed_stuff::packed_stuff& before, const packed_stuff::packed_stuff& after) {
  const auto notes_alike = [](const packed_stuff::sidenotes& a, const packed_stuff::sidenotes& b) {
    return a.sidenotes_tops == b.sidenotes_tops && a.sidenotes_tops_height == b.sidenotes_tops_height &&
           a.sidenotes_bottoms == b.sidenotes_bottoms && a.sidenotes_bottoms_height == b.sidenotes_bottoms_height &&
           a.sidenotes_mids == b.sidenotes_mids && a.sidenotes_mids_height == b.sidenotes_mids_height;
  };
  return before.tops == after.tops && before.bottoms == after.bottoms &&
         before.footnotes_boxes == after.footnotes_boxes && before.footnotes_height == after.footnotes_height &&
         notes_alike(before.leftnotes, after.leftnotes) && notes_alike(before.rightnotes, after.rightnotes);
}

// `g` with the column identity and geometry of `columns`.
general in_columns_of(general g, const general& columns) {
  g.column_id = columns.column_id;
  g.column_info.columns_info = columns.column_info.columns_info;
  return g;
}

// The state `pi` is `kept` but for the columns it is in: another block in
// columns of the same geometry (a block in columns takes a new identity
// at every packing, so the blocks inside each packing of it are met under
// a new one). Inside, the identity only keys what waits for the column
// (floats, footnotes), each compared for being equal, and ids taken inside
// come after both; with nothing waiting at the start, a packing under one
// is the packing under the other with the one renamed, and a packing
// that leaves nothing waiting and places nothing besides the flow made
// the same boxes and state under both. The geometry's record is a new
// value at every packing, compared by identity: it is compared here by
// what it holds.
bool in_other_columns(const page_info& kept, const page_info& pi) {
  const general& k = *kept.general;
  const general& g = *pi.general;
  if (!k.column_id || !g.column_id || k.column_id == g.column_id) return false;
  const auto& ki = k.column_info.columns_info.ptr();
  const auto& gi = g.column_info.columns_info.ptr();
  if (!ki || !gi || !(*ki == *gi)) return false;
  if (!(kept.flags == pi.flags) || !no_column_stuff(*pi.accum) || !(kept.accum == pi.accum) ||
      !(kept.packed_stuff == pi.packed_stuff))
    return false;
  return in_columns_of(k, g) == g;
}

// The kept packing's state after it, in the columns of `pi`; a part the
// packing left as it came is the very one of `pi`, as packing it again
// would leave it.
page_info renamed_out(const kept_inline& k, const page_info& pi) {
  page_info out = k.out_pi;
  if (k.out_pi.accum.same(k.pi.accum)) out.accum = pi.accum;
  if (k.out_pi.packed_stuff.same(k.pi.packed_stuff)) out.packed_stuff = pi.packed_stuff;
  if (k.out_pi.general.same(k.pi.general)) {
    out.general = pi.general;
    return out;
  }
  out.general = shared<general>(in_columns_of(*k.out_pi.general, *pi.general));
  return out;
}

const kept_inline* find_kept(const inline_memo& m, const eval_in& in, const page_info& pi,
                             const box_alt::inline_block& ib, bool& renamed) {
  renamed = false;
  for (const auto& k : m.kept)
    if (k && same_inputs(*k, in, ib) && k->pi == pi) return &*k;
  for (const auto& k : m.kept)
    if (k && k->columns_renamable && same_inputs(*k, in, ib) && in_other_columns(k->pi, pi)) {
      renamed = true;
      return &*k;
    }
  return nullptr;
}

std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
}

// Columns are numbered as they are packed, and a block in columns takes a
// new identity at every packing: packed again, the columns inside an
// inline block would take the next ones. Their identity lives in the page
// state only while they are packed, and keys what they leave waiting for
// them (floats, footnotes) and what is placed in them; the boxes made hold
// none. A packing whose page state comes back with no such thing left
// otherwise than it came (`before`) made a result no identity shows in:
// the kept one is that of a packing made again with the next identities,
// once those are taken as that packing would take them. Of the packed
// stuff, only the floats placed at the top and bottom are keyed by their
// column; the notes' reserved extents that the columns fold into the page
// are new values at every packing (compared by identity), and the ones
// kept stand for them as a kept packing's other values do.
bool columns_left_nothing(const page_info& before, const page_info& after) {
  const accum& a = *after.accum;
  const accum& b = *before.accum;
  const packed_stuff::packed_stuff& sa = *after.packed_stuff;
  const packed_stuff::packed_stuff& sb = *before.packed_stuff;
  return a.column_floats == b.column_floats && a.column_footnotes == b.column_footnotes &&
         a.prev_column_inline_footnotes == b.prev_column_inline_footnotes && sa.tops == sb.tops &&
         sa.bottoms == sb.bottoms;
}

void take_column_ids(const page_info& pi, std::int64_t n) {
  if (n == 0) return;
  const auto& ids = pi.general->column_id_mutvar.ptr();
  if (!ids) abort::abort("eval_inline_block: no column-id counter");
  *ids += n;
}

box_rules::used_block inline_used(const eval_in& in, const page_info& pi, const prepack::block& b) {
  const areas::area& body = pi.general->body_area;
  const double h = body.top - body.bottom;
  return box_rules::block_used_style(false, block_type_alt::inline_block{}, pi, in.used_height, in.direction, b,
                                     in.container_width, h);
}

// The width the block takes in its line where its style decides it.
real outer_width(const eval_in& in, const page_info& pi, const prepack::block& b) {
  return used_style::margin_box_width(*inline_used(in, pi, b).used);
}

eval_out pack_inline_block(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                           const items& after) {
  // The block is measured for its width, and measuring it measures every
  // inline block inside it; each of those, packed in its turn, is measured
  // again: nested, each level measured all the levels below it.
  const minmax::measure_scope nested_blocks;
  const prepack::block& b = *ib.block;
  const areas::area& body = pi.general->body_area;
  const double h = body.top - body.bottom;
  const block_type kind = block_type_alt::inline_block{};
  const box_rules::used_block ub = inline_used(in, pi, b);
  const double w = used_style::margin_box_width(*ub.used);
  // From the top of a page-high area down as far as it goes: an inline
  // block is never broken, and the line it sits in decides where it goes.
  const areas::areas room = areas::from_area(areas::area{h, -1000000.0, 0, w});
  const block::pack_block_args args{false, in.used_height, in.direction, kind, std::nullopt, in.container_width, {}};
  page_info inside = util::with_abs_blocks(ub.pi, {});
  block::packed<block::block_res> r = block::pack_block(args, ub.block, ub.used, inside, margin_collapsing::initial_gap,
                                                        margin_collapsing::initial_gap, room);
  // Outside the page's largest area a block may push itself on to find
  // more room (a turned block longer than it is wide does). An inline
  // block has nowhere further to go: its area is already a page high and
  // its line places it. One that pushed itself is packed again as in the
  // largest area, which is what it has.
  bool raised = false;
  if (std::holds_alternative<block::block_res_alt::none>(r.res) && !inside.flags.max_page_area) {
    inside.flags.max_page_area = raised = true;
    r = block::pack_block(args, ub.block, ub.used, inside, margin_collapsing::initial_gap,
                          margin_collapsing::initial_gap, room);
  }
  // The block's own margins, borders and paddings are taken from that
  // room: edges deeper than it leave the content no area at all, and block
  // layout then packs nothing. The room is then lowered by them, so that
  // the content has below them the depth of a room without edges.
  if (std::holds_alternative<block::block_res_alt::none>(r.res)) {
    const used_style::used_style& u = *ub.used;
    const double edges = std::max(0.0, used_style::used_margin_top(u)) +
                         std::max(0.0, used_style::used_margin_bottom(u)) + used_style::vertical_borders_and_padding(u);
    if (edges > 0) {
      raised = raised || !inside.flags.max_page_area;
      inside.flags.max_page_area = true;
      r = block::pack_block(args, ub.block, ub.used, inside, margin_collapsing::initial_gap,
                            margin_collapsing::initial_gap, areas::shrink_bottom(room, -edges));
    }
  }
  if (raised) r.pi.flags.max_page_area = false;
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) abort::abort("eval_knuth: pack inline_block failed.");
  box_alt::inline_block out = ib;
  out.width = width_from_box(pi, b) ? m->box.box_w + used_style::horizontal_margins(*ub.used) : w;
  out.packed = packed_inline{m->box, abs_blocks(rlist::to_list(r.pi.accum->abs_blocks))};
  return eval_out{make_box(std::move(out)), util::with_abs_blocks(r.pi, pi.accum->abs_blocks), after, false};
}

// No element whose tooltip may show the footnote number, which an open
// item reads from the page state.
bool no_tooltips(const prepack::spans& list) {
  for (const prepack::span& sp : *list)
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      const prepack::element_stuff* stuff = prepack::origin_stuff(n->span_element_origin);
      if ((stuff && stuff->extras->tooltip) || !no_tooltips(n->span_content)) return false;
    }
  return true;
}

// Nothing waits to be placed after a line (footnotes, floats), and no
// column is being filled: a paragraph packed here then reads none of the
// page's pending lists.
bool nothing_pending(const page_info& pi) {
  const accum& acc = *pi.accum;
  return !pi.general->column_id && acc.page_footnotes.is_empty() && acc.page_floats.is_empty() &&
         acc.column_footnotes->empty() && acc.column_floats->empty();
}

// A paragraph of plain text and inline blocks (list_item::page_free) with
// no tooltip, set in the fragmentainer's writing mode.
bool plain_para(const page_info& pi, const prepack::block& b) {
  const auto* p = std::get_if<prepack::bcontent_alt::para>(&b.block_content);
  return p && list_item::page_free(b, pi, true) && no_tooltips(p->value->para_spans);
}

// Whether a style keeps its block in the fragmentainer's writing mode, in
// one column and with no footnote counter set; the block's own flow and
// position are checked where they apply.
bool plain_style(const page_info& pi, const css::style::style& s) {
  if (css::style::writing_mode(s) != pi.general->writing_mode || css::style::queries::is_multicol(s)) return false;
  for (const auto& reset : css::style::counter_reset(s))
    if (reset.first == "footnote") return false;
  return true;
}

// A table's captions and the blocks of its real cells (not yet given a
// column) go on `todo`, once its style and its cells' pass `style_ok`. A
// cell's blocks are packed as one block of the cell's style, so that style
// is held to the rules of the blocks it holds.
template <class StyleOk>
bool table_blocks(const prepack::table_anony_box& box, std::vector<const prepack::block*>& todo,
                  const StyleOk& style_ok) {
  const auto rows_ok = [&](const prepack::rows& rows) {
    for (const prepack::row& r : *rows)
      for (const prepack::cell& slot : *r.row_content) {
        const auto* c = std::get_if<prepack::cell_alt::cell>(&slot);
        if (!c) continue;  // covered by a spanning cell: its borders alone
        const prepack::cell0& cell = *c->value;
        if (cell.cell_content.second || !cell.cell_style || !style_ok(*cell.cell_style)) return false;
        for (const prepack::block& b : *cell.cell_content.first) todo.push_back(&b);
      }
    return true;
  };
  const prepack::table& table = box.table;
  if (!box.table_style || !style_ok(*box.table_style)) return false;
  for (const prepack::block& k : *box.caption_tops) todo.push_back(&k);
  for (const prepack::block& k : *box.caption_bottoms) todo.push_back(&k);
  if ((table.header && !rows_ok(table.header->rowgroup_content)) ||
      (table.footer && !rows_ok(table.footer->rowgroup_content)))
    return false;
  for (const prepack::rowgroup& g : *table.body)
    if (!rows_ok(g.rowgroup_content)) return false;
  return true;
}

// A list item's marker: inside, it is text of the first line, checked
// with the content; outside, a plain paragraph with no tooltip, or none.
// Its counter was turned into text when the list was prepared; a marker
// whose content shows anything else (the page's counter, a page value)
// holds no plain paragraph.
bool plain_marker(const page_info& pi, const prepack::marker& m) {
  const auto* out = std::get_if<prepack::marker_alt::outside>(&m);
  if (!out || !out->block) return true;
  const prepack::block& b = **out->block;
  return b.block_style && plain_para(pi, b);
}

// Blocks stacked in flow, each a plain paragraph, a list item or a table
// of such blocks, or such blocks again (or nothing): in the
// fragmentainer's writing mode, not offset, floated, carried off to a
// running or flowed place, split into columns or setting a footnote
// counter. Stacking them reads of the page state what their paragraphs
// read, the page side (their margins) and whether the page area is whole;
// floats, footnotes and positioned boxes, which would read the rest, are
// all ruled out. A list item places its marker in an area of the body's
// height whose top is the body's (see page_key_of). A table reads of the
// page, beyond what its cells' blocks read, whether the page area is whole
// (a row too tall for its room is pushed otherwise) and what waits to be
// placed below a row, which is nothing here; its columns are sized from
// its cells' min- and max-content widths.
//
// Nested as deep as the document nests them: walked with a list of its own
// (`todo`, the blocks still to see), not by recursion, as only the packing
// after this guards its depth.
bool plain_blocks(const page_info& pi, std::vector<const prepack::block*> todo) {
  while (!todo.empty()) {
    const prepack::block& c = *todo.back();
    todo.pop_back();
    if (!c.block_style || !util::is_original(c.block_type)) return false;
    const css::style::style& s = *c.block_style;
    if (!style_in_flow(s) || !std::holds_alternative<css::box::position_static>(s.position) || !plain_style(pi, s))
      return false;
    if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&c.block_content)) {
      if (l->column_id) return false;
      for (const prepack::block& k : l->content) todo.push_back(&k);
    } else if (const auto* li = std::get_if<prepack::bcontent_alt::list_item>(&c.block_content)) {
      if (!plain_marker(pi, li->value->marker)) return false;
      for (const prepack::block& k : li->value->content) todo.push_back(&k);
    } else if (const auto* t = std::get_if<prepack::bcontent_alt::table_anony_box>(&c.block_content)) {
      if (!table_blocks(*t->value, todo, [&](const css::style::style& ts) { return plain_style(pi, ts); }))
        return false;
    } else if (!plain_para(pi, c)) {
      return false;
    }
  }
  return true;
}

// An image or drawing, a form control, an empty block, or a block of one
// paragraph of plain text and inline blocks (list_item::page_free), or of
// blocks holding only such paragraphs, list items and tables of them (see
// plain_blocks), with no tooltip while nothing is pending on the page; in
// the flow, not offset, in the fragmentainer's writing mode, and setting
// no footnote counter. Laid out, such a block reads of the page state
// only:
// - the page side, for its inside and outside margins;
// - the fragmentainer's writing mode (the orthogonal path is ruled out);
// - the body's height: the room it is packed in starts there, and its box's
//   coordinates with it; and the body's top, where a list item's outside
//   marker is packed;
// - whether the page area is still whole, which lets an image or a control
//   too tall for its room be pushed, and which a paragraph's orphans and
//   widows checks read.
// Nothing else. Its size comes from its style, the container's width and
// height base (which a meeting compares), an image's intrinsic size and
// the job's fonts (which a meeting compares too). An image, a control or an
// empty block holds no counters, page references, footnotes, floats or
// positioned boxes, and an empty block's min- and max-content widths are
// its own edges, whatever width it asks for. A control's width, and the
// baseline of one that shows a line of text, are measured through those
// fonts alone, the baseline from a strut at the room's top, which the
// body's height places. Plain text holds no generated content left to the
// page (counters, page values, targets, leaders; a string, or a counter
// whose value box preparation knew, as a list's markers are, it holds as
// text already), so its lines, its min- and max-content
// widths and the widows trial (in an area of the body's height) read only
// the fonts, the dictionaries and what is listed above; with nothing
// pending and outside columns no line places footnotes or floats after it;
// an element with a tooltip is left out, as the tooltip may show the
// footnote number. An inline block inside is an item of the paragraph,
// evaluated as this one is, under the same page state: one not of these
// kinds counts as reading the page, and items inside that count so rule
// the block holding them out (see eval_inline_block_in). A drawing marks the
// job as having dropped content, a mark that stays once the first packing
// set it; a warning (a control's first packing says fields are not built)
// makes that packing count as reading the page (see
// eval_inline_block_keyed). A footnote counter reset reads the counter to
// decide whether the state moves, so such a block is left out, as are
// floated and positioned ones, which this list does not cover.
bool reads_page_key_only(const page_info& pi, const prepack::block& b) {
  const css::style::style& s = *b.block_style;
  if (!style_in_flow(s) || style_is_float(s) || !std::holds_alternative<css::box::position_static>(s.position) ||
      css::style::writing_mode(s) != pi.general->writing_mode || util::footnote_reset_of(b))
    return false;
  if (box_rules::is_replaced_content(b) || std::holds_alternative<prepack::bcontent_alt::form_control>(b.block_content))
    return true;
  if (css::style::queries::is_multicol(s)) return false;
  if (std::holds_alternative<prepack::bcontent_alt::para>(b.block_content))
    return nothing_pending(pi) && plain_para(pi, b);
  // An inline table or list item, checked as such a block in a stack.
  if (std::holds_alternative<prepack::bcontent_alt::table_anony_box>(b.block_content) ||
      std::holds_alternative<prepack::bcontent_alt::list_item>(b.block_content))
    return nothing_pending(pi) && plain_blocks(pi, {&b});
  const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content);
  if (!l) return false;
  if (l->content.begin() == l->content.end()) return true;
  std::vector<const prepack::block*> todo;
  for (const prepack::block& c : l->content) todo.push_back(&c);
  return !l->column_id && nothing_pending(pi) && plain_blocks(pi, std::move(todo));
}

// Whether a block of the kinds above may read the page side. An image, a
// drawing or an empty block meets the side only where its own style names
// it: through inside or outside margins (in its used style, its min- and
// max-content widths, its fit beside floats) or by clearing the inside or
// the outside. Its packing reads the side nowhere else, and floats and
// offset boxes, which read it besides, are ruled out above. Any other
// block is taken to read it.
bool may_read_side(const prepack::block& b) {
  const prepack::bcontent& c = b.block_content;
  const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&c);
  if (!box_rules::is_replaced_content(b) && !(l && l->content.begin() == l->content.end())) return true;
  const css::style::style& s = *b.block_style;
  const css::box::clear clear = css::style::clear(s);
  return !std::holds_alternative<css::box::margin_auto>(css::style::margin_inside(s)) ||
         !std::holds_alternative<css::box::margin_auto>(css::style::margin_outside(s)) ||
         clear == css::box::clear::inside || clear == css::box::clear::outside;
}

// A side float that total fit evaluates ends the walk, and the packing
// made for its width is thrown away; where it is placed it is packed
// again. Floats nested in one another were each packed twice over for
// every packing of the one around them, work that doubled with each level.
// A float is measured instead of packed where that packing could leave no
// mark but in its own result and the page state it hands back, beyond the
// marks its first packing in the job left (a face or font request first
// used, a hyphenation dictionary loaded). Its content is then paragraphs of
// text, separators, hard hyphens, footnote calls, inline elements without a
// tooltip, pictures whose size no percentage sets (see fixed_image) and
// side floats and inline blocks of the same kind, and stacks of such
// blocks, and counters of the page, pictures sized in percentages and
// tables as told below; in the page's writing mode, in one column, setting
// no footnote counter, not counting their lines (which warns where it
// fails), and hyphenating only as told below. No other counter, no page
// value, target, leader, drawing, control, side note, offset box or
// generated block: nothing else that
// reads the page state or takes a column identity. Such content logs
// nothing either, but for a block in it too tall for any room, dropped
// with a message (and marked as dropped): a float whose packing logged is
// packed every time.
//
// A footnote call packed so numbers its footnote in a page state nobody
// reads and writes the number on its element, which the float's placement
// writes again before the page holding it is done: the only time the
// number is read. A picture inside is not counted in the walk, where the
// packing left out would have counted it, just as for a float found kept:
// the walk's marks are then those the float found kept gives.
//
// An inline block in the flow inside (`boxes`) holds content of the same
// kinds, and its packing reads of the page state what theirs read. Packed
// in its line, it is evaluated, and so counted, and looked for among the
// packings kept or added to them, with walks of its own; the float left
// unpacked does none of that, as a float found kept does not. Those walks
// are what the cost trace shows, and the memo's content decides which
// words packings ask to be cut, which the hyphenation trace shows: while
// either is on, such a float is packed every time, as are the others where
// such floats are (see pure_spans).
//
// Content that hyphenates (`cuts`) is another matter: which words a walk
// cuts, and which runs of their pieces it shapes joined again, follow the
// width, and every glyph shaped goes into the document's fonts, as does a
// dictionary loaded or a hyphen mapped in a face first used. Such a float
// is measured only where it is evaluated with the very inputs of a packing
// of it made before (see packed_at), and with no footnote call inside,
// whose number comes from the page.
//
// So is content whose boxes take their size from the width (`sized`): a
// picture whose size a percentage sets, or a table of such content in the
// flow, with no footnote call inside either. Such a packing evaluates no
// item that reads the page beyond what the content inside reads; a table
// reads of the page besides whether the page area is whole and what waits
// below a row, nothing where nothing is pending. Whether a picture or a
// row is too tall for any room, dropped with a message, follows the width,
// so the first packing tells nothing of the others: the one made before
// with the very same inputs does.
//
// So is content that shows a counter of the page (`counts`): the page's
// number or a counter its style sets, whose text, in a face perhaps not
// used before, is the counter's value on the page the float is evaluated
// for; the values are among the inputs compared. Such a counter reads
// nothing else and moves nothing of the page state. While a trace is on,
// the floats where such a float is are packed every time, as for inline
// blocks, so that the traces show every walk and every word asked.
struct quiet_marks {
  bool cuts = false;    // it holds text that hyphenates
  bool calls = false;   // it holds a footnote call
  bool boxes = false;   // it holds an inline block in the flow that is no picture
  bool counts = false;  // it shows a counter of the page
  bool sized = false;   // it holds a picture sized in percentages, or a table
  bool letters = false;  // it holds a first letter styled apart (see letter_in_line)
};

bool quiet_style(const page_info& pi, const css::style::style& s, quiet_marks& marks) {
  const css::text::hyphens h = css::style::hyphens(s);
  if (h == css::text::hyphens::auto_) marks.cuts = true;
  return plain_style(pi, s) && std::holds_alternative<css::text::n_lines_auto>(s.misc_uninh_props->mu_n_lines.v);
}

bool side_float_style(const css::style::style& s) {
  return style_is_float(s) && placed_beside_lines(s.float_placement) &&
         std::holds_alternative<css::box::position_static>(s.position);
}

// What a packing of a quiet float reads of its evaluation and of the page
// state, where nothing waits to be placed (nothing_pending): its used
// size comes from the container's width and height base, the direction,
// the body's height and the fonts; its lines read besides only the page
// side, whether the page area is whole and the packer's other flags, and
// the pass's dictionaries, and the values of the page's counters that it
// shows. Packed again with the same, it makes the same lines: it asks the
// same words to be cut and shapes the same pieces, runs, hyphens and
// counters' texts, all of them loaded, mapped and made the first time.
//
// Every flag is compared, those the lines never read too (and the whole
// page area once more with them): a flag that differs only costs a float
// packed where it could have been measured.
//
// The records last for the job, and each pass makes its dictionaries anew
// and frees them when it ends: the store is held, so that a later pass's
// store cannot come at the freed address and pass for it. The fonts are
// the engine's, for the whole job.
struct packed_at {
  real container_width = 0;
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  page_key key;
  decltype(page_info::flags) flags;
  const void* fonts = nullptr;
  std::shared_ptr<const void> store;  // the pass's dictionaries
  counter_list counters;  // the page's, for content that shows them
  friend bool operator==(const packed_at&, const packed_at&) = default;
};

packed_at packed_at_of(const eval_in& in, const page_info& pi, const quiet_marks& marks) {
  return {in.container_width, in.used_height, in.direction, page_key_of(pi), pi.flags,
          pi.general->fonts.ptr().get(), pi.general->hyph.ptr(),
          marks.counts ? pi.general->page_context_counters : counter_list{}};
}

// What is known of a side float's block: whether its packing is quiet (as
// above, for the fragmentainer's writing mode) and whether an evaluation
// has packed it yet. Kept for the job, with the block held so that its
// address names no other.
struct side_float_facts final : canon::table_base {
  struct entry {
    shared<prepack::block> block;
    css::box::writing_mode mode = css::box::writing_mode::horizontal;
    bool quiet = false;
    bool pure = false;  // quiet, or so but for first-line styles and letters (see first_lines_alone)
    bool packed = false;
    bool logged = false;  // a packing of it logged (see note_packed)
    quiet_marks marks;  // what its content holds (see quiet_style)
    // For such a float: the inputs of each packing of it made so far.
    std::vector<packed_at> packings;
  };
  std::unordered_map<const prepack::block*, entry> blocks;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<side_float_facts>(*this); }
};

// A picture in the flow, in the fragmentainer's writing mode and not
// offset, whatever its size.
bool plain_picture(const page_info& pi, const prepack::block& b) {
  return b.block_style && std::holds_alternative<prepack::bcontent_alt::image>(b.block_content) &&
         util::is_original(b.block_type) && style_in_flow(*b.block_style) &&
         std::holds_alternative<css::box::position_static>(b.block_style->position) && plain_style(pi, *b.block_style);
}

bool pure_in_line(const page_info& pi, const prepack::block& b);

// Whether a footnote's body and call hold no inline block: a body may be
// packed while its call's paragraph is (see pure_spans). With `pi`, they
// may hold pictures and the inline blocks in the flow a pure paragraph
// may hold (pure_in_line), and the body pictures as blocks of their own:
// packed while the paragraph is, they come out as they would in its line.
bool span_without_blocks(const prepack::span& sp, const page_info* pi);
bool spans_without_blocks(const prepack::spans& list, const page_info* pi) {
  for (const prepack::span& sp : *list)
    if (!span_without_blocks(sp, pi)) return false;
  return true;
}
bool block_without_blocks(const prepack::block& b, const page_info* pi) {
  if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content)) {
    for (const prepack::block& k : l->content)
      if (!block_without_blocks(k, pi)) return false;
    return true;
  }
  // A footnote's body is a list item, its marker the footnote's number.
  if (const auto* li = std::get_if<prepack::bcontent_alt::list_item>(&b.block_content)) {
    if (const auto* out = std::get_if<prepack::marker_alt::outside>(&li->value->marker);
        out && out->block && !block_without_blocks(**out->block, pi))
      return false;
    for (const prepack::block& k : li->value->content)
      if (!block_without_blocks(k, pi)) return false;
    return true;
  }
  if (pi && plain_picture(*pi, b)) return true;
  const auto* p = std::get_if<prepack::bcontent_alt::para>(&b.block_content);
  return p && spans_without_blocks(p->value->para_spans, pi);
}
bool footnote_without_blocks(const prepack::span_alt::footnote& f, const page_info* pi = nullptr) {
  if (f.call && !span_without_blocks(**f.call, pi)) return false;
  if (const auto* b = std::get_if<prepack::footnote_body_alt::block_footnote>(&f.footnote_body))
    return block_without_blocks(*b->block, pi);
  return span_without_blocks(*std::get<prepack::footnote_body_alt::inline_footnote>(f.footnote_body).span, pi);
}
bool span_without_blocks(const prepack::span& sp, const page_info* pi) {
  if (const auto* n = std::get_if<prepack::nested_span>(&sp)) return spans_without_blocks(n->span_content, pi);
  if (const auto* f = std::get_if<prepack::span_alt::footnote>(&sp)) return footnote_without_blocks(*f, pi);
  if (const auto* o = std::get_if<prepack::span_alt::inline_block>(&sp))
    return pi && o->block->block_style && style_in_flow(*o->block->block_style) && pure_in_line(*pi, *o->block);
  return !std::holds_alternative<prepack::span_alt::outflow_block>(sp);
}

// A picture (not a drawing), in the fragmentainer's writing mode, whose
// width and height no percentage sets: its packing places the picture at
// the size its style and the picture's own give, the same at every width
// (a percentage margin or padding moves its box with the width, which the
// look-ahead reads as the packing does), and evaluates
// nothing, runs no walk, logs nothing and reads of the page state only
// whether the page area is whole. Packed again or found kept, it comes out
// the same and leaves no other mark.
bool fixed_image(const page_info& pi, const prepack::block& b) {
  if (!b.block_style || !std::holds_alternative<prepack::bcontent_alt::image>(b.block_content)) return false;
  const css::style::style& s = *b.block_style;
  const css::style::misc_uninh_props& mu = *s.misc_uninh_props;
  const auto width_free = [](const css::box::width& w) {
    return !std::holds_alternative<css::box::width_percent>(w) &&
           !std::holds_alternative<css::box::width_percent_plus_length>(w);
  };
  const auto min_free = [](const css::box::min_width& w) {
    return !std::holds_alternative<css::box::min_width_percent>(w) &&
           !std::holds_alternative<css::box::min_width_percent_plus_length>(w);
  };
  const auto max_free = [](const css::box::max_width& w) {
    return !std::holds_alternative<css::box::max_width_percent>(w) &&
           !std::holds_alternative<css::box::max_width_percent_plus_length>(w);
  };
  return plain_style(pi, s) && width_free(s.width) && width_free(s.height) && min_free(mu.mu_min_width) &&
         min_free(mu.mu_min_height) && max_free(mu.mu_max_width) && max_free(mu.mu_max_height);
}

bool quiet_spans(const page_info& pi, const prepack::spans& list, std::vector<const prepack::block*>& todo,
                 quiet_marks& marks) {
  for (const prepack::span& sp : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      const prepack::element_stuff* stuff = prepack::origin_stuff(n->span_element_origin);
      if ((stuff && stuff->extras->tooltip) || !n->span_style.ptr() || !quiet_style(pi, *n->span_style, marks) ||
          !quiet_spans(pi, n->span_content, todo, marks))
        return false;
    } else if (const auto* o = std::get_if<prepack::span_alt::inline_block>(&sp)) {
      // A float, an image or an inline block in the flow, checked with the
      // blocks: they nest as deep as the document goes. One in the flow
      // that is no image is packed in its line, with walks of its own
      // (`boxes`).
      if (!o->block->block_style) return false;
      if (style_in_flow(*o->block->block_style) &&
          !std::holds_alternative<prepack::bcontent_alt::image>(o->block->block_content))
        marks.boxes = true;
      todo.push_back(&*o->block);
    } else if (const auto* h = std::get_if<prepack::span_alt::text_with_hyphen>(&sp)) {
      if (h->type != prepack::hyphen_type::hard) return false;
    } else if (const auto* f = std::get_if<prepack::span_alt::footnote>(&sp)) {
      if (!footnote_without_blocks(*f)) return false;
      marks.calls = true;
    } else if (const auto* g = std::get_if<prepack::span_alt::gen_content>(&sp)) {
      // A counter of the page (its number, or one its style sets): its
      // text is the counter's value, and it moves nothing of the page state.
      const auto* c = std::get_if<prepack::gen_content_alt::counter>(&g->value);
      if (!c || !std::holds_alternative<prepack::counter_content_alt::page_context_counter>(c->content.get()))
        return false;
      marks.counts = true;
    } else if (const auto* l = std::get_if<prepack::span_alt::first_letter>(&sp)) {
      if (!letter_in_line(*l)) return false;
      marks.letters = true;
    } else if (!std::holds_alternative<prepack::span_alt::text>(sp) &&
               !std::holds_alternative<prepack::span_alt::sep>(sp)) {
      return false;
    }
  }
  return true;
}

// Whether `top` and all it holds are quiet content (see quiet_style): a
// side float, or, not `floated_top`, an inline block in the flow.
bool quiet_block(const page_info& pi, const prepack::block& top, bool floated_top, quiet_marks& marks,
                 bool first_lines_too = false) {
  marks = {};
  std::vector<const prepack::block*> todo{&top};
  while (!todo.empty()) {
    const prepack::block& c = *todo.back();
    todo.pop_back();
    if (!c.block_style || !util::is_original(c.block_type)) return false;
    const css::style::style& s = *c.block_style;
    // The float and those inside it are side floats; the rest stays in
    // the flow, where it lies.
    const bool floated = &c == &top ? floated_top : !style_in_flow(s);
    if (!quiet_style(pi, s, marks) ||
        !(floated ? side_float_style(s) : std::holds_alternative<css::box::position_static>(s.position)))
      return false;
    if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&c.block_content)) {
      if (l->column_id) return false;
      for (const prepack::block& k : l->content) todo.push_back(&k);
    } else if (const auto* p = std::get_if<prepack::bcontent_alt::para>(&c.block_content)) {
      const prepack::para& para = *p->value;
      if (!std::holds_alternative<prepack::para_content_alt::initial>(para.para_content) ||
          (para.first_line_style && !first_lines_too) || para.pass_in || !quiet_spans(pi, para.para_spans, todo, marks))
        return false;
    } else if (const auto* t = std::get_if<prepack::bcontent_alt::table_anony_box>(&c.block_content)) {
      // Its captions and cells are checked as blocks in the flow.
      if (floated ||
          !table_blocks(*t->value, todo, [&](const css::style::style& ts) { return quiet_style(pi, ts, marks); }))
        return false;
      marks.sized = true;
    } else if (!fixed_image(pi, c)) {
      if (!std::holds_alternative<prepack::bcontent_alt::image>(c.block_content) || !plain_style(pi, s)) return false;
      marks.sized = true;
    }
  }
  if (marks.letters && !first_lines_too) return false;
  return !((marks.cuts || marks.counts || marks.sized) && marks.calls);
}

// Whether the float would be quiet content but for paragraphs with a
// first-line style and first letters within a line (letter_in_line), whose
// style is made from the paragraph's as its items are. Such a float is
// never measured in place of its packing: which words its first line
// holds follows the width, and that line is shaped in its own style as it
// is packed, so a packing left out could leave glyphs unmade. But packed
// again from the same block, inputs and page state it makes the same lines
// and shapes only what was shaped the first time, as content that
// hyphenates does: found kept where it would have been packed again, or
// the other way round, it changes nothing but the time (see pure_spans).
bool first_lines_alone(const page_info& pi, const prepack::block& b) {
  quiet_marks marks;
  return quiet_block(pi, b, true, marks, true);
}

side_float_facts::entry& facts_of(const page_info& pi, const shared<prepack::block>& b) {
  auto& blocks = canon::side_table<side_float_facts>().blocks;
  const css::box::writing_mode mode = pi.general->writing_mode;
  if (auto it = blocks.find(&*b); it != blocks.end()) {
    side_float_facts::entry& e = it->second;
    if (e.mode != mode) {
      e.mode = mode;
      e.quiet = quiet_block(pi, *b, true, e.marks);
      e.pure = e.quiet || first_lines_alone(pi, *b);
    }
    return e;
  }
  quiet_marks marks;
  const bool quiet = quiet_block(pi, *b, true, marks);
  const bool pure = quiet || first_lines_alone(pi, *b);
  return blocks.emplace(&*b, side_float_facts::entry{b, mode, quiet, pure, false, false, marks, {}}).first->second;
}

// Whether either trace is on: the trace of hyphenated words shows every
// word asked, and the cost trace every walk, so that while one is on the
// packings that a block of quiet content holding inline blocks or page
// counters would leave out are made (see quiet_style).
bool traced() { return costs_traced() || hyphen_dict::trace_switch(); }

// An inline block in the flow holding quiet content (see quiet_block),
// except while a trace is on.
bool quiet_box(const page_info& pi, const prepack::block& b) {
  quiet_marks marks;
  return !traced() && quiet_block(pi, b, false, marks);
}

// A picture in the line, whatever its size: kept or packed again it comes
// out the same, with no walk, count or message inside, so which packings
// of it are still kept changes nothing (one whose packing logs is never
// kept). An inline block of quiet content comes out the same too, as said
// below.
bool pure_in_line(const page_info& pi, const prepack::block& b) {
  if (std::holds_alternative<prepack::bcontent_alt::image>(b.block_content)) return plain_picture(pi, b);
  return quiet_box(pi, b);
}

// The packings kept above are shared by every paragraph packed while the
// outermost one is: a packing left out changes which of them are still
// kept when another block is looked for, and so which blocks are packed
// again (and the walks inside them). A quiet float is measured instead of
// packed only while every inline block the outermost paragraph holds, its
// floats' content and its footnotes included, is a picture, a quiet float
// or an inline block in the flow of quiet content, or a float quiet but for
// first-line styles and first letters styled in their glyphs alone
// (first_lines_alone). The memo is then looked in for
// those alone. A packing of such a block is made from the block,
// the inputs and the whole page state a kept one is found by, and reads
// nothing else that differs between the two: packed again, it comes out as
// it was kept, and one that logged is never kept but for the warnings said
// through warn_repeatably, which a kept one says again. What a packing made
// again does besides, a kept one found not, is count the items inside it,
// run its walks, note the floats inside it as packed and keep what it
// packed: the walk's marks then come out as they come for a block found
// kept, and the rest is work and memo, whose content changes nothing but
// the time. So a block found kept where it would have been packed again,
// or the other way round, changes no line, no page and no message.
// A quiet float that cuts no word and shows no counter of the page is
// packed the first time it is met whether or not others were kept; one
// that cuts words or shows such a counter is looked for wherever it is not
// measured (see packed_alike).
bool pure_spans(const page_info& pi, const prepack::spans& list) {
  for (const prepack::span& sp : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      if (!pure_spans(pi, n->span_content)) return false;
    } else if (const auto* f = std::get_if<prepack::span_alt::footnote>(&sp)) {
      // Under a trace a footnote holding a block keeps the paragraph's
      // floats packed, so the trace shows the walks it showed before.
      if (!footnote_without_blocks(*f, traced() ? nullptr : &pi)) return false;
    } else if (const auto* o = std::get_if<prepack::span_alt::inline_block>(&sp)) {
      const prepack::block& b = *o->block;
      if (!b.block_style) return false;
      if (style_in_flow(*b.block_style)) {
        if (!pure_in_line(pi, b)) return false;
      } else if (!side_float_style(*b.block_style)) {
        return false;
      } else if (const side_float_facts::entry& e = facts_of(pi, o->block);
                 !e.pure || ((!e.quiet || e.marks.boxes || e.marks.counts || e.marks.sized) && traced())) {
        return false;
      }
    } else if (std::holds_alternative<prepack::span_alt::outflow_block>(sp)) {
      return false;
    }
  }
  return true;
}

// Text whose lines, packed at any width, shape only what was shaped when
// its words were made: no word is cut (hyphens: auto, or a word broken to
// fit), as the pieces of a cut follow the width.
bool uncut_style(const page_info& pi, const css::style::style& s) {
  quiet_marks marks;
  return quiet_style(pi, s, marks) && !marks.cuts && s.text->overflow_wrap == css::text::overflow_wrap::normal;
}

bool uncut_spans(const page_info& pi, const prepack::spans& list) {
  for (const prepack::span& sp : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      const prepack::element_stuff* stuff = prepack::origin_stuff(n->span_element_origin);
      if ((stuff && stuff->extras->tooltip) || !n->span_style.ptr() || !uncut_style(pi, *n->span_style) ||
          !uncut_spans(pi, n->span_content))
        return false;
    } else if (const auto* h = std::get_if<prepack::span_alt::text_with_hyphen>(&sp)) {
      if (h->type != prepack::hyphen_type::hard) return false;
    } else if (!std::holds_alternative<prepack::span_alt::text>(sp) &&
               !std::holds_alternative<prepack::span_alt::sep>(sp)) {
      return false;
    }
  }
  return true;
}

// The last paragraph found pure or not, for its later packings. Each page
// of a long paragraph packs it anew, and every packing that meets a quiet
// float asks whether the whole paragraph is pure: scanned at every page,
// the test grew with the square of the paragraph's length. Its answer
// follows from the spans, which never change, the writing mode (the only
// thing of the page that plain_style and the floats' facts read) and
// whether a trace is on. The spans are held, so that their address names
// no other list.
struct pure_memo final : canon::table_base {
  prepack::spans spans;
  css::box::writing_mode mode = css::box::writing_mode::horizontal;
  bool traced = false;
  bool pure = false;
  bool known = false;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<pure_memo>(*this); }
};

bool pure_para(const page_info& pi, const prepack::spans& spans) {
  pure_memo& p = canon::side_table<pure_memo>();
  const css::box::writing_mode mode = pi.general->writing_mode;
  const bool now_traced = traced();
  if (p.known && p.spans.same(spans) && p.mode == mode && p.traced == now_traced) return p.pure;
  p.pure = pure_spans(pi, spans);
  p.spans = spans;
  p.mode = mode;
  p.traced = now_traced;
  p.known = true;
  return p.pure;
}

// Whether no packing kept while this one is made can be looked for but a
// quiet float's.
bool kept_pure() {
  inline_memo& m = memo();
  if (m.scopes == 0) return true;
  inline_memo::outermost_para& o = m.outermost;
  if (!o.pure) o.pure = pure_para(*o.pi, o.para->para_spans);
  return *o.pure;
}

}  // namespace

inline_block_scope::inline_block_scope(const page_info& pi, const prepack::para& para) {
  inline_memo& m = memo();
  if (m.scopes++ == 0) m.outermost = {&pi, &para, std::nullopt};
}
inline_block_scope::~inline_block_scope() {
  inline_memo& m = memo();
  if (--m.scopes == 0) {
    m.outermost = {};
    if (m.next != 0) {
      m.kept = {};
      m.next = 0;
    }
  }
}

namespace {

// Whether a quiet float's packing now would be one made before: always,
// for content that neither cuts words nor shows a counter of the page (its
// marks do not follow the width or the page), but for inline blocks in it
// while a trace is on; else only with the inputs of an earlier packing and
// nothing pending, and no trace on. Both traces are kept whole for such
// floats: the trace of hyphenated words shows every word asked, and the
// cost trace every walk, which a float measured here would drop.
//
// Left out, such a packing leaves the memo of kept packings without what
// it and the floats in it would have added, so that a later look in the
// memo may miss where the whole packing would hit, or hit where it would
// miss. The memo is looked in for such a float wherever it is packed:
// with something pending, outside the look-ahead, with a trace on, after
// a packing of it logged, or at inputs not packed before. A hit needs the
// same block, the same inputs and the same whole page state, and only
// packings that logged nothing but warnings said through warn_repeatably
// are kept: what a hit gives back is then an exact repeat of a packing
// made, the same lines and page state, with no glyph made and those
// warnings said again, as packing it again would be.
bool packed_alike(const side_float_facts::entry& side, const eval_in& in, const page_info& pi) {
  if (side.marks.boxes && traced()) return false;
  if (!side.marks.cuts && !side.marks.counts && !side.marks.sized) return true;
  if (traced() || !nothing_pending(pi)) return false;
  const packed_at at = packed_at_of(in, pi, side.marks);
  return std::find(side.packings.begin(), side.packings.end(), at) != side.packings.end();
}

// `read_page`: whether the packing, kept or made now, evaluated items
// inside that read the page (see context_items_evaluated): a kept result
// brings back what its packing counted, which the count alone would miss.
eval_out eval_inline_block_in(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                              const items& after, bool& read_page) {
  read_page = false;
  if (!ib.block->block_style) abort::abort("eval_knuth: inline block without a style");
  // Packed here and again where it is placed, each positioned or floated
  // block packed the ones inside it twice over: nested, the work doubled
  // with each level.
  if (in.outflow_unpacked && ib.block_style && !style_in_flow(*ib.block_style)) {
    if (!style_is_float(*ib.block_style)) return eval_out{make_box(ib), pi, after, false};
    if (!width_from_box(pi, *ib.block)) {
      box_alt::inline_block out = ib;
      out.width = outer_width(in, pi, *ib.block);
      return eval_out{make_box(std::move(out)), pi, after, false};
    }
  }
  side_float_facts::entry* side = nullptr;
  if (ib.block_style && side_float_style(*ib.block_style)) {
    side = &facts_of(pi, ib.block);
    if (in.quiet_floats_unpacked && side->quiet && side->packed && !side->logged && packed_alike(*side, in, pi) &&
        kept_pure()) {
      box_alt::inline_block out = ib;
      out.width = outer_width(in, pi, *ib.block);
      return eval_out{make_box(std::move(out)), pi, after, false};
    }
  }
  const std::int64_t counted = context_items_evaluated();
  // A packing that logged (but for the messages of a face or font request
  // first used, which come once in whatever packing is first) is no quiet
  // one, whatever its content: a block in it too tall for any room is
  // dropped with a message at every packing, and each is logged.
  const fonts::fonts* f = side ? pi.general->fonts.ptr().get() : nullptr;
  const auto fonts_said = [f] { return f ? fonts::first_use_messages(*f) : 0; };
  const std::uint64_t side_messages = side ? log::messages_logged() : 0, side_font_messages = fonts_said();
  // The entry stays where it is while the floats inside are packed and
  // noted: the map moves no entry it holds.
  const auto note_packed = [&] {
    if (!side) return;
    if ((side->marks.cuts || side->marks.counts || side->marks.sized) && nothing_pending(pi)) {
      packed_at at = packed_at_of(in, pi, side->marks);
      if (std::find(side->packings.begin(), side->packings.end(), at) == side->packings.end())
        side->packings.push_back(std::move(at));
    }
    if (log::messages_logged() - side_messages != fonts_said() - side_font_messages) side->logged = true;
    side->packed = true;
  };
  if (memo().scopes == 0) {
    eval_out r = pack_inline_block(in, pi, ib, after);
    read_page = context_items_evaluated() != counted;
    note_packed();
    return r;
  }
  bool renamed = false;
  if (const kept_inline* k = find_kept(memo(), in, pi, ib, renamed)) {
    for (const said_warning& w : k->said) say(w, w.times);
    take_column_ids(pi, k->column_ids);
    box_alt::inline_block out = ib;
    out.width = k->width;
    out.packed = k->packed;
    read_page = k->read_page;
    return eval_out{make_box(std::move(out)), renamed ? renamed_out(*k, pi) : k->out_pi, after, false};
  }
  const std::uint64_t messages = log::messages_logged();
  const std::int64_t ids = column_ids_taken(pi);
  const said_while saying;
  eval_out r = pack_inline_block(in, pi, ib, after);
  read_page = context_items_evaluated() != counted;
  note_packed();
  std::uint64_t repeatable = 0;
  std::vector<said_warning> again = saying.runs(repeatable);
  const std::int64_t ids_taken = column_ids_taken(pi) - ids;
  if (log::messages_logged() - messages != repeatable || (ids_taken != 0 && !columns_left_nothing(pi, r.pi)))
    return r;
  const auto& made = std::get<box_alt::inline_block>(std::get<knuth_alt::box>(r.item).b);
  const general& g = *pi.general;
  const general& og = *r.pi.general;
  const bool renamable = g.column_id && no_column_stuff(*pi.accum) && no_column_stuff(*r.pi.accum) &&
                         placed_nothing(*pi.packed_stuff, *r.pi.packed_stuff) && og.column_id == g.column_id &&
                         og.column_info.columns_info == g.column_info.columns_info;
  // Found after the work inside, which may have used the memo itself.
  inline_memo& m = memo();
  m.kept[m.next % m.kept.size()] =
      kept_inline{ib.block,    in.used_height, in.direction, in.container_width, pi,       made.width,
                  made.packed, r.pi,           read_page,    std::move(again),   ids_taken, renamable};
  ++m.next;
  return r;
}

}  // namespace

// Those of a glyph's font, colour, case, spacing and decoration, each a
// longhand of its own: a shorthand is not looked into. A var() in such a
// longhand resolves against the same elements at every packing.
bool letter_in_line(const prepack::span_alt::first_letter& l) {
  namespace p = css::property;
  static constexpr p::alternative in_line[] = {
      p::alt_font_family, p::alt_font_kerning, p::alt_font_size, p::alt_font_stretch, p::alt_font_style,
      p::alt_font_variant_caps, p::alt_font_variant_ligatures, p::alt_font_variant_numeric,
      p::alt_font_variant_opentype, p::alt_font_weight, p::alt_color, p::alt_background_color,
      p::alt_letter_spacing, p::alt_word_spacing, p::alt_text_transform, p::alt_line_height,
      p::alt_text_decoration_color, p::alt_text_decoration_line, p::alt_text_decoration_style,
      p::alt_text_line_through_color, p::alt_text_line_through_style, p::alt_text_overline_color,
      p::alt_text_overline_style, p::alt_text_underline_color, p::alt_text_underline_position,
      p::alt_text_underline_style,
  };
  for (const auto& [element, decls] : l.decls)
    if (decls.list)
      for (const auto& d : decls.list->list)
        if (std::find(std::begin(in_line), std::end(in_line), d.decl.which()) == std::end(in_line)) return false;
  return true;
}

// A picture sized in lengths, or blocks in the flow holding only uncut
// text and such pictures as blocks of their own: no inline block, note
// call, counter, page value, target or float inside, nothing in another
// writing mode or in columns, no line count. Its packing evaluates no
// item that reads the page, packs nothing else, logs nothing after the
// face and font requests' first use, takes no column identity, and shapes
// no glyph its words' making did not: its result follows from its inputs
// and the fonts alone. What it leaves besides, packed or not, is the
// memo's content, which decides which later lookups of other blocks hit;
// that changes nothing but the time, as a packing is kept only where it
// logged nothing but warnings it says again when found, and took no column
// identity that shows in what it made, and found again only for the same
// block, inputs and whole page state.
bool packs_without_marks(const page_info& pi, const prepack::block& b) {
  std::vector<const prepack::block*> todo{&b};
  while (!todo.empty()) {
    const prepack::block& c = *todo.back();
    todo.pop_back();
    if (!c.block_style || !util::is_original(c.block_type)) return false;
    const css::style::style& s = *c.block_style;
    if (!style_in_flow(s) || !std::holds_alternative<css::box::position_static>(s.position)) return false;
    if (fixed_image(pi, c)) continue;
    if (!uncut_style(pi, s)) return false;
    if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&c.block_content)) {
      if (l->column_id) return false;
      for (const prepack::block& k : l->content) todo.push_back(&k);
    } else if (const auto* p = std::get_if<prepack::bcontent_alt::para>(&c.block_content)) {
      const prepack::para& para = *p->value;
      if (!std::holds_alternative<prepack::para_content_alt::initial>(para.para_content) || para.first_line_style ||
          para.pass_in || !uncut_spans(pi, para.para_spans))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

void warn_repeatably(const std::shared_ptr<const log::log>& g, const log::log_context& context,
                     const std::string& message) {
  say(said_warning{g, context, message, 0}, 1);
}

bool packings_repeatable() { return !traced() && kept_pure(); }

eval_out eval_inline_block(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                           const items& after) {
  bool read_page = false;
  return eval_inline_block_in(in, pi, ib, after, read_page);
}

eval_out eval_inline_block_keyed(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                                 const items& after, bool& keyed, bool& sided, bool& repeatable) {
  keyed = ib.block->block_style && reads_page_key_only(pi, *ib.block);
  sided = !keyed || may_read_side(*ib.block);
  // A packing that logged a message or took a column identity named its
  // page, as packing it again elsewhere would too; but for the messages of
  // a face loaded or first used, or of a font request first resolved (a
  // <code>, a new font-family), which the pass logs once, in whatever
  // packing comes first (the first such block, in the first walk over it).
  // A keyed one must besides have moved nothing of the page state and
  // evaluated no item inside that reads the page.
  const fonts::fonts* f = pi.general->fonts.ptr().get();
  const auto fonts_said = [f] { return f ? fonts::first_use_messages(*f) : 0; };
  const std::uint64_t messages = log::messages_logged(), font_messages = fonts_said();
  const std::int64_t ids = column_ids_taken(pi);
  bool read_page = false;
  eval_out r = eval_inline_block_in(in, pi, ib, after, read_page);
  const std::uint64_t said = log::messages_logged() - messages - (fonts_said() - font_messages);
  repeatable = said == 0 && column_ids_taken(pi) == ids;
  keyed = keyed && !read_page && repeatable && r.pi.general.same(pi.general) && r.pi.accum.same(pi.accum) &&
          r.pi.flags == pi.flags && r.pi.packed_stuff.same(pi.packed_stuff);
  return r;
}

}  // namespace zelvar::pack::knuth
