/*
 * Compares lengths and length units by structure, without converting between units. Each
 * comparison looks at the variant alternative first and then at the page or viewport side; lengths
 * finish with the number.
 */
#include "css/units.h"

#include "float_util.h"

namespace zelvar::css::units {
namespace {

struct rel_and_value {
  int rel;
  double value;
};

// Flattens a length to a side and a number. Kinds without a side report 0, which is also vw, so
// callers must compare the alternatives first.
rel_and_value parts(const length& l) {
  return std::visit(
      [](const auto& x) -> rel_and_value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, page> || std::is_same_v<T, viewport>) {
          return {static_cast<int>(x.unit), x.value};
        } else {
          return {0, x.value};
        }
      },
      l);
}

int rel_of(const length_unit& u) {
  if (auto p = std::get_if<unit::page>(&u)) return static_cast<int>(p->unit);
  if (auto v = std::get_if<unit::viewport>(&u)) return static_cast<int>(v->unit);
  return 0;
}

}  // namespace

bool unify_length(const length& a, const length& b) {
  if (a.index() != b.index()) return false;
  auto pa = parts(a), pb = parts(b);
  // Float equality makes a NaN unequal even to itself, although compare_length may rank the two as
  // equivalent.
  return pa.rel == pb.rel && pa.value == pb.value;
}

std::weak_ordering compare_length(const length& a, const length& b) {
  if (auto c = a.index() <=> b.index(); c != 0) return c;
  auto pa = parts(a), pb = parts(b);
  if (auto c = pa.rel <=> pb.rel; c != 0) return c;
  return float_util::compare(pa.value, pb.value);
}

bool unify_length_unit(const length_unit& a, const length_unit& b) {
  return a.index() == b.index() && rel_of(a) == rel_of(b);
}

std::weak_ordering compare_length_unit(const length_unit& a, const length_unit& b) {
  if (auto c = a.index() <=> b.index(); c != 0) return c;
  return rel_of(a) <=> rel_of(b);
}

}  // namespace zelvar::css::units
