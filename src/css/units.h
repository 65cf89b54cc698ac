#pragma once
// Specified lengths and the units they are written in. Absolute units become
// points when parsed; font-, pixel-, page- and viewport-relative lengths stay
// symbolic until the context that resolves them is known.
#include <compare>
#include <variant>

namespace zelvar::css::units {

// Width, height, the smaller and the larger side.
enum class viewport_rel_unit { vw, vh, vmin, vmax };

struct points {
  double value = 0;
};
struct root_em {
  double value = 0;
};
struct font_em {
  double value = 0;
};
struct font_ex {
  double value = 0;
};
struct pixels {
  double value = 0;
};
// Percentage of a side of the page's trim box.
struct page {
  viewport_rel_unit unit = viewport_rel_unit::vw;
  double value = 0;
};
// Percentage of a side of the page body (inside the page margins).
struct viewport {
  viewport_rel_unit unit = viewport_rel_unit::vw;
  double value = 0;
};

using length = std::variant<points, root_em, font_em, font_ex, pixels, page, viewport>;

// A length unit as written, before conversion.
namespace unit {
struct cm {};
struct in {};
struct mm {};
struct q {};
struct pc {};
struct pt {};
struct rem {};
struct em {};
struct ex {};
struct px {};
struct page {
  viewport_rel_unit unit = viewport_rel_unit::vw;
};
struct viewport {
  viewport_rel_unit unit = viewport_rel_unit::vw;
};
}  // namespace unit
using length_unit = std::variant<unit::cm, unit::in, unit::mm, unit::q, unit::pc, unit::pt, unit::rem, unit::em,
                                 unit::ex, unit::px, unit::page, unit::viewport>;

enum class angle_unit { deg, rad, turn, grad };

// Structural equality and order: alternative first, then the relative unit,
// then the number (a NaN ties in the order, equality is float equality).
bool unify_length(const length& a, const length& b);
std::weak_ordering compare_length(const length& a, const length& b);
bool unify_length_unit(const length_unit& a, const length_unit& b);
std::weak_ordering compare_length_unit(const length_unit& a, const length_unit& b);

}  // namespace zelvar::css::units
