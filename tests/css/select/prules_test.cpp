// The rule tree and the rule index: filing, lookup against brute force,
// and the merging of equal weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "css/props/propnames.h"
#include "css/select/prules.h"
#include "css/syntax/parse_values.h"
#include "tree.h"

namespace zelvar::css {
namespace {

namespace pr = styledom::prules;

declaration decl(std::string prop, std::string_view value, int index, origin o = origin::author) {
  auto v = parser::parse_value_string(resource::locator::parse_absolute("http://x.org/"), value);
  if (!v) throw std::runtime_error("bad test value");
  auto name = propnames::lookup_prop_name(prop);
  if (!name) throw std::runtime_error("bad test property");
  return declaration{*name, *v, o, false, index};
}

// Files every selector of the prelude with the declarations.
void add(selector::rules& tree, std::string_view prelude, const declarations& d) {
  auto l = parser::parse_selector_string(prelude);
  if (!l) throw std::runtime_error("bad test prelude: " + std::string(prelude));
  for (const auto& s : *l) selector::add_rule(s, sort_declarations(d), tree);
}

const pr::pdeclarations* group(const pr::decls& groups, pr::pseudo_list pes) {
  for (const auto& g : groups)
    if (g.first == pes) return &g.second;
  return nullptr;
}

// What testing every rule of the tree on `e` gives, groups and lists in
// one order so that the index's answer compares equal.
pr::decls brute_force(const selector::rules& tree, const dom::element_ref& e) {
  pr::decls brute;
  for (const auto& [s, entry] : tree) {
    if (!styledom::match::matches(selector::selector{s.s0, {}}, e)) continue;
    auto list = pr::typed_declarations(selector::specificity(s), selector::merged_declarations(entry));
    auto it = std::find_if(brute.begin(), brute.end(), [&](const auto& g) { return g.first == s.pseudo_elements; });
    if (it == brute.end())
      brute.emplace_back(s.pseudo_elements, std::move(list));
    else
      it->second = pr::merge_pdeclarations(it->second, list);
  }
  return brute;
}

pr::decls canonical(pr::decls g) {
  for (auto& [pe, list] : g) std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a < b; });
  std::sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return g;
}

TEST(rule_tree, repeated_selectors_merge) {
  selector::rules tree;
  add(tree, "p", {decl("margin-top", "1px", 1)});
  add(tree, "p", {decl("margin-top", "1px", 5), decl("margin-left", "2px", 6)});
  ASSERT_EQ(tree.size(), 1u);
  const auto merged = selector::merged_declarations(tree.begin()->second);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[1].index, 5);  // the later copy of the same declaration
  // A selector filed 100,000 times with different declarations stays cheap.
  selector::rules big;
  const auto s = parser::parse_selector_string(".x")->front();
  for (int i = 0; i < 100000; ++i)
    selector::add_rule(s, {decl("margin-top", std::to_string(i) + "px", i)}, big);
  EXPECT_EQ(selector::merged_declarations(big.begin()->second).size(), 100000u);
}

TEST(rule_index, files_by_namespace_name_and_class) {
  selector::rules tree;
  for (const char* p : {"p.x", "*.x", ".x.y", "*|p", "|p", ":root", "P"}) add(tree, p, {});
  // svg| needs a bound prefix: a context of its own.
  parser::info in = parser::make_info(origin::author, resource::locator::parse_absolute("http://x.org/"),
                                      log::filename{"t.css"}, "svg|rect");
  in.namespaces.ns_prefix_map["svg"] = selector::ns::xmlns{xmlname::xmlns_svg};
  parser::position pos = parser::start_position(1, parser::string_buffer_hint);
  auto r = parser::parse_selector_list(in, parser::stop_at_eof{}, parser::next_nonspace_token(in, pos), pos);
  selector::add_rule(r.list.front(), {}, tree);
  const pr::prules index = pr::build(tree);
  const auto& any = index.rules_ns_any;
  EXPECT_EQ(any.rules_named.at("p").size(), 3u);  // p.x, *|p, P
  EXPECT_EQ(any.rules_other.indirect_rules.size(), 2u);
  EXPECT_EQ(any.rules_other.class_rule_index.at("x").blocks.size(), 1u);
  EXPECT_EQ(any.rules_other.class_rule_index.at("y").blocks.front().second, 2u);
  EXPECT_EQ(any.rules_other.non_class_rules.size(), 1u);  // :root
  EXPECT_EQ(index.rules_ns_none.rules_named.at("p").size(), 1u);
  EXPECT_EQ(index.rules_ns.at(xmlname::xmlns_svg).rules_named.at("rect").size(), 1u);

  const auto d = test::make_tree(R"(<html n="h"><p n="p" class="x  y"/></html>)", true);
  const auto p = test::element_with(d, "n", "p");
  // An XHTML p never reaches `|p`; every other rule above matches it.
  pr::reset_rules_tried();
  const auto groups = pr::element_rules(p, index, {});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(pr::rules_tried(), 6u);  // p.x *|p P *.x .x.y :root
}

// An element's name is looked up lowered; a name already in lower case is
// looked up as it stands. In XML names keep their case: both kinds, one
// after the other, find what matching alone finds.
TEST(rule_index, element_names_of_either_case_find_their_rules) {
  selector::rules tree;
  int index = 0;
  for (const char* p : {"p", "P", "*|p", "|P", "Pp", "pp", "* > p"}) add(tree, p, {decl("margin-top", "1px", index++)});
  const pr::prules built = pr::build(tree);
  const auto d = test::make_tree(R"(<r><P n="1"/><p n="2"/><pP n="3"/><Pp n="4"/><p n="5"/><P n="6"/></r>)", false);
  for (const char* n : {"1", "2", "3", "4", "5", "6"}) {
    const auto e = test::element_with(d, "n", n);
    EXPECT_EQ(canonical(pr::element_rules(e, built, {})), canonical(brute_force(tree, e))) << n;
  }
}

TEST(rule_index, each_rule_is_tried_once_and_groups_follow_pseudo_elements) {
  selector::rules tree;
  add(tree, ".a.b", {decl("margin-top", "1px", 1)});
  add(tree, "::before", {decl("margin-top", "2px", 2)});
  add(tree, "p::before", {decl("margin-left", "3px", 3)});
  add(tree, "::before::marker", {decl("margin-top", "4px", 4)});
  add(tree, "p", {decl("color", "1px", 5)});  // refused: an empty group
  const pr::prules index = pr::build(tree);
  const auto d = test::make_tree(R"(<html><p n="p" class="a a b"/></html>)", true);
  pr::reset_rules_tried();
  const auto groups = pr::element_rules(test::element_with(d, "n", "p"), index, {});
  EXPECT_EQ(pr::rules_tried(), 5u);
  ASSERT_EQ(groups.size(), 3u);
  ASSERT_TRUE(group(groups, {}));
  EXPECT_EQ(group(groups, {})->size(), 1u);
  ASSERT_TRUE(group(groups, {selector::pseudo_element::before}));
  EXPECT_EQ(group(groups, {selector::pseudo_element::before})->size(), 2u);
  EXPECT_TRUE(group(groups, {selector::pseudo_element::before, selector::pseudo_element::marker}));
}

// Lookups in a row share their working lists: the keys of one element
// (classes, ids, attribute names) must not lead the next to rules.
TEST(rule_index, a_lookup_reads_only_its_own_keys) {
  selector::rules tree;
  for (const char* p : {".a", "p.b", "#i", "[t]", "p[t]", "div"}) add(tree, p, {decl("margin-top", "1px", 1)});
  const pr::prules index = pr::build(tree);
  const auto d = test::make_tree(R"(<html><p n="keyed" class="a b" id="i" t=""/><p n="bare"/></html>)", true);
  const auto tried = [&](std::string_view n) {
    pr::reset_rules_tried();
    pr::element_rules(test::element_with(d, "n", n), index, {});
    return pr::rules_tried();
  };
  EXPECT_EQ(tried("bare"), 0u);
  EXPECT_EQ(tried("keyed"), 5u);
  EXPECT_EQ(tried("bare"), 0u);
}

// In XML attribute names keep their case, so an upper-case one is lowered
// into a list of its own; that list too must start empty for the next
// element.
TEST(rule_index, a_lookup_reads_only_its_own_lowered_attribute_names) {
  selector::rules tree;
  add(tree, "[t]", {decl("margin-top", "1px", 1)});
  const pr::prules index = pr::build(tree);
  const auto d = test::make_tree(R"(<r><p n="upper" T=""/><p n="bare"/></r>)", false);
  for (std::string_view n : {"upper", "bare", "upper", "bare"}) {
    const auto e = test::element_with(d, "n", n);
    pr::reset_rules_tried();
    const auto groups = pr::element_rules(e, index, {});
    EXPECT_EQ(pr::rules_tried(), n == "upper" ? 1u : 0u) << n;
    if (n == "bare") {
      EXPECT_TRUE(groups.empty());
    }
  }
}

// Universal rules led by :lang() are found by their range: an element
// tries those its language begins with, and gets what matching alone gives.
TEST(rule_index, language_rules_by_range) {
  selector::rules tree;
  int index = 0;
  for (const char* p : {"*|*:lang(en)", ":lang(en-gb)", ":lang(de)", ":lang(de):first-child", "[t]:lang(fr)",
                        ":lang(fr)::before", ":lang(en) > *"}) {
    const std::string px = std::to_string(index) + "px";
    add(tree, p, {decl("margin-top", px, index++)});
  }
  const pr::prules index_built = pr::build(tree);
  const auto d = test::make_tree(R"(<html n="html" lang="en-GB"><p n="en"/><div lang="de"><p n="de1"/><p n="de2"/></div>)"
                                 R"(<p n="fr" lang="fr" t=""/><p n="none" lang=""/></html>)",
                                 true);
  const struct {
    const char* element;
    unsigned tried;
  } cases[] = {{"html", 3}, {"en", 3}, {"de1", 3}, {"de2", 3}, {"fr", 3}, {"none", 1}};
  for (const auto& c : cases) {
    const auto e = test::element_with(d, "n", c.element);
    pr::reset_rules_tried();
    const auto found = pr::element_rules(e, index_built, {});
    EXPECT_EQ(pr::rules_tried(), c.tried) << c.element;
    EXPECT_EQ(canonical(found), canonical(brute_force(tree, e))) << c.element;
  }
}

TEST(rule_index, equal_weights_keep_different_declarations) {
  selector::rules tree;
  // Past index 65535 the source order no longer tells the weights apart.
  add(tree, ".a", {decl("margin-top", "1px", 70000)});
  add(tree, ".b", {decl("margin-left", "2px", 70001)});
  add(tree, ".c, .d", {decl("padding-top", "3px", 70002)});
  add(tree, "h1, .x", {decl("padding-left", "4px", 7)});
  const pr::prules index = pr::build(tree);
  const auto d = test::make_tree(R"(<html><h1 n="e" class="a b c d x"/></html>)", true);
  const auto groups = pr::element_rules(test::element_with(d, "n", "e"), index, {});
  ASSERT_EQ(groups.size(), 1u);
  const auto& list = groups.front().second;
  // margin-top, margin-left, one padding-top, and padding-left under two
  // specificities.
  EXPECT_EQ(list.size(), 5u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; }));
}

// The lookup against testing every rule of the tree, on random trees and
// sheets; groups compared with their declarations in weight order.
TEST(rule_index, equals_brute_force) {
  std::mt19937 rng(7);
  const char* types[] = {"", "p", "div", "*", "P", "|p"};
  const char* simples[] = {"", ".a", ".b", ".a.b", "[t]", ":first-child", "#i", "[T]"};
  const char* pes[] = {"", "", "::before", "::after"};
  const char* props[] = {"margin-top", "margin-left", "padding-top"};
  for (int round = 0; round < 20; ++round) {
    selector::rules tree;
    int index = 0;
    for (int k = 0; k < 60; ++k) {
      std::string text = std::string(types[rng() % 6]) + simples[rng() % 8];
      if (text.empty()) text = "*";
      const char* leads[] = {"div ", ".a ", "div > ", "#i p ", "p ~ ", ".b > * "};
      if (rng() % 2 == 0) text = leads[rng() % 6] + text;
      text += pes[rng() % 4];
      add(tree, text, {decl(props[rng() % 3], std::to_string(rng() % 3) + "px", index++)});
    }
    const pr::prules built = pr::build(tree);
    std::string markup = "<html>";
    for (int i = 0; i < 30; ++i)
      markup += std::string("<") + (rng() % 2 ? "p" : "div") + (rng() % 2 ? " class='a b a'" : " class='b'") +
                (rng() % 3 ? "" : " t=''") + (rng() % 5 ? "" : " id='i'") + (rng() % 2 ? ">" : "/>") +
                "";
    markup += "</html>";
    // Unclosed elements close at the end.
    std::string closed = markup.substr(0, markup.size() - 7);
    int open = 0;
    for (std::size_t i = 0; i + 1 < closed.size(); ++i)
      if (closed[i] == '<' && closed.find('>', i) != std::string::npos && closed[closed.find('>', i) - 1] != '/') ++open;
    for (int i = 1; i < open; ++i) closed += "</x>";
    closed += "</html>";
    const auto d = test::make_tree(closed, true);
    // One list taken element after element, as a styling walk takes it,
    // holds what a fresh one would: no group or list of an earlier element
    // stays behind in its room.
    pr::matched_lists reused;
    for (const auto& e : test::all_elements(d)) {
      ASSERT_EQ(canonical(pr::element_rules(e, built, {})), canonical(brute_force(tree, e))) << closed;
      pr::element_rule_lists_into(e, built, dom::element_lang(e), nullptr, nullptr, nullptr, reused);
      EXPECT_EQ(reused, pr::element_rule_lists(e, built, dom::element_lang(e))) << closed;
      // The filter of the element's ancestors only spares work.
      styledom::match::ancestor_filter above;
      std::vector<dom::element_ref> chain;
      for (auto a = dom::element_parent(e); std::holds_alternative<dom::element_ref>(a);)
        a = dom::element_parent(chain.emplace_back(std::get<dom::element_ref>(a)));
      for (auto a = chain.rbegin(); a != chain.rend(); ++a) above.push(*a);
      EXPECT_EQ(pr::element_rule_lists(e, built, dom::element_lang(e), nullptr, &above),
                pr::element_rule_lists(e, built, dom::element_lang(e)))
          << closed;
    }
  }
}

// The same on rules led by :lang(), found by their range, and on trees
// whose languages are inherited, upper-cased, empty, given as xml:lang or
// merely begin with a range.
TEST(rule_index, language_rules_equal_brute_force) {
  std::mt19937 rng(11);
  const char* types[] = {"", "p", "div", "*"};
  const char* endings[] = {":lang(en)",   ":lang(en-gb)", ":first-child:lang(en)", "[t]:lang(de)",
                           ":lang(de):lang(de-ch)", ":lang(e)", ".a:lang(de)"};
  const char* leads[] = {"", "", "div ", ".a > "};
  const char* pes[] = {"", "", "::before"};
  const char* langs[] = {"", "", "", " lang='EN-GB'", " lang='de-CH'", " lang=''", " xml:lang='de'", " lang='english'"};
  for (int round = 0; round < 20; ++round) {
    selector::rules tree;
    for (int k = 0; k < 30; ++k) {
      std::string text = std::string(leads[rng() % 4]) + types[rng() % 4] + endings[rng() % 7] + pes[rng() % 3];
      add(tree, text, {decl("margin-top", std::to_string(k) + "px", k)});
    }
    const pr::prules built = pr::build(tree);
    // Nested so that languages reach descendants.
    std::string markup;
    const auto element = [&](auto& self, int depth) -> void {
      const std::string name = rng() % 2 ? "p" : "div";
      markup += "<" + name + (rng() % 3 ? "" : " class='a'") + (rng() % 3 ? "" : " t=''") + langs[rng() % 8] + ">";
      if (depth < 3)
        for (unsigned n = rng() % 4; n > 0; --n) self(self, depth + 1);
      markup += "</" + name + ">";
    };
    markup = "<html" + std::string(langs[rng() % 8]) + ">";
    for (int i = 0; i < 4; ++i) element(element, 1);
    markup += "</html>";
    const auto d = test::make_tree(markup, true);
    for (const auto& e : test::all_elements(d))
      ASSERT_EQ(canonical(pr::element_rules(e, built, {})), canonical(brute_force(tree, e))) << markup;
  }
}

}  // namespace
}  // namespace zelvar::css
