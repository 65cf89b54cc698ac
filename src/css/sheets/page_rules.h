#pragma once
// The @page rules of a document: one entry per distinct page selector,
// holding the typed page declarations of every rule with that selector and
// its margin-box declarations by region, each list weighted by cascade
// priority, specificity and source order and kept in ascending weight.
// Between two declarations of exactly the same weight the one filed first
// stays: filing one rule twice changes nothing.
//
// Entries are found through an ordered map, so n distinct selectors cost
// O(n log n); the lists of one entry are merged lazily in runs of falling
// length, so a selector filed n times costs O(n log n) too. `pages_in_order`
// gives the list the page styling walks: the most recently added or
// extended entry first, each region likewise.
//
// Which rules apply to a page depends on its side, which depends on where
// the document's page progression starts: `page_progression_flags`; the
// style of a page is computed from the rules that match it.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "css/page/page.h"
#include "css/props/box_columns.h"
#include "css/props/page.h"
#include "css/props/page_region.h"
#include "css/props/pdecls.h"
#include "css/syntax/css.h"

namespace zelvar::css::page {

// The name part of a page selector: none, or the name as written.
struct page_auto {
  friend auto operator<=>(const page_auto&, const page_auto&) = default;
};
struct page_named {
  std::string name;
  friend auto operator<=>(const page_named&, const page_named&) = default;
};
using page_name = std::variant<page_auto, page_named>;

namespace cls {
struct left_page {
  friend auto operator<=>(const left_page&, const left_page&) = default;
};
struct right_page {
  friend auto operator<=>(const right_page&, const right_page&) = default;
};
struct recto_page {
  friend auto operator<=>(const recto_page&, const recto_page&) = default;
};
struct verso_page {
  friend auto operator<=>(const verso_page&, const verso_page&) = default;
};
struct blank_page {
  friend auto operator<=>(const blank_page&, const blank_page&) = default;
};
// :first is nth_page 1.
struct nth_page {
  std::int64_t n = 1;
  friend auto operator<=>(const nth_page&, const nth_page&) = default;
};
}  // namespace cls
using page_class = std::variant<cls::left_page, cls::right_page, cls::recto_page, cls::verso_page,
                                cls::blank_page, cls::nth_page>;

// One selector of an @page rule; classes in order of first appearance.
struct page {
  page_name name;
  std::vector<page_class> classes;
  friend auto operator<=>(const page&, const page&) = default;
};

// A margin box of one rule as the parser reads it: its region and its
// declarations, untyped.
struct margin_box {
  css::page::region region = css::page::region::top_left;
  declarations decls;
};

// The merged rule data of one selector.
struct page_rule {
  page_pdecls decls;
  pregions regions;
  friend bool operator==(const page_rule&, const page_rule&) = default;
};

// A document's page rules in the order the page styling walks them.
using pages = std::vector<std::pair<page, page_rule>>;

struct region_entry {
  css::page::region region = css::page::region::top_left;
  std::int64_t stamp = 0;
  pdecls::weighted_runs<property::property> decls;
};

struct page_entry {
  std::int64_t stamp = 0;  // when the entry was last added or extended
  pdecls::weighted_runs<page_property> decls;
  std::vector<region_entry> regions;  // at most one per region
};

struct page_rules {
  std::map<page, page_entry> entries;
  std::int64_t next_stamp = 0;
};

// (0, 0, 1) for a side, (0, 0, 2) for blank, (0, 1, 0) for :first and :nth.
specific page_class_specificity(const page_class& c);
// The classes' sum, plus (1, 0, 0) for a named page.
specific page_specificity(const page& selector);

// Files one selector of an @page rule: the declarations are typed as page
// declarations (those that do not type are dropped) and the margin boxes'
// as ordinary properties, all weighted with the selector's specificity. An
// equal selector's entry takes them merged in, each box into its region's;
// the entry becomes the most recent.
void add_page_rule(const page& selector, page_rules& pages, const declarations& decls,
                   const std::vector<margin_box>& boxes);
// Files declarations weighted already (the command line's page options),
// without margin boxes, under a selector.
void add_weighted_page_declarations(const page& selector, page_rules& pages, const page_pdecls& decls);

// The entries, most recently added or extended first, with their merged data.
pages pages_in_order(const page_rules& pages);

// What a page is, as the selectors test it: its number decides the side,
// its ordinal the :first and :nth classes.
struct page_facts {
  page_progression_flags flags;
  std::int64_t number = 1;
  std::int64_t ordinal = 1;
  std::optional<std::string> name;
  bool blank = false;
};

bool page_class_matches(const page_facts& p, const page_class& c);
// A named selector never matches an unnamed page.
bool selector_matches(const page_facts& p, const page& selector);

// The declarations and margin boxes of every rule that matches the page,
// merged by weight in the order of the list; no rule gives empty lists.
page_rule page_rule_for_page(const page_facts& p, const pages& list);

// The style of a page from the rules that match it; `parent` is the root
// element's computed style, `page` the document's page size information.
page_style page_style_for_page(const style::style_ptr& parent, const page_size_info& page, const page_facts& p,
                               const pages& list);

}  // namespace zelvar::css::page
