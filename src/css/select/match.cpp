#include "css/select/match.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/keyword.h"
#include <variant>

namespace zelvar::styledom::match {
namespace {

namespace sel = css::selector;
using dom::element_ref;
using sel::relation;

thread_local std::uint64_t tests_made = 0;

bool document_is_html(const element_ref& e) { return dom::is_html_document(dom::document_of_element(e)); }

element_ref parent_element(const element_ref& e) {
  auto p = dom::element_parent(e);
  if (auto x = std::get_if<element_ref>(&p)) return std::move(*x);
  return nullptr;
}
element_ref prev_element(const element_ref& e) { return dom::previous_element_sibling(dom::child_node{e}); }
element_ref next_element(const element_ref& e) { return dom::next_element_sibling(dom::child_node{e}); }
element_ref first_child_element(const element_ref& e) { return dom::first_element_child(e); }

bool is_html_named(const element_ref& e, xmlname::xmlname n) { return dom::element_name(e) == n; }


bool in_scope(const scope_elements& scope, const element_ref& e) {
  for (const auto& x : scope.elements)
    if (x == e) return true;
  return false;
}

bool matches_some(const sel::selectors& list, const scope_elements* scope, const context* ctx,
                  const element_ref& e) {
  for (const auto& s : list)
    if (match_selector0(s.s0, scope, ctx, e)) return true;
  return false;
}

bool same_name(const element_ref& a, const element_ref& b) {
  return xmlname::equal(dom::element_name(a), dom::element_name(b));
}

// ":nth-child(An+B of S)" tests S on every sibling, and S may itself hold
// such a filter: nested k deep, one test would cost siblings^k. While the
// outermost filter is being counted the document cannot change, so each
// (list, scope, context, element) is tested once and remembered; a nested
// chain then costs its depth times siblings squared at most.
struct of_list_memo {
  struct key {
    const sel::selectors* list;
    const scope_elements* scope;
    const context* ctx;
    const dom::dom_element* element;
    bool operator==(const key&) const = default;
  };
  struct hash {
    std::size_t operator()(const key& k) const {
      std::size_t h = std::hash<const void*>()(k.list);
      for (const void* p : {static_cast<const void*>(k.scope), static_cast<const void*>(k.ctx),
                            static_cast<const void*>(k.element)})
        h = h * 1000003u ^ std::hash<const void*>()(p);
      return h;
    }
  };
  int depth = 0;
  std::unordered_map<key, bool, hash> results;
};
thread_local of_list_memo of_memo;

// Counts the outermost filter's span and forgets what it remembered when it
// ends, however it ends.
struct of_memo_scope {
  of_memo_scope() { ++of_memo.depth; }
  ~of_memo_scope() {
    if (--of_memo.depth == 0) of_memo.results.clear();
  }
  of_memo_scope(const of_memo_scope&) = delete;
  of_memo_scope& operator=(const of_memo_scope&) = delete;
};

bool matches_of_list(const sel::selectors& list, const scope_elements* scope, const context* ctx,
                     const element_ref& e) {
  const of_list_memo::key k{&list, scope, ctx, e.get()};
  if (auto it = of_memo.results.find(k); it != of_memo.results.end()) return it->second;
  const bool r = matches_some(list, scope, ctx, e);
  of_memo.results.emplace(k, r);
  return r;
}

thread_local std::uint64_t siblings_read = 0;

// Positions counted lately, a few per kind of count. Styling reads a
// parent's children in order, so an element's position follows from that
// of its nearest counted sibling before it; counting every element's
// siblings to the end of the row made a long row quadratic. The entries
// hold for one document while it keeps its mutation count, which every
// change of element links moves on; a few ways per kind let siblings of
// several names take turns in a row.
struct position_memo {
  struct entry {
    const dom::dom_element* element = nullptr;
    std::int64_t n = 0;
  };
  static constexpr std::size_t kinds = 4, ways = 8;
  std::weak_ptr<dom::dom_document> doc;
  std::int64_t stamp = 0;
  entry at[kinds][ways];
  std::size_t next[kinds] = {};

  std::optional<std::int64_t> find(std::size_t kind, const element_ref& e) const {
    for (const entry& x : at[kind])
      if (x.element == e.get()) return x.n;
    return std::nullopt;
  }
  void store(std::size_t kind, const element_ref& e, std::int64_t n) {
    at[kind][next[kind]] = {e.get(), n};
    next[kind] = (next[kind] + 1) % ways;
  }
};
thread_local position_memo positions;

// The memo, emptied first unless it was filled from e's document as it is.
position_memo& positions_for(const element_ref& e) {
  const dom::document_ref d = dom::document_of_element(e);
  const std::int64_t stamp = dom::mutation_count(d);
  if (positions.doc.lock() != d || positions.stamp != stamp) {
    positions = position_memo{};
    positions.doc = d;
    positions.stamp = stamp;
  }
  return positions;
}

// 1 + the number of siblings before (prev kinds) or after (next kinds) e,
// of e's name for the of-type kinds.
std::int64_t counted_position(sel::nth_kind kind, const element_ref& e) {
  const bool of_type = kind == sel::nth_kind::prev_of_type || kind == sel::nth_kind::next_of_type;
  const bool backward = kind == sel::nth_kind::prev || kind == sel::nth_kind::prev_of_type;
  const std::size_t k = (of_type ? 2 : 0) + (backward ? 0 : 1);
  position_memo& memo = positions_for(e);
  if (auto known = memo.find(k, e)) return *known;
  const auto counted = [&](const element_ref& s) { return !of_type || same_name(s, e); };
  std::int64_t n = 1;
  if (backward) {
    for (element_ref s = prev_element(e); s; s = prev_element(s)) {
      ++siblings_read;
      if (!counted(s)) continue;
      // A known sibling's position counts itself and all before it.
      if (auto known = memo.find(k, s)) {
        n += *known;
        break;
      }
      ++n;
    }
  } else {
    // The nearest counted sibling before e counts e and all after it.
    element_ref before = prev_element(e);
    for (; before && !counted(before); before = prev_element(before)) ++siblings_read;
    std::optional<std::int64_t> known;
    if (before) known = memo.find(k, before);
    if (known) {
      n = *known - 1;
    } else {
      for (element_ref s = next_element(e); s; s = next_element(s)) {
        ++siblings_read;
        if (counted(s)) ++n;
      }
    }
  }
  memo.store(k, e, n);
  return n;
}

// The memo of the walk whose lookup runs on this thread, if any.
thread_local relation_memo* lent_memo = nullptr;

// 1 + the number of siblings before (or after) e that the list selects,
// for e selected, from the walk's memo: as counted_position does, from the
// nearest selected sibling before e whose position is known.
std::int64_t remembered_selected_position(const sel::nth_filter& f, relation_memo& memo, const element_ref& e) {
  const bool backward = f.kind == sel::nth_kind::prev_selected;
  auto& known = backward ? memo.selected_before : memo.selected_after;
  const auto key = [&](const element_ref& x) { return std::pair<const void*, const void*>{&f.list, x.get()}; };
  const auto selected = [&](const element_ref& s) {
    ++siblings_read;
    return matches_of_list(f.list, nullptr, nullptr, s);
  };
  std::int64_t n = 1;
  if (backward) {
    for (element_ref s = prev_element(e); s; s = prev_element(s)) {
      if (!selected(s)) continue;
      if (auto it = known.find(key(s)); it != known.end()) {
        n += it->second;
        break;
      }
      ++n;
    }
  } else {
    element_ref before = prev_element(e);
    while (before && !selected(before)) before = prev_element(before);
    const auto it = before ? known.find(key(before)) : known.end();
    if (it != known.end()) {
      n = it->second - 1;
    } else {
      for (element_ref s = next_element(e); s; s = next_element(s))
        if (selected(s)) ++n;
    }
  }
  if (known.size() < relation_memo::max_entries) known.emplace(key(e), n);
  return n;
}

// 1 + the number of counted siblings, or nothing when the element itself is
// not selected by the "of" list.
std::optional<std::int64_t> sibling_position(const sel::nth_filter& f, const scope_elements* scope,
                                             const context* ctx, const element_ref& e) {
  const bool selected = f.kind == sel::nth_kind::prev_selected || f.kind == sel::nth_kind::next_selected;
  if (!selected) return counted_position(f.kind, e);
  std::optional<of_memo_scope> in_filter;
  if (selected) {
    in_filter.emplace();
    if (!matches_of_list(f.list, scope, ctx, e)) return std::nullopt;
  }
  // A walk's memo holds while its tree and sheets stay as they are; the
  // elements of a scope are the caller's of the moment, so with a scope
  // every position is counted afresh.
  if (lent_memo != nullptr && scope == nullptr) return remembered_selected_position(f, *lent_memo, e);
  const bool backward = f.kind == sel::nth_kind::prev || f.kind == sel::nth_kind::prev_of_type ||
                        f.kind == sel::nth_kind::prev_selected;
  std::int64_t n = 1;
  for (element_ref s = backward ? prev_element(e) : next_element(e); s;
       s = backward ? prev_element(s) : next_element(s)) {
    ++siblings_read;
    switch (f.kind) {
      case sel::nth_kind::prev:
      case sel::nth_kind::next: ++n; break;
      case sel::nth_kind::prev_of_type:
      case sel::nth_kind::next_of_type:
        if (same_name(s, e)) ++n;
        break;
      case sel::nth_kind::prev_selected:
      case sel::nth_kind::next_selected:
        if (matches_of_list(f.list, scope, nullptr, s)) ++n;
        break;
    }
  }
  return n;
}

// n = a·k + b for some k >= 0. 128-bit arithmetic: n - b and the quotient
// cannot overflow whatever a and b the selector holds.
bool nth_matches(std::int64_t a, std::int64_t b, std::int64_t n) {
  if (a == 0) return n == b;
  const __int128 diff = static_cast<__int128>(n) - b;
  const __int128 step = a;
  return diff % step == 0 && diff / step >= 0;
}

bool is_form_control(const element_ref& e) {
  const auto n = dom::element_name(e);
  return n == xmlname::xmlname_html_input || n == xmlname::xmlname_html_button ||
         n == xmlname::xmlname_html_optgroup || n == xmlname::xmlname_html_option ||
         n == xmlname::xmlname_html_select || n == xmlname::xmlname_html_textarea;
}

bool is_read_write(const element_ref& e) {
  const auto n = dom::element_name(e);
  return (n == xmlname::xmlname_html_input || n == xmlname::xmlname_html_textarea) &&
         !dom::find_attribute_value(e, xmlname::xmlname_readonly);
}

bool is_checked(const element_ref& e) {
  const auto n = dom::element_name(e);
  if (n == xmlname::xmlname_html_option) return dom::find_attribute_value(e, xmlname::xmlname_selected) != nullptr;
  if (n != xmlname::xmlname_html_input || !dom::find_attribute_value(e, xmlname::xmlname_checked)) return false;
  const std::string* type = dom::find_attribute_value(e, xmlname::xmlname_type);
  if (!type) return false;
  return keyword::ascii_equal_ignoring_case(*type, "radio") || keyword::ascii_equal_ignoring_case(*type, "checkbox");
}

bool is_empty(const element_ref& e) {
  for (const auto& c : dom::element_children(e)) {
    if (std::holds_alternative<dom::element_ref>(c)) return false;
    if (auto t = std::get_if<dom::text_ref>(&c); t && !dom::text_data(*t).empty()) return false;
  }
  return true;
}

bool match_pseudo_class(const sel::pseudo_class& p, const scope_elements* scope, const context* ctx,
                        const element_ref& e) {
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, sel::pc::link>) {
          return v.kind == sel::link_class::any && is_html_named(e, xmlname::xmlname_html_a) &&
                 dom::find_attribute_value(e, xmlname::xmlname_href) != nullptr;
        } else if constexpr (std::is_same_v<T, sel::pc::lang>) {
          // The context's language is read where it is: the UA sheet's :lang
          // rules are tried on every element whose language begins with their
          // range, and a copy each time costs more than the test.
          const auto in_range = [&](const std::optional<std::string>& lang) {
            return lang && lang_in_range(*lang, v.range);
          };
          return ctx ? in_range(ctx->context_lang) : in_range(dom::element_lang(e));
        } else if constexpr (std::is_same_v<T, sel::pc::root>) {
          return !parent_element(e);
        } else if constexpr (std::is_same_v<T, sel::pc::scope>) {
          return scope ? in_scope(*scope, e) : !parent_element(e);
        } else if constexpr (std::is_same_v<T, sel::pc::nth_such_child>) {
          const auto n = sibling_position(v.filter, scope, ctx, e);
          return n && nth_matches(v.a, v.b, *n);
        } else if constexpr (std::is_same_v<T, sel::pc::no_such_sib>) {
          const auto n = sibling_position(v.filter, scope, ctx, e);
          return n && *n == 1;
        } else if constexpr (std::is_same_v<T, sel::pc::only_child>) {
          return !prev_element(e) && !next_element(e);
        } else if constexpr (std::is_same_v<T, sel::pc::only_of_type>) {
          return counted_position(sel::nth_kind::prev_of_type, e) == 1 &&
                 counted_position(sel::nth_kind::next_of_type, e) == 1;
        } else if constexpr (std::is_same_v<T, sel::pc::empty>) {
          return is_empty(e);
        } else if constexpr (std::is_same_v<T, sel::pc::contains>) {
          return v.text.empty() || dom::text_content(e).find(v.text) != std::string::npos;
        } else if constexpr (std::is_same_v<T, sel::pc::has_any>) {
          const scope_elements anchor{{e}};
          return matches_some(v.list, &anchor, ctx, e);
        } else if constexpr (std::is_same_v<T, sel::pc::matches_any>) {
          return matches_some(v.list, scope, ctx, e);
        } else if constexpr (std::is_same_v<T, sel::pc::not_any>) {
          return !matches_some(v.list, scope, ctx, e);
        } else if constexpr (std::is_same_v<T, sel::pc::negated>) {
          return !match_simple(v.inner->value, scope, ctx, e);
        } else if constexpr (std::is_same_v<T, sel::pc::negated_type>) {
          return !match_type_selector(v.type, e);
        } else if constexpr (std::is_same_v<T, sel::pc::negated_class>) {
          const std::string* list = dom::find_attribute_value(e, xmlname::xmlname_class);
          return !list || !sel::has_word(*list, v.cls.name);
        } else if constexpr (std::is_same_v<T, sel::pc::checked>) {
          return is_checked(e);
        } else if constexpr (std::is_same_v<T, sel::pc::enabled>) {
          return is_form_control(e) && !dom::find_attribute_value(e, xmlname::xmlname_disabled);
        } else if constexpr (std::is_same_v<T, sel::pc::disabled>) {
          return is_form_control(e) && dom::find_attribute_value(e, xmlname::xmlname_disabled);
        } else if constexpr (std::is_same_v<T, sel::pc::read_write>) {
          return is_read_write(e);
        } else if constexpr (std::is_same_v<T, sel::pc::read_only>) {
          return !is_read_write(e);
        } else {
          return false;
        }
      },
      p);
}

bool match_compound_at(const sel::compound& c, const scope_elements* scope, const element_ref& e) {
  return match_type_selector(c.type, e) && match_compound(c.simples, scope, nullptr, e);
}

// The (level, element) pairs whose relation walk is known to fail. A walk
// that succeeds ends the whole match, so a walk may mark the elements it
// passes before it has finished: the marks are only ever read in a match
// that is failing, where they are all true.
struct failed_walks {
  struct key_hash {
    std::size_t operator()(const std::pair<std::size_t, const void*>& k) const {
      return std::hash<const void*>()(k.second) * 31 + k.first;
    }
  };
  // Most matches mark a handful of pairs: a short list searched in place,
  // moved into the hash set once it grows.
  static constexpr std::size_t listed_at_most = 16;
  std::vector<std::pair<std::size_t, const void*>> listed;
  std::unordered_set<std::pair<std::size_t, const void*>, key_hash> set;
  // True when already marked; marks it otherwise.
  bool known_else_mark(std::size_t level, const element_ref& e) {
    const std::pair<std::size_t, const void*> key{level, e.get()};
    if (set.empty()) {
      if (std::find(listed.begin(), listed.end(), key) != listed.end()) return true;
      if (listed.size() < listed_at_most) {
        listed.push_back(key);
        return false;
      }
      set.insert(listed.begin(), listed.end());
    }
    return !set.insert(key).second;
  }
};

// One walk: the candidates of chain[level].rel seen from `origin`.
struct frame {
  std::size_t level;
  element_ref origin;
  element_ref next;       // the candidate to try next; null when done
  bool single = false;    // parent and direct siblings: one candidate only
  bool alone = false;     // the first candidate matching the compound is the last tried
  element_ref tried;      // the candidate whose own walk is running above this frame
};

relation rel_at(const sel::selector0& s, std::size_t level) { return s.chain[level].rel; }

element_ref first_candidate(relation r, const element_ref& origin) {
  switch (r) {
    case relation::depend_parent:
    case relation::depend_ancestor: return parent_element(origin);
    case relation::depend_prev_direct_sibling:
    case relation::depend_prev_indirect_sibling: return prev_element(origin);
    case relation::depend_next_direct_sibling:
    case relation::depend_next_indirect_sibling: return next_element(origin);
    case relation::depend_child:
    case relation::depend_descendant: return first_child_element(origin);
    case relation::depend_none: break;
  }
  return nullptr;
}

// The candidate after `c` in the walk from `origin`; for descendants,
// `into` says whether c's own subtree is still to be searched.
element_ref following_candidate(relation r, const element_ref& origin, const element_ref& c, bool into) {
  switch (r) {
    case relation::depend_ancestor: return parent_element(c);
    case relation::depend_prev_indirect_sibling: return prev_element(c);
    case relation::depend_next_indirect_sibling:
    case relation::depend_child: return next_element(c);
    case relation::depend_descendant: {
      if (into)
        if (auto d = first_child_element(c)) return d;
      for (element_ref x = c; x && x != origin; x = parent_element(x))
        if (auto n = next_element(x)) return n;
      return nullptr;
    }
    default: return nullptr;
  }
}

bool is_single(relation r) {
  return r == relation::depend_parent || r == relation::depend_prev_direct_sibling ||
         r == relation::depend_next_direct_sibling;
}

// Whether the relations from chain[0], matched at `subject`, hold.
// Walks of one relation shorter than this never use the memo.
constexpr int memo_after = 32;

// One ancestor or earlier-sibling relation, remembering what the walk
// passed beyond its first steps: each of those candidates, or one beyond it,
// matches exactly when the walk found a match.
bool walk_with_memo(const sel::compound& target, relation r, const element_ref& subject, relation_memo& memo) {
  std::vector<const void*> passed;
  bool found = false;
  int steps = 0;
  for (element_ref c = first_candidate(r, subject); c; c = following_candidate(r, subject, c, true), ++steps) {
    if (steps >= memo_after) {
      if (auto it = memo.known.find({&target, c.get()}); it != memo.known.end()) {
        found = it->second;
        break;
      }
      passed.push_back(c.get());
    }
    if (match_compound_at(target, nullptr, c)) {
      found = true;
      break;
    }
  }
  // A sheet of thousands of such rules over a huge tree would fill memory
  // instead; past the bound the walks are plain again.
  for (const void* p : passed) {
    if (memo.known.size() >= relation_memo::max_entries) break;
    memo.known.emplace(std::pair{static_cast<const void*>(&target), p}, found);
  }
  return found;
}

// Whether the compound reads nothing that a scope could change: no :scope
// and no selector list of its own, in which one could hide.
bool scope_free(const sel::compound& c) {
  for (const auto& simple : c.simples) {
    const auto* p = std::get_if<sel::pseudo_class>(&simple);
    if (p == nullptr) continue;
    const bool plain = std::visit(
        [](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, sel::pc::nth_such_child> || std::is_same_v<T, sel::pc::no_such_sib>)
            return v.filter.list.empty();
          else
            return !(std::is_same_v<T, sel::pc::scope> || std::is_same_v<T, sel::pc::has_any> ||
                     std::is_same_v<T, sel::pc::matches_any> || std::is_same_v<T, sel::pc::not_any> ||
                     std::is_same_v<T, sel::pc::negated>);
        },
        *p);
    if (!plain) return false;
  }
  return true;
}

bool walk_relations(const sel::selector0& s, const scope_elements* scope, const element_ref& subject,
                    relation_memo* memo, std::size_t first);

// Whether what chain[level] asks of the elements below one is the same
// wherever it is asked from: the compounds after it read nothing of the
// scope, and their relations lead only down and forward, so they stay
// within the subtree of the element the walk starts from.
bool searchable_below(const sel::selector0& s, std::size_t level) {
  for (std::size_t k = level + 1; k < s.chain.size(); ++k) {
    const relation r = s.chain[k].rel;
    if (r != relation::depend_none && r != relation::depend_descendant && r != relation::depend_child &&
        r != relation::depend_next_direct_sibling && r != relation::depend_next_indirect_sibling)
      return false;
    if (!scope_free(s.chain[k])) return false;
  }
  return true;
}

// The walk's memory of subtrees, emptied first unless it was filled from
// e's document as it is.
relation_memo::subtree_answers& answers_below(const element_ref& e, relation_memo& memo) {
  const dom::document_ref d = dom::document_of_element(e);
  const std::int64_t stamp = dom::mutation_count(d);
  auto& b = memo.below;
  if (b.doc.lock() != d || b.stamp != stamp) {
    b.known.clear();
    b.doc = d;
    b.stamp = stamp;
  }
  return b;
}

std::optional<bool> known_below(const sel::selector0& s, std::size_t level, const element_ref& e,
                                relation_memo& memo) {
  const auto& known = answers_below(e, memo).known;
  if (auto it = known.find({&s.chain[level], e.get()}); it != known.end()) return it->second;
  return std::nullopt;
}

// Whether an element below `top` matches chain[level + 1] and the
// relations after it. Some element below an element does exactly when one
// of its children does or has one below it, so each subtree is searched
// once in the walk and remembered, by its top, for the next element asked.
bool search_below(const sel::selector0& s, std::size_t level, const scope_elements* scope, const element_ref& top,
                  relation_memo& memo) {
  auto& known = answers_below(top, memo).known;
  const void* asked = &s.chain[level];
  if (auto it = known.find({asked, top.get()}); it != known.end()) return it->second;
  const sel::compound& target = s.chain[level + 1];
  const bool further = target.rel != relation::depend_none;
  const auto holds = [&](const element_ref& c) {
    return match_compound_at(target, scope, c) && (!further || walk_relations(s, scope, c, nullptr, level + 1));
  };
  const auto remember = [&](const element_ref& e, bool v) {
    if (known.size() < relation_memo::max_entries)
      known.emplace(std::pair{asked, static_cast<const void*>(e.get())}, v);
  };
  // The elements whose subtrees are being searched, each with the child
  // it is at; a tree of any depth is safe.
  struct open {
    element_ref e;
    element_ref child;
  };
  std::vector<open> stack;
  stack.push_back({top, first_child_element(top)});
  while (!stack.empty()) {
    open& o = stack.back();
    if (!o.child) {
      remember(o.e, false);
      stack.pop_back();
      if (!stack.empty()) stack.back().child = next_element(stack.back().child);
      continue;
    }
    bool found = holds(o.child);
    if (!found) {
      if (auto it = known.find({asked, o.child.get()}); it != known.end()) {
        found = it->second;
      } else {
        element_ref c = o.child;
        element_ref down = first_child_element(c);
        stack.push_back({std::move(c), std::move(down)});
        continue;
      }
    }
    if (found) {
      // Below the child is below every element open.
      for (const open& x : stack) remember(x.e, true);
      return true;
    }
    o.child = next_element(o.child);
  }
  return false;
}

bool walk_relations(const sel::selector0& s, const scope_elements* scope, const element_ref& subject,
                    relation_memo* memo, std::size_t first) {
  const auto& chain = s.chain;
  if (chain.empty() || chain[first].rel == relation::depend_none) return true;
  if (chain.size() - first == 2) {
    // One relation, the common case: a plain walk, nothing to remember
    // unless the walk's owner keeps a memo.
    const relation r = chain[first].rel;
    const sel::compound& target = chain[first + 1];
    if (memo != nullptr && scope == nullptr &&
        (r == relation::depend_ancestor || r == relation::depend_prev_indirect_sibling))
      return walk_with_memo(target, r, subject, *memo);
    // ":has(~ B)" looks at the later siblings of each element it is asked
    // of: with B reading nothing of the scope, what the walk's memo holds
    // of those siblings holds as for earlier ones, and a long row is no
    // longer walked to its end for every element.
    if (scope != nullptr && lent_memo != nullptr && r == relation::depend_next_indirect_sibling &&
        scope_free(target))
      return walk_with_memo(target, r, subject, *lent_memo);
    const bool below = r == relation::depend_descendant && scope != nullptr && lent_memo != nullptr;
    if (below && !lent_memo->below.empty())
      if (const auto known = known_below(s, first, subject, *lent_memo)) return *known;
    int steps = 0;
    for (element_ref c = first_candidate(r, subject); c; c = following_candidate(r, subject, c, true)) {
      if (match_compound_at(target, scope, c)) return true;
      if (is_single(r)) return false;
      // ":has(B)" asked of every element of a deep tree searched each
      // subtree whole: past a few steps the search goes by the subtrees
      // the walk's memo knows of.
      if (below && ++steps == memo_after && scope_free(target))
        return search_below(s, first, scope, subject, *lent_memo);
    }
    return false;
  }
  if (scope != nullptr && lent_memo != nullptr && chain[first].rel == relation::depend_descendant &&
      searchable_below(s, first))
    return search_below(s, first, scope, subject, *lent_memo);
  failed_walks failed;
  auto start = [&](std::size_t level, const element_ref& origin) {
    const relation r = rel_at(s, level);
    const relation after = level + 1 < chain.size() ? chain[level + 1].rel : relation::depend_none;
    frame f{level, origin, first_candidate(r, origin), is_single(r), false, nullptr};
    // The nearest match of the compound alone decides where the next
    // relation repeats the same walk (its candidates are a subset).
    f.alone = (r == relation::depend_ancestor && after == relation::depend_ancestor) ||
              (r == relation::depend_prev_indirect_sibling && after == relation::depend_prev_indirect_sibling) ||
              (r == relation::depend_next_indirect_sibling && after == relation::depend_next_indirect_sibling);
    return f;
  };
  // At most one frame per relation of the chain is open at a time.
  std::vector<frame> stack;
  stack.reserve(chain.size());
  stack.push_back(start(first, subject));
  failed.known_else_mark(first, subject);
  while (!stack.empty()) {
    frame& f = stack.back();
    const relation r = rel_at(s, f.level);
    // The candidate `tried` has just failed (its own walk ended without a
    // match): move past it.
    if (f.tried) {
      element_ref c = std::move(f.tried);
      f.tried = nullptr;
      if (f.single || f.alone) {
        f.next = nullptr;
      } else if (r == relation::depend_child && rel_at(s, f.level + 1) == relation::depend_next_indirect_sibling) {
        // Later children are reached from this one by its own walk.
        f.next = nullptr;
      } else if (r != relation::depend_descendant && r != relation::depend_child &&
                 failed.known_else_mark(f.level, c)) {
        f.next = nullptr;
      } else {
        const bool into = r == relation::depend_descendant &&
                          rel_at(s, f.level + 1) != relation::depend_descendant &&
                          !(failed.known_else_mark(f.level, c));
        f.next = following_candidate(r, f.origin, c, into);
      }
    }
    if (!f.next) {
      stack.pop_back();
      continue;
    }
    element_ref c = f.next;
    const std::size_t k = f.level + 1;
    if (!match_compound_at(chain[k], scope, c)) {
      if (f.single) {
        f.next = nullptr;
        continue;
      }
      // Elements passed by a sideways or upward walk: a later walk at this
      // level that reaches them can stop there.
      bool stop = false;
      if (r != relation::depend_child && r != relation::depend_descendant)
        stop = failed.known_else_mark(f.level, c);
      bool into = true;
      if (r == relation::depend_descendant) into = !failed.known_else_mark(f.level, c);
      if (r == relation::depend_child && rel_at(s, k) == relation::depend_next_indirect_sibling &&
          c == first_candidate(r, f.origin)) {
        // The first child failed its compound: the first later child that
        // matches it is tried alone.
        f.alone = true;
      }
      f.next = stop ? nullptr : following_candidate(r, f.origin, c, into);
      continue;
    }
    if (chain[k].rel == relation::depend_none) return true;
    if (failed.known_else_mark(k, c)) {
      // Its walk already failed once in this match.
      f.tried = c;
      continue;
    }
    if (scope != nullptr && lent_memo != nullptr && chain[k].rel == relation::depend_descendant &&
        searchable_below(s, k)) {
      // A search below c that the walk's memo may already know of.
      if (search_below(s, k, scope, c, *lent_memo)) return true;
      f.tried = c;
      continue;
    }
    f.tried = c;
    stack.push_back(start(k, c));
  }
  return false;
}

}  // namespace

bool match_type_selector(const sel::type_selector& t, const element_ref& e) {
  ++tests_made;
  if (auto u = std::get_if<sel::ts::universal>(&t)) return sel::namespace_matches(u->ns, dom::element_name(e));
  if (auto el = std::get_if<sel::ts::element>(&t)) {
    const xmlname::xmlname x = dom::element_name(e);
    // An exact match holds in HTML and XML alike; only a near miss needs
    // the document's flag.
    if (auto n = std::get_if<sel::nt::name>(&el->name); n && xmlname::equal(n->name, x)) return true;
    const std::string_view local = xmlname::local_name(x);
    auto any = std::get_if<sel::nt::any_namespace>(&el->name);
    const std::string_view wanted = any ? std::string_view(any->local)
                                        : xmlname::local_name(std::get<sel::nt::name>(el->name).name);
    if (any && local == wanted) return true;
    if (!keyword::ascii_equal_ignoring_case(local, wanted)) return false;
    return sel::name_type_matches(document_is_html(e), el->name, x);
  }
  return false;
}

bool match_simple(const sel::simple& s, const scope_elements* scope, const context* ctx, const element_ref& e) {
  if (auto a = std::get_if<sel::attribute>(&s)) {
    const bool html = document_is_html(e);
    return dom::any_attribute(e, [&](xmlname::xmlname n, const std::string& v) {
      return sel::attribute_matches(html, *a, n, v);
    });
  }
  if (auto id = std::get_if<sel::sm::id>(&s)) {
    return dom::any_attribute(e, [&](xmlname::xmlname n, const std::string& v) {
      return (n == xmlname::xmlname_id || n == xmlname::xmlname_xml_id) && v == id->value;
    });
  }
  if (auto cl = std::get_if<sel::sm::classes>(&s)) {
    if (cl->names.empty()) return true;
    const std::string* list = dom::find_attribute_value(e, xmlname::xmlname_class);
    if (!list) return false;
    for (const auto& c : cl->names)
      if (!sel::has_word(*list, c.name)) return false;
    return true;
  }
  return match_pseudo_class(std::get<sel::pseudo_class>(s), scope, ctx, e);
}

bool match_compound(const sel::sequence& simples, const scope_elements* scope, const context* ctx,
                    const element_ref& e) {
  for (const auto& s : simples)
    if (!match_simple(s, scope, ctx, e)) return false;
  return true;
}

bool match_relations(const sel::selector0& s, const scope_elements* scope, const element_ref& e,
                     relation_memo* memo) {
  return walk_relations(s, scope, e, memo, 0);
}

relation_memo_loan::relation_memo_loan(relation_memo* memo) : before_(lent_memo) { lent_memo = memo; }
relation_memo_loan::~relation_memo_loan() { lent_memo = before_; }

std::size_t relation_memo::key_hash::operator()(const std::pair<const void*, const void*>& k) const {
  return std::hash<const void*>()(k.first) * 0x9e3779b97f4a7c15ull ^ std::hash<const void*>()(k.second);
}

bool match_selector0(const sel::selector0& s, const scope_elements* scope, const context* ctx,
                     const element_ref& e) {
  if (s.chain.empty()) return false;
  return match_type_selector(s.chain[0].type, e) && match_compound(s.chain[0].simples, scope, ctx, e) &&
         match_relations(s, scope, e);
}

bool matches(const sel::selector& s, const element_ref& e) {
  return s.pseudo_elements.empty() && match_selector0(s.s0, nullptr, nullptr, e);
}

namespace {

// Names hash with a kind byte in front, so that a class and a tag spelled
// alike stay apart; the finishing mix spreads the bits both probes take.
std::uint32_t name_hash(char kind, std::string_view text, bool lower) {
  std::uint32_t h = (2166136261u ^ static_cast<unsigned char>(kind)) * 16777619u;
  for (char c : text) {
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

// Type selectors match only names equal to theirs but for ASCII case, so
// tags hash lower-cased on both sides; ids and classes compare exactly.
std::uint32_t tag_hash(std::string_view local) { return name_hash('t', local, true); }
std::uint32_t id_hash(std::string_view id) { return name_hash('#', id, false); }
std::uint32_t class_hash(std::string_view name) { return name_hash('.', name, false); }

}  // namespace

void ancestor_filter::add(std::uint32_t h) {
  names_.push_back(h);
  for (std::uint32_t slot : {h & mask, (h >> 16) & mask})
    if (counts_[slot] != 255) ++counts_[slot];
}

void ancestor_filter::push(const element_ref& e) {
  marks_.push_back(names_.size());
  add(tag_hash(xmlname::local_name(dom::element_name(e))));
  dom::any_attribute(e, [&](xmlname::xmlname n, const std::string& v) {
    if (n == xmlname::xmlname_id || n == xmlname::xmlname_xml_id) {
      add(id_hash(v));
    } else if (n == xmlname::xmlname_class) {
      const std::string_view list = v;
      for (std::size_t i = 0; i < list.size();) {
        while (i < list.size() && sel::is_selector_space(list[i])) ++i;
        std::size_t j = i;
        while (j < list.size() && !sel::is_selector_space(list[j])) ++j;
        if (j > i) add(class_hash(list.substr(i, j - i)));
        i = j;
      }
    }
    return false;
  });
}

void ancestor_filter::pop() {
  if (marks_.empty()) return;
  for (std::size_t k = marks_.back(); k < names_.size(); ++k)
    for (std::uint32_t slot : {names_[k] & mask, (names_[k] >> 16) & mask})
      if (counts_[slot] != 255) --counts_[slot];
  names_.resize(marks_.back());
  marks_.pop_back();
}

ancestor_names required_ancestor_names(const sel::selector0& s) {
  ancestor_names out;
  const auto put = [&](std::uint32_t h) {
    if (out.count < out.hashes.size()) out.hashes[out.count++] = h;
  };
  for (std::size_t k = 1; k < s.chain.size(); ++k) {
    // Leftward relations keep every later ancestor compound an ancestor of
    // the subject (an ancestor of a sibling is one of the subject's); the
    // downward and forward ones of :has() arguments do not.
    const relation r = s.chain[k - 1].rel;
    if (r != relation::depend_ancestor && r != relation::depend_parent &&
        r != relation::depend_prev_direct_sibling && r != relation::depend_prev_indirect_sibling)
      break;
    if (r != relation::depend_ancestor && r != relation::depend_parent) continue;
    const sel::compound& c = s.chain[k];
    if (const auto* el = std::get_if<sel::ts::element>(&c.type)) {
      if (const auto* any = std::get_if<sel::nt::any_namespace>(&el->name))
        put(tag_hash(any->local));
      else
        put(tag_hash(xmlname::local_name(std::get<sel::nt::name>(el->name).name)));
    }
    for (const auto& simple : c.simples) {
      if (const auto* i = std::get_if<sel::sm::id>(&simple)) put(id_hash(i->value));
      if (const auto* cl = std::get_if<sel::sm::classes>(&simple))
        for (const auto& name : cl->names) put(class_hash(name.name));
    }
  }
  return out;
}

namespace {

bool independent_simple(const sel::simple& s);

bool independent_selector0(const sel::selector0& s) {
  if (s.chain.empty()) return true;
  const sel::compound& subject = s.chain.front();
  if (subject.rel != relation::depend_none && subject.rel != relation::depend_ancestor &&
      subject.rel != relation::depend_parent)
    return false;
  return std::all_of(subject.simples.begin(), subject.simples.end(), independent_simple);
}

bool independent_list(const sel::selectors& list) {
  return std::all_of(list.begin(), list.end(), [](const sel::selector& s) { return independent_selector0(s.s0); });
}

bool independent_simple(const sel::simple& s) {
  const auto* p = std::get_if<sel::pseudo_class>(&s);
  if (p == nullptr) return true;  // attribute, id and class tests
  return std::visit(
      [](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, sel::pc::link> || std::is_same_v<T, sel::pc::lang> ||
                      std::is_same_v<T, sel::pc::root> || std::is_same_v<T, sel::pc::scope> ||
                      std::is_same_v<T, sel::pc::negated_type> || std::is_same_v<T, sel::pc::negated_class> ||
                      std::is_same_v<T, sel::pc::checked> || std::is_same_v<T, sel::pc::enabled> ||
                      std::is_same_v<T, sel::pc::disabled> || std::is_same_v<T, sel::pc::read_write> ||
                      std::is_same_v<T, sel::pc::read_only> || std::is_same_v<T, sel::pc::false_attr_or_class>)
          return true;
        else if constexpr (std::is_same_v<T, sel::pc::negated>)
          return independent_simple(v.inner->value);
        else if constexpr (std::is_same_v<T, sel::pc::matches_any> || std::is_same_v<T, sel::pc::not_any>)
          return independent_list(v.list);
        else
          return false;
      },
      *p);
}

}  // namespace

bool sibling_independent(const sel::selector& s) { return independent_selector0(s.s0); }

bool may_match_ancestors(const ancestor_filter& f, const ancestor_names& names) {
  for (std::uint8_t k = 0; k < names.count; ++k)
    if (!f.may_hold(names.hashes[k])) return false;
  return true;
}

std::uint64_t compound_tests() { return tests_made; }
void reset_compound_tests() { tests_made = 0; }
std::uint64_t siblings_counted() { return siblings_read; }
void reset_siblings_counted() { siblings_read = 0; }

}  // namespace zelvar::styledom::match
