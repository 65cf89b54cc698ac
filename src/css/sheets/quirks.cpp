/*
 * Turns a version number or a quirk name into a set of compatibility switches, with small helpers
 * to combine and test such sets. Numbers are taken first as major versions, then as build dates;
 * what fits neither comes back as a warning instead of a set.
 */
#include "css/sheets/quirks.h"

namespace zelvar::quirks {
namespace {

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Splits the digits: 20190229 gives 2019, 2 and 29, and fails because that February has 28 days,
// while 20200229 passes. The month is checked before it indexes the table.
bool is_date(std::int64_t n) {
  const std::int64_t y = n / 10000, m = (n % 10000) / 100, d = n % 100;
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && is_leap(y) ? 1 : 0);
}

}  // namespace

std::variant<quirks, css::warnings::warning_message> quirks_for_version(std::int64_t n) {
  namespace msg = css::warnings::msg;
  const quirks both = {quirk::line_height_12, quirk::fixed_height_avoids_break};
  if (n >= 0 && n <= 12) return both;
  if (n >= 13 && n <= 199) return quirks{};
  // Catches negative numbers and the gap between versions and dates, such as 200, before the
  // digits are read as a date.
  if (n < 20000301 || n > 21991231) return msg::version_number_range{n};
  if (!is_date(n)) return msg::version_number_non_date{n};
  if (n <= 20190515) return both;
  // From 20190516 to 20191007 just the fixed-height quirk remains; later dates have none.
  if (n <= 20191007) return quirks{quirk::fixed_height_avoids_break};
  return quirks{};
}

std::optional<quirk> quirk_from_name(std::string_view name) {
  if (name == "line-height-12") return quirk::line_height_12;
  if (name == "fixed-height-avoids-break") return quirk::fixed_height_avoids_break;
  return std::nullopt;
}

quirks add_quirk(quirks set, quirk q) {
  set.insert(q);
  return set;
}

quirks union_quirks(const quirks& a, const quirks& b) {
  quirks out = a;
  out.insert(b.begin(), b.end());
  return out;
}

bool has_quirk(const quirks& set, quirk q) { return set.contains(q); }

}  // namespace zelvar::quirks
