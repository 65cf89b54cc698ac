/*
 * Computes selector specificity, tests names and attribute values against selectors, and rewrites
 * the relative arguments of :has() as ordinary selectors. A chain holds its subject compound
 * first, and each compound's relation says how it hangs on the next one in the chain. The
 * specificity overloads recurse from selector to simple and back into lists nested in
 * pseudo-classes, where they read just the front member. Such inner lists must therefore have been
 * through sort_by_specificity before any selector around them is weighed. The functions share no
 * mutable state.
 */
#include "css/select/selector.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/keyword.h"

namespace zelvar::css::selector {
namespace {

// The three counts are summed apart with no carry, so eleven classes give {0, 11, 0} and never
// turn into an id.
void add(specific& total, const specific& s) {
  total.a += s.a;
  total.b += s.b;
  total.c += s.c;
}

constexpr specific one_class{0, 1, 0};

// The most specific member of an argument list (sorted, so the first).
specific first_of(const selectors& list) { return list.empty() ? specific{} : specificity(list.front().s0); }


// Both trims return views into the caller's text, which must outlive the result; blank input gives
// an empty view.
std::string_view trim_front(std::string_view v) {
  while (!v.empty() && is_selector_space(v.front())) v.remove_prefix(1);
  return v;
}
std::string_view trim_back(std::string_view v) {
  while (!v.empty() && is_selector_space(v.back())) v.remove_suffix(1);
  return v;
}

// Swaps the two ends of a relation, so applying it twice gives the first one back.
// relative_to_selector needs it because :has() is walked from the anchor down, while chains are
// stored from the subject up.
relation reversed(relation r) {
  switch (r) {
    case relation::depend_ancestor: return relation::depend_descendant;
    case relation::depend_parent: return relation::depend_child;
    case relation::depend_prev_direct_sibling: return relation::depend_next_direct_sibling;
    case relation::depend_prev_indirect_sibling: return relation::depend_next_indirect_sibling;
    case relation::depend_descendant: return relation::depend_ancestor;
    case relation::depend_child: return relation::depend_parent;
    case relation::depend_next_direct_sibling: return relation::depend_prev_direct_sibling;
    case relation::depend_next_indirect_sibling: return relation::depend_prev_indirect_sibling;
    case relation::depend_none: break;
  }
  return relation::depend_none;
}

relation downward(combinator c) { return reversed(depend_for_combinator(c)); }

const ts::universal any_universal{ns::any{}};

bool is_scope(const simple& s) {
  auto p = std::get_if<pseudo_class>(&s);
  return p && std::holds_alternative<pc::scope>(*p);
}

bool nested_scope_in(const simple& s);

bool nested_scope_in_list(const selectors& list) {
  for (const selector& sel : list)
    for (const compound& c : sel.s0.chain)
      for (const simple& s : c.simples)
        if (is_scope(s) || nested_scope_in(s)) return true;
  return false;
}

// A :scope inside :matches(), :not() or a negation, at any depth of those;
// the arguments of :has() have their own anchor and are not searched.
bool nested_scope_in(const simple& s) {
  auto p = std::get_if<pseudo_class>(&s);
  if (!p) return false;
  if (auto m = std::get_if<pc::matches_any>(p)) return nested_scope_in_list(m->list);
  if (auto n = std::get_if<pc::not_any>(p)) return nested_scope_in_list(n->list);
  if (auto n = std::get_if<pc::negated>(p)) return is_scope(n->inner->value) || nested_scope_in(n->inner->value);
  return false;
}

}  // namespace

// Compares whole words only: "note" is found in "a note" but not in "notes". An empty word, or one
// containing a space, never matches.
bool has_word(std::string_view list, std::string_view word) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_selector_space(list[i])) ++i;
    std::size_t j = i;
    while (j < list.size() && !is_selector_space(list[j])) ++j;
    if (j > i && list.substr(i, j - i) == word) return true;
    i = j;
  }
  return false;
}

class_name make_class_name(std::string name) {
  // The length must be read before the name is moved from on the next line.
  const int length = static_cast<int>(name.size());
  return class_name{std::move(name), length};
}

// ---- Specificity ----

specific specificity(const type_selector& t) {
  return std::holds_alternative<ts::element>(t) ? specific{0, 0, 1} : specific{};
}

specific specificity(const pseudo_class& p) {
  return std::visit(
      [](const auto& v) -> specific {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, pc::nth_such_child>) {
          specific s = one_class;
          // With a selector filter the strongest filter member counts on top of the pseudo-class
          // itself: a list led by a lone id gives {1, 1, 0}.
          if (v.filter.kind == nth_kind::prev_selected || v.filter.kind == nth_kind::next_selected)
            add(s, first_of(v.filter.list));
          return s;
        } else if constexpr (std::is_same_v<T, pc::has_any> || std::is_same_v<T, pc::matches_any> ||
                             std::is_same_v<T, pc::not_any>) {
          // These add nothing for themselves; an empty list weighs {0, 0, 0}.
          return first_of(v.list);
        } else if constexpr (std::is_same_v<T, pc::negated>) {
          return specificity(v.inner->value);
        } else if constexpr (std::is_same_v<T, pc::negated_type>) {
          return specificity(v.type);
        } else {
          return one_class;
        }
      },
      p);
}

specific specificity(const simple& s) {
  if (std::holds_alternative<sm::id>(s)) return specific{1, 0, 0};
  // One simple may carry several class names, and each counts: two names give {0, 2, 0}.
  if (auto c = std::get_if<sm::classes>(&s)) return specific{0, static_cast<int>(c->names.size()), 0};
  if (auto p = std::get_if<pseudo_class>(&s)) return specificity(*p);
  return one_class;
}

specific specificity(const compound& c) {
  specific total = specificity(c.type);
  for (const simple& s : c.simples) add(total, specificity(s));
  return total;
}

specific specificity(const selector0& s) {
  specific total;
  for (const compound& c : s.chain) add(total, specificity(c));
  return total;
}

specific specificity(const selector& s) { return specificity(s.s0); }

void sort_by_specificity(selectors& list) {
  // Each specificity is computed once and sorted beside its index, so the comparator does no
  // recursive work. The order is descending, which first_of relies on, and stable, so equal
  // selectors keep their written order.
  std::vector<std::pair<specific, std::size_t>> keys;
  keys.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(specificity(list[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  selectors out;
  out.reserve(list.size());
  for (const auto& k : keys) out.push_back(std::move(list[k.second]));
  list = std::move(out);
}

// ---- Names ----

name_type make_name_type(const namespace_& ns, std::string_view local) {
  if (std::holds_alternative<ns::any>(ns)) return nt::any_namespace{std::string(local)};
  if (auto x = std::get_if<ns::xmlns>(&ns)) return nt::name{xmlname::make_ns_name(x->uri, local)};
  return nt::name{xmlname::make_name(local)};
}

// The relation is seen from the right-hand compound: in "a > b" it is b that carries
// depend_parent.
relation depend_for_combinator(combinator c) {
  switch (c) {
    case combinator::combinator_descendant: return relation::depend_ancestor;
    case combinator::combinator_child: return relation::depend_parent;
    case combinator::combinator_next_direct_sibling: return relation::depend_prev_direct_sibling;
    case combinator::combinator_next_indirect_sibling: return relation::depend_prev_indirect_sibling;
  }
  return relation::depend_ancestor;
}

std::optional<xmlname::xmlns> name_namespace(xmlname::xmlname x) { return xmlname::namespace_of(x); }

bool namespace_matches(const namespace_& ns, xmlname::xmlname x) {
  if (std::holds_alternative<ns::any>(ns)) return true;
  const auto own = name_namespace(x);
  if (std::holds_alternative<ns::none>(ns)) return !own;
  // The get relies on the any and none cases having returned above.
  return own && xmlname::xmlns_equal(*own, std::get<ns::xmlns>(ns).uri);
}

bool name_type_matches(bool is_html, const name_type& n, xmlname::xmlname x) {
  if (auto any = std::get_if<nt::any_namespace>(&n)) {
    const std::string_view local = xmlname::local_name(x);
    return is_html ? keyword::ascii_equal_ignoring_case(local, any->local) : local == any->local;
  }
  const xmlname::xmlname y = std::get<nt::name>(n).name;
  if (!is_html) return xmlname::equal(x, y);
  if (xmlname::equal(x, y)) return true;
  const auto nx = name_namespace(x), ny = name_namespace(y);
  // Once both or neither name has a namespace, testing nx alone is enough to dereference ny on the
  // next line.
  if (nx.has_value() != ny.has_value()) return false;
  if (nx && !xmlname::xmlns_equal(*nx, *ny)) return false;
  return keyword::ascii_equal_ignoring_case(xmlname::local_name(x), xmlname::local_name(y));
}

bool attribute_matches(bool is_html, const attribute& sel, xmlname::xmlname name, std::string_view value) {
  if (!name_type_matches(is_html, sel.name, name)) return false;
  if (sel.op == attribute_op::exists) return true;
  // Declared outside the branch because v may go on to view it until the comparison is done. Only
  // the element's value is lowered, so sel.value must already be lower-case when case is ignored.
  std::string lowered;
  std::string_view v = value;
  if (sel.cs == case_sensitivity::ignore_case) {
    lowered = keyword::ascii_lower(value);
    v = lowered;
  }
  const bool strip = sel.strip == strip_whitespace::strip_whitespace;
  const std::string_view s = sel.value;
  switch (sel.op) {
    case attribute_op::equals: return (strip ? trim_back(trim_front(v)) : v) == s;
    // Only the end being compared is trimmed; contains and contains_word disregard strip.
    case attribute_op::prefix: return (strip ? trim_front(v) : v).starts_with(s);
    case attribute_op::suffix: return (strip ? trim_back(v) : v).ends_with(s);
    case attribute_op::contains: return v.find(s) != std::string_view::npos;
    case attribute_op::contains_word: return has_word(v, s);
    case attribute_op::contains_lang: {
      const std::string_view t = strip ? trim_back(trim_front(v)) : v;
      // "en" matches "en" and "en-us" but not "english"; the size test keeps the index in range.
      return t == s || (t.size() > s.size() && t.starts_with(s) && t[s.size()] == '-');
    }
    case attribute_op::exists: break;
  }
  return true;
}

// ---- :has() arguments ----

std::optional<selector> relative_to_selector(const relative_selector& rel) {
  const selector& s = rel.sel;
  if (!s.pseudo_elements.empty()) return std::nullopt;
  const auto& chain = s.s0.chain;
  // The converted compounds, the subject of s first; each relation points at
  // the compound pushed before it.
  std::vector<compound> built;
  // The relation the next pushed compound gets towards the one before it; the old subject keeps
  // none, as it ends the new chain.
  relation pending = relation::depend_none;
  bool nested = false;
  auto finish = [&](compound anchor) {
    selector out;
    out.s0.chain.reserve(built.size() + 1);
    out.s0.chain.push_back(std::move(anchor));
    for (auto it = built.rbegin(); it != built.rend(); ++it) out.s0.chain.push_back(std::move(*it));
    return out;
  };
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const compound& k = chain[i];
    // Only the first :scope of the compound is taken out; a second stays as a condition.
    auto scope_at = std::find_if(k.simples.begin(), k.simples.end(), is_scope);
    if (scope_at != k.simples.end()) {
      sequence without;
      without.reserve(k.simples.size() - 1);
      for (auto it = k.simples.begin(); it != k.simples.end(); ++it)
        if (it != scope_at) without.push_back(*it);
      // The anchor compound with what stands left of it in s, upward as
      // written; a leading combinator ties its far end to the scope.
      selector0 a;
      a.chain.push_back(compound{k.type, without, k.rel});
      for (std::size_t j = i + 1; j < chain.size(); ++j) a.chain.push_back(chain[j]);
      if (rel.comb) {
        a.chain.back().rel = depend_for_combinator(*rel.comb);
        a.chain.push_back(compound{any_universal, sequence{pseudo_class{pc::scope{}}}, relation::depend_none});
      }
      // The subject itself is the scope, so nothing lies below the anchor and the upward chain is
      // already the answer.
      if (built.empty()) return selector{std::move(a), {}};
      if (a.chain.size() == 1) return finish(compound{k.type, std::move(without), pending});
      // A compound has one relation, but this anchor needs conditions both above and below. For
      // ".x :scope > .a" the upward part, * (ancestor) .x, goes inside matches_any and the
      // anchor's own relation stays free for child.
      compound anchor{any_universal, sequence{pseudo_class{pc::matches_any{selectors{selector{std::move(a), {}}}}}},
                      pending};
      return finish(std::move(anchor));
    }
    if (!nested)
      for (const simple& x : k.simples)
        if (nested_scope_in(x)) nested = true;
    built.push_back(compound{k.type, k.simples, pending});
    if (k.rel == relation::depend_none) {
      relation down = relation::depend_descendant;
      if (rel.comb) {
        down = downward(*rel.comb);
      } else if (nested) {
        // A :scope within a nested argument names the anchor itself, so the implied descendant
        // step is not assumed. A leading combinator takes precedence over this test.
        return std::nullopt;
      }
      return finish(compound{any_universal, {}, down});
    }
    // The next compound in s is the left neighbour, so its link to k is k's own relation turned
    // round.
    pending = reversed(k.rel);
  }
  // Reached for an empty chain, or one whose last compound still carries a relation.
  return std::nullopt;
}

// ---- The rule tree ----

declarations merged_declarations(const rule_decls& d) { return d.merged(); }

void add_rule(const selector& sel, const declarations& decls, rules& tree) { tree[sel].add(decls); }

}  // namespace zelvar::css::selector
