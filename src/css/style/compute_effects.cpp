/*
 * Resolves specified transforms, shadows and filters to plain numbers, matrices and colours. The
 * list functions return an already computed value untouched, or else convert its entries one by
 * one in written order. The arguments of an entry go down to small helpers that take a literal
 * directly, evaluate a calc(), or read an attribute and recurse into the attr() fallback. A calc()
 * with no usable result becomes 0, so no error travels back up. No state is shared: the font size
 * and the current colour come in as arguments and have to be computed first.
 */
#include "css/style/compute_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "css/style/compute_colors.h"
#include "css/style/compute_lengths.h"

namespace zelvar::css::style::compute_vals {
namespace {

namespace fp = filter_props;

// Turns NaN and both infinities into 0, so one bad calc() cannot spread through later arithmetic.
double finite_or_zero(double x) { return std::isfinite(x) ? x : 0; }

double degrees_to_radians(double d) { return d * std::numbers::pi / 180; }

// Points of a length or of a calc() that gives one; 0 otherwise.
template <class S>
double points_of(const context& ctx, const S& s, double font_size) {
  // S can be any specified type whose variant holds a length, a calc() or an attr() reference;
  // shadow and filter lengths both come through here.
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_length>) {
          return to_points(ctx, x.value, font_size).value_or(0);
        } else if constexpr (std::is_same_v<X, box::calc_alt>) {
          auto r = eval_calc(ctx, x.value, font_size);
          if (!r) return 0;
          // Only a dimension held in points counts. A calc() that comes out as a bare number or as
          // a percentage gives 0, because there is no base here to take a percentage of.
          if (auto d = std::get_if<results::dimension>(&r->v))
            if (auto p = std::get_if<dims::points>(&d->dim)) return p->value;
          return 0;
        } else {
          // The attribute is read only when attr() asks for a length, using the unit named there.
          // If it yields nothing, the fallback, which has the same type S and may be another
          // attr(), is resolved in turn. It is dereferenced without a test, so it must be set. An
          // attribute that reads as a length but does not convert to points gives 0, not the
          // fallback.
          const auto& ref = x.value;
          if (auto t = std::get_if<attr_types::length>(&ref.attr_type))
            if (auto l = attr_length(ctx, ref.attr_name, t->unit)) return to_points(ctx, *l, font_size).value_or(0);
          return points_of(ctx, *ref.attr_fallback, font_size);
        }
      },
      s.v);
}

double filter_px(const context& ctx, const fp::spec_filter0_length& s, double font_size) {
  // The finite test comes after the conversion to pixels, so it also catches a value that
  // overflows there.
  return finite_or_zero(points_to_px(points_of(ctx, s, font_size)));
}

// A multiplier as written, or a calc() number, or a percentage as a factor;
// never negative.
double multiplier(const context& ctx, const fp::spec_filter0_multiplier& s) {
  if (auto m = std::get_if<fp::spec_filter0_multiplier::multiplier>(&s.v)) return std::max(m->value, 0.0);
  // The font size passed is 0 because a multiplier contains no length; a calc() that yields a
  // dimension falls through to the final 0.
  auto r = eval_calc(ctx, std::get<box::calc_alt>(s.v).value, 0);
  if (!r) return 0;
  if (auto n = std::get_if<results::number>(&r->v)) return std::max(n->value, 0.0);
  // calc() percentages arrive on a scale of 100, so 150% becomes 1.5 and -20% is raised to 0.
  if (auto p = std::get_if<results::percent>(&r->v)) return std::max(p->value / 100, 0.0);
  return 0;
}

// For effects that are complete at 1: a calc() of 150% gives 1.5 in multiplier() and 1 here.
double capped_multiplier(const context& ctx, const fp::spec_filter0_multiplier& s) {
  return std::min(multiplier(ctx, s), 1.0);
}

double filter_angle(const context& ctx, const fp::spec_filter0_angle& s) {
  // A literal angle is already in radians, whereas calc() reports angles in degrees, so only the
  // calc() path converts: calc(45deg + 45deg) gives 90 and returns about 1.571.
  if (auto r = std::get_if<fp::spec_filter0_angle::radians>(&s.v)) return r->value;
  auto e = eval_calc(ctx, std::get<box::calc_alt>(s.v).value, 0);
  if (!e) return 0;
  if (auto d = std::get_if<results::dimension>(&e->v))
    if (auto deg = std::get_if<dims::degrees>(&d->dim)) return degrees_to_radians(deg->value);
  return 0;
}

// Works on its own copy. An entry that is not finite becomes 0 by itself; the other five keep
// their values.
matrix::matrix finite_matrix(matrix::matrix m) {
  for (auto* x : {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty}) *x = finite_or_zero(static_cast<double>(*x));
  return m;
}

}  // namespace

// ---- Transforms ----

double compute_transform_number(const context& ctx, const box::spec_transform_number& s) {
  // The result may still be infinite or NaN, since nothing is filtered at this level;
  // compute_transform_function does that once the whole matrix is built.
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_transform_number::number>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>) return calc_number(ctx, x.value, 0).value_or(0);
        else {
          const auto& ref = x.value;
          // The attribute wins only if attr() asks for a numeric type and the text can be read as
          // one. Otherwise the fallback decides, and it may again be a calc() or an attr().
          if (is_number_attr_type(ref.attr_type))
            if (auto n = attr_number(ctx, ref.attr_name)) return *n;
          return compute_transform_number(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

double compute_transform_angle(const context& ctx, const box::spec_transform_angle& s) {
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_transform_angle::radians>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>) {
          auto r = eval_calc(ctx, x.value, 0);
          if (!r) return 0;
          // Only an angle in degrees is accepted from calc(); a bare number such as calc(90) gives
          // 0 and so no rotation or skew.
          if (auto d = std::get_if<results::dimension>(&r->v))
            if (auto deg = std::get_if<dims::degrees>(&d->dim)) return degrees_to_radians(deg->value);
          return 0;
        } else {
          const auto& ref = x.value;
          // The attribute's text is read in the unit named by attr(), and the helper already
          // returns radians, so nothing is converted here.
          if (auto t = std::get_if<attr_types::angle>(&ref.attr_type))
            if (auto a = attr_angle_radians(ctx, ref.attr_name, t->unit)) return *a;
          return compute_transform_angle(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

box::transform_function compute_transform_function(const context& ctx, const box::spec_transform_function& s,
                                                   double font_size) {
  return std::visit(
      [&](const auto& x) -> box::transform_function {
        using X = std::decay_t<decltype(x)>;
        // Every matrix built below passes through this helper, so its six entries are finite.
        // Translations do not: they stay as two separate values, since a percentage cannot be put
        // into a matrix before the size it refers to is known.
        const auto m = [](matrix::matrix mat) -> box::transform_function {
          return box::transform_matrix{finite_matrix(mat)};
        };
        // The last branch takes whatever is not named before it as a rotation. A new alternative
        // that also has an `angle` member would compile and rotate, so give it a branch of its
        // own. For a matrix with e = 96, the stored horizontal translation is 72 points.
        if constexpr (std::is_same_v<X, box::computed_alt<box::transform_function>>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_translate>)
          return box::transform_translate{compute_translation_value(ctx, x.horizontal, font_size),
                                          compute_translation_value(ctx, x.vertical, font_size)};
        else if constexpr (std::is_same_v<X, box::spec_matrix>) {
          // The translation is written in CSS pixels and kept in points.
          return m({compute_transform_number(ctx, x.a), compute_transform_number(ctx, x.b),
                    compute_transform_number(ctx, x.c), compute_transform_number(ctx, x.d),
                    units::px_to_pt(compute_transform_number(ctx, x.e)),
                    units::px_to_pt(compute_transform_number(ctx, x.f))});
        } else if constexpr (std::is_same_v<X, box::spec_scale>)
          return m(matrix::scale(compute_transform_number(ctx, x.horizontal),
                                 compute_transform_number(ctx, x.vertical)));
        else if constexpr (std::is_same_v<X, box::spec_skewx>)
          return m(matrix::skew_x(compute_transform_angle(ctx, x.angle)));
        else if constexpr (std::is_same_v<X, box::spec_skewy>)
          return m(matrix::skew_y(compute_transform_angle(ctx, x.angle)));
        else return m(matrix::rotate(compute_transform_angle(ctx, x.angle)));
      },
      s);
}

box::transform compute_transform(const context& ctx, const box::spec_transform& s, double font_size) {
  if (auto c = std::get_if<box::computed_alt<box::transform>>(&s)) return c->value;
  box::function_list<box::transform_function> out;
  // The order has to be kept, because transforms do not commute: a translation after a rotation
  // moves along the rotated axes. An empty list stays empty.
  for (const auto& f : std::get<box::function_list<box::spec_transform_function>>(s).functions)
    out.functions.push_back(compute_transform_function(ctx, f, font_size));
  return out;
}

// ---- Shadows ----

double compute_shadow_length(const context& ctx, const box::spec_shadow_length& s, double font_size) {
  return points_of(ctx, s, font_size);
}

// Used for blur radii, where a negative length has no meaning: -3 points becomes 0.
double compute_shadow_length_nonneg(const context& ctx, const box::spec_shadow_length& s, double font_size) {
  return std::max(compute_shadow_length(ctx, s, font_size), 0.0);
}

box::text_shadow0 compute_text_shadow_entry(const context& ctx, const color::color& current,
                                            const box::spec_text_shadow0& s, double font_size) {
  // Members are filled by position, so the order here must follow the declaration of text_shadow0;
  // two swapped lengths would still compile. The offsets keep their sign, since a negative one
  // moves the shadow the other way, and only the blur is raised to 0.
  return {{compute_shadow_length(ctx, s.spec_text_shadow_horiz_offset, font_size)},
          {compute_shadow_length(ctx, s.spec_text_shadow_vert_offset, font_size)},
          {compute_shadow_length_nonneg(ctx, s.spec_text_shadow_blur_radius, font_size)},
          compute_color(ctx, current, s.spec_text_shadow_color)};
}

box::box_shadow0 compute_box_shadow_entry(const context& ctx, const color::color& current,
                                          const box::spec_box_shadow0& s, double font_size) {
  // The spread keeps its sign like the offsets, because a negative spread shrinks the shadow. The
  // inset flag needs no computing and is copied.
  return {{compute_shadow_length(ctx, s.spec_box_shadow_horiz_offset, font_size)},
          {compute_shadow_length(ctx, s.spec_box_shadow_vert_offset, font_size)},
          {compute_shadow_length_nonneg(ctx, s.spec_box_shadow_blur_radius, font_size)},
          {compute_shadow_length(ctx, s.spec_box_shadow_spread_dist, font_size)},
          compute_color(ctx, current, s.spec_box_shadow_color),
          s.spec_box_shadow_inset};
}

box::text_shadow compute_text_shadow(const context& ctx, const color::color& current, const box::spec_text_shadow& s,
                                     double font_size) {
  if (auto c = std::get_if<box::spec_text_shadow::computed>(&s.v)) return c->value;
  box::text_shadow out;
  // Written order is kept because CSS paints the first shadow on top.
  for (const auto& e : std::get<box::spec_text_shadow::text_shadows>(s.v).items)
    out.push_back(compute_text_shadow_entry(ctx, current, e, font_size));
  return out;
}

box::box_shadow compute_box_shadow(const context& ctx, const color::color& current, const box::spec_box_shadow& s,
                                   double font_size) {
  if (auto c = std::get_if<box::spec_box_shadow::computed>(&s.v)) return c->value;
  box::box_shadow out;
  for (const auto& e : std::get<box::spec_box_shadow::box_shadows>(s.v).items)
    out.push_back(compute_box_shadow_entry(ctx, current, e, font_size));
  return out;
}

// ---- Filters ----

double compute_filter_length(const context& ctx, const fp::spec_filter0_length& s, double font_size) {
  // The order of the two steps matters: std::max would hand a NaN first argument straight back,
  // but filter_px has already made it 0.
  return std::max(filter_px(ctx, s, font_size), 0.0);
}

// Reduces any computed colour to four plain components, because a filter works on pixels and
// cannot hold a CMYK or named colour.
fp::shadow_color shadow_color_of(const color::color& c) {
  using namespace color::computed;
  return std::visit(
      [](const auto& x) -> fp::shadow_color {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, transparent>) return {0, 0, 0, 0};
        else if constexpr (std::is_same_v<X, rgb>) return {x.red, x.green, x.blue, 1};
        else if constexpr (std::is_same_v<X, rgba>) return {x.red, x.green, x.blue, x.alpha};
        else if constexpr (std::is_same_v<X, cmyk> || std::is_same_v<X, cmyka>) {
          // The plain device conversion: filters work on sRGB pixels.
          double alpha = 1;
          if constexpr (std::is_same_v<X, cmyka>) alpha = x.alpha;
          // Black scales down what each ink leaves over: cyan 0.2 with black 0.5 gives red 0.8 *
          // 0.5 = 0.4. Full black gives 0 in all three channels whatever the other inks are.
          return {(1 - x.cyan) * (1 - x.black), (1 - x.magenta) * (1 - x.black), (1 - x.yellow) * (1 - x.black),
                  alpha};
        } else if constexpr (std::is_same_v<X, named_color>) {
          // A named colour is only resolved against the document's colour
          // rules at output; on filter pixels it paints black at its tint.
          return {0, 0, 0, x.tint};
        } else {
          // The remaining alternatives wrap another colour in `inner`, which must be set; the
          // recursion unwraps them until it meets one of the kinds above.
          return shadow_color_of(*x.inner);
        }
      },
      c.v);
}

fp::filter0 compute_filter_function(const context& ctx, const color::color& current, const fp::spec_filter0& s,
                                    double font_size) {
  return std::visit(
      [&](const auto& x) -> fp::filter0 {
        using X = std::decay_t<decltype(x)>;
        // Brightness, contrast and saturate may exceed 1 and strengthen the effect, so they use
        // multiplier(). Grayscale, invert, opacity and sepia use the capped form. A new filter
        // needs the same choice.
        if constexpr (std::is_same_v<X, fp::sf::computed>) return x.value;
        else if constexpr (std::is_same_v<X, fp::sf::blur>)
          return fp::filter_func{fp::blur{compute_filter_length(ctx, x.arg, font_size)}};
        else if constexpr (std::is_same_v<X, fp::sf::brightness>)
          return fp::filter_func{fp::brightness{multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::contrast>)
          return fp::filter_func{fp::contrast{multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::saturate>)
          return fp::filter_func{fp::saturate{multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::grayscale>)
          return fp::filter_func{fp::grayscale{capped_multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::invert>)
          return fp::filter_func{fp::invert{capped_multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::opacity>)
          return fp::filter_func{fp::opacity{capped_multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::sepia>)
          return fp::filter_func{fp::sepia{capped_multiplier(ctx, x.arg)}};
        else if constexpr (std::is_same_v<X, fp::sf::hue_rotate>)
          return fp::filter_func{fp::hue_rotate{filter_angle(ctx, x.arg)}};
        else {
          // The last branch is the drop shadow. Without a colour of its own it takes the element's
          // current colour. Its offsets go through filter_px and may be negative, while the blur
          // goes through compute_filter_length and may not.
          const color::color c = x.color ? compute_color(ctx, current, *x.color) : current;
          return fp::filter_func{fp::drop_shadow{filter_px(ctx, x.x, font_size), filter_px(ctx, x.y, font_size),
                                                 compute_filter_length(ctx, x.blur, font_size), shadow_color_of(c),
                                                 false}};
        }
      },
      s.v);
}

fp::filter compute_filter(const context& ctx, const color::color& current, const fp::spec_filter& s,
                          double font_size) {
  if (auto c = std::get_if<fp::spec_filter::computed>(&s.v)) return c->value;
  fp::filter out;
  // Filters apply in sequence, each to the result of the one before, so the order must not change.
  for (const auto& f : std::get<fp::spec_filter::items>(s.v).value)
    out.push_back(compute_filter_function(ctx, current, f, font_size));
  return out;
}

}  // namespace zelvar::css::style::compute_vals
