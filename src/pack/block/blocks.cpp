#include "pack/block/blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/carried.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/stages.h"
#include "pack/block/static_pos.h"
#include "pack/block/util.h"
#include "pack/paginator/break.h"
#include "pack/paginator/state_records.h"
#include "prepack/origin.h"
#include "xml/dom.h"

namespace zelvar::pack::blocks {
namespace {

namespace bt = block_type_alt;
namespace bc = prepack::bcontent_alt;
namespace tc = temp_content_alt;
namespace mc = margin_collapsing;
using block::less_cookie;
using used_style::used_style_ptr;
namespace lc = block::less_cookie_alt;

// ---- Breaks at a junction ----

const prepack::block_list* children_of(const prepack::block& b) {
  if (const auto* l = std::get_if<bc::blocks>(&b.block_content)) return &l->content;
  if (const auto* li = std::get_if<bc::list_item>(&b.block_content)) return &li->value->content;
  return nullptr;
}

break_::page_col_break own_after(const css::style::style& s) {
  return break_::page_col_break::make(css::style::page_break_after(s), css::style::column_break_after(s));
}
break_::page_col_break own_before(const css::style::style& s) {
  return break_::page_col_break::make(css::style::page_break_before(s), css::style::column_break_before(s));
}

const prepack::block* last_in_flow(const prepack::block_list& kids) {
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (css::style::queries::is_in_flow(*it->block_style)) return &*it;
  return nullptr;
}

// Every block packed asks for the break after it, which walks down its last
// children to the bottom of the nest: packing a nest d deep walked d^2/2
// levels, and multi-column blocks nested in one another pack the nest again
// for every attempt of every level; the rest of a nest is new blocks on
// every page, walked from every level again. While a page or a multi-column
// block packs, the walk below a depth keeps what it found for each block it
// passed, so the next level down reads its own at once. A kept block's list
// is held, so its address stands for no other block while kept.
struct step {
  const prepack::block* block;
  const prepack::block_list* list;  // the one holding it
};
struct kept_after {
  prepack::block_list list;  // holds the block
  break_::page_col_break after;
};
struct after_memo {
  int scopes = 0;
  int keep_below = std::numeric_limits<int>::max();  // the deepest scope's own
  std::int64_t deep_steps = 0;
  std::unordered_map<const prepack::block*, kept_after> kept;
  std::vector<step> chain;  // the walk's own, reused
};
after_memo& deep_afters() { return stack_guard::carried<after_memo>(); }

constexpr int shallow_walk = 1;

// The break after `c`, the last child in flow of `list`, with what the walk
// passes kept. Joining breaks is associative, so a nest's break folds from
// the bottom up as well as from the top down.
break_::page_col_break deep_break_after(after_memo& m, const prepack::block& c, const prepack::block_list& list) {
  if (auto it = m.kept.find(&c); it != m.kept.end()) return it->second.after;
  std::vector<step>& chain = m.chain;
  chain.assign(1, step{&c, &list});
  std::optional<break_::page_col_break> below;
  while (const prepack::block_list* kids = children_of(*chain.back().block)) {
    const prepack::block* last = last_in_flow(*kids);
    if (last == nullptr) break;
    if (auto it = m.kept.find(last); it != m.kept.end()) {
      below = it->second.after;
      break;
    }
    chain.push_back({last, kids});
  }
  m.deep_steps += static_cast<std::int64_t>(chain.size());
  if (m.kept.size() + chain.size() > 8192) m.kept.clear();
  break_::page_col_break v{};
  for (std::size_t i = chain.size(); i-- > 0;) {
    const break_::page_col_break own = own_after(*chain[i].block->block_style);
    v = below ? break_::combine(own, *below) : own;
    below = v;
    m.kept.insert_or_assign(chain[i].block, kept_after{*chain[i].list, v});
  }
  return v;
}

// The break-after at the end of a block: its own, joined by that of its
// last child in flow, and so on down (walked without recursion).
break_::page_col_break break_after_of(const prepack::block& b) {
  break_::page_col_break v = own_after(*b.block_style);
  const prepack::block* cur = &b;
  int depth = 0;
  while (const prepack::block_list* kids = children_of(*cur)) {
    const prepack::block* last = last_in_flow(*kids);
    if (last == nullptr) break;
    if (++depth > shallow_walk) {
      after_memo& m = deep_afters();
      ++m.deep_steps;
      if (depth > m.keep_below) return break_::combine(v, deep_break_after(m, *last, *kids));
    }
    v = break_::combine(v, own_after(*last->block_style));
    cur = last;
  }
  return v;
}

break_::page_col_break break_before_of(const prepack::block& b) {
  break_::page_col_break v = own_before(*b.block_style);
  const prepack::block* cur = &b;
  while (const prepack::block_list* kids = children_of(*cur)) {
    const prepack::block* first = nullptr;
    for (const prepack::block& k : *kids)
      if (css::style::queries::is_in_flow(k.block_style.operator*())) {
        first = &k;
        break;
      }
    if (first == nullptr || !util::is_starting(first->block_type)) break;
    v = break_::combine(v, own_before(*first->block_style));
    cur = first;
  }
  return v;
}

const prepack::block* first_of(const remain_list& r) { return r.empty() ? nullptr : &r.front(); }

bool is_forced(css::box::page_break b) { return css::box::is_forced_page_break(b); }

// ---- The state threaded from entry to entry ----

struct state {
  page_info pi;
  areas::areas areas;
  mc::gap gap;
  std::optional<double> top_limit;
};

// The state a packing starts from, read in place from pack_blocks'
// arguments: a forward phase takes its own copy, and one copy is all a
// phase needs.
struct start {
  const page_info& pi;
  const areas::areas& areas;
  const mc::gap& gap;
  std::optional<double> top_limit;
  state copy() const { return {pi, areas, gap, top_limit}; }
};

struct context {
  const used_style_ptr& parent_used;
  css::box::direction direction;
  bool in_columns;
  const mc::gap& bottom_gap;
  // The result's cookie may come back. When it may not, the choice phase
  // reads an entry's cookie only where the entry asks to stay with what
  // follows, so only such blocks are packed with retry state of their own.
  bool may_retry;
};

// Built in place: going through a content variant and an entry of its own
// would move each twice more, and an entry holds a block and a box, one per
// block a page packs.
template <class C>
void add_entry(std::vector<temp_blocks_res>& out, C&& c, css::box::page_break br, const state& st, remain_list rest) {
  out.emplace_back(std::forward<C>(c), br, st.gap, st.pi, st.areas, std::move(rest));
}

double outer_top(const pack::box& b) {
  return b.box_y + used_style::used_margin_top(*b.box_used_style.ptr());
}

remain_list after(const remain_list& r) { return r.drop(1); }

remain_list with_front(const prepack::block& rem, const remain_list& rest) { return rest.with_front({rem}); }

// A block's own remainder goes behind the remainders carried from earlier
// blocks: a float split at the page's end must come back first on the next
// page, beside the rest of the text that flowed past it, not after it.
remain_list behind_carried(const prepack::block& rem, const remain_list& rest,
                           const std::vector<prepack::block>& carried) {
  if (carried.empty()) return with_front(rem, rest);
  std::vector<prepack::block> front = carried;
  front.push_back(rem);
  return rest.with_front(std::move(front));
}

// Whether the block, or a block in it, is a place that a link, a bookmark
// or a reference to its page names, or sets a running string: such a box
// that takes no room stays with what follows it, where a reader looks for
// what it names and the page it heads shows its string. A table with rows
// counts as one: its rows and cells may be named too.
bool names_a_place(const prepack::block& b) {
  if (b.block_style && (std::holds_alternative<css::dest_props::dest::string>(
                            css::style::zelvar_pdf_destination(*b.block_style).v) ||
                        !css::style::string_set(*b.block_style).empty()))
    return true;
  if (std::holds_alternative<bc::computed_table>(b.block_content) ||
      std::holds_alternative<bc::computed_table_anony_box>(b.block_content))
    return true;
  if (const auto* t = std::get_if<bc::table_anony_box>(&b.block_content)) {
    const prepack::table& table = t->value->table;
    if (table.header || table.footer) return true;
    for (const prepack::rowgroup& g : *table.body)
      if (!g.rowgroup_content->empty()) return true;
    for (const prepack::block& k : *t->value->caption_tops)
      if (names_a_place(k)) return true;
    for (const prepack::block& k : *t->value->caption_bottoms)
      if (names_a_place(k)) return true;
  }
  if (const prepack::element_stuff* st = prepack::origin_stuff(b.block_element_origin)) {
    if (st->extras->bookmark_stuff) return true;
    if (const auto* e = std::get_if<prepack::element_info_alt::element>(&st->element_info);
        e && e->value.element && !dom::element_ids(e->value.element).empty())
      return true;
  }
  if (const prepack::block_list* kids = children_of(b))
    for (const prepack::block& k : *kids)
      if (names_a_place(k)) return true;
  return false;
}

// Whether the block, or a block in it, is a list item that draws its
// marker outside its content: the marker has no room of its own, so kept
// at a full page's foot it would be drawn beside that page's last line.
bool draws_a_marker(const prepack::block& b) {
  if (const auto* li = std::get_if<bc::list_item>(&b.block_content))
    if (const auto* o = std::get_if<prepack::marker_alt::outside>(&li->value->marker); o && o->block) return true;
  if (const prepack::block_list* kids = children_of(b))
    for (const prepack::block& k : *kids)
      if (draws_a_marker(k)) return true;
  return false;
}

// Whether footnotes or floats wait for room on this page or a later one.
bool page_content_pending(const pack::accum& acc) {
  const auto waits = [](const auto& keyed) {
    return std::any_of(keyed->begin(), keyed->end(), [](const auto& k) { return !k.items.is_empty(); });
  };
  return !acc.page_footnotes.is_empty() || !acc.page_floats.is_empty() || waits(acc.column_footnotes) ||
         waits(acc.column_floats);
}

// A block that takes no room fits at the foot of a full area: nothing of
// it overflows. But a full area has no strip left, and nothing is packed
// without one, so such a block would open a page or column of its own.
// It is packed once more with a sliver of room below the foot and kept
// only when it took none of it: no height, the packing position where it
// was, the page's state as it was (nothing sent to the page; what waits
// there from before may be held anew, so the state is compared, not its
// handles), and no margin that a padding or border below could still
// apply, unless its margins run on into the foot of the page or column,
// which drops them. A named box is kept only where `last` says nothing
// follows it: a page of its own would hold nothing a reader could see.
// `last`: nothing of the flow follows the block, in its list or in any
// block around it as far as `content_follows` is passed down (not out of a
// cell, a flex item or a footnote body, which keep a named box going on),
// no column of an enclosing multi-column block follows, and no footnote or
// float waits for a later page.
std::optional<block::packed<block::block_res>> pack_taking_no_room(const context& cx, const prepack::block& b,
                                                                   const state& st, bool child_retry, bool last) {
  const areas::areas& a = st.areas;
  if (!a.available.empty() || std::abs(areas::container_height(a)) > fits::tolerance || (!last && names_a_place(b)))
    return std::nullopt;
  constexpr double sliver = 1;
  const areas::areas room = areas::set_bottom(a, a.container.bottom - sliver);
  block::packed<block::block_res> r =
      block::pack_child_block(cx.parent_used, cx.direction, cx.in_columns, bt::inflow_block{}, st.top_limit,
                              std::nullopt, b, st.pi, cx.bottom_gap, st.gap, room, child_retry);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (m == nullptr || !std::holds_alternative<block::all_packed<prepack::block>>(m->rest) || m->box.box_h != 0 ||
      r.areas.container.top < a.container.top || !unify_page_info(r.pi, st.pi))
    return std::nullopt;
  const bool eaten = std::holds_alternative<mc::margin_eater>(cx.bottom_gap);
  if (!eaten && mc::pending_margin(r.gap) > mc::pending_margin(st.gap)) return std::nullopt;
  // Looked for last: only a block that took no room is walked through.
  if (draws_a_marker(b)) return std::nullopt;
  r.areas = areas::set_bottom(std::move(r.areas), a.container.bottom);
  return r;
}

// The in-flow block in front of `here`; appends its entry, which takes
// `here` over (the block stays where the list's storage holds it). Returns
// whether the phase goes on, with the state for the next block. `tail`:
// `rest` behind the carried remainders.
bool pack_inflow_block(const context& cx, const block::pack_less& cookie, remain_list&& here,
                       const remain_list& rest, remain_list tail, state& st, std::vector<temp_blocks_res>& out,
                       std::vector<prepack::block>& carried) {
  const prepack::block& b = here.front();
  block::pack_less c = cookie;
  double raise = 0;
  if (c)
    if (const auto* s = std::get_if<lc::shrink_avail_by>(&*c)) {
      raise = s->amount;
      c.reset();
    }
  // Raised areas are made only for a block asked to end higher; the rest
  // read the state's own, which nothing changes until the block returns.
  std::optional<areas::areas> raised;
  if (raise != 0) raised = areas::shrink_bottom(st.areas, raise);
  const areas::areas& a = raised ? *raised : st.areas;
  // The break after the block reads only the blocks' styles, so it is
  // known before the block packs; without retries it says whether the
  // block's own cookie can ever be read.
  const css::box::page_break br = effective_break(cx.in_columns, b, rest);
  const bool child_retry = cx.may_retry || br == css::box::page_break::avoid;
  // A box that keeps out of floats packs its content in the room beside
  // them, which does not show the floats. Beside a float cut at the foot of
  // the area with its lines drawn down to it, page floats and footnotes
  // placed from in there would take their room from the bottom of a page
  // that has none left beside that float: its lines would be pushed off
  // the page or drawn over the footnotes. They wait for the page's own
  // placing, as beside a plain paragraph. The float may be one of this
  // list, one met in a paragraph before the box, or one inside a block
  // before the block that holds the box. Beside a float of this list
  // whose rest still has lines it waits too, though those lines may end
  // higher here: what it would place is not measured against the room
  // left below them.
  const bool beside_cut_lines =
      (st.pi.flags.pack_page_stuff || st.pi.flags.pack_column_stuff) && util::establishes_fc_any(b) &&
      areas::full_width_bottom_top(a) <= a.container.bottom &&
      (st.pi.flags.float_drawn_to_foot ||
       std::any_of(carried.begin(), carried.end(), [&](const prepack::block& f) {
         return css::style::queries::is_float(*f.block_style) &&
                block::remaining_inflow_content(st.pi, block::remaining<prepack::bcontent>{f.block_content}, false);
       }));
  std::optional<page_info> held_back;
  if (beside_cut_lines) {
    held_back = st.pi;
    held_back->flags.pack_page_stuff = held_back->flags.pack_column_stuff = false;
  }
  block::packed<block::block_res> r = block::pack_child_block(cx.parent_used, cx.direction, cx.in_columns,
                                                              bt::inflow_block{}, st.top_limit, c, b,
                                                              held_back ? *held_back : st.pi, cx.bottom_gap, st.gap,
                                                              a, child_retry);
  // The blocks after it place their material as before.
  if (held_back) {
    r.pi.flags.pack_page_stuff = st.pi.flags.pack_page_stuff;
    r.pi.flags.pack_column_stuff = st.pi.flags.pack_column_stuff;
  }
  if (std::holds_alternative<block::block_res_alt::none>(r.res) && !c && raise == 0) {
    // Only the last column of every multi-column block around it ends the
    // flow: an earlier one hands what is left to the next column of the
    // same page. A footnote or float still waiting goes on to a page after
    // this one, and the box goes on with it.
    const bool last = rest.empty() && carried.empty() && !st.pi.flags.content_follows &&
                      st.pi.flags.in_last_columns && !page_content_pending(*st.pi.accum);
    if (auto z = pack_taking_no_room(cx, b, st, child_retry, last)) r = std::move(*z);
  }
  if (std::holds_alternative<block::block_res_alt::none>(r.res)) return false;
  if (raise != 0) r.areas = areas::shrink_bottom(r.areas, -raise);
  if (auto* ps = std::get_if<block::block_res_alt::packed_page_stuff>(&r.res)) {
    state next{std::move(r.pi), std::move(r.areas), st.gap, st.top_limit};
    add_entry(out, tc::packed_page_stuff{}, css::box::page_break::auto_, next, behind_carried(ps->rest, rest, carried));
    return false;
  }
  // The result is taken apart here: its box, cookie and state move into
  // the entry and the state for the next block, copied once each.
  auto& m = std::get<block::block_res_alt::packed_main>(r.res);
  const double top = outer_top(m.box);
  state next{util::note_reduced_area(st.areas, r.areas, st.pi, std::move(r.pi)), std::move(r.areas), std::move(r.gap),
             top};
  if (auto* rem = std::get_if<block::remaining<prepack::block>>(&m.rest)) {
    add_entry(out, tc::packed_main{std::move(here), std::move(m.box), lc::blocks_have_rem{}, m.edges},
              css::box::page_break::auto_, next, behind_carried(rem->rest, rest, carried));
    st = std::move(next);
    if (std::holds_alternative<prepack::element_type_alt::overflowing>(rem->rest.block_type) && !rest.empty()) {
      carried.push_back(rem->rest);
      return true;
    }
    return false;
  }
  less_cookie k = std::move(std::get<block::all_packed<prepack::block>>(m.rest).cookie);
  add_entry(out, tc::packed_main{std::move(here), std::move(m.box), std::move(k), m.edges}, br, next,
            std::move(tail));
  st = std::move(next);
  return !is_forced(br) && !rest.empty();
}

// The forward phase from the first block of `todo`.
std::vector<temp_blocks_res> pack_forward(const context& cx, remain_list todo, state st,
                                          const block::pack_less& first_cookie) {
  // Room for the blocks a page mostly takes at once, so that the entries
  // are not moved as the list grows; a long list's own length would
  // reserve far more than one page fills.
  std::vector<temp_blocks_res> out;
  out.reserve(std::min<std::size_t>(todo.size(), 16));
  std::vector<prepack::block> carried;  // overflowing remainders, in front of every later entry
  block::pack_less cookie = first_cookie;
  while (!todo.empty()) {
    // The block is read in place: `here` keeps its storage while it is
    // packed, so no block is copied per step.
    remain_list here = std::move(todo);
    const prepack::block& b = here.front();
    todo = after(here);
    const remain_list& rest = todo;  // not changed again before the next step
    const css::style::style& s = *b.block_style;
    // Each step makes one entry, the last use of `tail`, which moves into it.
    remain_list tail = rest.with_front(carried);
    // What this list carries on (the rest of a float split at the foot)
    // follows its last block too.
    if (rest.empty()) st.pi.flags.content_follows_child = st.pi.flags.content_follows || !carried.empty();
    auto collected = [&](page_info pi) {
      st.pi = std::move(pi);
      add_entry(out, tc::collected_stuff{}, css::box::page_break::auto_, st, std::move(tail));
    };
    // Only the blocks recorded for later need a handle of their own.
    const auto hb = [&] { return prepack::shared<prepack::block>(b); };
    if (const auto* f = std::get_if<css::box::flow_static>(&s.flow); f && f->when == css::box::flow_when::current) {
      collected(page_stuff::add_static_flow_block(st.pi, f->name, hb()));
      continue;
    }
    if (const auto* rn = std::get_if<css::box::position_running>(&s.position)) {
      collected(page_stuff::add_static_flow_block(st.pi, rn->name, hb()));
      continue;
    }
    if (const auto* rg = std::get_if<css::box::float_placement_region>(&s.float_placement)) {
      collected(page_stuff::add_region_block(st.pi, rg->value, hb()));
      continue;
    }
    // A float recorded for the page or the column is placed at once where
    // the flags allow; placing it takes its room from the areas.
    auto recorded = [&](page_info pi, bool place, std::optional<std::int64_t> column_key) {
      if (place) {
        const auto& placer = stages::stages().place_floats;
        if (!placer) stages::not_built("placing page and column floats (page furniture)");
        if (auto placed = placer(pi, st.areas, column_key)) {
          st.pi = std::move(placed->first);
          st.areas = std::move(placed->second);
          add_entry(out, tc::packed_page_stuff{}, css::box::page_break::auto_, st, std::move(tail));
          return;
        }
      }
      collected(std::move(pi));
    };
    const bool unless_fit = css::style::float_modifier(s) == css::box::float_modifier::unless_fit;
    if (const auto pos = css::style::queries::page_top_bottom_float(s, st.pi.general->column_id.has_value());
        pos && !unless_fit) {
      recorded(add_page_float(st.pi, hb(), s, *pos, css::style::float_modifier(s), st.areas.container.top),
               st.pi.flags.pack_page_stuff, std::nullopt);
      continue;
    }
    if (const auto pos = css::style::queries::column_top_bottom_float(s);
        pos && !unless_fit && st.pi.general->column_id) {
      recorded(add_column_float(st.pi, *st.pi.general->column_id, hb(), s, *pos, css::style::float_modifier(s),
                                st.areas.container.top),
               st.pi.flags.pack_column_stuff, st.pi.general->column_id);
      continue;
    }
    if (css::box::is_absolutely_positioned(s.position)) {
      const double left = st.areas.container.left, right = st.areas.container.right;
      const double m = box_rules::margin_value(s.margin_top, right - left);
      const double y = st.areas.container.top - mc::pending_margin(mc::add_margin(st.gap, m)) + m;
      const static_pos::static_pos p = static_pos::block_static_pos(cx.direction, left, right, y);
      page_info pi = st.pi;
      accum acc = *pi.accum;
      acc.abs_blocks = rlist::snoc(acc.abs_blocks, abs_block{hb(), held<static_pos::static_pos>(
                                                                     std::make_shared<const static_pos::static_pos>(p))});
      pi.accum = accum_record(std::move(acc));
      collected(std::move(pi));
      continue;
    }
    if (css::style::queries::is_float(s)) {
      // Its entry never keeps its cookie: none is made.
      block::packed<block::block_res> r = block::pack_child_block(
          cx.parent_used, cx.direction, false, bt::float_block{}, st.top_limit, std::nullopt, b, st.pi,
          cx.bottom_gap, st.gap, st.areas, false);
      if (std::holds_alternative<block::block_res_alt::none>(r.res)) break;
      if (std::holds_alternative<block::block_res_alt::packed_page_stuff>(r.res))
        abort::abort("blocks module: float block: unexpected pack result 2.");
      auto& m = std::get<block::block_res_alt::packed_main>(r.res);
      const double y = outer_top(m.box);
      page_info pi_next = util::note_reduced_area(st.areas, r.areas, st.pi, std::move(r.pi));
      if (const auto& reserve = stages::stages().reserve_wide_float) pi_next = reserve(m.box, pi_next);
      if (auto* rem = std::get_if<block::remaining<prepack::block>>(&m.rest)) {
        state next{pi_next, r.areas, st.gap, y};
        add_entry(out, tc::packed_main{std::move(here), std::move(m.box), lc::no_break_avail{}, m.edges},
                  css::box::page_break::auto_, next, behind_carried(rem->rest, rest, carried));
        carried.push_back(rem->rest);
        st = std::move(next);
        continue;
      }
      const css::box::page_break br = effective_break(cx.in_columns, b, rest);
      state rec{pi_next, r.areas, r.gap, y};
      add_entry(out, tc::packed_main{std::move(here), std::move(m.box), lc::no_break_avail{}, m.edges}, br, rec,
                std::move(tail));
      st = state{std::move(pi_next), std::move(r.areas), st.gap, y};
      if (is_forced(br)) break;
      continue;
    }
    if (const auto* pf = std::get_if<css::box::float_placement_page>(&s.float_placement)) {
      // A page float that stays in place when it fits there whole, and
      // otherwise waits for the top or bottom of a page or column.
      block::packed<block::block_res> r =
          block::pack_child_block(cx.parent_used, cx.direction, false, bt::inflow_block{}, st.top_limit,
                                  std::nullopt, b, st.pi, cx.bottom_gap, st.gap, st.areas, false);
      auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
      if (m == nullptr || std::holds_alternative<block::remaining<prepack::block>>(m->rest)) {
        const auto id = st.pi.general->column_id;
        const double natural = st.areas.container.top;
        const css::box::float_modifier mod = css::style::float_modifier(s);
        collected(id && std::holds_alternative<css::box::float_reference_column>(css::style::float_reference(s))
                      ? add_column_float(st.pi, *id, hb(), s, pf->value, mod, natural)
                      : add_page_float(st.pi, hb(), s, pf->value, mod, natural));
        continue;
      }
      const css::box::page_break br = effective_break(cx.in_columns, b, rest);
      const double top = outer_top(m->box);
      state next{util::note_reduced_area(st.areas, r.areas, st.pi, std::move(r.pi)), std::move(r.areas),
                 std::move(r.gap), top};
      add_entry(out, tc::packed_main{std::move(here), std::move(m->box), lc::no_break_avail{}, m->edges}, br, next,
                std::move(tail));
      st = std::move(next);
      if (is_forced(br) || rest.empty()) break;
      continue;
    }
    if (!pack_inflow_block(cx, cookie, std::move(here), rest, std::move(tail), st, out, carried)) break;
    cookie.reset();
  }
  return out;
}

// ---- Making the result ----

using entries_ptr = std::shared_ptr<const std::vector<temp_blocks_res>>;

// The entries of a forward phase, newest first: their handle is made in
// the record pool, one small block a forward phase.
entries_ptr newest_first(std::vector<temp_blocks_res> l) {
  std::reverse(l.begin(), l.end());
  return prepack::make_record<const std::vector<temp_blocks_res>>(std::move(l));
}

bool counts_for_edges(const tc::packed_main& m) {
  const css::style::style& s = *m.original_block().block_style;
  if (css::style::queries::is_float(s)) return false;
  const mc::block_view v = mc::view_of(m.original_block());
  return !mc::only_out_of_flow_children(v) || mc::has_nonzero_height(*m.packed_box.box_used_style.ptr()) ||
         util::is_flex_or_table(v.kind) || css::style::force_fc(s) ||
         (v.kind == util::content_kind::blocks && css::style::queries::is_multicol(s));
}

// The result a choice hands back when no break is found: nothing packed,
// the state as the blocks came in.
block::packed<blocks_res> not_found(const start& before, bool& found) {
  found = false;
  return {blocks_res_alt::none{}, before.pi, before.gap, before.areas};
}

// `entries` newest first. `own`, when not empty, is the same entries, this
// call's to give up (no cookie keeps them): the boxes and the newest
// entry's state move into the result instead of being copied. `found`
// false when the entries make no result (the result then as not_found's):
// every return hands back `out` itself, built in the caller's storage.
block::packed<blocks_res> make_blocks_res(std::span<const temp_blocks_res> entries, less_cookie cookie,
                                          const start& before, bool& found, std::span<temp_blocks_res> own = {}) {
  const temp_blocks_res& newest = entries.front();
  // The edges are those of the oldest and the newest entry that count:
  // each end is searched from its own side and the newest no further than
  // the oldest, so an entry in between, which can change neither, is never
  // asked, and a single entry is asked once. They read the boxes, so they
  // are found before any box moves out.
  const auto counting = [](const temp_blocks_res& e) -> const tc::packed_main* {
    const auto* m = std::get_if<tc::packed_main>(&e.content);
    return m != nullptr && counts_for_edges(*m) ? m : nullptr;
  };
  std::optional<double> top, bottom;
  for (std::size_t oldest = entries.size(); oldest-- > 0;)
    if (const tc::packed_main* first = counting(entries[oldest])) {
      top = first->edges.first;
      bottom = first->edges.second;
      for (std::size_t i = 0; i < oldest; ++i)
        if (const tc::packed_main* last = counting(entries[i])) {
          bottom = last->edges.second;
          break;
        }
      break;
    }
  // The result keeps the list for as long as the page does: made at its size.
  std::vector<pack::box> boxes;
  boxes.reserve(static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const temp_blocks_res& e) {
    return std::holds_alternative<tc::packed_main>(e.content);
  })));
  std::optional<double> first_top;
  bool any_page_stuff = false;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const temp_blocks_res& e = entries[i];
    if (std::holds_alternative<tc::packed_page_stuff>(e.content)) any_page_stuff = true;
    const auto* m = std::get_if<tc::packed_main>(&e.content);
    if (m == nullptr) continue;
    if (own.empty()) boxes.push_back(m->packed_box);
    else boxes.push_back(std::move(std::get<tc::packed_main>(own[i].content).packed_box));
    if (!first_top && !css::style::queries::is_float(*m->original_block().block_style)) first_top = m->edges.first;
  }
  const block::top_bottom edges{top.value_or(first_top.value_or(before.areas.container.top)),
                                bottom.value_or(newest.areas_out.container.top)};
  const bool none = boxes.empty() && !newest.remain_blocks.empty() && !any_page_stuff;
  const bool take = !own.empty();
  block::packed<blocks_res> out =
      none   ? not_found(before, found)
      : take ? block::packed<blocks_res>{blocks_res_alt::none{}, std::move(own.front().page_info_out),
                                         std::move(own.front().gap_out), std::move(own.front().areas_out)}
             : block::packed<blocks_res>{blocks_res_alt::none{}, newest.page_info_out, newest.gap_out,
                                         newest.areas_out};
  if (none) return out;
  found = true;
  remain_list remain = take ? std::move(own.front().remain_blocks) : newest.remain_blocks;
  if (boxes.empty()) {
    if (remain.empty()) out.res = blocks_res_alt::packed_main{{}, {}, std::move(cookie), edges};
    else out.res = blocks_res_alt::packed_page_stuff{std::move(remain)};
    return out;
  }
  out.res.emplace<blocks_res_alt::packed_main>(std::move(boxes), std::move(remain), std::move(cookie), edges);
  return out;
}

// ---- The choice phase ----

// The entries a choice reads, newest first: shared with the cookies made
// from them, or, when no cookie will come back, this packing's own, to be
// given up to the result.
struct held_entries {
  entries_ptr shared;
  std::vector<temp_blocks_res> own;
  const std::vector<temp_blocks_res>& get() const { return shared ? *shared : own; }
  std::span<temp_blocks_res> mine() { return shared ? std::span<temp_blocks_res>{} : std::span(own); }
};

held_entries newest_first_held(const context& cx, std::vector<temp_blocks_res> l) {
  if (cx.may_retry) return {newest_first(std::move(l)), {}};
  std::reverse(l.begin(), l.end());
  return {nullptr, std::move(l)};
}

// `found` false when no break is found (the result then as not_found's).
// Every return is a result made where the caller keeps it.
block::packed<blocks_res> choose_break(const context& cx, held_entries held, bool retrying, const start& before,
                                       bool& found) {
  while (!held.get().empty()) {
    const std::vector<temp_blocks_res>& l = held.get();
    const std::span<temp_blocks_res> mine = held.mine();
    // Every return below is this cookie's last use: it moves into the result.
    less_cookie cookie = cx.may_retry ? less_cookie{lc::blocks{held.shared}} : less_cookie{lc::no_break_avail{}};
    if (!retrying && l.front().remain_blocks.empty()) return make_blocks_res(l, std::move(cookie), before, found, mine);
    std::vector<temp_blocks_res> passed;  // S, newest first
    bool restarted = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
      const temp_blocks_res& e = l[i];
      const auto* m = std::get_if<tc::packed_main>(&e.content);
      if (m == nullptr) {
        passed.push_back(e);
        continue;
      }
      if (e.break_after != css::box::page_break::avoid && !retrying) {
        // Mostly nothing was passed over: the held entries serve as they are.
        if (passed.empty())
          return make_blocks_res(std::span(l).subspan(i), std::move(cookie), before, found,
                                 mine.empty() ? mine : mine.subspan(i));
        std::vector<temp_blocks_res> res = std::move(passed);
        res.insert(res.end(), l.begin() + std::ptrdiff_t(i), l.end());
        return make_blocks_res(res, std::move(cookie), before, found, res);
      }
      const css::style::style& s = *m->original_block().block_style;
      const bool can_shorten =
          !std::holds_alternative<lc::no_break_avail>(m->cookie) &&
          (css::style::page_break_inside(s) != css::box::page_break::avoid ||
           std::holds_alternative<prepack::element_type_alt::remaining>(m->original_block().block_type));
      if (can_shorten) {
        state st =
            i + 1 < l.size() ? state{l[i + 1].page_info_out, l[i + 1].areas_out, l[i + 1].gap_out, {}} : before.copy();
        st.pi.flags.max_page_area = false;
        st.top_limit = outer_top(m->packed_box);
        less_cookie c = m->cookie;
        // A block that broke says only that it broke: it is asked, like
        // content that cannot compute an earlier break, to end higher.
        if (std::holds_alternative<lc::pack_less_not_yet_implemented>(c) ||
            std::holds_alternative<lc::blocks_have_rem>(c))
          c = lc::shrink_avail_by{e.areas_out.container.top + 12 - st.areas.container.bottom};
        // The blocks to pack again: E's block, then what followed it (its
        // remaining blocks without its own remainder when it broke).
        remain_list run_list = e.remain_blocks;
        if (std::holds_alternative<lc::blocks_have_rem>(m->cookie)) run_list = after(run_list);
        run_list = with_front(m->original_block(), run_list);
        const log::log& log = *st.pi.general->log.ptr();  // the job's own: outlives the state
        std::vector<temp_blocks_res> run = pack_forward(cx, run_list, std::move(st), block::pack_less{c});
        if (run.empty()) {
          passed.clear();
          retrying = false;
          continue;
        }
        std::reverse(run.begin(), run.end());
        const temp_blocks_res& first_new = run.back();
        const bool progress =
            areas::container_height(first_new.areas_out) >= areas::container_height(e.areas_out) + 0.5 ||
            e.remain_blocks.size() < first_new.remain_blocks.size();
        if (progress) {
          // The page material passed over belongs to the attempt being
          // replaced: its blocks come back through the new run's remaining
          // blocks, so keeping those entries would lose the remainder of
          // the shortened block.
          run.insert(run.end(), l.begin() + std::ptrdiff_t(i) + 1, l.end());
          if (cx.may_retry) held.shared = prepack::make_record<const std::vector<temp_blocks_res>>(std::move(run));
          else held = {nullptr, std::move(run)};
          retrying = false;
          restarted = true;
          break;
        }
        log::log_message(log, log::level::error, log::internal{}, "skipping unshortenable block");
      }
      passed.clear();
      retrying = false;
    }
    if (restarted) continue;
    for (const temp_blocks_res& p : passed)
      if (std::holds_alternative<tc::packed_page_stuff>(p.content))
        return make_blocks_res(passed, std::move(cookie), before, found, passed);
    if (before.pi.flags.max_page_area) return make_blocks_res(l, std::move(cookie), before, found, mine);
    return not_found(before, found);
  }
  return not_found(before, found);
}

}  // namespace

deep_break_scope::deep_break_scope(int walked) {
  after_memo& m = deep_afters();
  ++m.scopes;
  outer_ = m.keep_below;
  m.keep_below = std::min(outer_, std::max(walked, shallow_walk));
}
deep_break_scope::~deep_break_scope() {
  after_memo& m = deep_afters();
  m.keep_below = outer_;
  if (--m.scopes == 0) {
    m.kept = {};
    m.chain = {};
  }
}

std::int64_t deep_break_steps() { return deep_afters().deep_steps; }

css::box::page_break effective_break(bool in_columns, const prepack::block& b, const remain_list& rest) {
  break_::page_col_break v = break_after_of(b);
  if (const prepack::block* n = first_of(rest)) v = break_::join_breaks(in_columns, v, break_before_of(*n));
  return break_::effective_break(in_columns, v);
}

block::packed<blocks_res> pack_blocks(const used_style_ptr& parent_used, css::box::direction direction,
                                      bool in_columns, std::optional<double> top_limit, const block::pack_less& cookie,
                                      const remain_list& list, const page_info& pi, const mc::gap& bottom_gap,
                                      const mc::gap& gap, const areas::areas& a, bool may_retry, bool drop_unfit) {
  const context cx{parent_used, direction, in_columns, bottom_gap, may_retry};
  const start before{pi, a, gap, top_limit};
  const block::top_bottom at_top{a.container.top, a.container.top};
  auto empty = [&] {
    return block::packed<blocks_res>{blocks_res_alt::packed_main{{}, {}, lc::no_break_avail{}, at_top}, pi, gap, a};
  };
  // Every return hands back `r` itself, built in the caller's storage: a
  // choice that finds no break leaves it as the blocks came in, which is
  // also this packing's result when the page is not a whole one.
  bool found = true;
  block::packed<blocks_res> r =
      list.empty() ? empty()
      : cookie     ? choose_break(cx, {block::blocks_entries(*cookie), {}}, true, before, found)
                   : choose_break(cx, newest_first_held(cx, pack_forward(cx, list, before.copy(), std::nullopt)),
                                  false, before, found);
  if (found || !pi.flags.max_page_area || !drop_unfit || pi.flags.refuse_unfit) return r;
  // Nothing fits even on an empty page: drop blocks from the front.
  for (remain_list rest = after(list);; rest = after(rest)) {
    util::report_dropped_block(pi);
    if (rest.empty()) {
      r = empty();
      return r;
    }
    r = choose_break(cx, newest_first_held(cx, pack_forward(cx, rest, before.copy(), std::nullopt)), false, before,
                     found);
    if (found) return r;
  }
}

}  // namespace zelvar::pack::blocks
