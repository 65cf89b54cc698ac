#pragma once
// The selector model: complex selectors as immutable values, their
// specificity and standard order (selectors are map keys), the name and
// attribute tests the matcher uses, and a sheet's rule tree.
//
// A complex selector is held from its subject outward as a flat chain of
// compounds: chain[0] is the subject, and chain[i].rel is the relation under
// which chain[i + 1] stands to chain[i]; the last compound has depend_none.
// Keeping the chain flat lets every walk over it (order, specificity,
// matching, destruction) run in a loop, so a selector of any length is safe
// on the stack. Only pseudo-class arguments nest, and the parser bounds that
// nesting (parse_selector.h).
//
// Relations written by combinators point left (ancestor, parent, preceding
// siblings); the downward and forward relations come only from converting
// :has() arguments (relative_to_selector).
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "css/syntax/css.h"
#include "css/syntax/selector.h"
#include "xml/xmlname.h"

namespace zelvar::css::selector {

struct selector;
using selectors = std::vector<selector>;

// ---- Names ----

namespace nt {
// A name fixed to one namespace, or to none.
struct name {
  xmlname::xmlname name;
  friend bool operator==(const struct name&, const struct name&) = default;
  friend std::weak_ordering operator<=>(const struct name& a, const struct name& b) {
    return xmlname::compare(a.name, b.name);
  }
};
// A local name in any namespace.
struct any_namespace {
  std::string local;
  friend bool operator==(const any_namespace&, const any_namespace&) = default;
  friend std::weak_ordering operator<=>(const any_namespace&, const any_namespace&) = default;
};
}  // namespace nt
using name_type = std::variant<nt::name, nt::any_namespace>;

namespace ts {
struct universal {
  namespace_ ns;
  friend bool operator==(const universal&, const universal&) = default;
  friend std::weak_ordering operator<=>(const universal&, const universal&) = default;
};
struct element {
  name_type name;
  friend bool operator==(const element&, const element&) = default;
  friend std::weak_ordering operator<=>(const element&, const element&) = default;
};
// No type test at all: a compound holding it never matches.
struct no_type_selector {
  friend bool operator==(const no_type_selector&, const no_type_selector&) = default;
  friend std::weak_ordering operator<=>(const no_type_selector&, const no_type_selector&) = default;
};
}  // namespace ts
using type_selector = std::variant<ts::universal, ts::element, ts::no_type_selector>;

// ---- Attribute tests ----

enum class case_sensitivity : std::uint8_t { case_sensitive, ignore_case };
enum class strip_whitespace : std::uint8_t { no_strip_whitespace, strip_whitespace };

// [a], [a=v], [a^=v], [a$=v], [a*=v], [a~=v], [a|=v], in their standard order.
enum class attribute_op : std::uint8_t { exists, equals, prefix, suffix, contains, contains_word, contains_lang };

// One record for every kind: `exists` leaves the value empty, and the kinds
// without a whitespace flag keep no_strip_whitespace, so field order is the
// standard order. Under ignore_case the value is already ASCII lower case.
struct attribute {
  attribute_op op = attribute_op::exists;
  name_type name;
  std::string value;
  case_sensitivity cs = case_sensitivity::case_sensitive;
  strip_whitespace strip = strip_whitespace::no_strip_whitespace;
  friend bool operator==(const attribute&, const attribute&) = default;
  friend std::weak_ordering operator<=>(const attribute&, const attribute&) = default;
};

// A class name with its byte length, compared before the bytes.
struct class_name {
  std::string name;
  int length = 0;
  friend bool operator==(const class_name&, const class_name&) = default;
  friend std::weak_ordering operator<=>(const class_name&, const class_name&) = default;
};
class_name make_class_name(std::string name);

// ---- Pseudo-classes ----

enum class link_class : std::uint8_t { any, visited, self };

// Which siblings the counting pseudo-classes count: the prev kinds from the
// first sibling, the next kinds from the last; the selected kinds only
// siblings matching `list` (the "of" clause).
enum class nth_kind : std::uint8_t { prev, next, prev_of_type, next_of_type, prev_selected, next_selected };
// Types holding selector lists compare once `selector` is complete: their
// operators are defined after it.
#define ZELVAR_SELECTOR_CMP_LATER(T)          \
  friend bool operator==(const T&, const T&); \
  friend std::weak_ordering operator<=>(const T&, const T&)

struct nth_filter {
  nth_kind kind = nth_kind::prev;
  selectors list;  // only for the selected kinds
  ZELVAR_SELECTOR_CMP_LATER(nth_filter);
};

struct simple_box;  // a simple selector behind a pointer (negated)

namespace pc {
#define ZELVAR_SELECTOR_CMP(T)                          \
  friend bool operator==(const T&, const T&) = default; \
  friend std::weak_ordering operator<=>(const T&, const T&) = default
struct link {
  link_class kind = link_class::any;
  ZELVAR_SELECTOR_CMP(link);
};
struct lang {
  std::string range;
  ZELVAR_SELECTOR_CMP(lang);
};
struct root {
  ZELVAR_SELECTOR_CMP(root);
};
struct scope {
  ZELVAR_SELECTOR_CMP(scope);
};
// An+B: a is the step, b the offset.
struct nth_such_child {
  nth_filter filter;
  std::int64_t a = 0, b = 0;
  ZELVAR_SELECTOR_CMP(nth_such_child);
};
struct no_such_sib {
  nth_filter filter;
  ZELVAR_SELECTOR_CMP(no_such_sib);
};
struct only_child {
  ZELVAR_SELECTOR_CMP(only_child);
};
struct only_of_type {
  ZELVAR_SELECTOR_CMP(only_of_type);
};
struct empty {
  ZELVAR_SELECTOR_CMP(empty);
};
struct contains {
  std::string text;
  ZELVAR_SELECTOR_CMP(contains);
};
// Converted relative selectors: the subject compound is the anchor.
struct has_any {
  selectors list;
  ZELVAR_SELECTOR_CMP_LATER(has_any);
};
struct matches_any {
  selectors list;
  ZELVAR_SELECTOR_CMP_LATER(matches_any);
};
struct not_any {
  selectors list;
  ZELVAR_SELECTOR_CMP_LATER(not_any);
};
struct negated {
  boxed<simple_box> inner;
  ZELVAR_SELECTOR_CMP(negated);
};
struct negated_type {
  type_selector type;
  ZELVAR_SELECTOR_CMP(negated_type);
};
struct negated_class {
  class_name cls;
  ZELVAR_SELECTOR_CMP(negated_class);
};
struct checked {
  ZELVAR_SELECTOR_CMP(checked);
};
struct enabled {
  ZELVAR_SELECTOR_CMP(enabled);
};
struct disabled {
  ZELVAR_SELECTOR_CMP(disabled);
};
struct read_write {
  ZELVAR_SELECTOR_CMP(read_write);
};
struct read_only {
  ZELVAR_SELECTOR_CMP(read_only);
};
// States never true here (interaction, target, validity) and attribute
// tests that cannot match.
struct false_attr_or_class {
  ZELVAR_SELECTOR_CMP(false_attr_or_class);
};
}  // namespace pc
using pseudo_class =
    std::variant<pc::link, pc::lang, pc::root, pc::scope, pc::nth_such_child, pc::no_such_sib, pc::only_child,
                 pc::only_of_type, pc::empty, pc::contains, pc::has_any, pc::matches_any, pc::not_any, pc::negated,
                 pc::negated_type, pc::negated_class, pc::checked, pc::enabled, pc::disabled, pc::read_write,
                 pc::read_only, pc::false_attr_or_class>;

// ---- Simple selectors, compounds, selectors ----

namespace sm {
struct id {
  std::string value;
  ZELVAR_SELECTOR_CMP(id);
};
struct classes {
  std::vector<class_name> names;
  ZELVAR_SELECTOR_CMP(classes);
};
}  // namespace sm
using simple = std::variant<attribute, sm::id, sm::classes, pseudo_class>;
using sequence = std::vector<simple>;

struct simple_box {
  simple value;
  ZELVAR_SELECTOR_CMP(simple_box);
};

enum class relation : std::uint8_t {
  depend_none,
  depend_ancestor,
  depend_parent,
  depend_prev_direct_sibling,
  depend_prev_indirect_sibling,
  depend_descendant,
  depend_child,
  depend_next_direct_sibling,
  depend_next_indirect_sibling,
};

// One compound and the relation to the next compound of the chain.
struct compound {
  type_selector type;
  sequence simples;
  relation rel = relation::depend_none;
  ZELVAR_SELECTOR_CMP(compound);
};

// A chain of compounds, subject first. Comparing compound by compound as
// (type, simples, relation) is the standard order of the nested form.
struct selector0 {
  std::vector<compound> chain;
  ZELVAR_SELECTOR_CMP(selector0);
};

enum class pseudo_element : std::uint8_t {
  first_letter = 0,
  first_line = 1,
  before = 2,
  after = 3,
  marker = 4,
  footnote_call = 5,
  footnote_marker = 6,
  selection = 7,
  value = 8,
  choices = 9,
};

struct selector {
  selector0 s0;
  std::vector<pseudo_element> pseudo_elements;
  ZELVAR_SELECTOR_CMP(selector);
};

struct relative_selector {
  std::optional<combinator> comb;
  selector sel;
  ZELVAR_SELECTOR_CMP(relative_selector);
};
using relative_selectors = std::vector<relative_selector>;

inline bool operator==(const nth_filter& a, const nth_filter& b) { return a.kind == b.kind && a.list == b.list; }
inline std::weak_ordering operator<=>(const nth_filter& a, const nth_filter& b) {
  if (auto c = a.kind <=> b.kind; c != 0) return c;
  return a.list <=> b.list;
}
#define ZELVAR_SELECTOR_LIST_CMP(T)                                                                 \
  inline bool operator==(const T& a, const T& b) { return a.list == b.list; }                    \
  inline std::weak_ordering operator<=>(const T& a, const T& b) { return a.list <=> b.list; }
namespace pc {
ZELVAR_SELECTOR_LIST_CMP(has_any)
ZELVAR_SELECTOR_LIST_CMP(matches_any)
ZELVAR_SELECTOR_LIST_CMP(not_any)
}  // namespace pc
#undef ZELVAR_SELECTOR_LIST_CMP
#undef ZELVAR_SELECTOR_CMP_LATER
#undef ZELVAR_SELECTOR_CMP

// ---- Operations ----

specific specificity(const selector& s);
specific specificity(const selector0& s);
specific specificity(const compound& c);
specific specificity(const type_selector& t);
specific specificity(const simple& s);
specific specificity(const pseudo_class& p);

// Descending specificity, stable: equal ones keep their order.
void sort_by_specificity(selectors& list);

name_type make_name_type(const namespace_& ns, std::string_view local);
relation depend_for_combinator(combinator c);

// The namespace of a name: none, or the one it is bound to.
std::optional<xmlname::xmlns> name_namespace(xmlname::xmlname x);
bool namespace_matches(const namespace_& ns, xmlname::xmlname x);
bool name_type_matches(bool is_html, const name_type& nt, xmlname::xmlname x);
bool attribute_matches(bool is_html, const attribute& sel, xmlname::xmlname name, std::string_view value);

// A :has() argument turned into a selector whose subject is the anchor;
// nothing for pseudo-elements or a :scope the conversion cannot place.
std::optional<selector> relative_to_selector(const relative_selector& rel);

// The declarations filed under one selector: every rule with that selector
// adds its list.
using rule_decls = declaration_runs;
// The merge of every list filed, oldest first (merge_declarations).
declarations merged_declarations(const rule_decls& d);

// A sheet's style-rule tree: one entry per distinct selector, in the
// standard order.
using rules = std::map<selector, rule_decls>;

// Files a rule's declarations (sorted by sort_declarations) under the
// selector, merging with what the selector already holds.
void add_rule(const selector& sel, const declarations& decls, rules& tree);

// Whitespace of attribute values, class lists and word lists: 9 to 13 and 32.
inline bool is_selector_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Whether `word` (not empty) is one of the space-separated words of `list`.
bool has_word(std::string_view list, std::string_view word);

}  // namespace zelvar::css::selector
