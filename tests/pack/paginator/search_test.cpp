// The spread logic and the page-break search against scripted pages: each
// page is a distinct handle, its inputs and outputs carry only the page
// numbers the search reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/abort.h"
#include "pack/paginator/pagn_state.h"

namespace zelvar::pack {
namespace {

namespace sp = spread_state;
namespace ps = pagn_state;
using range_arith::range;

page_info info_at(std::int64_t pdf_page) {
  general g;
  g.pdf_page_num = pdf_page;
  g.document_page_num = pdf_page;
  page_info pi;
  pi.general = std::move(g);
  return pi;
}
// Inputs of the page numbered n (the first page on the right: odd pages are
// rectos, even ones versos).
shared<page_inputs> inputs(std::int64_t n) {
  page_inputs in;
  in.input_page_info = info_at(n);
  return in;
}
shared<page_outputs> outputs(std::int64_t n) {
  page_outputs out;
  out.output_page_info = info_at(n);
  return out;
}
sp::page_pair page_no(int n) {
  annotated_packed_page p;
  p.page = plain_page(n, 1);  // the width tells pages apart
  return p;
}
std::vector<int> numbers(const sp::page_list& pages) {
  std::vector<int> out;
  for (const auto& p : rlist::to_list(pages)) out.push_back(static_cast<int>(p->page.paper_areas.pa_real_media_box.right));
  return out;
}

sp::step_input step(std::int64_t n, sp::spread_state state, std::optional<range> gap, double h = 12, double u = 120,
                    double c = 1) {
  sp::step_input in;
  in.inputs = inputs(n);
  in.state = std::move(state);
  in.page = page_no(static_cast<int>(n));
  in.outputs = outputs(n);
  in.gap = gap;
  in.line_height = h;
  in.used_height = u;
  in.cost = c;
  in.path_cost = 100;
  in.node = 20;
  return in;
}

template <class T>
const T& verdict(const sp::step_result& r) {
  const T* v = std::get_if<T>(&r.verdict);
  if (!v) throw std::runtime_error("unexpected verdict " + std::to_string(r.verdict.index()));
  return *v;
}

TEST(SpreadState, CostWordsAndNodes) {
  EXPECT_EQ(sp::spread_penalty(), 32.0);
  EXPECT_EQ(sp::gap_mismatch_weight(), 1024.0);
  EXPECT_EQ(sp::node_text(7), "3Sh");
  EXPECT_EQ(sp::node_text(6), "3Fl");
  // h = 4 is below the smallest line unit 6: an eighth of a unit advances.
  EXPECT_EQ(sp::next_node(4, 4, 0.75), 6);
  EXPECT_EQ(sp::next_node(4, 4, 0.7499), 4);
  EXPECT_EQ(sp::next_node(5, 100, 720), 2 * (2 + 10));  // Z = 72; the short flag drops
  EXPECT_THROW(sp::next_node(0, 12, std::nan("")), abort::program_error);
}

TEST(SpreadState, PenaltyCurvesAndMismatch) {
  const double z = 12, p = 32;
  EXPECT_EQ(sp::big_gap_penalty(z, 1.875 * z), 0);
  EXPECT_NEAR(sp::big_gap_penalty(z, 1.875 * z + 1e-9), 4 * p * (1 - 0.5 * 0.4166666 * 0.4166666), 1e-3);
  EXPECT_EQ(sp::big_gap_penalty(z, 2.5 * z), 4 * p);
  EXPECT_EQ(sp::recto_gap_penalty({9, 9}, z), 0);                   // 0.75 Z
  EXPECT_EQ(sp::recto_gap_penalty({12, 20}, z), 0.625 * p * 0.5);   // Z: half way
  EXPECT_EQ(sp::recto_gap_penalty({18, 18}, z), 0.625 * p);         // 1.5 Z
  // Disjoint gaps: d is their distance, the shared gap the lower one's top.
  const auto [d, m] = sp::gap_mismatch({2, 4}, range{10, 16}, z);
  EXPECT_EQ(d, 6);
  EXPECT_EQ(m, 1024 * 0.5);  // q = 0.5 on the s-curve, shared gap 4 below 0.9 Z
  // Far apart: the weight in full plus the pen of a shared gap over 1.9 Z.
  EXPECT_EQ(sp::gap_mismatch({30, 30}, range{60, 60}, z).second, 1024 * 2.5 + 4 * p);
  EXPECT_EQ(sp::gap_mismatch({12, 12}, std::nullopt, z), (std::pair<double, double>{0, p}));
}

TEST(SpreadState, Transitions) {
  using namespace sp::spread_state_alt;
  // init: no gap continues at once.
  auto r = sp::spread_step(step(1, init{}, std::nullopt));
  EXPECT_TRUE(std::holds_alternative<init>(verdict<sp::opt_dest_alt::internal>(r).next));
  EXPECT_EQ(r.cost, 101);
  EXPECT_EQ(r.node, 2 * (10 + 10));
  // init, big gap: queued with the big-gap penalty, no alternative.
  r = sp::spread_step(step(1, init{}, range{30, 40}));
  EXPECT_FALSE(verdict<sp::opt_dest_alt::enqueue>(r).alt);
  EXPECT_EQ(r.cost, 101 + sp::big_gap_penalty(12, 30));
  // A verso with a small gap is held; the recto aims at its gap.
  r = sp::spread_step(step(2, init{}, range{3, 5}));
  const auto& held = std::get<do_full_recto>(verdict<sp::opt_dest_alt::internal>(r).next);
  EXPECT_EQ(held.verso_node, 21);
  EXPECT_TRUE(numbers(r.pages).empty());
  EXPECT_EQ(r.cost, 100);
  EXPECT_EQ(sp::page_goal(held), pagn_types::goal_gap(pagn_types::goal_gap_alt::near{{3, 5}}));
  // A lone recto with a small gap gets the shorter alternative.
  r = sp::spread_step(step(3, init{}, range{10, 10}));
  const auto& alt = verdict<sp::opt_dest_alt::enqueue>(r).alt;
  ASSERT_TRUE(alt);
  EXPECT_EQ(alt->node, 21);
  EXPECT_EQ(alt->cost, 100);
  EXPECT_EQ(r.cost, 101 + sp::recto_gap_penalty({10, 10}, 12));
  EXPECT_GT(sp::recto_gap_penalty({10, 10}, 12), 0);

  // The recto after the held verso: h = 12 asks for a difference of 10.8,
  // so one of 8 keeps the spread and queues the verso's shorter
  // alternative; one of 12 packs the verso again.
  const do_full_recto dfr{inputs(2), 21, page_no(2), 2, {3, 5}};
  r = sp::spread_step(step(3, dfr, range{13, 13}));
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{2, 3}));
  EXPECT_EQ(verdict<sp::opt_dest_alt::enqueue>(r).alt->node, 21);
  r = sp::spread_step(step(3, dfr, range{17, 17}));
  const auto& back = verdict<sp::opt_dest_alt::internal>(r);
  EXPECT_TRUE(std::holds_alternative<pagn_types::pack_dest_alt::backtrack>(back.dest));
  const do_verso_shorter vs = std::get<do_verso_shorter>(back.next);  // r is reused below
  EXPECT_EQ(r.node, 21);
  EXPECT_EQ(sp::page_goal(vs), pagn_types::goal_gap(pagn_types::goal_gap_alt::ge{12}));
  // ... unless the recto's own gap is huge: above max(3.5 h, 50) it stays.
  r = sp::spread_step(step(3, dfr, range{17, 51}));
  EXPECT_TRUE(std::holds_alternative<sp::opt_dest_alt::enqueue>(r.verdict));

  // The shorter verso without a gap is taken alone; one far above the first
  // recto's gap is dropped for the spread as first packed.
  r = sp::spread_step(step(2, vs, std::nullopt));
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{2}));
  r = sp::spread_step(step(2, vs, range{30, 30}));
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{2, 3}));
  EXPECT_EQ(r.cost, 100 + vs.spread_cost);
  EXPECT_THROW(sp::flush_pending(vs, {}), abort::program_error);

  // The recto after the shorter verso: equal costs restore the first spread.
  const do_short_recto dsr{{page_no(2), page_no(3)}, 5, outputs(3), 40, page_no(22), 4, {2, 2}};
  r = sp::spread_step(step(3, dsr, range{2, 2}, 12, 120, 1));  // 1 + 4 + 0 >= 5
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{2, 3}));
  EXPECT_EQ(r.node, 40);
  r = sp::spread_step(step(3, dsr, range{2, 2}, 12, 120, 0.5));
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{22, 3}));

  // A strict recto after a shorter verso is abandoned when the gaps differ.
  r = sp::spread_step(step(3, final_recto{true, {2, 2}}, range{10, 10}));
  EXPECT_TRUE(std::holds_alternative<sp::opt_dest_alt::enqueue>(r.verdict));  // 8 < 10.8
  r = sp::spread_step(step(3, final_recto{true, {2, 2}}, range{14, 14}));
  EXPECT_TRUE(std::holds_alternative<sp::opt_dest_alt::dead_end>(r.verdict));
  r = sp::spread_step(step(3, shorter_alt{{2, 2}}, range{23, 23}));  // T19 = 22.8
  EXPECT_TRUE(std::holds_alternative<sp::opt_dest_alt::dead_end>(r.verdict));
}

// A queued path whose page would be packed next at page n.
ps::path advance_path(double cost, std::int64_t node, std::int64_t next_page, std::vector<int> pages = {}) {
  sp::page_list p;
  for (int x : pages) p = rlist::snoc(p, page_no(x));
  return {cost, node, ps::search_arc_alt::advance{outputs(next_page - 1)}, p};
}

ps::page_step lone_page(std::int64_t n, std::optional<range> gap, double cost = 1) {
  return {inputs(n), page_no(static_cast<int>(n)), outputs(n), gap, {}, 12, 120, cost};
}

TEST(PaginationSearch, WindowClosedSetAndTies) {
  // A big-gap page is enqueued; the queue holds cheaper paths of a page
  // number exactly 16 and 17 below the furthest one.
  auto with_queue = [](std::vector<ps::path> queued, std::int64_t furthest_page) {
    ps::pagn_state s = ps::initial_state();
    for (auto& p : queued) s.queue = checked_heap::insert(p, s.queue);
    s.furthest = ps::furthest{furthest_page, advance_path(0, 999, furthest_page)};
    return s;
  };
  // 16 behind: followed; 17 behind: dropped, and the new page's path wins.
  auto s = with_queue({advance_path(1, 2, 4)}, 20);
  auto r = ps::search_step(lone_page(40, range{30, 30}), s);
  EXPECT_EQ(r.state.node, 2);
  s = with_queue({advance_path(1, 2, 3)}, 20);
  r = ps::search_step(lone_page(40, range{30, 30}), s);
  EXPECT_EQ(r.state.node, 20);
  EXPECT_EQ(r.state.furthest->page_num, 41);

  // A closed node is dropped even when cheapest.
  s = with_queue({advance_path(1, 4, 30)}, 30);
  s.closed = std::make_shared<const ps::closed_set>(ps::closed_set{4});
  r = ps::search_step(lone_page(40, range{30, 30}), s);
  EXPECT_NE(r.state.node, 4);
  EXPECT_TRUE(r.state.closed->contains(r.state.node));

  // Equal cost: the new path is followed, the queued one stays.
  ps::pagn_state plain = ps::initial_state();
  const ps::page_step pg = lone_page(40, range{30, 30}, 0);
  const double new_cost = sp::big_gap_penalty(12, 30);
  plain.queue = checked_heap::insert(advance_path(new_cost, 8, 40), plain.queue);
  r = ps::search_step(pg, plain);
  EXPECT_EQ(r.state.cost, new_cost);
  EXPECT_NE(r.state.node, 8);
  EXPECT_EQ(r.state.queue.size(), 1);
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{40}));
}

TEST(PaginationSearch, AlternativesAndDeadEnds) {
  // A lone recto with a gap of 10.5 pays 2.5 and queues its shorter
  // alternative at c0 + P = 32, below the page's 40 + 2.5: the alternative
  // is followed at once, with its saved cost, not its queue key.
  ps::pagn_state s = ps::initial_state();
  auto r = ps::search_step(lone_page(3, range{10.5, 10.5}, 40), s);
  ASSERT_TRUE(std::holds_alternative<pagn_types::pack_dest_alt::backtrack>(r.dest));
  EXPECT_EQ(r.state.cost, 0);
  EXPECT_EQ(r.state.node, 1);
  EXPECT_TRUE(std::holds_alternative<sp::spread_state_alt::shorter_alt>(r.state.spread));
  // A backtrack path never becomes the furthest one.
  EXPECT_TRUE(std::holds_alternative<ps::search_arc_alt::advance>(r.state.furthest->path.arc));
  EXPECT_EQ(r.state.furthest->page_num, 4);

  // The re-packed page with a big gap is a dead end; the queued page path
  // is taken up again.
  r = ps::search_step(lone_page(3, range{40, 40}), std::move(r.state));
  ASSERT_TRUE(std::holds_alternative<pagn_types::pack_dest_alt::advance>(r.dest));
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{3}));
  EXPECT_EQ(r.state.cost, 42.5);

  // Dead end with nothing queued and no furthest path: an internal error.
  ps::pagn_state bare = ps::initial_state();
  bare.spread = sp::spread_state_alt::shorter_alt{{0, 0}};
  EXPECT_THROW(ps::search_step(lone_page(3, range{40, 40}), bare), abort::program_error);
  // ... with a furthest path it resumes from there instead of failing.
  bare.furthest = ps::furthest{9, advance_path(7, 16, 9, {1, 2})};
  r = ps::search_step(lone_page(3, range{40, 40}), bare);
  EXPECT_EQ(numbers(r.pages), (std::vector<int>{1, 2}));
  EXPECT_EQ(r.state.cost, 7);

  EXPECT_THROW(ps::check_plain_state(bare, std::nullopt), abort::program_error);
  EXPECT_THROW(ps::check_plain_state(ps::initial_state(), range{1, 1}), abort::program_error);
  EXPECT_NO_THROW(ps::check_plain_state(ps::initial_state(), std::nullopt));
}

TEST(PaginationSearch, BudgetEndsEndlessFallback) {
  // A dead end whose only way on is the furthest path, which leads back to
  // the same page: without a budget the driver would loop for ever. Past
  // the budget the page is taken as it is.
  ps::pagn_state s = ps::initial_state();
  s.furthest = ps::furthest{1, advance_path(0, 0, 1)};
  int steps = 0;
  for (;; ++steps) {
    ASSERT_LT(steps, 1000);
    s.spread = sp::spread_state_alt::shorter_alt{{0, 0}};
    auto r = ps::search_step(lone_page(1, range{40, 40}), std::move(s));
    s = std::move(r.state);
    if (!numbers(r.pages).empty()) break;  // the page itself was kept
  }
  EXPECT_EQ(steps, ps::packing_budget(1));
}

}  // namespace
}  // namespace zelvar::pack
