#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>

#include "prepack/content_count.h"
#include "prepack/counters.h"
#include "prepack/prepack.h"
#include "prepack/running_values.h"

namespace zelvar {
namespace {

using namespace prepack;
using pairs = std::vector<counter_pair>;

counter_scopes scopes_of(const std::vector<pairs>& list) {
  std::vector<counter_scope> scopes;
  for (const auto& p : list) scopes.push_back(counter_scope::from_list(p));
  return counter_scopes::from_list(scopes);
}
std::vector<pairs> plain(const counter_scopes& s) {
  std::vector<pairs> out;
  for (const auto& scope : s.to_list()) out.push_back(scope.to_list());
  return out;
}

TEST(CounterScopes, LookupsOverScopes) {
  auto s = scopes_of({{{"item", 3}}, {}, {{"item", 1}, {"sec", 2}}});
  EXPECT_EQ(innermost_counter_value(s, "item"), 3);
  EXPECT_EQ(all_counter_values(s, "item"), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(scopes_to_counter_values(s), (counter_values{{"item", {3, 1}}, {"sec", {2}}}));
  EXPECT_FALSE(innermost_counter_value(s, "none"));
  EXPECT_TRUE(all_counter_values(s, "none").empty());

  EXPECT_EQ(plain(skip_empty_scopes(scopes_of({{}, {}, {{"a", 1}}, {}}))), (std::vector<pairs>{{{"a", 1}}, {}}));
  EXPECT_TRUE(skip_empty_scopes(counter_scopes{}).empty());
}

// The stamped conversion against the fold it stands for.
TEST(CounterScopes, CounterValuesMatchTheFoldOfAddCounterValue) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<pairs> list(rng() % 5);
    for (auto& scope : list) {
      std::vector<std::string> names{"a", "b", "c", "d"};
      std::shuffle(names.begin(), names.end(), rng);
      names.resize(rng() % 5);
      for (const auto& n : names) scope.push_back({n, static_cast<std::int64_t>(rng() % 10)});
    }
    counter_values folded;
    for (auto scope = list.rbegin(); scope != list.rend(); ++scope)
      for (const auto& [n, v] : *scope) folded = add_counter_value(n, v, std::move(folded));
    EXPECT_EQ(scopes_to_counter_values(scopes_of(list)), folded) << "round " << round;
  }
}

TEST(CounterScopes, IncrementAndReset) {
  namespace c = counters;
  // No scope holds it: it starts in the innermost one at the amount.
  EXPECT_EQ(plain(c::increment({"n", 5}, scopes_of({{{"a", 1}}, {{"b", 2}}}))),
            (std::vector<pairs>{{{"n", 5}, {"a", 1}}, {{"b", 2}}}));
  EXPECT_EQ(plain(c::increment({"n", 5}, counter_scopes{})), (std::vector<pairs>{{{"n", 5}}}));
  // Held by an outer scope: it changes there and moves to that scope's front,
  // so the change outlives the inner scope.
  auto outer_changed = c::increment({"b", 2}, scopes_of({{{"a", 1}}, {{"x", 0}, {"b", 2}}}));
  EXPECT_EQ(plain(outer_changed), (std::vector<pairs>{{{"a", 1}}, {{"b", 4}, {"x", 0}}}));
  EXPECT_EQ(innermost_counter_value(outer_changed.pop_front(), "b"), 4);
  // A reset replaces the entry instead of adding a second one.
  auto scope = c::reset_in_scope({"a", 0}, counter_scope::from_list({{"b", 1}, {"a", 7}}));
  EXPECT_EQ(scope.to_list(), (pairs{{"a", 0}, {"b", 1}}));
  EXPECT_EQ(c::increment_in_scope({"b", -3}, scope).to_list(), (pairs{{"b", -2}, {"a", 0}}));
}

TEST(CounterScopes, ArithmeticSaturates) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  counter_scopes s;
  for (int i = 0; i < 3; ++i) s = counters::increment({"c", max}, s);
  EXPECT_EQ(innermost_counter_value(s, "c"), max);
  for (int i = 0; i < 5; ++i) s = counters::increment({"c", min}, s);
  EXPECT_EQ(innermost_counter_value(s, "c"), min);
  EXPECT_EQ(counters::add_counter({"c", max}, {{"c", 1}}), (counters::counter_list{{"c", max}}));
}

TEST(CounterScopes, EqualListsAreEqualWhateverTheirHistory) {
  auto direct = counter_scope::from_list({{"a", 2}, {"b", 1}});
  auto built = counter_scope{}.set_front("a", 0).set_front("b", 1).set_front("a", 2);
  EXPECT_EQ(direct, built);
  EXPECT_NE(direct, counter_scope::from_list({{"b", 1}, {"a", 2}}));
  EXPECT_LT(counter_scope::from_list({{"a", 1}}), counter_scope::from_list({{"a", 1}, {"b", 0}}));
  EXPECT_LT(scopes_of({{{"a", 1}}}), scopes_of({{{"a", 1}}, {}}));
}

// The map against the plain list it stands for, over enough names to
// rotate the tree and set old names again; every older version must keep
// its own contents, also after a third of them are dropped (their nodes go
// back to the record pool) and more are made from the rest.
TEST(RecentMap, MatchesThePlainListEveryVersion) {
  std::mt19937 rng(11);
  using map = recent_map<int>;
  std::vector<std::pair<map, std::vector<map::pair>>> versions{{map{}, {}}};
  auto grow = [&](int steps) {
    for (int step = 0; step < steps; ++step) {
      const auto& [m, list] = versions[rng() % versions.size()];
      const std::string name = "n" + std::to_string(rng() % 150);
      const int value = static_cast<int>(rng() % 1000);
      std::vector<map::pair> next{{name, value}};
      for (const auto& p : list)
        if (p.first != name) next.push_back(p);
      map made = m.set_front(name, value);
      versions.push_back({std::move(made), std::move(next)});
    }
  };
  grow(600);
  for (std::size_t i = versions.size(); i-- > 1;)
    if (rng() % 3 == 0) versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(i));
  grow(600);
  for (const auto& [m, list] : versions) {
    ASSERT_EQ(m.to_list(), list);
    EXPECT_EQ(m.size(), list.size());
    for (const auto& [name, value] : list) {
      ASSERT_NE(m.find(name), nullptr) << name;
      EXPECT_EQ(*m.find(name), value);
    }
    EXPECT_EQ(m.find("n150"), nullptr);
    EXPECT_EQ(m.find("n"), nullptr);
  }
}

// Many counters reset on one element, a long run of incrementing children
// each keeping the scopes in effect for it, and a deep stack of scopes.
TEST(CounterScopes, SharedScopesStayNearLinear) {
  const auto start = std::chrono::steady_clock::now();
  counter_scope wide;
  for (int i = 0; i < 10000; ++i) wide = counters::reset_in_scope({"c" + std::to_string(i), 0}, wide);
  std::vector<counter_scopes> kept;
  kept.reserve(100000);
  counter_scopes s = counter_scopes{}.push_front(wide);
  for (int i = 0; i < 100000; ++i) {
    s = counters::increment({"c" + std::to_string(i % 10000), 1}, s);
    kept.push_back(s);
  }
  EXPECT_EQ(innermost_counter_value(s, "c42"), 10);
  EXPECT_EQ(innermost_counter_value(kept[42], "c42"), 1);
  EXPECT_EQ(s.front().size(), 10000u);

  counter_scopes deep;
  for (int i = 0; i < 1000000; ++i) deep = deep.push_front(counter_scope{});
  deep = counter_scopes{};  // freed without one nested call per scope
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0);
}

block para_block() { return block{.block_content = bcontent_alt::para{para{}}}; }
blocks list(std::vector<block> b) { return blocks{std::move(b)}; }

TEST(ContentCount, CountsBlocksParagraphsAndTableParts) {
  EXPECT_EQ(content_count::block_count(block{}), 1);
  EXPECT_EQ(content_count::block_count(para_block()), 2);
  EXPECT_EQ(content_count::block_count(block{.block_content = bcontent_alt::blocks{.content = list({para_block(), block{}})}}), 4);

  list_item li{.marker = marker_alt::outside{shared<block>{para_block()}}, .content = list({para_block()})};
  EXPECT_EQ(content_count::block_count(block{.block_content = bcontent_alt::list_item{li}}), 5);

  cell0 with_para{.cell_content = {list({para_block()}), std::nullopt}};
  row r{.row_content = cells{std::vector<cell>{cell_alt::cell{with_para}, cell_alt::colspan{}, cell_alt::rowspan{}}}};
  rowgroup g{.rowgroup_content = rows{std::vector<row>{r, r}}};
  table_anony_box t{.table = table{.header = g, .body = rowgroups{std::vector<rowgroup>{g}}},
                    .caption_tops = list({para_block()})};
  // Wrapper 1; per group 1 + 2 rows x (1 + one cell of 1 + its paragraph 2).
  EXPECT_EQ(content_count::block_count(block{.block_content = bcontent_alt::table_anony_box{t}}), 1 + 2 * (1 + 2 * 4));
}

}  // namespace
}  // namespace zelvar
