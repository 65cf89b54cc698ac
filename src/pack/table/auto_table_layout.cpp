/*
 * Turns the specified widths and measured contents of a table's cells into one used, minimum and
 * maximum width per grid column. Control runs through adjust_columns_width: single-column cells
 * are merged into column records, spanning cells are then spread over those records one after
 * another, percentages are capped, and the available width is distributed last. That order
 * matters, since a spanning cell is divided by what the columns already hold, and the distribution
 * relies on the cap having cleared the used widths and final flags. The distribution itself goes
 * by kind of column, with share doing the proportional work. No state outlives a call: columns are
 * passed by value or changed in place by the helpers.
 */
#include "pack/table/auto_table_layout.h"

#include "prepack/prepack.h"  // cells compare by their blocks

#include <algorithm>
#include <string>
#include <variant>

#include "base/abort.h"
#include "pack/table/cells.h"

namespace zelvar::pack::auto_table_layout {
namespace {

enum class kind { percent, length, automatic };

kind kind_of(const column& c) {
  if (std::holds_alternative<css::box::width_percent>(c.specw)) return kind::percent;
  if (std::holds_alternative<css::box::width_length>(c.specw)) return kind::length;
  return kind::automatic;
}

// The weight a column of the phase's kind shares by: its percentage, its
// length or its maximum width.
double weight(const column& c, kind k) {
  // std::get throws when the variant holds another alternative, so callers test kind_of first and
  // pass the matching k.
  switch (k) {
    case kind::percent: return std::get<css::box::width_percent>(c.specw).value;
    case kind::length: return std::get<css::box::width_length>(c.specw).value;
    case kind::automatic: return c.maxw;
  }
  return 0;
}

// Divisors are checked positive before every phase; a zero here is a broken
// invariant, never a NaN width.
double divide(double a, double b, const char* label) {
  if (b == 0) abort::abort(std::string("division by zero: ") + label);
  return a / b;
}

// Gives the columns of kind k the width o in proportion to their weights;
// a column whose share falls below its minimum is fixed there and the rest
// share what remains. Each round fixes at least one column, so it ends.
void share(columns& cols, kind k, double o, double total_weight, const char* label) {
  // For example, automatic columns with maximums 10 and 90 and minimums 30 and 20 share o = 100.
  // Round one gives 10 and 90, and the first is fixed at its 30. Round two has weight 90 and o =
  // 70 left, so the second gets 70 and the loop returns. When every column ends up fixed, the
  // weight falls to 0 and the loop stops without dividing.
  while (total_weight > 0) {
    for (auto& c : cols)
      if (kind_of(c) == k && !c.final) c.usedw = divide(weight(c, k) * o, total_weight, label);
    double fixed = 0;
    bool any = false;
    // Fixing is a pass of its own, after all shares of the round are set, so each share of a round
    // comes from the same o and total weight.
    for (auto& c : cols)
      if (kind_of(c) == k && !c.final && c.minw > c.usedw) {
        c.usedw = c.minw;
        c.final = true;
        fixed += c.minw;
        any = true;
      }
    if (!any) return;
    total_weight = 0;
    // The weight is summed afresh from the columns still open, so it matches exactly those the
    // next round divides between.
    for (const auto& c : cols)
      if (kind_of(c) == k && !c.final) total_weight += weight(c, k);
    o -= fixed;
  }
}

double sum_used(const columns& cols) {
  double s = 0;
  for (const auto& c : cols) s += c.usedw;
  return s;
}

}  // namespace

columns set_used_based_on_spec(columns cols, double x) {
  double sum_min = 0;
  // The final flags are not cleared here: share passes over a column that arrives with its flag
  // set, leaving it at its minimum. Callers hand in columns with the flag off.
  for (auto& c : cols) {
    c.usedw = c.minw;
    sum_min += c.minw;
  }
  if (sum_min >= x) return cols;

  int count_p = 0, count_l = 0, count_a = 0;
  double sum_p = 0, sum_min_p = 0, sum_l = 0, sum_min_l = 0, sum_min_a = 0, sum_max_a = 0;
  for (const auto& c : cols) switch (kind_of(c)) {
      case kind::percent: ++count_p, sum_p += weight(c, kind::percent), sum_min_p += c.minw; break;
      case kind::length: ++count_l, sum_l += weight(c, kind::length), sum_min_l += c.minw; break;
      case kind::automatic: ++count_a, sum_min_a += c.minw, sum_max_a += c.maxw; break;
    }

  // Percentages adding up to 0 skip this phase, as there is no weight to divide by, and those
  // columns stay at their minimums.
  if (count_p >= 1 && sum_p > 0) {
    // What the percentage columns can take while the others keep their minimums. With x = 200, a
    // 50% column of minimum 10 and an automatic one of minimum 30, that is 200 - 40 + 10 = 170,
    // which the next line cuts to 50% of x, 100. With only percentage columns there is no cut, and
    // they fill x whatever their sum.
    double o = x - sum_min + sum_min_p;
    if (count_l + count_a >= 1) o = std::min(o, sum_p * x / 100);
    share(cols, kind::percent, o, sum_p, "auto_table_layout:set_used_based_on_spec_percent");
  }
  if (sum_l > 0 && count_l >= 1) {
    // Length columns still stand at their minimums inside sum_used, so those are added back to the
    // slack to get the whole amount to divide. Automatic columns, if there are any, take what
    // exceeds the specified lengths; otherwise the lengths are stretched to fill x.
    double o = sum_min_l + (x - sum_used(cols));
    if (count_a >= 1) o = std::min(o, sum_l);
    share(cols, kind::length, o, sum_l, "auto_table_layout:set_used_based_on_spec_length");
  }
  if (count_a == 0) return cols;
  const double total = sum_used(cols);
  if (sum_max_a > 0) {
    share(cols, kind::automatic, sum_min_a + (x - total), sum_max_a, "auto_table_layout:set_used_based_on_spec_auto_max");
  } else {
    // Automatic columns with no content width have no weight to share by, so the slack is split
    // evenly on top of their minimums: 60 left over between two columns adds 30 to each.
    for (auto& c : cols)
      if (kind_of(c) == kind::automatic) c.usedw = c.minw + (x - total) / count_a;
  }
  return cols;
}

namespace {

namespace box = css::box;

double percent_of(const column& c) { return std::get<box::width_percent>(c.specw).value; }
double length_of(const column& c) { return std::get<box::width_length>(c.specw).value; }
// Changes only the specification; the minimum and maximum widths stay, which later steps still
// weigh by.
column as_percent(column c, double p) {
  c.specw = box::width_percent{p};
  return c;
}
column as_length(column c, double l) {
  c.specw = box::width_length{l};
  return c;
}

double sum_min(const columns& cols) {
  double s = 0;
  for (const auto& c : cols) s += c.minw;
  return s;
}

// The preferred width of a column when the table may choose its width.
double preferred(const column& c) {
  switch (kind_of(c)) {
    // A percentage column asks for no width of its own here; fit_auto_width_table works out
    // separately how wide the table must be for its share to suffice.
    case kind::percent: return 0;
    case kind::length: return std::max(length_of(c), double(c.minw));
    case kind::automatic: return c.maxw;
  }
  return 0;
}

struct span_stats {
  int count_p = 0, count_l = 0, count_a = 0;
  double sum_p = 0, sum_l = 0, sum_max_a = 0;
};

span_stats stats_of(const columns& mid) {
  span_stats s;
  for (const auto& c : mid) switch (kind_of(c)) {
      case kind::percent: ++s.count_p, s.sum_p += percent_of(c); break;
      case kind::length: ++s.count_l, s.sum_l += length_of(c); break;
      case kind::automatic: ++s.count_a, s.sum_max_a += c.maxw; break;
    }
  return s;
}

// Minimum and maximum widths of a spanning cell spread over its columns:
// by the columns' resolved widths when every one has one, else the
// minimum's excess by the columns' room to grow and the maximum by their
// maximums. Nothing keeps a minimum below its maximum here.
void spread_min_max(columns& mid, double smin, double smax, double avail) {
  // Stops at the first automatic column, so a list shorter than mid means that some column has no
  // resolved width and the second method below applies.
  std::vector<double> resolved;
  double s = 0;
  for (const auto& c : mid) {
    if (kind_of(c) == kind::length)
      resolved.push_back(length_of(c));
    else if (kind_of(c) == kind::percent)
      resolved.push_back(percent_of(c) * avail / 100);
    else
      break;
    s += resolved.back();
  }
  if (resolved.size() == mid.size() && s > 0) {  // change_min_max_based_on_spec
    for (std::size_t i = 0; i < mid.size(); ++i) {
      // Widths are only raised here. A cell minimum of 90 over columns resolved to 100 and 200
      // asks for 30 and 60; a column whose minimum is already larger keeps it.
      mid[i].minw = std::max(double(mid[i].minw), divide(smin * resolved[i], s, "auto_table_layout:change_min_max_based_on_spec"));
      mid[i].maxw = std::max(double(mid[i].maxw), divide(smax * resolved[i], s, "auto_table_layout:change_min_max_based_on_spec"));
    }
    return;
  }
  const double m = double(mid.size());
  // Both sums are taken before any column changes, so each column's part is measured against the
  // same totals.
  double smin_cols = 0, smax_cols = 0;
  for (const auto& c : mid) smin_cols += c.minw, smax_cols += c.maxw;
  const double excess = smin - smin_cols;
  if (excess > 0) {
    // With minimums 10 and 20, maximums 30 and 40 and a cell minimum of 50, the excess is 20 and
    // the room 40, so each column gains 20 * 20 / 40 = 10. An excess greater than the room carries
    // minimums past their maximums.
    if (smax_cols - smin_cols > 0)
      for (auto& c : mid) c.minw += (c.maxw - c.minw) * excess / (smax_cols - smin_cols);
    else if (smin_cols > 0)
      for (auto& c : mid) c.minw = c.minw * smin / smin_cols;
    else
      for (auto& c : mid) c.minw = smin / m;
  }
  if (smax > smax_cols) {
    if (smax_cols > 0)
      for (auto& c : mid) c.maxw = c.maxw * smax / smax_cols;
    else
      for (auto& c : mid) c.maxw = smax / m;
  }
}

// A spanning cell's percentage handed to its columns that have none yet.
void spread_percent(columns& mid, double p, const span_stats& st, const box::width& table_width) {
  // The columns' own percentages count first. If they already reach the cell's percentage, nothing
  // is handed out and no column changes kind.
  double rem = p - st.sum_p;
  if (rem <= 0) return;
  if (const auto* t = std::get_if<box::width_length>(&table_width); t && st.count_a >= 1) {
    // auto_to_percent: lengths become their share of the table first.
    bool first = true;
    // In a table 400 wide, a 50% cell over a length of 100 and an automatic column turns the
    // length into 25% and leaves 25% for the other. Each length takes at most what remains, so
    // later columns can end at 0%.
    for (auto& c : mid) {
      if (kind_of(c) != kind::length) continue;
      double q = 0;
      if (t->value > 0) {
        q = std::min(rem, length_of(c) * 100 / t->value);
        if (q <= 0) q = 0;
      } else {
        // No share can be computed against a table width of zero or less, so the first length
        // column takes the whole remainder and the others get 0%.
        q = first ? rem : 0;
      }
      first = false;
      rem -= q;
      c = as_percent(c, q);
    }
    // The counts and maximums in st predate the conversions above, but stay right for this loop:
    // only length columns were converted, and their maximum widths were untouched.
    for (auto& c : mid) {
      if (kind_of(c) != kind::automatic) continue;
      c = as_percent(c, st.sum_max_a > 0 ? divide(c.maxw * rem, st.sum_max_a, "auto_table_layout:auto_to_percent")
                                         : rem / st.count_a);
    }
    return;
  }
  // Here lengths and automatic columns share the remainder together, by width. With 40% remaining,
  // a length of 100 and a maximum of 300 get 10% and 30%. If every column is already a percentage,
  // neither branch below applies and mid stays as it was.
  double wt = 0;
  for (const auto& c : mid)
    if (kind_of(c) != kind::percent) wt += kind_of(c) == kind::length ? std::max(length_of(c), double(c.minw)) : double(c.maxw);
  if (wt > 0) {  // length_auto_to_percent
    for (auto& c : mid) {
      if (kind_of(c) == kind::length)
        c = as_percent(c, divide(std::max(length_of(c), double(c.minw)) * rem, wt, "auto_layout:length_auto_to_percent"));
      else if (kind_of(c) == kind::automatic)
        c = as_percent(c, divide(c.maxw * rem, wt, "auto_table_layout:length_auto_to_percent"));
    }
  } else if (st.count_l + st.count_a >= 1) {  // to_equal_percent
    for (auto& c : mid)
      if (kind_of(c) != kind::percent) c = as_percent(c, rem / (st.count_l + st.count_a));
  }
}

// A spanning cell's length handed to its auto columns: what its length
// leaves after the columns' own lengths (and percentages of a table of
// fixed width), even when that is zero or negative.
void spread_length(columns& mid, double ls, const span_stats& st, const box::width& table_width) {
  // In a table 400 wide, a cell of 200 over a 25% column, a length of 40 and automatic maximums 10
  // and 30 leaves 200 - 100 - 40 = 60, divided into 15 and 45. Without a fixed table width a
  // percentage has no known size, so the function then gives up if there is one.
  double r = 0;
  if (const auto* t = std::get_if<box::width_length>(&table_width))
    r = ls - st.sum_p * t->value / 100 - st.sum_l;
  else if (st.count_p == 0)
    r = ls - st.sum_l;
  else
    return;
  if (st.sum_max_a > 0) {  // auto_to_length
    for (auto& c : mid)
      if (kind_of(c) == kind::automatic)
        c = as_length(c, divide(c.maxw * r, st.sum_max_a, "auto_table_layout:auto_to_length"));
  } else if (st.count_a >= 1) {  // auto_to_equal_length
    for (auto& c : mid)
      if (kind_of(c) == kind::automatic) c = as_length(c, r / st.count_a);
  }
}

// Percentages add up to at most 100 in column order; columns past that
// become auto.
void cap_percentages(columns& cols) {
  // Percentages 60, 50 and 20 become 60, 40 and auto.
  double t = 0;
  for (auto& c : cols) {
    if (kind_of(c) == kind::percent) {
      if (t < 100) {
        const double p = std::min(percent_of(c), 100 - t);
        c.specw = box::width_percent{p};
        t += p;
      } else {
        c.specw = box::width_auto{};
      }
    }
    // Clears what the distribution writes, so that share starts with every column open.
    c.usedw = 0;
    c.final = false;
  }
}

}  // namespace

columns set_used_to_min(columns cols) {
  for (auto& c : cols) c.usedw = c.minw;
  return cols;
}

columns fit_auto_width_table(columns cols, double x) {
  cols = set_used_to_min(std::move(cols));
  // When the minimums already fill x, wishes no longer matter.
  if (sum_min(cols) >= x) return cols;
  double a = 0, sum_p = 0;
  int count_p = 0;
  for (const auto& c : cols) {
    a += preferred(c);
    if (kind_of(c) == kind::percent) ++count_p, sum_p += percent_of(c);
  }
  if (count_p == 0) {
    if (a > x) return set_used_based_on_spec(std::move(cols), x);
    for (auto& c : cols) c.usedw = preferred(c);
    return cols;
  }
  double d = 0;
  // With percentages alone, the table must be wide enough for the most demanding column. For 20%
  // and 30% with maximums 40 and 30, the candidates are 40 * 50 / 20 = 100 and 30 * 50 / 30 = 50,
  // so d is 100 and the columns get 40 and 60.
  if (sum_p > 0 && (std::size_t(count_p) == cols.size() || a == 0)) {
    for (const auto& c : cols)
      if (kind_of(c) == kind::percent) {
        const double p = percent_of(c);
        d = std::max(d, p <= 0 ? double(c.maxw) : c.maxw * sum_p / p);
      }
  } else {
    // Percentages that use up the table leave the other columns no share at any width, so the
    // table takes all of x. The test also keeps the divisor 100 - sum_p below positive.
    if (sum_p >= 100) return set_used_based_on_spec(std::move(cols), x);
    double e = 0;
    for (const auto& c : cols)
      if (kind_of(c) == kind::percent) {
        const double p = percent_of(c);
        e = std::max(e, p <= 0 ? double(c.maxw) : c.maxw * 100 / p);
      }
    // Both sides must fit. A 25% column with maximum 50 needs a table of 200, while other columns
    // wanting 240 in the remaining 75% need 320, so d is 320 and the percentage column gets 80.
    d = std::max(e, a * 100 / (100 - sum_p));
  }
  return set_used_based_on_spec(std::move(cols), std::min(x, d));
}

std::pair<columns, std::vector<span_cell_width>> row_cell_widths(const prepack::row& row, double avail,
                                                                 const cell_measure& measure) {
  std::pair<columns, std::vector<span_cell_width>> out;
  // Counts slots, not colspans: each slot adds exactly one entry, so an entry's index is its grid
  // column less one. A spanning cell therefore needs placeholder slots for the further columns it
  // covers.
  std::int64_t position = 1;
  for (const auto& slot : *row.row_content) {
    const auto* real = std::get_if<prepack::cell_alt::cell>(&slot);
    if (!real) {
      out.first.push_back(column{});
    } else {
      const auto [mn, mx] = measure(*real->value, avail);
      const std::int64_t k = cells::cell_colspan(*real->value);
      const box::width& w = real->value->cell_style->width;
      if (k == 1) {
        out.first.push_back(column{w, mn, mx, 0, false});
      } else {
        // The default entry has no widths and an auto specification, so it changes nothing when
        // the rows are merged; the cell's real figures go into the second list.
        out.first.push_back(column{});
        out.second.push_back(span_cell_width{position, k, w, mn, mx});
      }
    }
    ++position;
  }
  return out;
}

box::width combine_column_spec(box::width cur, const box::width& cell) {
  const auto* cp = std::get_if<box::width_percent>(&cell);
  // Starting from a length of 80, a cell of 50 leaves 80, a cell of 10% then gives 10%, and a
  // later length of 200 leaves 10%. Widths that are neither a percentage nor a plain length come
  // out as auto.
  if (const auto* p = std::get_if<box::width_percent>(&cur))
    return cp ? box::width{box::width_percent{std::max(p->value, cp->value)}} : cur;
  if (cp) return cell;
  const auto* cl = std::get_if<box::width_length>(&cell);
  if (const auto* l = std::get_if<box::width_length>(&cur))
    return cl ? box::width{box::width_length{std::max(l->value, cl->value)}} : cur;
  return cl ? cell : box::width{box::width_auto{}};
}

layout_widths adjust_columns_width(const css::style::style& table_style, const std::vector<prepack::col>& cols,
                                   const std::vector<prepack::row>& rows, double width, double hs,
                                   const cell_measure& measure) {
  const bool collapse = css::style::border_collapse(table_style) == box::border_collapse::collapse;
  const std::size_t n = cols.size();
  // Spacing lies before, between and after the columns: 3 columns with spacing 2 in a width of 308
  // leave 300. The result can be negative in a narrow table, and the distribution then returns the
  // minimums.
  const double avail = width - double(n + 1) * hs;

  std::vector<box::width> col_specs;
  for (const auto& c : cols) {
    const box::width& w = c.col_style->width;
    if (std::holds_alternative<box::width_percent>(w)) {
      col_specs.push_back(w);
    } else if (const auto* l = std::get_if<box::width_length>(&w)) {
      // Under collapsing borders half of each side border counts towards the column, so a length
      // of 50 with borders of 2 and 4 becomes 53.
      const double edges = collapse ? (c.col_borders->borders_border_left_width.value +
                                       c.col_borders->borders_border_right_width.value) / 2
                                    : 0;
      col_specs.push_back(box::width_length{l->value + edges});
    } else {
      col_specs.push_back(box::width_auto{});
    }
  }

  std::vector<columns> per_row;
  std::vector<span_cell_width> spans;
  per_row.reserve(rows.size());
  for (const auto& r : rows) {
    auto [entries, row_spans] = row_cell_widths(r, avail, measure);
    per_row.push_back(std::move(entries));
    spans.insert(spans.end(), row_spans.begin(), row_spans.end());
  }

  columns columns_(n);
  for (std::size_t i = 0; i < n; ++i) {
    column& c = columns_[i];
    box::width spec = i < col_specs.size() ? col_specs[i] : box::width{box::width_auto{}};
    for (const auto& entries : per_row) {
      // Each row must have an entry for every grid column, so a short row aborts instead of being
      // read past its end.
      if (i >= entries.size()) abort::abort("get_ith_column: item not found");
      const column& e = entries[i];
      c.minw = std::max(double(c.minw), double(e.minw));
      c.maxw = std::max(double(c.maxw), double(e.maxw));
      spec = combine_column_spec(spec, e.specw);
    }
    c.specw = spec;
  }

  const box::width& table_width = table_style.width;
  for (const auto& s : spans) {
    // Checked before the iterators are formed, which would otherwise run outside columns_. With 4
    // columns, a start of 3 allows a span of 2 but not of 3.
    if (s.start < 1 || s.spans < 1 || std::size_t(s.start - 1 + s.spans) > n)
      abort::abort("adjust_columns_width: split_list failed.");
    const auto first = columns_.begin() + std::ptrdiff_t(s.start - 1);
    columns mid(first, first + std::ptrdiff_t(s.spans));
    // The cell also covers the spacing between its columns, so only the rest of its width has to
    // come from them.
    const double gaps = double(s.spans - 1) * hs;
    spread_min_max(mid, s.total_minw - gaps, s.total_maxw - gaps, avail);
    // Taken after spread_min_max, so the automatic columns are weighed by maximums that already
    // include this cell.
    const span_stats st = stats_of(mid);
    if (const auto* p = std::get_if<box::width_percent>(&s.total_specw))
      spread_percent(mid, p->value, st, table_width);
    else if (const auto* l = std::get_if<box::width_length>(&s.total_specw))
      spread_length(mid, l->value, st, table_width);
    // Written back before the next spanning cell is handled, which therefore sees any widths and
    // specifications set by this one; the order of spans affects the result.
    std::copy(mid.begin(), mid.end(), first);
  }

  cap_percentages(columns_);
  // A percentage plus a length counts as a specified width for the table, although it counts as
  // automatic for a column.
  const bool specified = std::holds_alternative<box::width_length>(table_width) ||
                         std::holds_alternative<box::width_percent>(table_width) ||
                         std::holds_alternative<box::width_percent_plus_length>(table_width);
  columns_ = specified ? set_used_based_on_spec(std::move(columns_), avail)
                       : fit_auto_width_table(std::move(columns_), avail);

  layout_widths out;
  for (const auto& c : columns_) {
    out.widths.push_back(c.usedw);
    // A length column reports one figure as both minimum and maximum: a length of 80 with a
    // content minimum of 100 gives 100 twice. This includes columns that got their length from a
    // spanning cell. The used width is reported separately and can differ.
    if (kind_of(c) == kind::length) {
      const double v = std::max(double(c.minw), length_of(c));
      out.min_widths.push_back(v);
      out.max_widths.push_back(v);
    } else {
      out.min_widths.push_back(c.minw);
      out.max_widths.push_back(c.maxw);
    }
  }
  return out;
}

}  // namespace zelvar::pack::auto_table_layout
