#pragma once
// Whether an element of the document tree matches a selector. A selector is
// tested in three steps on its subject compound: the type selector, the
// simple selectors, then the relations that lead to the other compounds.
// The matcher only reads the tree and keeps no state of its own between
// calls; a caller walking an unchanging tree may lend it a relation memo.
//
// The relation walk runs on an explicit stack, so a chain of any length is
// safe, and within one call it remembers every (compound, element) pair
// whose walk has failed: a walk stops at the first element already known to
// fail, so one match costs at most (compounds x elements) compound tests,
// whatever mix of descendant, child and sibling combinators the chain holds.
// Pseudo-class arguments recurse, as deep as the parser lets them nest.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/select/selector.h"
#include "xml/dom.h"

namespace zelvar::styledom::match {

// The subject element's language, worked out once by the rule lookup so
// that :lang() need not climb the tree for every rule. Compounds reached
// through relations are tested without it.
struct context {
  std::optional<std::string> context_lang;
};

// The elements :scope stands for: the anchor while :has() arguments are
// tested. Without it :scope means the root.
struct scope_elements {
  std::vector<dom::element_ref> elements;
};

// What one styling walk remembers across its lookups while the tree stays
// as it is: for a compound reached through an ancestor or an earlier-sibling
// relation, whether an element or one of those beyond it in that direction
// matches it. Only walks longer than a few steps consult and fill it, so
// ordinary trees never touch it, while in a tree 100,000 deep (or wide)
// every element no longer walks to the top to answer "A B".
struct relation_memo {
  struct key_hash {
    std::size_t operator()(const std::pair<const void*, const void*>& k) const;
  };
  std::unordered_map<std::pair<const void*, const void*>, bool, key_hash> known;
  // Positions counted for ":nth-child(An+B of S)" and ":nth-last-child",
  // by (S, element), a direction each: an element's follows from that of
  // its nearest sibling that S selects, so a long row no longer tests S on
  // the whole row for every element.
  std::unordered_map<std::pair<const void*, const void*>, std::int64_t, key_hash> selected_before, selected_after;
  // For ":has(B)" and its kin, by (compound, element): whether an element
  // below the element matches what the selector asks from that compound
  // on. They hold while the walk's tree stays as it is; a change of the
  // document's links or classes between lookups empties them.
  struct subtree_answers {
    std::weak_ptr<dom::dom_document> doc;
    std::int64_t stamp = 0;
    std::unordered_map<std::pair<const void*, const void*>, bool, key_hash> known;
    bool empty() const { return known.empty(); }
  };
  subtree_answers below;
  // Some 100 MB of answers at most.
  static constexpr std::size_t max_entries = std::size_t{1} << 21;
};

// Lends a walk's memo to the counting of "of S" positions on this thread
// while a lookup runs (null lends none); the previous loan comes back at
// the end.
class relation_memo_loan {
 public:
  explicit relation_memo_loan(relation_memo* memo);
  ~relation_memo_loan();
  relation_memo_loan(const relation_memo_loan&) = delete;
  relation_memo_loan& operator=(const relation_memo_loan&) = delete;

 private:
  relation_memo* before_;
};

// The names (lower-cased local name, ids, classes) of the ancestors of the
// element a walk is at, in a counting Bloom filter: a rule whose ancestor
// compounds ask for a name no ancestor carries fails without climbing the
// tree. The filter may answer "maybe" wrongly, never "no". The walk pushes
// an element before visiting its children and pops it after.
class ancestor_filter {
 public:
  ancestor_filter() { counts_.fill(0); }
  void push(const dom::element_ref& e);
  // Pops the element pushed last.
  void pop();
  bool may_hold(std::uint32_t name_hash) const {
    return counts_[name_hash & mask] != 0 && counts_[(name_hash >> 16) & mask] != 0;
  }

 private:
  static constexpr std::uint32_t mask = 4095;
  void add(std::uint32_t h);
  // A counter that reached its top stays there: a pop cannot tell how many
  // names it stands for, and a stuck counter only answers "maybe".
  std::array<std::uint8_t, mask + 1> counts_;
  std::vector<std::uint32_t> names_;
  std::vector<std::size_t> marks_;
};

// What the ancestors of any element matching a selector must carry between
// them: up to four name hashes taken from the compounds that stand to the
// subject as ancestors. Empty when none does.
struct ancestor_names {
  std::array<std::uint32_t, 4> hashes{};
  std::uint8_t count = 0;
};
ancestor_names required_ancestor_names(const css::selector::selector0& s);
// Whether the filter may hold every name.
bool may_match_ancestors(const ancestor_filter& f, const ancestor_names& names);

// Whether the selector answers alike for two children of one parent that
// carry the same name and the same attributes: its subject compound reads
// only the element's name, attributes and language, and its first relation
// leads to the parent or an ancestor, which the two share. Sibling
// relations, counting and content pseudo-classes and :has() answer per
// position and make it false; so does anything this test does not know.
bool sibling_independent(const css::selector::selector& s);

// Whether an element of language `lang` matches :lang(`range`). The rule
// index picks :lang rules by this same test, so the two cannot disagree.
// Compared in line: the index asks it of every element for each range the
// sheets name, and a range is a few letters, less than the call to the
// library's comparison costs.
inline bool lang_in_range(std::string_view lang, std::string_view range) {
  if (range.size() > lang.size()) return false;
  for (std::size_t i = 0; i < range.size(); ++i)
    if (lang[i] != range[i]) return false;
  return true;
}

// Null pointers stand for no_context and no_scope_elements.
bool match_type_selector(const css::selector::type_selector& t, const dom::element_ref& e);
bool match_simple(const css::selector::simple& s, const scope_elements* scope, const context* ctx,
                  const dom::element_ref& e);
bool match_compound(const css::selector::sequence& simples, const scope_elements* scope, const context* ctx,
                    const dom::element_ref& e);
// The relations of the subject compound of `s`, from the element it matched;
// `memo` may be null.
bool match_relations(const css::selector::selector0& s, const scope_elements* scope, const dom::element_ref& e,
                     relation_memo* memo = nullptr);
// Type, simples and relations of the whole chain on one element.
bool match_selector0(const css::selector::selector0& s, const scope_elements* scope, const context* ctx,
                     const dom::element_ref& e);
// A selector as scripts ask: no pseudo-elements, no scope, no context.
bool matches(const css::selector::selector& s, const dom::element_ref& e);

// A counting hook for tests: compound tests made on this thread.
std::uint64_t compound_tests();
void reset_compound_tests();
// Another: siblings read to count positions (:nth-child and its kin).
std::uint64_t siblings_counted();
void reset_siblings_counted();

}  // namespace zelvar::styledom::match
