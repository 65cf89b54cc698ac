#include "pack/paginator/pagn_state.h"

#include <type_traits>
#include <utility>

#include "base/abort.h"

namespace zelvar::pack::pagn_state {

namespace {

namespace sp = spread_state;
namespace arc = search_arc_alt;

// Queued paths this far behind the furthest page are not followed.
constexpr std::int64_t window_pages = 16;

const pagn_state& shared_initial() {
  static const pagn_state s{};
  return s;
}

// The closed set with `node` added; in place when no other state shares it.
std::shared_ptr<const closed_set> close_node(std::shared_ptr<const closed_set> closed, search_node node) {
  if (closed.use_count() == 1) {
    std::const_pointer_cast<closed_set>(closed)->insert(node);
    return closed;
  }
  auto copy = std::make_shared<closed_set>(*closed);
  copy->insert(node);
  return copy;
}

step_result accept(const path& x, pagn_state next) {
  next.cost = x.lb_fragmn_cost;
  next.node = x.node;
  return std::visit(
      [&](const auto& a) -> step_result {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, arc::advance>) {
          next.spread = sp::spread_state_alt::init{};
          return {pagn_types::pack_dest_alt::advance{a.outputs}, x.pages, std::move(next)};
        } else {
          // The queue penalty only ranked the alternative; the path goes on
          // with the cost it had before that page.
          next.spread = sp::spread_state_alt::shorter_alt{a.gap};
          next.cost = a.cost;
          return {pagn_types::pack_dest_alt::backtrack{a.inputs}, x.pages, std::move(next)};
        }
      },
      x.arc);
}

// The candidate loop. `s` holds the queue as left by taking x out, the
// closed set as at the start of the step, and the furthest record.
step_result candidates(path x, pagn_state s) {
  const furthest f0 = *s.furthest;
  const priority_queue after_first = s.queue;
  furthest f = f0;
  for (;;) {
    const std::int64_t l = path_page_num(x);
    bool open = false;
    if (l > f.page_num && std::holds_alternative<arc::advance>(x.arc)) {
      f = furthest{l, x};
      open = true;
    } else if (l >= f.page_num - window_pages) {
      open = true;
    }
    if (open && !s.closed->contains(x.node)) {
      s.closed = close_node(std::move(s.closed), x.node);
      s.furthest = f;
      return accept(x, std::move(s));
    }
    auto next = checked_heap::remove_least(s.queue);
    if (!next) {
      // Nothing queued is acceptable: resume from the furthest advance path,
      // which only ever holds an advance arc.
      s.queue = after_first;
      s.furthest = f0;
      return accept(f0.path, std::move(s));
    }
    x = std::move(next->first);
    s.queue = std::move(next->second);
  }
}

}  // namespace

pagn_state initial_state() { return shared_initial(); }

std::int64_t path_page_num(const path& p) {
  if (const auto* a = std::get_if<arc::advance>(&p.arc)) return a->outputs->output_page_info.general->pdf_page_num + 1;
  return std::get<arc::backtrack_shorter>(p.arc).inputs->input_page_info.general->pdf_page_num;
}

pagn_types::goal_gap page_goal(const pagn_state& s) { return sp::page_goal(s.spread); }

std::int64_t packing_budget(std::int64_t document_page_num) { return 4 * document_page_num + 64; }

step_result search_step(const page_step& page, pagn_state s) {
  ++s.packings;
  const std::int64_t doc_page = page.inputs->input_page_info.general->document_page_num;
  if (s.packings > packing_budget(doc_page)) {
    // Out of budget: keep what the spread logic holds and go on from here,
    // as a plain page would.
    if (const auto* v = std::get_if<sp::spread_state_alt::do_verso_shorter>(&s.spread)) {
      // The verso was being packed again; the spread as first packed stands.
      step_result r{pagn_types::pack_dest_alt::advance{v->recto_outputs},
                    rlist::snoc(rlist::snoc(page.pages, v->spread.first), v->spread.second), std::move(s)};
      r.state.cost += v->spread_cost;
      r.state.node = v->recto_node;
      r.state.spread = sp::spread_state_alt::init{};
      return r;
    }
    page_list ps = rlist::snoc(sp::flush_pending(s.spread, page.pages), page.page);
    s.cost += page.cost;
    s.node = sp::next_node(s.node, page.line_height, page.used_height);
    s.spread = sp::spread_state_alt::init{};
    return {pagn_types::pack_dest_alt::advance{page.outputs}, std::move(ps), std::move(s)};
  }

  const sp::step_result sr = sp::spread_step({page.inputs, s.spread, page.page, page.outputs, page.gap,
                                              page.line_height, page.used_height, page.cost, page.pages, s.cost,
                                              s.node});
  if (const auto* in = std::get_if<sp::opt_dest_alt::internal>(&sr.verdict)) {
    s.spread = in->next;
    s.cost = sr.cost;
    s.node = sr.node;
    return {in->dest, sr.pages, std::move(s)};
  }
  if (const auto* enq = std::get_if<sp::opt_dest_alt::enqueue>(&sr.verdict)) {
    if (enq->alt) {
      const sp::alt_arc& a = *enq->alt;
      s.queue = checked_heap::insert(
          path{a.cost + sp::spread_penalty(), a.node, arc::backtrack_shorter{a.gap, a.inputs, a.cost}, a.pages},
          s.queue);
    }
    path n{sr.cost, sr.node, arc::advance{enq->outputs}, sr.pages};
    if (!s.furthest) s.furthest = furthest{path_page_num(n), n};
    auto [x, q] = checked_heap::insert_remove_least(std::move(n), s.queue);
    s.queue = std::move(q);
    return candidates(std::move(x), std::move(s));
  }
  // A dead end. With nothing queued the furthest path is where the search
  // resumes, as when every queued path is rejected.
  auto next = checked_heap::remove_least(s.queue);
  if (!next && !s.furthest) abort::abort("empty heap");
  if (!s.furthest) abort::abort("L6480");
  if (!next) {
    const path f = s.furthest->path;
    return accept(f, std::move(s));
  }
  s.queue = std::move(next->second);
  return candidates(std::move(next->first), std::move(s));
}

page_list flush_pending(const pagn_state& s, const page_list& p) { return sp::flush_pending(s.spread, p); }

void check_plain_state(const pagn_state& s, const std::optional<range_arith::range>& gap) {
  if (!std::holds_alternative<sp::spread_state_alt::init>(s.spread) || gap) abort::abort("L9882");
}

}  // namespace zelvar::pack::pagn_state
