// Specificity, the name and attribute tests, and matching on small HTML and
// XML trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "tree.h"

namespace zelvar::css {
namespace {

namespace m = styledom::match;

selector::selector one(std::string_view text) {
  auto l = parser::parse_selector_string(text);
  if (!l || l->size() != 1) throw std::runtime_error("bad test selector: " + std::string(text));
  return l->front();
}

// The values of attribute `n` of the matching elements, in document order.
std::string matched(const dom::document_ref& d, std::string_view text) {
  const auto s = one(text);
  std::string out;
  for (const auto& e : test::all_elements(d)) {
    if (!m::matches(s, e)) continue;
    const std::string* n = dom::find_attribute_value(e, xmlname::make_name("n"));
    out += (out.empty() ? "" : " ") + (n ? *n : std::string("?"));
  }
  return out;
}

TEST(selector_model, specificity) {
  struct row {
    const char* text;
    specific s;
  } rows[] = {
      {"*", {0, 0, 0}},
      {"p.a.b#x", {1, 2, 1}},
      {"p::before", {0, 0, 1}},
      {":not(p)", {0, 0, 1}},
      {":not(*)", {0, 0, 0}},
      {":not(.a)", {0, 1, 0}},
      {":not(.a.b)", {0, 2, 0}},
      {":not([x])", {0, 1, 0}},
      {":not(:not(#a))", {1, 0, 0}},
      {":matches(p, .a)", {0, 1, 0}},
      {":has(> .a)", {0, 1, 0}},
      {":nth-child(2n of .a.b)", {0, 3, 0}},
      {":nth-child(2n)", {0, 1, 0}},
      {":first-child", {0, 1, 0}},
      {"a b > c ~ d + e.x", {0, 1, 5}},
      {":hover:lang(en)", {0, 2, 0}},
  };
  for (const auto& r : rows) EXPECT_EQ(selector::specificity(one(r.text)), r.s) << r.text;
}

TEST(selector_model, name_and_attribute_tests) {
  namespace sel = selector;
  const auto lang = xmlname::make_name("lang");
  const auto Lang = sel::make_name_type(sel::ns::none{}, "Lang");
  sel::attribute exists{sel::attribute_op::exists, Lang, {}, {}, {}};
  EXPECT_FALSE(sel::attribute_matches(false, exists, lang, "x"));
  EXPECT_TRUE(sel::attribute_matches(true, exists, lang, "x"));
  const auto p = xmlname::make_ns_name(xmlname::xmlns_xhtml, "p");
  EXPECT_TRUE(sel::name_type_matches(true, sel::nt::any_namespace{"P"}, p));
  EXPECT_FALSE(sel::name_type_matches(false, sel::nt::any_namespace{"P"}, p));

  struct row {
    sel::attribute_op op;
    const char* value;
    sel::case_sensitivity cs;
    sel::strip_whitespace strip;
    const char* attr;
    bool expected;
  };
  const auto I = sel::case_sensitivity::ignore_case, C = sel::case_sensitivity::case_sensitive;
  const auto S = sel::strip_whitespace::strip_whitespace, N = sel::strip_whitespace::no_strip_whitespace;
  const row rows[] = {
      {sel::attribute_op::contains_word, "a b", C, N, "a b", false},
      {sel::attribute_op::contains_word, "b", C, N, "a\tb  c", true},
      {sel::attribute_op::contains_lang, "en", C, N, "en", true},
      {sel::attribute_op::contains_lang, "en", C, N, "en-GB", true},
      {sel::attribute_op::contains_lang, "en", C, N, "english", false},
      {sel::attribute_op::contains_lang, "en", C, S, " en-GB ", true},
      {sel::attribute_op::equals, "x", C, S, " x\n", true},
      {sel::attribute_op::equals, "x", I, N, "X", true},
      {sel::attribute_op::equals, "x", I, N, " X", false},
      {sel::attribute_op::prefix, "x", C, S, "  xy", true},
      {sel::attribute_op::prefix, "y", C, S, "xy ", false},
      {sel::attribute_op::suffix, "y", C, S, "xy ", true},
      {sel::attribute_op::suffix, "x", C, S, " x y", false},
      {sel::attribute_op::contains, "b", I, N, "ABC", true},
      {sel::attribute_op::contains, "B", C, N, "abc", false},
  };
  for (const auto& r : rows) {
    sel::attribute a{r.op, sel::make_name_type(sel::ns::none{}, "a"), r.value, r.cs, r.strip};
    EXPECT_EQ(sel::attribute_matches(false, a, xmlname::make_name("a"), r.attr), r.expected)
        << static_cast<int>(r.op) << " " << r.value << " on '" << r.attr << "'";
  }
}

const char* const html_fixture = R"(
<html n="html" lang="EN-us">
  <body n="body">
    <div n="d1" class="a"><section n="s1"><p n="p1" class="c">text</p></section></div>
    <div n="d2" class="b x"><p n="p2" class="c"/><!--c--><p n="p3" class="x"></p><span n="e1"><!--only--></span><span n="e2"> </span></div>
    <ul n="ul"><li n="l1" class="x"/><li n="l2"/><li n="l3" class="x"/><li n="l4" lang="fr"/><li n="l5" class="x"/></ul>
    <form n="f"><input n="i1" type="CheckBox" checked="no"/><input n="i2" type="text" checked=""/><input n="i3" readonly="" disabled=""/>
      <textarea n="t1"/><option n="o1" selected=""/><button n="b1"/></form>
    <a n="a1" href="x"/><a n="a2"/><svg:a xmlns:svg="s" n="a3" href="x"/>
    <p n="id1" id="X"/><p n="id2" xml:id="x"/><DIV n="up" ID="k"/>
  </body>
</html>)";

TEST(selector_match, html_fixture) {
  const auto d = test::make_tree(html_fixture, true);
  struct row {
    const char* sel;
    const char* expected;
  } rows[] = {
      {"div p", "p1 p2 p3"},
      {"div > p", "p2 p3"},
      {".a .c", "p1"},
      {".a > .c", ""},
      {"div.b > p.c + p", "p3"},
      {"p ~ span", "e1 e2"},
      {":lang(en)", "html body d1 s1 p1 d2 p2 p3 e1 e2 ul l1 l2 l3 l5 f i1 i2 i3 t1 o1 b1 a1 a2 a3 id1 id2 up"},
      {":lang(fr)", "l4"},
      {"span:empty", "e1"},
      {"li:nth-child(-n+3)", "l1 l2 l3"},
      {"li:nth-child(0n+0)", ""},
      {"li:nth-child(2n+1 of .x)", "l1 l5"},
      {"li:nth-last-of-type(1)", "l5"},
      {"li:last-of-type", "l5"},
      {"li:nth-child(n-9223372036854775807)", "l1 l2 l3 l4 l5"},
      {"li:nth-child(-9223372036854775807n-9223372036854775807)", ""},
      {":scope", "html"},
      {":root", "html"},
      {":checked", "i1 o1"},
      {":enabled", "i1 i2 t1 o1 b1"},
      {":disabled", "i3"},
      {"div:enabled", ""},
      {"div:disabled", ""},
      {"form :read-write", "i1 i2 t1"},
      {"form :read-only", "i3 o1 b1"},
      {":link", "a1"},
      {":visited", ""},
      {"#x", "id2"},
      {"#X", "id1"},
      {"DIV", "d1 d2 up"},
      {"[ID=k]", "up"},
      {"[id=x i]", "id1"},
      {":contains('')", "html body d1 s1 p1 d2 p2 p3 e1 e2 ul l1 l2 l3 l4 l5 f i1 i2 i3 t1 o1 b1 a1 a2 a3 id1 id2 up"},
      {"p:contains('ex')", "p1"},
      {"div:has(> p)", "d2"},
      {"p:has(+ p)", "p2 id1"},
      {"div:has(p)", "d1 d2"},
      {"div:has(> section > p.c)", "d1"},
      {":not(p):has(> .c)", "s1 d2"},
      {"li:not(.x)", "l2 l4"},
      {"li:not(:nth-child(odd))", "l2 l4"},
      {"li:matches(.x, [lang])", "l1 l3 l4 l5"},
      {"ul > :only-child", ""},
      {"section > :only-child", "p1"},
      {"span:only-of-type", ""},
      {"section :only-of-type", "p1"},
  };
  for (const auto& r : rows) EXPECT_EQ(matched(d, r.sel), r.expected) << r.sel;
}

TEST(selector_match, xml_fixture) {
  const auto d = test::make_tree(R"(<r n="r" xmlns:s="http://www.w3.org/2000/svg"><P n="P" Lang="x"/><p n="p" lang="y"/>
    <s:rect n="rect" xml:lang="de-CH"/><q n="q" xml:id="i"/></r>)",
                                 false);
  EXPECT_EQ(matched(d, "p"), "p");
  EXPECT_EQ(matched(d, "P"), "P");
  EXPECT_EQ(matched(d, "[Lang]"), "P");
  EXPECT_EQ(matched(d, "[lang]"), "p");
  EXPECT_EQ(matched(d, "rect"), "rect");
  EXPECT_EQ(matched(d, ":lang(de)"), "rect");
  EXPECT_EQ(matched(d, "#i"), "q");
  EXPECT_EQ(matched(d, ":root > *"), "P p rect q");
}

// The matcher against a direct reading of the relations, on random trees.
bool naive(const selector::selector0& s, std::size_t i, const dom::element_ref& e) {
  const auto& c = s.chain[i];
  if (!m::match_type_selector(c.type, e) || !m::match_compound(c.simples, nullptr, nullptr, e)) return false;
  if (c.rel == selector::relation::depend_none) return true;
  auto parent = [](const dom::element_ref& x) -> dom::element_ref {
    auto p = dom::element_parent(x);
    auto y = std::get_if<dom::element_ref>(&p);
    return y ? *y : nullptr;
  };
  auto prev = [](const dom::element_ref& x) { return dom::previous_element_sibling(dom::child_node{x}); };
  switch (c.rel) {
    case selector::relation::depend_parent: return parent(e) && naive(s, i + 1, parent(e));
    case selector::relation::depend_ancestor:
      for (auto a = parent(e); a; a = parent(a))
        if (naive(s, i + 1, a)) return true;
      return false;
    case selector::relation::depend_prev_direct_sibling: return prev(e) && naive(s, i + 1, prev(e));
    case selector::relation::depend_prev_indirect_sibling:
      for (auto a = prev(e); a; a = prev(a))
        if (naive(s, i + 1, a)) return true;
      return false;
    default: return false;
  }
}

std::string random_tree(std::mt19937& rng, int elements) {
  const char* names[] = {"a", "b", "c"};
  const char* classes[] = {"", "x", "y", "x y"};
  std::string out = "<r>";
  int open = 0;
  for (int i = 0; i < elements; ++i) {
    out += std::string("<") + names[rng() % 3] + " class=\"" + classes[rng() % 4] + "\">";
    ++open;
    while (open > 0 && rng() % 3 == 0) {
      out += "</x>";
      --open;
    }
  }
  for (; open > 0; --open) out += "</x>";
  return out + "</r>";
}

TEST(selector_match, equals_a_naive_search_on_random_trees) {
  std::mt19937 rng(22);
  const char* parts[] = {"a", "b", "c", "*", ".x", ".y", "a.x", "b.y"};
  const char* combs[] = {" ", " > ", " + ", " ~ "};
  for (int round = 0; round < 40; ++round) {
    const auto d = test::make_tree(random_tree(rng, 60), false);
    const auto elements = test::all_elements(d);
    for (int k = 0; k < 25; ++k) {
      std::string text = parts[rng() % 8];
      const int n = 1 + static_cast<int>(rng() % 5);
      for (int j = 0; j < n; ++j) text += std::string(combs[rng() % 4]) + parts[rng() % 8];
      const auto s = one(text);
      for (const auto& e : elements) ASSERT_EQ(m::matches(s, e), naive(s.s0, 0, e)) << text;
    }
  }
}

// A chain mixing descendant with child or sibling combinators on a deep tree
// or a long row of siblings: the compound tests stay near (compounds x
// elements), where plain backtracking would need depth^length.
TEST(selector_match, hostile_chains_stay_polynomial) {
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<d>";
  deep += "<e/>";
  for (int i = 0; i < 2000; ++i) deep += "</d>";
  const auto tree = test::make_tree("<s>" + deep + "</s>", false);
  const auto leaf = test::all_elements(tree).back();
  std::string row = "<s>";
  for (int i = 0; i < 2000; ++i) row += "<d/>";
  row += "<e/></s>";
  const auto flat = test::make_tree(row, false);
  const auto last = test::all_elements(flat).back();
  struct row_t {
    const char* sel;
    dom::element_ref e;
    bool expected;
  } rows[] = {
      {"s > d d > d d > d d > d d > e", leaf, true},
      {"d > d d > x d > d d > d d > e", leaf, false},
      {"x d > d d > d d > d d > e", leaf, false},
      {"s > d d > d d > d d > d > e", leaf, true},
      {"s > d ~ d + d ~ d + d ~ d + e", last, true},
      {"d ~ d + x ~ d + d ~ d + d ~ e", last, false},
      {"x ~ d + d ~ d + d ~ d + e", last, false},
      {"d ~ d + d ~ d + d ~ d + e", last, true},
  };
  for (const auto& r : rows) {
    m::reset_compound_tests();
    EXPECT_EQ(m::matches(one(r.sel), r.e), r.expected) << r.sel;
    EXPECT_LT(m::compound_tests(), 12u * 2002u * 4u) << r.sel;
  }
  // Each level of "of" tests its list on every sibling; nested eight deep
  // over 300 siblings that would be 300^8 tests without remembering them.
  std::string siblings = "<s>";
  for (int i = 0; i < 300; ++i) siblings += "<d/>";
  siblings += "</s>";
  const auto wide = test::make_tree(siblings, false);
  const auto elements = test::all_elements(wide);
  std::string nested = "d";
  for (int i = 0; i < 8; ++i) nested = ":nth-child(n of " + nested + ")";
  const std::string odd_of = ":nth-child(odd of :nth-child(odd of d))";
  m::reset_compound_tests();
  EXPECT_TRUE(m::matches(one(nested), elements.back()));
  EXPECT_LT(m::compound_tests(), 8u * 301u * 301u * 2u);
  // Odd of odd: the 1st, 5th, 9th ... d; the memory of one test never
  // leaks into the next.
  EXPECT_TRUE(m::matches(one(odd_of), elements[1]));
  EXPECT_FALSE(m::matches(one(odd_of), elements[3]));
  EXPECT_TRUE(m::matches(one(odd_of), elements[5]));
  EXPECT_FALSE(m::matches(one(odd_of), elements[2]));
}

// Positions among siblings follow on from the ones counted before them:
// over a long row with names taking turns, every position is right asked in
// document order, backwards and after the row changes, and asking in order
// reads each sibling a bounded number of times, where counting to the end
// of the row for every element read the row once per element.
TEST(selector_match, sibling_positions_follow_on) {
  const auto row_of = [](int count) {
    std::string row = "<s>";
    for (int i = 0; i < count; ++i) row += i == count / 2 ? "<r/>" : (i % 3 == 2 || i % 7 == 0) ? "<q/>" : "<p/>";
    return test::make_tree(row + "</s>", false);
  };
  const auto children = [](const dom::document_ref& d) {
    std::vector<dom::element_ref> kids = test::all_elements(d);
    kids.erase(kids.begin());  // the row's parent
    return kids;
  };
  const auto checks = [](const std::vector<dom::element_ref>& kids, bool reversed) {
    // Positions counted the long way, from both ends.
    const std::size_t n = kids.size();
    std::vector<std::int64_t> from_start(n), from_end(n), type_start(n), type_end(n);
    std::map<std::string, std::int64_t> seen;
    const auto name = [&](std::size_t i) { return xmlname::qualified_name(dom::element_name(kids[i])); };
    for (std::size_t i = 0; i < n; ++i) type_start[i] = ++seen[name(i)];
    seen.clear();
    for (std::size_t i = n; i-- > 0;) type_end[i] = ++seen[name(i)];
    std::vector<std::int64_t> alone(n);
    for (std::size_t i = 0; i < n; ++i) {
      from_start[i] = static_cast<std::int64_t>(i) + 1;
      from_end[i] = static_cast<std::int64_t>(n - i);
      alone[i] = type_start[i] == 1 && type_end[i] == 1;
    }
    const struct {
      const char* sel;
      const std::vector<std::int64_t>& pos;
      std::int64_t at;
    } rows[] = {{":nth-child(%)", from_start, 0},   {":nth-last-child(%)", from_end, 0},
                {":nth-of-type(%)", type_start, 0}, {":nth-last-of-type(%)", type_end, 0},
                {":first-of-type", type_start, 1},  {":last-of-type", type_end, 1},
                {":only-of-type", alone, 1}};
    for (const auto& r : rows)
      for (std::int64_t want : {std::int64_t{5}, std::int64_t{2}, std::int64_t{1}, std::int64_t{100}}) {
        if (r.at && want != r.at) continue;
        std::string text = r.sel;
        if (auto k = text.find('%'); k != std::string::npos) text.replace(k, 1, std::to_string(want));
        const auto sel = one(text);
        m::reset_siblings_counted();
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = reversed ? n - 1 - k : k;
          ASSERT_EQ(m::matches(sel, kids[i]), r.pos[i] == want) << text << " on child " << i;
        }
        if (!reversed) {
          EXPECT_LT(m::siblings_counted(), 8u * n) << text;
        }
      }
  };
  checks(children(row_of(5000)), false);
  // Out of order, and after a change of the row: two children near its
  // start and one near its end leave it.
  const auto small = row_of(300);
  std::vector<dom::element_ref> kids = children(small);
  checks(kids, true);
  checks(kids, false);
  for (std::size_t i : {kids.size() - 4, std::size_t{2}, std::size_t{0}}) {
    dom::detach_child(dom::child_node{kids[i]});
    kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
  }
  checks(kids, true);  // its last children were counted before the change
  checks(kids, false);
}

// Positions among the siblings an "of S" list selects follow on in the same
// way while a walk lends its memo: every position is right from both ends,
// asked in order or backwards, and asked in order each sibling is tested a
// bounded number of times, where testing S on the whole row for every
// element made a long row quadratic. Without the memo, or within a scope,
// every position is counted afresh and comes out the same.
TEST(selector_match, selected_positions_follow_on_in_a_walk) {
  constexpr int count = 1200;
  std::string row = "<s>";
  for (int i = 0; i < count; ++i) row += (i % 3 == 2 || i % 7 == 0) ? "<p/>" : i % 5 == 0 ? "<p class='k j'/>" : "<p class='k'/>";
  const auto d = test::make_tree(row + "</s>", false);
  std::vector<dom::element_ref> kids = test::all_elements(d);
  kids.erase(kids.begin());
  const std::size_t n = kids.size();
  std::vector<std::int64_t> k_start(n, 0), k_end(n, 0), j_start(n, 0);
  std::int64_t seen = 0, seen_j = 0;
  const auto has = [&](std::size_t i, const char* c) {
    const std::string* v = dom::find_attribute_value(kids[i], xmlname::xmlname_class);
    return v != nullptr && (" " + *v + " ").find(std::string(" ") + c + " ") != std::string::npos;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (has(i, "k")) k_start[i] = ++seen;
    if (has(i, "j")) j_start[i] = ++seen_j;
  }
  seen = 0;
  for (std::size_t i = n; i-- > 0;)
    if (has(i, "k")) k_end[i] = ++seen;
  const struct {
    const char* sel;
    const std::vector<std::int64_t>& pos;
  } rows[] = {{":nth-child(% of .k)", k_start}, {":nth-last-child(% of .k)", k_end}, {":nth-child(% of .j)", j_start}};
  for (const auto& r : rows)
    for (std::int64_t want : {std::int64_t{1}, std::int64_t{2}, std::int64_t{77}, std::int64_t{1000}})
      for (int way = 0; way < (want == 2 ? 3 : 2); ++way) {
        std::string text = r.sel;
        text.replace(text.find('%'), 1, std::to_string(want));
        const auto sel = one(text);
        m::relation_memo memo;
        const m::relation_memo_loan loan(way < 2 ? &memo : nullptr);
        const bool reversed = way == 1;
        m::reset_siblings_counted();
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = reversed ? n - 1 - k : k;
          ASSERT_EQ(m::matches(sel, kids[i]), r.pos[i] == want) << text << " way " << way << " on child " << i;
        }
        if (way == 0) {
          EXPECT_LT(m::siblings_counted(), 8u * n) << text;
        }
      }
  // A scope's elements are the caller's of the moment: :has() inside a
  // lent walk still finds each count afresh.
  m::relation_memo memo;
  const m::relation_memo_loan loan(&memo);
  const auto parent = test::all_elements(d).front();
  EXPECT_TRUE(m::matches(one("s:has(> :nth-child(2 of .j))"), parent));
  EXPECT_FALSE(m::matches(one("s:has(> :nth-child(" + std::to_string(seen_j + 1) + " of .j))"), parent));
}

// ":has(~ B)" asked of every child of a long row: with a walk's memo lent,
// each answer follows from what later siblings are known to hold, and the
// row is no longer walked to its end for every child; without it, or with
// a B that could read the scope, each is walked afresh. Answers agree.
TEST(selector_match, has_later_sibling_follows_on_in_a_walk) {
  constexpr int count = 3000;
  std::string row = "<s>";
  for (int i = 0; i < count; ++i) row += i == count / 3 ? "<q class='z'/>" : i == 2 * count / 3 ? "<q/>" : "<p/>";
  const auto d = test::make_tree(row + "<p/></s>", false);
  std::vector<dom::element_ref> kids = test::all_elements(d);
  kids.erase(kids.begin());
  const std::size_t n = kids.size();
  const struct {
    const char* sel;
    std::size_t last_true;  // children before this one match
    bool follows_on;
  } rows[] = {{"p:has(~ q)", 2 * count / 3, true},
              {"p:has(~ q.z)", count / 3, true},
              {"p:has(~ q:not(.z))", 2 * count / 3, false},
              {"p:has(~ :scope)", 0, false}};
  for (const auto& r : rows) {
    const auto sel = one(r.sel);
    for (int way = 0; way < 2; ++way) {
      m::relation_memo memo;
      const m::relation_memo_loan loan(way == 0 ? &memo : nullptr);
      m::reset_compound_tests();
      for (std::size_t i = 0; i < n; ++i) {
        const bool is_p = dom::element_name(kids[i]) == dom::element_name(kids.front());
        ASSERT_EQ(m::matches(sel, kids[i]), is_p && i < r.last_true) << r.sel << " way " << way << " on child " << i;
      }
      if (way == 0 && r.follows_on) {
        EXPECT_LT(m::compound_tests(), 100u * n) << r.sel;
      }
    }
  }
}

// ":has(B)" asked of every element of a deep tree: with a walk's memo
// lent, each subtree is searched once and what it holds follows on to the
// elements above it, where searching every element's subtree afresh made
// depth squared compound tests. Answers agree with the plain search, with
// child relations kept to children, and after the tree changes under the
// same memo.
TEST(selector_match, has_below_follows_on_in_a_walk) {
  constexpr int depth = 1000;
  std::string deep;
  for (int i = 0; i < depth; ++i) deep += i % 2 == 0 ? "<d class='x'>" : "<d>";
  deep += "<e class='y'/>";
  for (int i = 0; i < depth; ++i) deep += "</d>";
  // A wide element whose only e is a grandchild, past the first children.
  std::string wide = "<w>";
  for (int i = 0; i < 40; ++i) wide += "<p/>";
  wide += "<p><q><e/></q></p></w>";
  const auto d = test::make_tree("<s>" + deep + wide + "</s>", false);
  const auto elements = test::all_elements(d);
  const auto w = *std::find_if(elements.begin(), elements.end(), [](const dom::element_ref& e) {
    return xmlname::local_name(dom::element_name(e)) == "w";
  });
  // Whether the memo bounds the tests, and whether the plain search needs
  // depth squared of them: only children are linear either way.
  const struct {
    const char* sel;
    bool follows_on, plain_quadratic;
  } rows[] = {{":has(e)", true, true},
              {":has(.y:not(.z))", true, true},
              {":has(> e)", true, false},
              {":has(.x e)", true, true},
              {":has(.x > e)", true, true},
              {":has(> .x e)", true, true},
              {":has(d + e, .x ~ e)", true, true},
              {":has(f)", true, true},
              {":has(e:not(.z, .w))", false, true},
              {":has(> p > q > e)", true, false},
              {":has(> p > e)", true, false}};
  const auto answers = [&](const css::selector::selector& sel, m::relation_memo* memo) {
    const m::relation_memo_loan loan(memo);
    std::vector<bool> out;
    for (const auto& e : elements) out.push_back(m::matches(sel, e));
    return out;
  };
  for (const auto& r : rows) {
    const auto sel = one(r.sel);
    m::reset_compound_tests();
    const auto plain = answers(sel, nullptr);
    if (r.plain_quadratic) {
      EXPECT_GT(m::compound_tests(), 100u * elements.size()) << r.sel;
    }
    m::relation_memo memo;
    m::reset_compound_tests();
    EXPECT_EQ(answers(sel, &memo), plain) << r.sel;
    if (r.follows_on) {
      EXPECT_LT(m::compound_tests(), 100u * elements.size()) << r.sel;
    }
  }
  // Children are not descendants, however many come first.
  m::relation_memo memo;
  const m::relation_memo_loan loan(&memo);
  EXPECT_TRUE(m::matches(one(":has(e)"), w));
  EXPECT_FALSE(m::matches(one(":has(> p > e)"), w));
  EXPECT_TRUE(m::matches(one(":has(> p > q > e)"), w));
  const auto below_x = one("d:has(> .x e)");
  EXPECT_FALSE(m::matches(below_x, elements[1]));  // its child d is no .x
  EXPECT_TRUE(m::matches(below_x, elements[2]));
  // The deep e leaves, then comes back under the middle of the tree: the
  // same memo follows the change.
  const auto has_e = one("d:has(e)");
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(m::matches(has_e, elements[1])) << i;
  const dom::element_ref leaf = elements[depth + 1];
  dom::detach_child(dom::child_node{leaf});
  for (int i = 1; i <= depth; ++i) ASSERT_FALSE(m::matches(has_e, elements[i])) << "after leaving, level " << i;
  dom::append_child(dom::parent_node{elements[depth / 2]}, dom::child_node{leaf});
  for (int i = 1; i <= depth; ++i) ASSERT_EQ(m::matches(has_e, elements[i]), i <= depth / 2) << "level " << i;
}

// Only selectors that read nothing but the subject's name, attributes and
// language, and reach other elements through its ancestors, count as
// answering alike for equal siblings; the cascade walk lets such siblings
// share their results. Every selector said to be independent must agree on
// each pair of equal siblings of the fixture.
TEST(selector_match, sibling_independence) {
  const auto d = test::make_tree(
      "<r><s><p/><p/><p><q/></p><p>t</p><p class='x'/><p class='x'/></s><t lang='de'><p/><p/></t><p/><p/></r>", false);
  struct row {
    const char* sel;
    bool independent;
  } rows[] = {
      {"p", true},
      {"s > p", true},
      {"s p", true},
      {"p.x", true},
      {"p[class]", true},
      {":root", true},
      {"p:lang(de)", true},
      {"p:not(.x)", true},
      {":not(s) > p", true},
      {":matches(p, q)", true},
      {"s:has(q) p", true},
      {"p + p q", true},
      {"p:has(q)", false},
      {"p:first-child", false},
      {"p:last-child", false},
      {"p:nth-child(2)", false},
      {"p:nth-of-type(2)", false},
      {"p:empty", false},
      {"p:only-of-type", false},
      {"p:contains('t')", false},
      {"p + p", false},
      {"p ~ p", false},
      {"p:not(:first-child)", false},
      {":matches(p + p)", false},
      {"s > :not(:matches(p ~ p))", false},
  };
  const auto elements = test::all_elements(d);
  for (const auto& r : rows) {
    const auto s = one(r.sel);
    EXPECT_EQ(m::sibling_independent(s), r.independent) << r.sel;
    if (!m::sibling_independent(s)) continue;
    for (const auto& a : elements)
      for (auto b = dom::next_element_sibling(a); b; b = dom::next_element_sibling(b)) {
        if (dom::element_name(a) != dom::element_name(b) ||
            dom::element_attribute_pairs(a) != dom::element_attribute_pairs(b))
          continue;
        EXPECT_EQ(m::matches(s, a), m::matches(s, b)) << r.sel;
      }
  }
}

// The language test is written out in line; it must answer as a prefix
// test does, on empty and longer ranges and on near misses.
TEST(selector_match, lang_in_range_is_a_prefix_test) {
  const std::string_view rows[][2] = {
      {"en", "en"}, {"en-gb", "en"}, {"en", "en-gb"}, {"en", ""},  {"", ""},    {"", "en"},
      {"de", "en"}, {"eng", "en"},   {"en", "e"},     {"en", "n"}, {"fr-ca", "fr-cb"},
  };
  for (const auto& [lang, range] : rows)
    EXPECT_EQ(m::lang_in_range(lang, range), lang.starts_with(range)) << lang << " / " << range;
}

}  // namespace
}  // namespace zelvar::css
