#pragma once
// The @page rules of a document as the sheet parser files them: one entry
// per distinct page selector, holding the declarations of every rule with
// that selector and their margin boxes by region. Typing the declarations
// for the page box is the page styling's work; here they stay as parsed.
//
// Filing appends the rule's lists as runs of geometrically falling length,
// so a selector filed n times costs O(n log n), and entries are found
// through an ordered map; `pages_in_order` gives the list the page styling
// reads, the most recently added or extended entry first.
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/page_region.h"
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

inline constexpr int region_count = 22;

// A margin box of one rule: its region and sorted declarations.
struct margin_box {
  css::page::region region = css::page::region::top_left;
  declarations decls;
};

// The merged rule data of one selector.
struct page_rule {
  declarations decls;
  // One box per region, in the order the regions first appeared.
  std::vector<std::pair<css::page::region, declarations>> regions;
};

struct page_entry {
  std::int64_t stamp = 0;  // when the entry was last added or extended
  declaration_runs decls;
  std::vector<std::pair<css::page::region, declaration_runs>> regions;
};

struct page_rules {
  std::map<page, page_entry> entries;
  std::int64_t next_stamp = 0;
};

// Files a rule under one of its selectors: an equal selector's entry takes
// the declarations merged in and each box merged into its region's box
// (or added); the entry becomes the most recent.
void add_page_rule(const page& selector, page_rules& pages, const declarations& sorted_decls,
                   const std::vector<margin_box>& sorted_boxes);

// The entries, most recently added or extended first, with their merged data.
std::vector<std::pair<page, page_rule>> pages_in_order(const page_rules& pages);

}  // namespace zelvar::css::page
