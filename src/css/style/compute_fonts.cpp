/*
 * Computes font size, weight, stretch and family, resolving relative values against the parent's
 * computed value, which must therefore be known first. An already computed value is returned as it
 * stands. Sizes that cannot be worked out become 12 points and such weights 400, while a family
 * falls back along its attr() chain. Stretch steps go through two tables indexed by the parent's
 * enum value.
 */
#include "css/style/compute_fonts.h"

#include <cmath>

namespace zelvar::css::style::compute_vals {
namespace {

// In points, and equal to the medium keyword.
constexpr double failed_font_size = 12;

// Handles a missing size and a NaN or infinite one alike. Negative sizes pass, so the calc() path
// clamps before calling it.
double finite_size(std::optional<double> points) {
  return points && std::isfinite(*points) ? *points : failed_font_size;
}

double keyword_size(fonts::font_size_keyword k, double parent) {
  using enum fonts::font_size_keyword;
  switch (k) {
    case xx_small: return 7;
    case x_small: return 9;
    case small: return 10;
    case medium: return 12;
    case large: return 14;
    case x_large: return 18;
    case xx_large: return 24;
    // Larger and smaller undo each other: a parent of 10 grows to 12, and 12 shrinks back to 10.
    // The other keywords ignore the parent.
    case larger: return parent * 1.2;
    case smaller: return parent / 1.2;
  }
  return failed_font_size;
}

}  // namespace

using fs = fonts::font_stretch;
// Entry i is one step wider than the enumerator with value i, so the enum must run from
// ultra_condensed = 0 to ultra_expanded = 8. The widest entry repeats, so stepping stops there.
const std::array<fs, 9> wider_stretch{fs::extra_condensed, fs::condensed,      fs::semi_condensed,
                                      fs::normal,          fs::semi_expanded,  fs::expanded,
                                      fs::extra_expanded,  fs::ultra_expanded, fs::ultra_expanded};
// Same indexing, one step narrower: entry 4, normal, gives semi_condensed, and entry 0 stays at
// ultra_condensed.
const std::array<fs, 9> narrower_stretch{fs::ultra_condensed, fs::ultra_condensed, fs::extra_condensed,
                                         fs::condensed,       fs::semi_condensed,  fs::normal,
                                         fs::semi_expanded,   fs::expanded,        fs::extra_expanded};

double compute_font_size(const context& ctx, double parent_size, const fonts::spec_font_size& s) {
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, fonts::spec_font_size::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_length>) return finite_size(to_points(ctx, x.value, parent_size));
        else if constexpr (std::is_same_v<X, fonts::spec_font_size::percent>)
          return finite_size(parent_size * x.value / 100);
        else if constexpr (std::is_same_v<X, fonts::spec_font_size::keyword>)
          return finite_size(keyword_size(x.value, parent_size));
        else {
          // Font-relative units in a font size refer to the parent, hence parent_size here.
          auto r = eval_calc(ctx, x.value, parent_size);
          if (!r) return failed_font_size;
          std::optional<double> size;
          if (auto d = std::get_if<results::dimension>(&r->v)) {
            if (auto p = std::get_if<dims::points>(&d->dim)) size = p->value;
          } else if (auto p = std::get_if<results::percent>(&r->v)) {
            size = parent_size * p->value / 100;
          } else if (auto pd = std::get_if<results::percent_plus_dimension>(&r->v)) {
            // With a parent of 12, 50% + 2pt gives 6 + 2 = 8.
            if (auto p = std::get_if<dims::points>(&pd->dim)) size = parent_size * pd->percent / 100 + p->value;
          }
          if (!size) return failed_font_size;
          // 50% - 10pt on a parent of 12 gives -4, which becomes 0. NaN fails the comparison and
          // is left to finite_size, which returns 12.
          return finite_size(*size < 0 ? 0 : *size);
        }
      },
      s.v);
}

fonts::font_weight compute_font_weight(const context& ctx, const fonts::font_weight& parent,
                                       const fonts::spec_font_weight& s) {
  // The steps depend on the parent's range. Bolder takes 300 to 400, 400 to 700 and 600 to 900,
  // and keeps 950; lighter takes 800 to 700, 700 to 400 and 400 to 100, and keeps 50.
  const std::int64_t w = parent.value;
  return std::visit(
      [&](const auto& x) -> fonts::font_weight {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, fonts::spec_font_weight::computed>) return x.value;
        else if constexpr (std::is_same_v<X, fonts::spec_font_weight::bolder>)
          return {w < 350 ? 400 : w < 550 ? 700 : w < 900 ? 900 : w};
        else if constexpr (std::is_same_v<X, fonts::spec_font_weight::lighter>)
          return {w < 100 ? w : w < 550 ? 100 : w < 750 ? 400 : 700};
        else {
          auto n = calc_number(ctx, x.value, 0);
          if (!n) return {400};
          // Below 1 (or NaN) gives 1; the rest truncates toward zero.
          if (!(*n >= 1)) return {1};
          // This must precede the cast, since converting an infinite or huge double to an integer
          // is undefined; 650.9 passes and becomes 650.
          if (*n > 1000) return {1000};
          return {static_cast<std::int64_t>(*n)};
        }
      },
      s.v);
}

fonts::font_stretch compute_font_stretch(fonts::font_stretch parent, const fonts::spec_font_stretch& s) {
  if (auto c = std::get_if<fonts::spec_font_stretch::computed>(&s.v)) return c->value;
  const auto i = static_cast<std::size_t>(parent);
  // Guards the table lookup: an enum value outside the nine steps is returned unchanged.
  if (i >= wider_stretch.size()) return parent;
  return std::holds_alternative<fonts::spec_font_stretch::wider>(s.v) ? wider_stretch[i] : narrower_stretch[i];
}

// The context is unused, because a stretch holds neither calc() nor attr().
fonts::font_stretch compute_font_stretch(const context&, fonts::font_stretch parent,
                                         const fonts::spec_font_stretch& s) {
  return compute_font_stretch(parent, s);
}

fonts::font_family compute_font_family(const context& ctx, const fonts::spec_font_family& s) {
  if (auto c = std::get_if<fonts::spec_font_family::computed>(&s.v)) return c->value;
  const auto& ref = std::get<fonts::spec_font_family::expr>(s.v).value;
  // The attribute is used only if it is typed as a font family, present, and parses to a finished
  // family list. Text that parses to another expression is not followed; the fallback, which must
  // be set, is resolved instead.
  if (std::holds_alternative<attr_types::font_family>(ref.attr_type))
    if (auto v = attr_parsed(ctx, ref.attr_name))
      if (auto parsed = fonts::parse_font_family(*v))
        if (auto c = std::get_if<fonts::spec_font_family::computed>(&parsed->v)) return c->value;
  return compute_font_family(ctx, *ref.attr_fallback);
}

}  // namespace zelvar::css::style::compute_vals
