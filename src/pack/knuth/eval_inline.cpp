#include "pack/block/records.h"  // first: see there
#include "pack/knuth/eval_inline.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/abort.h"
#include "base/carried.h"
#include "log/message_count.h"
#include "base/rlist.h"
#include "css/style/queries.h"
#include "pack/block/areas.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"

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

// A line search packs an inline block each time it meets it, and it meets
// one that overflows a line twice: once where the line runs out, and again
// at the start of the next line. Inline blocks nested in one another each
// did that to the one inside, so the work doubled with each level of
// nesting. The last few results are kept while a paragraph is packed, and
// a block met again with the same inputs takes its earlier result.
// Packing that logged a message or took a column identity is packed again
// (a message names its page; identities are numbered in packing order).
struct kept_inline {
  shared<prepack::block> block;  // held, so its address stands for no other block
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  real container_width = 0;
  page_info pi;
  real width = 0;
  out_of_line<std::optional<packed_inline>> packed;
  page_info out_pi;
};

struct inline_memo {
  int scopes = 0;
  std::array<std::optional<kept_inline>, 8> kept;
  std::size_t next = 0;
};
inline_memo& memo() { return stack_guard::carried<inline_memo>(); }

const kept_inline* find_kept(const inline_memo& m, const eval_in& in, const page_info& pi,
                             const box_alt::inline_block& ib) {
  for (const auto& k : m.kept)
    if (k && k->block.same(ib.block) && k->used_height == in.used_height && k->direction == in.direction &&
        k->container_width == in.container_width && k->pi == pi)
      return &*k;
  return nullptr;
}

std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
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
  const block::packed<block::block_res> r =
      block::pack_block(args, ub.block, ub.used, util::with_abs_blocks(ub.pi, {}), margin_collapsing::initial_gap,
                        margin_collapsing::initial_gap, room);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) abort::abort("eval_knuth: pack inline_block failed.");
  box_alt::inline_block out = ib;
  out.width = width_from_box(pi, b) ? m->box.box_w + used_style::horizontal_margins(*ub.used) : w;
  out.packed = packed_inline{m->box, abs_blocks(rlist::to_list(r.pi.accum->abs_blocks))};
  return eval_out{make_box(std::move(out)), util::with_abs_blocks(r.pi, pi.accum->abs_blocks), after, false};
}

template <class V>
bool measures_content(const V& v) {
  return std::holds_alternative<css::box::width_min_content>(v) ||
         std::holds_alternative<css::box::width_max_content>(v);
}

// An image or drawing, or an empty block given its width and no width
// limit read from its content, in the flow, not offset, in the
// fragmentainer's writing mode, and setting no footnote counter. Laid out,
// such a block reads of the page state only:
// - the page side, for its inside and outside margins;
// - the fragmentainer's writing mode (the orthogonal path is ruled out);
// - the body's height: the room it is packed in starts there, and its box's
//   coordinates with it;
// - whether the page area is still whole, which lets an image too tall for
//   its room be pushed.
// Nothing else: its size comes from its style, the container's width and
// height base (which a meeting compares) and an image's intrinsic size; it
// has no content to hold counters, page references, footnotes, floats or
// positioned boxes, and a width of its own leaves nothing to measure. A
// drawing marks the job as having dropped content, a mark that stays once
// the first packing set it. A footnote counter reset reads the counter to
// decide whether the state moves, so such a block is left out, as are
// floated and positioned ones, which this list does not cover.
bool reads_page_key_only(const eval_in& in, const page_info& pi, const prepack::block& b) {
  const css::style::style& s = *b.block_style;
  if (!style_in_flow(s) || style_is_float(s) || !std::holds_alternative<css::box::position_static>(s.position) ||
      css::style::writing_mode(s) != pi.general->writing_mode || util::footnote_reset_of(b))
    return false;
  if (box_rules::is_replaced_content(b)) return true;
  const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content);
  return l && l->content.begin() == l->content.end() && !css::style::queries::is_multicol(s) &&
         box_rules::resolve_width(s, in.container_width).has_value() && !measures_content(css::style::min_width(s)) &&
         !measures_content(css::style::max_width(s));
}

}  // namespace

inline_block_scope::inline_block_scope() { ++memo().scopes; }
inline_block_scope::~inline_block_scope() {
  inline_memo& m = memo();
  if (--m.scopes == 0 && m.next != 0) {
    m.kept = {};
    m.next = 0;
  }
}

eval_out eval_inline_block(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                           const items& after) {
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
  if (memo().scopes == 0) return pack_inline_block(in, pi, ib, after);
  if (const kept_inline* k = find_kept(memo(), in, pi, ib)) {
    box_alt::inline_block out = ib;
    out.width = k->width;
    out.packed = k->packed;
    return eval_out{make_box(std::move(out)), k->out_pi, after, false};
  }
  const std::uint64_t messages = log::messages_logged();
  const std::int64_t ids = column_ids_taken(pi);
  eval_out r = pack_inline_block(in, pi, ib, after);
  if (log::messages_logged() != messages || column_ids_taken(pi) != ids) return r;
  const auto& made = std::get<box_alt::inline_block>(std::get<knuth_alt::box>(r.item).b);
  // Found after the work inside, which may have used the memo itself.
  inline_memo& m = memo();
  m.kept[m.next % m.kept.size()] =
      kept_inline{ib.block, in.used_height, in.direction, in.container_width, pi, made.width, made.packed, r.pi};
  ++m.next;
  return r;
}

eval_out eval_inline_block_keyed(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                                 const items& after, bool& keyed) {
  keyed = ib.block->block_style && reads_page_key_only(in, pi, *ib.block);
  if (!keyed) return eval_inline_block(in, pi, ib, after);
  // What such a packing could still move, and what names its page (a
  // message, a column identity), rules it out.
  const std::uint64_t messages = log::messages_logged();
  const std::int64_t ids = column_ids_taken(pi);
  eval_out r = eval_inline_block(in, pi, ib, after);
  keyed = log::messages_logged() == messages && column_ids_taken(pi) == ids && r.pi.general.same(pi.general) &&
          r.pi.accum.same(pi.accum) && r.pi.flags == pi.flags && r.pi.packed_stuff.same(pi.packed_stuff);
  return r;
}

}  // namespace zelvar::pack::knuth
