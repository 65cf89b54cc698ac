#pragma once
// The cascade walk: every element of a tree, in document order, gets its
// computed style, its own declarations and the declarations of its
// pseudo-elements. An element's declarations come from its attribute hints
// (the hint half of this namespace, in the style library), its `style`
// attribute and the rules matching it, ordered once by cascade weight; the
// highest weight reaches the style computation first and wins.
//
// Inheritance goes only through the parent's computed style: a child sees
// its parent as the bare declared style of that computed style, never the
// parent's declarations. An element's results are stored after its
// children were styled. The walk keeps its own stack and carries each
// element's base URL and language down with it, so a tree nested 100,000
// deep costs what a flat one of that size does.
//
// Nothing fails here: a style attribute with errors gives what parsed and
// its warnings, a declaration that does not type is dropped.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/props/pdecls.h"
#include "css/props/spec_style.h"
#include "css/select/prules.h"
#include "css/style/attr_hints.h"
#include "css/style/compute_style.h"
#include "css/syntax/warnings.h"
#include "log/log.h"
#include "resource/loader.h"
#include "xml/dom.h"

namespace zelvar::styledom::attr_hints {

// What an element inherits from its ancestors besides style: its base URL
// (`xml:base` applied) and its language (the nearest `xml:lang` or `lang`,
// A to Z lowered; present but empty when the nearest is empty).
struct element_place {
  dom::locator_ref base;
  std::optional<std::string> lang;
  enclosing_attributes enclosing;
};
// Found by climbing from the element; for a walk's first element only.
element_place place_of(const dom::element_ref& e);
// The place of a child from its parent's, without climbing.
element_place child_place(const element_place& parent, const dom::element_ref& child);

// The computation context of an element: the document's page size, the
// root font size, the base, the attributes and the language tag.
css::style::compute_style::compute_style_context context_of(const css::page_size_info& page, double root_font_size,
                                                            const element_place& place, const dom::element_ref& e);

// The document's page size information, the default when it has none.
css::page_size_info document_page_size_info(const dom::document_ref& doc);

// What the walk computes for one element.
struct styled_element {
  css::style::style_ptr style;
  dom::pdecls_ref own;   // ascending weight, canonical
  prules::decls pseudo;  // every group but the element's own
};

// A walk's memory of the own declarations made from one sequence of rule
// lists, led by the element's remembered hints when it has some, so that
// the many elements matched by the same rules and carrying no attribute
// declarations, or the same remembered hints and no style attribute, share
// the merge and the canonical record.
struct own_declarations_cache {
  using list_key = std::vector<const prules::pdeclarations*>;
  struct key_hash {
    std::size_t operator()(const list_key& k) const;
  };
  std::unordered_map<list_key, dom::pdecls_ref, key_hash> lists;
  // Working lists of one element's lookup, kept for the next element's room:
  // the rule lists matched, and the sequence that keys `lists`.
  prules::matched_lists matched;
  list_key own_lists;
  // The attribute hints of elements without a style attribute, typed and
  // weighed once per distinct list: the links of a document carry one
  // colour hint, the cells of a table one padding. A typed list stays where
  // it is while the cache lives, so its address can lead a key of `lists`.
  struct typed_hints {
    css::declarations hints;
    std::unique_ptr<const css::pdecls::pdeclarations<>> typed;
  };
  std::vector<typed_hints> hints;
  // What the selector matching of this walk learnt about the tree.
  match::relation_memo relations;
  // The names of the ancestors of the element being styled; the walk that
  // owns the cache keeps it in step as it enters and leaves elements.
  match::ancestor_filter ancestors;
  // The styles already computed, by what decides them: the parent's style,
  // the own declarations (rules, hints and style attribute merged), the
  // root font size, the base and the language. The attributes decide only
  // where an attr() reading looked at them: a style whose computation never
  // did serves every element with the same key, whatever its attributes, so
  // the items of a list or the cells of a table with their different ids
  // and titles compute once. One that did serves only the same attributes:
  // each set of attributes met under the key keeps its own style, so the
  // links of a document, which point to a few targets many times over,
  // compute once per target.
  struct style_key {
    const void* parent;
    const void* own;
    double root_font_size;
    // Held, not only pointed at: an `xml:base` gives its element a base that
    // its frame alone keeps, and a base freed with its frame could come back
    // at the same address for a sibling's, which would then take the styles
    // resolved against the first.
    dom::locator_ref base;
    std::optional<std::string> lang;
    friend bool operator==(const style_key&, const style_key&) = default;
  };
  struct style_key_hash {
    std::size_t operator()(const style_key& k) const;
  };
  struct shared_style {
    css::style::style_ptr style;  // only when it reads no attributes
    bool reads_attributes = false;
    // When it reads them: the style of each set of attributes, filed by a
    // hash of the attributes and told apart by the attributes themselves.
    std::unordered_multimap<std::size_t, std::pair<xml::attributes, css::style::style_ptr>> by_attributes;
  };
  std::unordered_map<style_key, shared_style, style_key_hash> styles;
};

// A counting hook for tests and benchmarks: style computations run by the
// lookups on this thread, shared styles not counted.
std::uint64_t styles_computed();

// Builds the rule index from `rules` and styles the tree below and
// including `root` with the quirks at the root; returns `warnings` with
// those of the style attributes added.
css::warnings::warnings style_tree(const log::log& g, const resource::loader::loader& loader,
                                   const css::style::quirk_set& quirks, const css::selector::rules& rules,
                                   bool use_author_style, const dom::element_ref& root,
                                   css::warnings::warnings warnings);

// Styles and stores the subtree of `e` under `parent`.
css::warnings::warnings style_subtree(const log::log& g, const resource::loader::loader& loader,
                                      const prules::prules& index, bool use_author_style,
                                      const css::style::spec_style& parent, const dom::element_ref& e,
                                      double root_font_size, css::warnings::warnings warnings);

// One element's results; stores nothing. Warnings of its style attribute
// are appended to `warnings`.
styled_element style_element(const log::log& g, const resource::loader::loader& loader, const prules::prules& index,
                             bool use_author_style, const css::style::spec_style& parent, const dom::element_ref& e,
                             double root_font_size, css::warnings::warnings& warnings);

// The same with the place and page size given, for walks that carry them;
// `cache` may be null, and must not outlive a change of the tree. When
// `sibling_shareable` is given, it tells whether the results serve as they
// are a later child of the same parent with the same name and attributes:
// no rule tried could tell the two apart, and the element added no warning
// that the other would have to add again.
styled_element style_element_at(const log::log& g, const resource::loader::loader& loader,
                                const prules::prules& index, bool use_author_style,
                                const css::page_size_info& page, const css::style::spec_style& parent,
                                const dom::element_ref& e, const element_place& place, double root_font_size,
                                css::warnings::warnings& warnings, own_declarations_cache* cache,
                                bool* sibling_shareable = nullptr);

}  // namespace zelvar::styledom::attr_hints
