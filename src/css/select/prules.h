#pragma once
// The rule index of one styling run, and the per-element lookup that gives
// an element the declarations of every rule matching it, grouped by
// pseudo-element list and in ascending cascade weight.
//
// Rules are filed by the namespace and lower-cased local name of their
// subject's type selector; rules whose subject names no element are filed
// by the classes their subject requires (sparse sets of rule ids), or kept
// apart when they require none. An element is tested only against the rules
// under its own name, the universal rules requiring one of its classes, and
// the universal rules requiring no class; a rule reached through several
// classes is tested once. The index is immutable once built.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/props/pdecls.h"
#include "css/select/match.h"
#include "css/select/selector.h"
#include "xml/dom.h"

namespace zelvar::styledom::prules {

using pdeclaration = css::pdecls::pdeclaration<>;
using pdeclarations = css::pdecls::pdeclarations<>;
using pseudo_list = std::vector<css::selector::pseudo_element>;
// One group per distinct pseudo-element list; the empty list is the element
// itself.
using decls = std::vector<std::pair<pseudo_list, pdeclarations>>;

using rule_id = std::int32_t;

// A set of small non-negative integers: one 64-bit word per occupied block
// of 64, blocks ascending.
struct sparse_set {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> blocks;
  void insert(rule_id id);
};

struct rule {
  css::selector::selector sel;
  pdeclarations decls;
  // What the matched element's ancestors must carry, for the walk's filter.
  match::ancestor_names ancestors;
  // Whether the rule answers alike for children of one parent with equal
  // names and attributes.
  bool sibling_independent = false;
  // Whether an element found under the rule's bucket matches its type
  // selector whenever the element's local name is in lower case: a subject
  // named in lower case in any namespace (the bucket holds only elements of
  // that name but for case), or the universal selector of any namespace.
  bool type_settled_when_lower = false;
};

struct string_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using string_map = std::unordered_map<std::string, T, string_hash, std::equal_to<>>;

// The rules of a bucket whose subject names no element.
struct prules0_with_class_index {
  // Rules requiring at least one class, or else an id, by rule id (dense,
  // in filing order).
  std::vector<rule> indirect_rules;
  string_map<sparse_set> class_rule_index;
  // Rules requiring no class but an id: a sheet's many id-led rules would
  // otherwise be tried on every element.
  string_map<sparse_set> id_rule_index;
  // Rules requiring neither, in selector order, and the same indexed by
  // the attribute they require (its lower-cased local name) where they
  // require one: the element tries only those of its own attributes.
  std::vector<rule> non_class_rules;
  sparse_set non_class_plain;
  string_map<sparse_set> non_class_by_attribute;
  // Rules requiring no attribute either but a language, by the :lang()
  // range they name, in filing order of the ranges: the default sheet's
  // language rules would otherwise be tried on every element, and an
  // element's language meets a range in one comparison.
  std::vector<std::pair<std::string, sparse_set>> non_class_by_lang;
};

// The rules filed under one type name, in selector order, indexed by what
// their subjects require besides the name: an element tries only the rules
// requiring none of its classes and ids or one of them, still in selector
// order, so a sheet's many "p.note" rules are not tried on every p.
struct named_rules {
  std::vector<rule> rules;
  // Rules requiring a class, by each class they require.
  string_map<sparse_set> by_class;
  // Rules requiring no class but an id, by that id.
  string_map<sparse_set> by_id;
  // Rules requiring neither but an attribute, by its lower-cased local name.
  string_map<sparse_set> by_attribute;
  // Rules requiring none of these.
  sparse_set plain;
  std::size_t size() const { return rules.size(); }
};

struct prules_named {
  // Lower-cased local name of the subject's type to its rules.
  string_map<named_rules> rules_named;
  prules0_with_class_index rules_other;
};

struct prules {
  std::map<xmlname::xmlns, prules_named> rules_ns;
  prules_named rules_ns_any;
  prules_named rules_ns_none;
};

prules build(const css::selector::rules& tree);

// The initial groups extended by the declarations of every rule matching the
// element, each group ordered by one sort however many rules match. `lang`
// is the element's language for :lang() (lower-cased), which a walk that
// carries it down passes so that no lookup climbs the ancestors; without it
// the element's ancestors are searched.
decls element_rules(const dom::element_ref& e, const prules& index, decls initial);
decls element_rules(const dom::element_ref& e, const prules& index, decls initial, std::optional<std::string> lang);

// The declaration lists of the rules matching the element, in the order they
// were found, by pseudo-element list, the group found last first; the lists
// live in the index. What element_rules merges. A walk over one unchanging
// tree passes its relation memo, so that deep or wide trees stay linear,
// and the filter of the element's ancestors, which most rules with
// ancestor compounds fail without climbing.
// When `sibling_dependent` is given, it is set to whether a rule tried
// might answer otherwise for a child of the same parent with the same name
// and attributes; when false, such a sibling gets the same lists.
using matched_lists = std::vector<std::pair<pseudo_list, std::vector<const pdeclarations*>>>;
matched_lists element_rule_lists(const dom::element_ref& e, const prules& index, std::optional<std::string> lang,
                                 match::relation_memo* memo = nullptr,
                                 const match::ancestor_filter* ancestors = nullptr,
                                 bool* sibling_dependent = nullptr);
// The same lists put into `out`, whose entries' room is reused: a walk that
// styles element after element passes one list for all of them.
void element_rule_lists_into(const dom::element_ref& e, const prules& index, std::optional<std::string> lang,
                             match::relation_memo* memo, const match::ancestor_filter* ancestors,
                             bool* sibling_dependent, matched_lists& out);

// A counting hook for tests and benchmarks: rules tested by lookups on this
// thread.
std::uint64_t rules_tried();
void reset_rules_tried();

// Two lists in ascending weight merged into one. Of two declarations with
// equal weight only identical ones collapse (the stored copy stays);
// different ones are both kept, the stored one first.
pdeclarations merge_pdeclarations(const pdeclarations& stored, const pdeclarations& added);

// Several lists in ascending weight as one, as if merged one after another
// by merge_pdeclarations, but with a single sort.
pdeclarations merge_all_pdeclarations(const std::vector<const pdeclarations*>& lists);

// The typed declarations of a rule with the given specificity, in ascending
// weight; declarations that do not type are dropped.
pdeclarations typed_declarations(const css::specific& s, const css::declarations& list);

}  // namespace zelvar::styledom::prules
