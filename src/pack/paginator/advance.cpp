#include "pack/paginator/advance.h"

#include <algorithm>
#include <string>

#include "base/abort.h"
#include "log/log.h"
#include "prepack/page_sec.h"

namespace zelvar::pack {
namespace {

// Whether the footnote is met for the first time, rather than continued.
bool unstarted(const footnote_thing& f) {
  if (const auto* b = std::get_if<footnote_thing_alt::block_footnote>(&f)) {
    const prepack::element_type& t = b->block->block_type;
    return std::holds_alternative<prepack::element_type_alt::original>(t) ||
           std::holds_alternative<prepack::element_type_alt::original_frag>(t) ||
           std::holds_alternative<prepack::element_type_alt::repeating>(t);
  }
  const auto& parts = *std::get<footnote_thing_alt::inline_footnote>(f).items;
  return !parts.empty() && std::holds_alternative<inline_footnote_alt::span>(parts.front());
}

template <class V>
std::vector<std::pair<std::string, V>> carry_newest(const std::vector<std::pair<std::string, V>>& carried,
                                                    std::vector<std::pair<std::string, V>> newest) {
  const std::size_t renewed = newest.size();
  for (const auto& entry : carried) {
    const auto end = newest.begin() + static_cast<std::ptrdiff_t>(renewed);
    if (std::find_if(newest.begin(), end, [&](const auto& n) { return n.first == entry.first; }) == end)
      newest.push_back(entry);
  }
  return newest;
}

// The carried values with the newest of each name's values on the page in
// front, in the page's order; names without one are left out. The page's
// lists hold the most recent value first. Setting from the back leaves the
// page's first name in front; the carried names that took no value keep
// their order behind, and only the renewed names cost anything.
template <class V>
prepack::recent_map<V> carry_newest(const prepack::recent_map<V>& carried,
                                    const std::vector<std::pair<std::string, std::vector<V>>>& on_page) {
  prepack::recent_map<V> out = carried;
  for (auto it = on_page.rbegin(); it != on_page.rend(); ++it)
    if (!it->second.empty()) out = out.set_front(it->first, it->second.front());
  return out;
}

}  // namespace

prev_page_values next_prev_page_values(const prev_page_values& carried, const accum& page_accum,
                                       const prepack::page_cvalues& counters, const prepack::page_tvalues& strings) {
  std::vector<std::pair<std::string, static_flow_entry>> flows;
  for (const auto& flow : *page_accum.static_flows)
    if (!flow.items.is_empty()) flows.emplace_back(flow.name, rlist::to_list(flow.items).back());
  prev_page_values out;
  out.prev_flows = carry_newest(*carried.prev_flows, std::move(flows));
  out.prev_cvalues = carry_newest(carried.prev_cvalues, counters);
  out.prev_tvalues = carry_newest(carried.prev_tvalues, strings);
  out.prev_first_page = false;
  out.prev_strings_mark = carried.prev_strings_mark;
  return out;
}

bool tail_empty(const block_tail& t) { return tail_size(t) == 0; }

std::int64_t tail_size(const block_tail& t) {
  const auto own = static_cast<std::int64_t>(t.list->size());
  return static_cast<std::int64_t>(t.front->size()) + std::max<std::int64_t>(0, own - t.from);
}

const prepack::block* tail_first(const block_tail& t) {
  if (!t.front->empty()) return &t.front->front();
  if (t.from < static_cast<std::int64_t>(t.list->size())) return &(*t.list)[static_cast<std::size_t>(t.from)];
  return nullptr;
}

prepack::blocks tail_blocks(const block_tail& t) {
  if (t.front->empty() && t.from == 0) return t.list;
  std::vector<prepack::block> out(t.front->begin(), t.front->end());
  if (t.from < static_cast<std::int64_t>(t.list->size()))
    out.insert(out.end(), t.list->begin() + t.from, t.list->end());
  return out;
}

prepack::targets::target_page_nums pass_target_page_nums(const misc_accum& m) {
  prepack::targets::target_page_nums out;
  for (const auto& page : rlist::to_list(m.target_page_nums))
    for (const auto& [name, where] : page->tpn) out.tpn.try_emplace(name, where);
  return out;
}

sections::sections(const std::vector<section>& in_order) {
  for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) *this = with_front(*it);
}

const section& sections::front() const {
  const cell* c = rlist::last(cells_);
  if (!c) abort::abort("sections::front: no section");
  return c->s;
}

sections sections::rest() const {
  sections out;
  out.cells_ = rlist::drop_last(cells_);
  return out;
}

sections::reach sections::reach_from_front() const {
  const cell* c = rlist::last(cells_);
  return c ? c->r : reach{};
}

sections sections::with_front(section s) const {
  reach r = reach_from_front();
  const auto further = [](std::int64_t& d) {
    if (d != reach::none) ++d;
  };
  further(r.either);
  further(r.left);
  further(r.right);
  const css::box::float_defer_page& d = desc_of(s).sec_defer_page;
  if (d.count <= 0) {
    switch (d.side) {
      case css::box::float_defer_side::either: r.either = 0; break;
      case css::box::float_defer_side::left: r.left = 0; break;
      case css::box::float_defer_side::right: r.right = 0; break;
    }
  }
  sections out;
  out.cells_ = rlist::snoc(cells_, cell{std::move(s), r});
  return out;
}

std::vector<section> sections::to_vector() const {
  std::vector<section> out;
  for (sections at = *this; !at.empty(); at = at.rest()) out.push_back(at.front());
  return out;
}

const prepack::page_desc& desc_of(const section& s) {
  static const prepack::page_desc none{};
  return s.desc ? *s.desc.ptr() : none;
}

section with_desc(const section& s, prepack::page_desc d) {
  return {prepack::opaque<prepack::page_desc>::make(std::make_shared<const prepack::page_desc>(std::move(d))),
          s.blocks};
}

namespace {

thread_local std::int64_t heap_cells_visited = 0;

using heap = deferred_sections::heap;
using waiting = deferred_sections::waiting;

bool before(const waiting& a, const waiting& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; }

// Leftist heaps: the path from the root down its right-hand children is
// short, and merging walks only those paths, copying the cells on them.
heap merge(const heap& a, const heap& b) {
  if (a->rank == 0) return b;
  if (b->rank == 0) return a;
  ++heap_cells_visited;
  const heap& top = before(b->w, a->w) ? b : a;
  const heap& other = before(b->w, a->w) ? a : b;
  heap merged = merge(top->right, other);
  deferred_sections::node n{0, top->w, top->left, std::move(merged)};
  if (n.left->rank < n.right->rank) std::swap(n.left, n.right);
  n.rank = n.right->rank + 1;
  return heap(std::move(n));
}

std::int64_t due_after(std::int64_t since, std::int64_t count) {
  return count > INT64_MAX - since ? INT64_MAX : since + count;
}

// The settings with the count that the pages passed since have left.
section counted_down(const waiting& w, std::int64_t passed) {
  if (passed == w.since) return w.s;
  prepack::page_desc d = desc_of(w.s);
  // max(0, count - gone), written so that no count, however low, overflows.
  const std::int64_t gone = passed - w.since, count = d.sec_defer_page.count;
  d.sec_defer_page.count = count > gone ? count - gone : 0;
  return with_desc(w.s, std::move(d));
}

}  // namespace

deferred_sections deferred_sections::with_newest(section s) const {
  using side = css::box::float_defer_side;
  const css::box::float_defer_page& d = desc_of(s).sec_defer_page;
  const int at = d.side == side::left ? 1 : d.side == side::right ? 2 : 0;
  state st = *s_;
  const waiting w{std::move(s), st.passed, due_after(st.passed, d.count), st.next_seq};
  st.heaps[at] = merge(st.heaps[at], heap(node{1, w, {}, {}}));
  ++st.next_seq;
  ++st.size;
  deferred_sections out;
  out.s_ = prepack::shared<state>(std::move(st));
  return out;
}

std::pair<std::vector<section>, deferred_sections> deferred_sections::pass_page(bool right) const {
  state st = *s_;
  ++st.passed;
  std::vector<waiting> due;
  for (heap* side : {&st.heaps[0], right ? &st.heaps[2] : &st.heaps[1]})
    for (heap& h = *side; h->rank != 0 && h->w.due <= st.passed;) {
      ++heap_cells_visited;
      due.push_back(h->w);
      h = merge(h->left, h->right);
    }
  st.size -= static_cast<std::int64_t>(due.size());
  std::sort(due.begin(), due.end(), [](const waiting& a, const waiting& b) { return a.seq < b.seq; });
  std::vector<section> back;
  back.reserve(due.size());
  for (const waiting& w : due) {
    prepack::page_desc d = desc_of(w.s);
    d.sec_defer_page.count = 0;
    back.push_back(with_desc(w.s, std::move(d)));
  }
  deferred_sections out;
  out.s_ = prepack::shared<state>(std::move(st));
  return {std::move(back), std::move(out)};
}

namespace {

// Visits every section waiting in the heaps until `stop` says so; whether
// it did.
template <class Stop>
bool any_waiting(const heap (&heaps)[3], Stop stop) {
  std::vector<const deferred_sections::node*> todo;
  for (const heap& h : heaps)
    if (h->rank != 0) todo.push_back(&*h);
  while (!todo.empty()) {
    const deferred_sections::node* n = todo.back();
    todo.pop_back();
    ++heap_cells_visited;
    if (stop(n->w)) return true;
    for (const heap* c : {&n->left, &n->right})
      if ((*c)->rank != 0) todo.push_back(&**c);
  }
  return false;
}

}  // namespace

std::vector<section> deferred_sections::to_vector() const {
  std::vector<const waiting*> all;
  any_waiting(s_->heaps, [&all](const waiting& w) {
    all.push_back(&w);
    return false;
  });
  std::sort(all.begin(), all.end(), [](const waiting* a, const waiting* b) { return a->seq > b->seq; });
  std::vector<section> out;
  out.reserve(all.size());
  for (const waiting* w : all) out.push_back(counted_down(*w, s_->passed));
  return out;
}

bool deferred_sections::counting_down() const {
  return any_waiting(s_->heaps, [passed = s_->passed](const waiting& w) { return w.due > passed; });
}

bool operator==(const deferred_sections& a, const deferred_sections& b) {
  // A page's inputs mostly share the list of the page before: no walk then.
  if (a.s_.same(b.s_)) return true;
  if (a.s_->size != b.s_->size) return false;
  return a.to_vector() == b.to_vector();
}

std::weak_ordering operator<=>(const deferred_sections& a, const deferred_sections& b) {
  if (a.s_.same(b.s_)) return std::weak_ordering::equivalent;
  return sections(a.to_vector()) <=> sections(b.to_vector());
}

std::int64_t deferred_sections::cells_visited() { return heap_cells_visited; }

std::pair<sections, deferred_sections> release_deferred_sections(bool next_page_is_right,
                                                                 const deferred_sections& deferred,
                                                                 const sections& secs) {
  if (deferred.empty()) return {secs, deferred};
  auto [back, still] = deferred.pass_page(next_page_is_right);
  // Putting each section in front in turn, the newest first, gives them
  // back in document order.
  sections out = secs;
  for (auto it = back.rbegin(); it != back.rend(); ++it) out = out.with_front(std::move(*it));
  return {std::move(out), std::move(still)};
}

std::pair<sections, deferred_sections> defer_leading_sections(std::optional<page_side> side, const sections& secs,
                                                              const deferred_sections& deferred) {
  // A section waits when it has pages to wait, or a side other than this
  // page's (with no side known, any side). The leading ones that wait end
  // at the first that takes the page as it is.
  const sections::reach r = secs.reach_from_front();
  std::int64_t waiting_run = r.either;
  if (side == page_side::left) waiting_run = std::min(waiting_run, r.left);
  if (side == page_side::right) waiting_run = std::min(waiting_run, r.right);
  // None waits, or every one would: nothing moves, and the rest stays shared.
  if (waiting_run == 0 || waiting_run == sections::reach::none) return {secs, deferred};
  sections stay = secs;
  deferred_sections waiting = deferred;
  for (std::int64_t i = 0; i < waiting_run; ++i) {
    waiting = waiting.with_newest(stay.front());
    stay = stay.rest();
  }
  return {std::move(stay), std::move(waiting)};
}

void warn_unplaced_footnotes(const page_info& pi) {
  // Pending lists grow at their end: the head is the oldest footnote. The
  // page's list and its columns' are read where they lie, every page.
  const auto waits = [](const pending_list<footnote_thing>& list) {
    const std::optional<footnote_thing> head = rlist::first(list);
    return head && unstarted(*head);
  };
  const auto& columns = *pi.accum->column_footnotes;
  if (!waits(pi.accum->page_footnotes) &&
      std::none_of(columns.begin(), columns.end(), [&](const auto& c) { return waits(c.items); }))
    return;
  if (const auto& g = pi.general->log.ptr())
    log::warning(*g, log::internal{}, "cannot fit footnote(s) on page " + std::to_string(pi.general->pdf_page_num));
}

}  // namespace zelvar::pack
