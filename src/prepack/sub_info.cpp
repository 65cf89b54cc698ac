/*
 * Builds and reads the span and background field of a table cell. Readers go through `full` and
 * fall back to defaults, while the setters read the values they keep and rebuild the field through
 * make_cell_sub_info, so a change back to plain values also restores the constant.
 */
#include "prepack/sub_info.h"

#include "prepack/prepack.h"  // cell contents compare as blocks

#include <utility>

namespace zelvar::prepack::sub_info {

namespace {
// Null for the constant; otherwise a pointer into `c`, valid no longer than the cell's field.
const cell_sub_info_alt::cell_sub_info* full(const cell0& c) {
  return std::get_if<cell_sub_info_alt::cell_sub_info>(&c.cell_sub_info);
}
}  // namespace

bool is_plain_bg(const std::vector<bg>& list) {
  if (list.empty()) return true;
  if (list.size() != 1) return false;
  const auto* layer = std::get_if<bg_alt::no_bg_image>(&list.front());
  // A layer with an image gives a null `layer` and so is not plain.
  return layer && layer->clip == css::box::box_sizing::border_box;
}

cell_sub_info make_cell_sub_info(std::int64_t colspan, std::int64_t rowspan, std::vector<bg> backgrounds) {
  // Spans 1 and 1 with no layers give the constant; spans 2 and 1 with no layers need the full
  // record.
  if (colspan == 1 && rowspan == 1 && is_plain_bg(backgrounds)) return cell_sub_info_alt::no_cell_sub_info{};
  return cell_sub_info_alt::cell_sub_info{colspan, rowspan, shared_layers(backgrounds)};
}

cell_sub_info make_cell_sub_info(std::int64_t colspan, std::int64_t rowspan, const list_of<bg>& backgrounds) {
  if (colspan == 1 && rowspan == 1 && is_plain_bg(*backgrounds)) return cell_sub_info_alt::no_cell_sub_info{};
  return cell_sub_info_alt::cell_sub_info{colspan, rowspan, backgrounds};
}

std::int64_t cell_colspan(const cell0& c) { return full(c) ? full(c)->cell_sub_info_colspan : 1; }
std::int64_t cell_rowspan(const cell0& c) { return full(c) ? full(c)->cell_sub_info_rowspan : 1; }
std::vector<bg> cell_bg(const cell0& c) { return full(c) ? *full(c)->cell_sub_info_bg : std::vector<bg>{}; }

cell0 set_cell_span(std::int64_t colspan, std::int64_t rowspan, cell0 c) {
  c.cell_sub_info = make_cell_sub_info(colspan, rowspan, cell_bg(c));
  return c;
}
cell0 set_cell_colspan(std::int64_t colspan, cell0 c) {
  // Read before the call: argument order is unspecified, so `c` could already be moved from.
  const std::int64_t rowspan = cell_rowspan(c);
  return set_cell_span(colspan, rowspan, std::move(c));
}
cell0 set_cell_rowspan(std::int64_t rowspan, cell0 c) {
  const std::int64_t colspan = cell_colspan(c);
  return set_cell_span(colspan, rowspan, std::move(c));
}
cell0 set_cell_bg(std::vector<bg> backgrounds, cell0 c) {
  c.cell_sub_info = make_cell_sub_info(cell_colspan(c), cell_rowspan(c), std::move(backgrounds));
  return c;
}

}  // namespace zelvar::prepack::sub_info
