// The collapsed border boxes of packed rows: one per grid slot, centred on
// the slot's edges, with the borders the collapse assigned to it. Between
// two packed rows the shared border is drawn once, by whichever row wins
// it; the loser's edge turns transparent, so every box keeps its size.
#include <algorithm>

#include "base/abort.h"
#include "pack/block/keyed_memo.h"
#include "pack/table/border_collapse.h"
#include "pack/table/cells.h"
#include "pack/table/table.h"

namespace zelvar::pack::table {
namespace {

namespace ca = prepack::cell_alt;
namespace box = css::box;
namespace bcol = border_collapse;

const css::color::color& transparent() {
  static const css::color::color c{css::color::computed::transparent{}};
  return c;
}

// The value of the canonical record of `b`, which fixing a row's borders
// keeps. A table's fixed edges take a few values over and over, and
// canonical_borders, the general way, hashes every side and allocates a
// record to look up; the records of the last few are kept by their value
// (canonical records are found by that same equality).
struct borders_tag {};
using borders_memo = keyed_memo::recent_memo<borders_tag, box::borders, std::shared_ptr<const box::borders>, 8>;
void make_canonical(box::borders& b) {
  borders_memo& memo = borders_memo::mine();
  if (const auto* found = memo.find(b)) {
    b = **found;
    return;
  }
  std::shared_ptr<const box::borders>& record = memo.slot(b);
  record = used_style::canonical_borders(b);
  b = *record;
}

}  // namespace

std::vector<border_box> get_border_boxes(double h, double row_height, bool last_row, const column_widths& widths,
                                         const area& start, const prepack::cells& slots) {
  std::vector<border_box> out;
  out.reserve(slots->size());
  double cursor = start.left;
  std::size_t j = 0;
  for (const prepack::cell& slot : *slots) {
    if (j >= widths.size()) abort::abort("get_border_boxes: no column width.");
    const double width = widths[j++];
    box::borders b = cells::entry_borders(slot);
    if (const auto* r = std::get_if<ca::rowspan>(&slot)) {
      b.borders_border_top_style = box::line_style::hidden;
      if (!last_row && r->rowspan2 > 1) b.borders_border_bottom_style = box::line_style::hidden;
    } else if (const auto* c = std::get_if<ca::cell>(&slot)) {
      if (!last_row && cells::cell_rowspan(*c->value) > 1) b.borders_border_bottom_style = box::line_style::hidden;
    } else if (const auto* c = std::get_if<ca::colspan>(&slot)) {
      if (!last_row && css::style::table_row_span(*c->style) > 1)
        b.borders_border_bottom_style = box::line_style::hidden;
    }
    const double x = cursor + h;
    const double wl = used_style::borders_left_width(b), wr = used_style::borders_right_width(b);
    const double wt = used_style::borders_top_width(b), wb = used_style::borders_bottom_width(b);
    out.push_back(border_box{x - wl / 2, start.top + wt / 2, width + wl / 2 + wr / 2, row_height + wt / 2 + wb / 2,
                             std::move(b)});
    cursor = x + width;
  }
  return out;
}

std::vector<border_box> fix_row_borders(const std::vector<border_box>* prev, const std::vector<border_box>* next,
                                        std::vector<border_box> row) {
  std::vector<border_box> out = std::move(row);
  for (std::size_t i = 0; i < out.size(); ++i) {
    box::borders& b = out[i].collapsed_borders;
    bool changed = false;
    if (prev && i < prev->size() && !css::color::is_transparent((*prev)[i].collapsed_borders.borders_border_bottom_color)) {
      b.borders_border_top_color = transparent();
      changed = true;
    }
    if (next && i < next->size()) {
      const box::border upper = bcol::side(b, bcol::which::bottom);
      const box::border lower = bcol::side((*next)[i].collapsed_borders, bcol::which::top);
      if (bcol::stronger_border(upper, lower) == lower) {
        b.borders_border_bottom_color = transparent();
        changed = true;
      }
    }
    if (changed) make_canonical(b);
  }
  return out;
}

std::vector<border_boxes> join_row_borders(std::vector<std::vector<border_box>> rows) {
  std::vector<border_boxes> out;
  out.reserve(rows.size());
  // Each row is fixed against the one before as fixed (read where it was
  // stored) and the one after as it came, still whole: a row moves into
  // its fixing only once the row before is done.
  const std::vector<border_box>* prev = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.emplace_back(fix_row_borders(prev, i + 1 < rows.size() ? &rows[i + 1] : nullptr, std::move(rows[i])));
    prev = &*out.back();
  }
  return out;
}

}  // namespace zelvar::pack::table
