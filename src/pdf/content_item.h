#pragma once
// Content items link one piece of page content to the structure element
// that owns it in a tagged PDF. An item is a shared mutable cell: the laid-out
// box, the drawing tree and the structure tree hold the same cell, and a
// change through one is seen by all. Each live item moves once along
// unreferenced, referenced, finalised; a wrong step is a program error.
// Untagged output uses the null item. Not synchronised: layout, the
// structure tree and writing run in order on the job's thread.
#include <compare>
#include <memory>
#include <optional>
#include <variant>

#include "pdf/writer.h"

namespace zelvar::pdf::content_item {

struct mcr {
  ref mcr_pg;
  std::optional<ref> mcr_stm;
  marked_content_tag mcr_tag;
  mcid mcr_id = 0;
  structure_element_id mcr_parent = 0;
  friend auto operator<=>(const mcr&, const mcr&) = default;
};

struct content_item_unreferenced {
  friend auto operator<=>(const content_item_unreferenced&, const content_item_unreferenced&) = default;
};
struct content_item_referenced {
  structure_element_id element = 0;
  marked_content_tag tag;
  friend auto operator<=>(const content_item_referenced&, const content_item_referenced&) = default;
};
struct content_item_finalised {
  content_item::mcr mcr;
  friend auto operator<=>(const content_item_finalised&, const content_item_finalised&) = default;
};
using content_item_state = std::variant<content_item_unreferenced, content_item_referenced, content_item_finalised>;

// Equal only to itself (identity); the null item orders first.
class content_item {
 public:
  content_item() = default;  // the null item
  bool is_null() const { return !cell_; }
  friend bool operator==(const content_item& a, const content_item& b) { return a.cell_ == b.cell_; }
  friend std::strong_ordering operator<=>(const content_item& a, const content_item& b) {
    return std::compare_three_way{}(a.cell_.get(), b.cell_.get());
  }

 private:
  friend content_item new_content_item(bool tagged);
  friend void reference_content_item(const content_item&, structure_element_id, marked_content_tag);
  friend void finalise_content_item(const content_item&, mcr);
  friend content_item_state content_item_state_cell(const content_item&);
  std::shared_ptr<content_item_state> cell_;
};

content_item new_content_item(bool tagged);
inline content_item null_content_item() { return {}; }
void reference_content_item(const content_item& item, structure_element_id element, marked_content_tag tag);
void finalise_content_item(const content_item& item, mcr reference);
// The null item reads as unreferenced.
content_item_state content_item_state_cell(const content_item& item);

}  // namespace zelvar::pdf::content_item
