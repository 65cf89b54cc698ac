/*
 * Computes one width per column by reducing the first row's cells, and then the column elements,
 * to specs that the same helper expands into per-column values. Each of the two lists starts from
 * the full available width and keeps its own remainder, so lengths set on cells do not shrink what
 * column percentages may take. The results are merged with the column element winning over the
 * cell, and a last pass fills or scales the columns to the table width.
 */
#include "pack/table/fixed_table_layout.h"

#include "prepack/prepack.h"  // cells compare by their blocks

#include <algorithm>
#include <optional>
#include <utility>

#include "base/abort.h"
#include "pack/table/cells.h"

namespace zelvar::pack::fixed_table_layout {
namespace {

namespace box = css::box;

// A specified width reduced to what the fixed layout reads: an outer
// length, a percentage, or nothing.
struct spec {
  std::int64_t span = 1;
  std::optional<double> length;
  std::optional<double> percent;
};

// Expands (span, width) pairs into one value per grid column; percentages
// take their share of `width` out of `remaining`, in order.
std::vector<std::optional<double>> spread_over_columns(const std::vector<spec>& specs, double width,
                                                       double remaining) {
  std::vector<std::optional<double>> out;
  for (const auto& s : specs) {
    std::optional<double> v;
    if (s.length) {
      v = *s.length / double(s.span);
    } else if (s.percent) {
      // With width 200 and 150 remaining, two 50% entries each ask for 100: the first gets 100,
      // the second the last 50.
      const double w = std::min(remaining, *s.percent * width / 100);
      remaining -= w;
      v = w / double(s.span);
    }
    // An entry without a width still adds its span of empty values, so that index i stays column
    // i.
    out.insert(out.end(), std::size_t(s.span), v);
  }
  return out;
}

}  // namespace

std::vector<double> get_cell_widths(const css::style::style& table_style, const std::vector<prepack::col>& columns,
                                    const prepack::row& first_row, double width, double hs) {
  const std::size_t n = columns.size();
  if (n == 0) return {};
  const bool collapse = css::style::border_collapse(table_style) == box::border_collapse::collapse;
  // n columns have n + 1 gaps: width 320 with three columns and spacing 5 leaves 300.
  const double avail = width - double(n + 1) * hs;
  const double half = collapse ? 0.5 : 1;

  std::vector<spec> cell_specs;
  double remaining = avail;
  const auto& entries = *first_row.row_content;
  for (std::size_t i = 0; i < entries.size();) {
    const auto* real = std::get_if<prepack::cell_alt::cell>(&entries[i]);
    if (!real) {
      ++i;
      continue;
    }
    const prepack::cell0& c = *real->value;
    const std::int64_t k = cells::cell_colspan(c);
    // The span is a divisor later and the step of this loop, so it must be positive.
    if (k < 1) abort::abort("get_cell_widths: Nc error");
    spec s{k, {}, {}};
    if (const auto* l = std::get_if<box::width_length>(&c.cell_style->width)) {
      const double bl = c.cell_borders->borders_border_left_width.value * half;
      const double br = c.cell_borders->borders_border_right_width.value * half;
      double outer = l->value;
      switch (css::style::box_sizing(*c.cell_style)) {
        case box::box_sizing::content_box:
          outer += c.cell_paddings.padding_left0 + c.cell_paddings.padding_right0 + bl + br;
          break;
        case box::box_sizing::padding_box: outer += bl + br; break;
        case box::box_sizing::border_box: break;
      }
      // Lengths are deducted here, before the spreading, so a percentage cell left of a length
      // cell also sees the reduced remainder.
      remaining -= outer;
      s.length = outer;
    } else if (const auto* p = std::get_if<box::width_percent>(&c.cell_style->width)) {
      s.percent = p->value;
    }
    cell_specs.push_back(s);
    if (i + std::size_t(k) > entries.size()) abort::abort("get cell width failed.");
    // Skips the placeholders that continue this cell, as the grid row holds one slot per column.
    i += std::size_t(k);
  }
  const auto by_cell = spread_over_columns(cell_specs, width, remaining);

  std::vector<spec> col_specs;
  double col_remaining = avail;
  for (const auto& col : columns) {
    spec s;
    const css::style::style& st = *col.col_style;
    if (const auto* l = std::get_if<box::width_length>(&st.width)) {
      const bool halves = collapse && css::style::box_sizing(st) != box::box_sizing::border_box;
      const double edges = halves ? (col.col_borders->borders_border_left_width.value +
                                     col.col_borders->borders_border_right_width.value) / 2
                                  : 0;
      s.length = l->value + edges;
      col_remaining -= *s.length;
    } else if (const auto* p = std::get_if<box::width_percent>(&st.width)) {
      s.percent = p->value;
    }
    col_specs.push_back(s);
  }
  const auto by_col = spread_over_columns(col_specs, width, col_remaining);

  std::vector<std::optional<double>> merged(n);
  double sum = 0;
  std::size_t none = 0;
  for (std::size_t i = 0; i < n; ++i) {
    merged[i] = by_col[i] ? by_col[i] : (i < by_cell.size() ? by_cell[i] : std::nullopt);
    if (merged[i])
      sum += *merged[i];
    else
      ++none;
  }
  const double rest = width - sum - double(n + 1) * hs;
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // With 300 available, one column of 100 and two without a width, those two get 100 each. If
    // instead all have widths summing to 150, each is doubled; a sum above 300 is kept, so the
    // columns overflow. The test on sum avoids dividing by zero when all widths are 0.
    if (none >= 1)
      out[i] = merged[i] ? *merged[i] : std::max(0.0, rest / double(none));
    else if (rest > 0 && sum > 0)
      out[i] = *merged[i] * avail / sum;
    else
      out[i] = *merged[i];
  }
  return out;
}

}  // namespace zelvar::pack::fixed_table_layout
