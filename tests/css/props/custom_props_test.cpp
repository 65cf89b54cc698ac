#include "css/props/custom_props.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "css/props/propnames.h"
#include "support/css_value.h"

namespace zelvar::css::custom_props {
namespace {

using testing::parse;

// A custom property declaration as the dispatcher types it.
property::property decl(const std::string& n, std::string_view text) {
  return property::parse_property(propnames::prop_name(propnames::custom_prop_name{n}), parse(text)).value();
}
property::property decl(const std::string& n, value v) {
  return property::parse_property(propnames::prop_name(propnames::custom_prop_name{n}), v).value();
}

value var(const std::string& n) { return values::var{var_name{n}, std::nullopt}; }
value var(const std::string& n, value fallback) { return values::var{var_name{n}, boxed<value>(std::move(fallback))}; }
value group(value_list items) { return values::values{std::move(items)}; }

// name -> value text as the map holds it; absent names are missing.
std::map<std::string, value> contents(const custom_props& m) {
  std::map<std::string, value> out;
  for (const auto& [n, v] : m.entries()) out[n.name] = v;
  return out;
}

TEST(CustomProps, CyclesFallbacksAndPriority) {
  const custom_props grandparent = compute_element_custom_props({}, property::properties{decl("--a", "5px")});
  struct row {
    const char* what;
    property::properties decls;  // highest priority first
    std::map<std::string, std::string> want;
  };
  const row rows[] = {
      {"self reference", {decl("--a", "var(--a)")}, {}},
      {"self reference with fallback", {decl("--a", "var(--a, 1px)")}, {}},
      {"two-name cycle, a third outside it",
       {decl("--a", "var(--b)"), decl("--b", "var(--a)"), decl("--c", "var(--a, 2px)")},
       {{"--c", "2px"}}},
      {"a reference into a cycle", {decl("--b", "var(--c)"), decl("--c", "var(--b)"), decl("--a", "var(--b)")}, {}},
      {"inherit takes the parent's value, and var() sees it",
       {decl("--a", "inherit"), decl("--y", "var(--a)")},
       {{"--a", "5px"}, {"--y", "5px"}}},
      {"the higher priority wins, even initial", {decl("--a", "initial"), decl("--a", "3px")}, {}},
      {"undeclared and not inherited: the fallback", {decl("--x", "var(--zz, 1px)")}, {{"--a", "5px"}, {"--x", "1px"}}},
      {"undeclared, no fallback", {decl("--x", "var(--zz)")}, {{"--a", "5px"}}},
  };
  for (const auto& r : rows) {
    auto got = contents(compute_element_custom_props(grandparent, r.decls));
    std::map<std::string, value> want;
    for (const auto& [n, text] : r.want) want[n] = parse(text);
    // Rows that do not mention --a expect it inherited unless they redeclare it.
    EXPECT_EQ(got, want) << r.what;
  }
  // A name removed on an element stays removed for a child that does not declare it.
  const auto removed = compute_element_custom_props(grandparent, property::properties{decl("--a", "var(--a)")});
  EXPECT_FALSE(compute_element_custom_props(removed, property::properties{}).find({"--a"}));
  // Without declarations the child shares its parent's map.
  EXPECT_EQ(compute_element_custom_props(grandparent, property::properties{}), grandparent);
}

TEST(CustomProps, SelfReferenceTestIsOnePassOverComponents) {
  declared_table t;
  for (auto [n, text] : {std::pair{"--a", "var(--b)"},
                         {"--b", "var(--c)"},
                         {"--c", "var(--b) var(--d)"},
                         {"--d", "1px"},
                         {"--e", "var(--e)"},
                         {"--f", "var(--a)"}}) {
    t.emplace(name{n}, decl(n, text).get_if<property::custom_property>()->spec);
  }
  EXPECT_EQ(self_referencing(t), (std::set<name>{{"--b"}, {"--c"}, {"--e"}}));
  EXPECT_TRUE(refers_to_custom_prop(t, {"--c"}, parse("f(var(--x, var(--a)))")));
  EXPECT_TRUE(refers_to_custom_prop(t, {"--undeclared"}, parse("var(--f) var(--undeclared)")));
  EXPECT_FALSE(refers_to_custom_prop(t, {"--f"}, parse("var(--a)")));
  EXPECT_FALSE(refers_to_custom_prop(t, {"--e"}, parse("var(--d) attr(x length)")));
}

TEST(CustomProps, NodeBudget) {
  // --big holds n nodes; var(--big) from count 0 accepts up to 1000 exactly.
  auto with_nodes = [](int n) {
    value_list items;
    for (int i = 0; i < n; ++i) items.push_back(values::ident{"x"});
    return group(items);
  };
  for (auto [n, ok] : {std::pair{1000, true}, {1001, false}}) {
    const custom_props parent(value_map{{name{"--big"}, with_nodes(n)}});
    auto r = subst_vars(parent, {}, var("--big"), 0);
    EXPECT_EQ(r.has_value(), ok) << n;
    if (r) {
      EXPECT_EQ(r->second, 1000);
    }
    EXPECT_EQ(value_node_count(with_nodes(n)), n);
  }
  // From a running count the same value fits or not.
  const custom_props parent(value_map{{name{"--v"}, with_nodes(10)}});
  EXPECT_TRUE(subst_vars(parent, {}, var("--v"), 990));
  EXPECT_FALSE(subst_vars(parent, {}, var("--v"), 991));

  // The doubling chain: --v1 is two keywords, each level doubles. Levels up
  // to 2^9 = 512 nodes pass; 1024 fails, and so does every level above.
  property::properties decls{decl("--v1", "a b")};
  for (int i = 2; i <= 12; ++i) {
    const std::string prev = "var(--v" + std::to_string(i - 1) + ")";
    decls.push_back(decl("--v" + std::to_string(i), prev + " " + prev));
  }
  const auto m = compute_element_custom_props({}, decls);
  for (int i = 1; i <= 12; ++i) {
    const value* v = m.find({"--v" + std::to_string(i)});
    EXPECT_EQ(v != nullptr, i <= 9) << i;
    if (v) {
      EXPECT_EQ(value_node_count(*v), 1 << i);
    }
  }
}

TEST(CustomProps, ArgumentsGroupsAndCalc) {
  const auto m = compute_element_custom_props(
      {}, property::properties{decl("--rgb", "10, 20, 30"), decl("--two", "1, 2"), decl("--g", "1px 2px"),
                               decl("--one", "f(var(--g))"), decl("--d", "3px")});
  EXPECT_EQ(subst_value_vars(m, parse("rgb(var(--rgb))")), parse("rgb(10, 20, 30)"));
  EXPECT_EQ(subst_value_vars(m, parse("f(var(--two), 3)")), parse("f(1, 2, 3)"));
  // A group is spliced into its argument, not nested.
  EXPECT_EQ(*m.find({"--one"}), parse("f(1px 2px)"));
  EXPECT_EQ(subst_value_vars(m, parse("a var(--g)")), parse("a 1px 2px"));
  // A group of one item becomes the item.
  EXPECT_EQ(subst_value_vars(m, group({var("--d")})), parse("3px"));
  // attr() fallbacks are searched; the name and type stay.
  EXPECT_EQ(subst_value_vars(m, parse("attr(data-x length, var(--d))")), parse("attr(data-x length, 3px)"));
  // A group inside calc() becomes one operand; the property parser judges it.
  auto c = subst_value_vars(m, parse("calc(var(--g) + 1px)"));
  ASSERT_TRUE(c);
  const auto& apply = std::get<calc_apply>(c->get_if<values::calc>()->expr.node);
  EXPECT_EQ(*std::get<calc_value>(apply.left->node).leaf, parse("1px 2px"));
  // An unknown name without fallback fails.
  EXPECT_FALSE(subst_value_vars(m, parse("var(--nope)")));
  EXPECT_EQ(subst_value_vars(m, parse("var(--nope, var(--d))")), parse("3px"));
}

// A deferred shorthand at cascade time: substituted, then expanded.
TEST(CustomProps, DeferredShorthandExpandsAfterSubstitution) {
  const auto m = compute_element_custom_props({}, property::properties{decl("--m", "1pt 2pt")});
  auto deferred = property::parse_property(propnames::prop_margin, parse("var(--m)"));
  ASSERT_TRUE(deferred);
  const auto* last = deferred->get_if<property::compound>()->list.back().get_if<property::shorthand_with_vars>();
  ASSERT_TRUE(last);
  auto substituted = subst_value_vars(m, last->raw);
  ASSERT_TRUE(substituted);
  EXPECT_EQ(property::parse_shorthand(last->name, *substituted).value(),
            property::parse_shorthand(propnames::prop_margin, parse("1pt 2pt")).value());
  // With --m unset the substitution fails and the longhands take their defaults.
  EXPECT_FALSE(subst_value_vars({}, last->raw));
}

// Hostile chains end quickly with the capped result.
TEST(CustomProps, HostileChainsEndWithTheCappedResult) {
  const auto start = std::chrono::steady_clock::now();
  {
    // Branching: each level uses the next twice; 2^40 nodes never get built.
    property::properties decls;
    for (int i = 0; i < 40; ++i) {
      const std::string next = "var(--a" + std::to_string(i + 1) + ")";
      decls.push_back(decl("--a" + std::to_string(i), next + " " + next));
    }
    decls.push_back(decl("--a40", "x"));
    const auto m = compute_element_custom_props({}, decls);
    EXPECT_FALSE(m.find({"--a0"}));
    EXPECT_TRUE(m.find({"--a31"}));  // 2^9 nodes
    EXPECT_FALSE(m.find({"--a30"}));
  }
  {
    // Fallback retries down to a name that is never set: all fail.
    property::properties decls;
    for (int i = 0; i < 40; ++i) {
      const std::string next = "--f" + std::to_string(i + 1);
      decls.push_back(decl("--f" + std::to_string(i), var(next, var(next))));
    }
    EXPECT_TRUE(compute_element_custom_props({}, decls).entries().empty());
  }
  {
    // A chain of 100,000 references: only the last 256 levels nest shallow
    // enough to substitute.
    const int n = 100'000;
    property::properties decls;
    for (int i = 0; i < n; ++i) decls.push_back(decl("--c" + std::to_string(i), var("--c" + std::to_string(i + 1))));
    decls.push_back(decl("--c" + std::to_string(n), "1px"));
    const auto m = compute_element_custom_props({}, decls);
    EXPECT_EQ(m.find({"--c" + std::to_string(n - max_reference_depth)}) != nullptr, true);
    EXPECT_FALSE(m.find({"--c" + std::to_string(n - max_reference_depth - 1)}));
    EXPECT_FALSE(m.find({"--c0"}));
  }
  {
    // A 1 MB value of var(--x), --x at 1000 nodes: the output cap ends it.
    value_list thousand(1000, values::ident{"x"});
    const custom_props m(value_map{{name{"--x"}, group(thousand)}});
    std::string text;
    while (text.size() < 1'000'000) text += "var(--x) ";
    EXPECT_FALSE(subst_value_vars(m, parse(text)));
    EXPECT_TRUE(subst_value_vars(m, parse("var(--x) var(--x)")));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace zelvar::css::custom_props
