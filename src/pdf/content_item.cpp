/*
 * Moves a tagged piece of content from unreferenced to referenced to finalised, and aborts on a
 * step that is repeated or out of order. The state sits in a cell shared by all copies of a
 * handle, so a step taken through one copy shows in the others, even through a const handle.
 * Untagged content has no cell and can take neither step.
 */
#include "pdf/content_item.h"

#include "base/abort.h"

namespace zelvar::pdf::content_item {

content_item new_content_item(bool tagged) {
  content_item item;
  if (tagged) item.cell_ = std::make_shared<content_item_state>(content_item_unreferenced{});
  return item;
}

void reference_content_item(const content_item& item, structure_element_id element, marked_content_tag tag) {
  if (!item.cell_) abort::abort("reference_content_item: content item null");
  if (std::holds_alternative<content_item_referenced>(*item.cell_))
    abort::abort("reference_content_item: content item already referenced");
  if (std::holds_alternative<content_item_finalised>(*item.cell_))
    abort::abort("reference_content_item: content item already finalised");
  *item.cell_ = content_item_referenced{element, std::move(tag)};
}

// The reference replaces the stored element and tag, so read those before this call.
void finalise_content_item(const content_item& item, mcr reference) {
  if (!item.cell_) abort::abort("finalise_content_item: content item null");
  if (std::holds_alternative<content_item_unreferenced>(*item.cell_))
    abort::abort("finalise_content_item: content item not referenced");
  if (std::holds_alternative<content_item_finalised>(*item.cell_))
    abort::abort("finalise_content_item: content item already finalised");
  *item.cell_ = content_item_finalised{std::move(reference)};
}

// An untagged item also reads as unreferenced.
content_item_state content_item_state_cell(const content_item& item) {
  if (!item.cell_) return content_item_unreferenced{};
  return *item.cell_;
}

}  // namespace zelvar::pdf::content_item
