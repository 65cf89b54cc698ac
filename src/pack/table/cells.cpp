/*
 * Reads and rewrites single grid slots, each a variant of a real cell, a row-span placeholder or a
 * column-span placeholder. A real cell holds its style and borders inside its own record, while
 * placeholders hold them directly, so the entry functions visit the variant to hide that
 * difference. Readers return references into the slot passed in, and the two setters return new
 * values.
 */
#include "pack/table/cells.h"

#include "prepack/prepack.h"  // cells compare by their blocks

#include <variant>

namespace zelvar::pack::cells {
namespace {

using sub = prepack::cell_sub_info_alt::cell_sub_info;

// A single layer without image, clipped to the border box, paints nothing
// of its own and counts as no background.
bool plain_layers(const std::vector<prepack::bg>& layers) {
  return layers.empty() || (layers.size() == 1 && layers[0] == prepack::bg{prepack::bg_alt::no_bg_image{}});
}

}  // namespace

// A cell without sub information spans one column; cell_rowspan follows the same rule.
std::int64_t cell_colspan(const prepack::cell0& c) {
  const auto* s = std::get_if<sub>(&c.cell_sub_info);
  return s ? s->cell_sub_info_colspan : 1;
}

std::int64_t cell_rowspan(const prepack::cell0& c) {
  const auto* s = std::get_if<sub>(&c.cell_sub_info);
  return s ? s->cell_sub_info_rowspan : 1;
}

const std::vector<prepack::bg>& cell_sub_bg(const prepack::cell0& c) {
  // The static empty list gives the reference something lasting to point at when the cell has no
  // sub information; otherwise it points into `c`.
  static const std::vector<prepack::bg> none;
  const auto* s = std::get_if<sub>(&c.cell_sub_info);
  return s ? *s->cell_sub_info_bg : none;
}

prepack::cell0 set_cell_spans(std::int64_t colspan, std::int64_t rowspan, prepack::cell0 c) {
  const auto* s = std::get_if<sub>(&c.cell_sub_info);
  prepack::list_of<prepack::bg> layers = s ? s->cell_sub_info_bg : prepack::list_of<prepack::bg>{};
  // Spans 1 and 1 with one plain layer drop the sub information, while 2 and 1 keep it even with
  // no layers.
  if (colspan == 1 && rowspan == 1 && plain_layers(*layers))
    c.cell_sub_info = prepack::cell_sub_info_alt::no_cell_sub_info{};
  else
    c.cell_sub_info = sub{colspan, rowspan, std::move(layers)};
  return c;
}

std::int64_t slot_width(const prepack::cell& c) {
  if (const auto* r = std::get_if<prepack::cell_alt::cell>(&c)) return cell_colspan(*r->value);
  if (const auto* r = std::get_if<prepack::cell_alt::rowspan>(&c)) return r->colspan2;
  // A cell of colspan 2 and the placeholder after it add up to 2 + 0, so summing over a row counts
  // each column once.
  return 0;
}

const css::style::style_ptr& entry_style(const prepack::cell& c) {
  // The spelled-out reference return type keeps the visitor from returning a copy, which would
  // leave the caller with a dangling reference.
  return std::visit(
      [](const auto& e) -> const css::style::style_ptr& {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, prepack::cell_alt::cell>)
          return e.value->cell_style.ptr();
        else
          return e.style.ptr();
      },
      static_cast<const prepack::cell::variant&>(c));
}

const css::box::borders& entry_borders(const prepack::cell& c) {
  return std::visit(
      [](const auto& e) -> const css::box::borders& {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, prepack::cell_alt::cell>)
          return *e.value->cell_borders;
        else
          return *e.borders;
      },
      static_cast<const prepack::cell::variant&>(c));
}

prepack::cell set_entry_borders(const prepack::cell& c, prepack::shared<css::box::borders> b) {
  return std::visit(
      [&](const auto& e) -> prepack::cell {
        using T = std::decay_t<decltype(e)>;
        T copy = e;
        if constexpr (std::is_same_v<T, prepack::cell_alt::cell>) {
          // The record is copied before its borders change, because other slots may hold the same
          // one, as the holes of a grid do.
          prepack::cell0 v = *e.value;
          v.cell_borders = std::move(b);
          copy.value = std::move(v);
        } else {
          copy.borders = std::move(b);
        }
        return copy;
      },
      static_cast<const prepack::cell::variant&>(c));
}

const prepack::cell& anonymous_table_cell() {
  static const prepack::cell anonymous = [] {
    const css::style::style_ptr& initial = css::style::initial_style();
    prepack::cell0 c;
    c.cell_style = initial;
    c.cell_borders = *initial->borders;
    c.cell_background_color = css::color::color{css::color::computed::transparent{}};
    c.cell_element_origin = prepack::element_origin_alt::table_anonymous{};
    c.cell_type = prepack::element_type_alt::original{};
    return prepack::cell{prepack::cell_alt::cell{std::move(c)}};
  }();
  return anonymous;
}

}  // namespace zelvar::pack::cells
