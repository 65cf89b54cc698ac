#include "pack/table/auto_table_layout.h"

#include <algorithm>
#include <string>
#include <variant>

#include "base/abort.h"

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
  while (total_weight > 0) {
    for (auto& c : cols)
      if (kind_of(c) == k && !c.final) c.usedw = divide(weight(c, k) * o, total_weight, label);
    double fixed = 0;
    bool any = false;
    for (auto& c : cols)
      if (kind_of(c) == k && !c.final && c.minw > c.usedw) {
        c.usedw = c.minw;
        c.final = true;
        fixed += c.minw;
        any = true;
      }
    if (!any) return;
    total_weight = 0;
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

  if (count_p >= 1 && sum_p > 0) {
    double o = x - sum_min + sum_min_p;
    if (count_l + count_a >= 1) o = std::min(o, sum_p * x / 100);
    share(cols, kind::percent, o, sum_p, "auto_table_layout:set_used_based_on_spec_percent");
  }
  if (sum_l > 0 && count_l >= 1) {
    double o = sum_min_l + (x - sum_used(cols));
    if (count_a >= 1) o = std::min(o, sum_l);
    share(cols, kind::length, o, sum_l, "auto_table_layout:set_used_based_on_spec_length");
  }
  if (count_a == 0) return cols;
  const double total = sum_used(cols);
  if (sum_max_a > 0) {
    share(cols, kind::automatic, sum_min_a + (x - total), sum_max_a, "auto_table_layout:set_used_based_on_spec_auto_max");
  } else {
    for (auto& c : cols)
      if (kind_of(c) == kind::automatic) c.usedw = c.minw + (x - total) / count_a;
  }
  return cols;
}

}  // namespace zelvar::pack::auto_table_layout
