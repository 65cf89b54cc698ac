/*
 * Turns colours as specified into computed ones, with rgb and cmyk channels and alpha scaled to 0
 * to 1. compute_color branches on the kind of colour and calls itself for nested ones (overprint,
 * attribute references and their fallbacks), passing the current colour down unchanged. Bad
 * components never raise an error: rgb and hsl fall back to black, cmyk to all zeros and alpha to
 * 1. Paints and annotation colours are thin wrappers that resolve the colour inside them.
 */
#include "css/style/compute_colors.h"

#include <array>
#include <cmath>

namespace zelvar::css::style::compute_vals {
namespace {

using namespace color;

// 1 from 1 up, 0 below 0 and for a NaN.
double clamp01(double x) {
  // The order matters for a NaN: it fails both comparisons and lands on the final 0. std::clamp
  // would hand the NaN back.
  if (x >= 1) return 1;
  if (x >= 0) return x;
  return 0;
}

enum class mode { number, percent };
// The value is as written, not yet scaled: 50% is held as percent 50, not 0.5.
struct component_value {
  mode m;
  double value;
};

// A number or a percentage, written or from calc(); degrees and every other
// calc() result fit no mode. Font-relative lengths cannot occur in a number,
// so the evaluation uses a font size of 0.
std::optional<component_value> component_of(const context& ctx, const spec_color_value& v) {
  // Degrees written directly match none of the three tests and reach the empty result at the end.
  if (auto n = std::get_if<component::number>(&v)) return component_value{mode::number, n->value};
  if (auto p = std::get_if<component::percent>(&v)) return component_value{mode::percent, p->value};
  if (auto c = std::get_if<component::calc_expr>(&v)) {
    auto r = eval_calc(ctx, c->tree, 0);
    if (!r) return std::nullopt;
    if (auto n = std::get_if<results::number>(&r->v)) return component_value{mode::number, n->value};
    if (auto p = std::get_if<results::percent>(&r->v)) return component_value{mode::percent, p->value};
  }
  return std::nullopt;
}

// The components in the first one's mode, each scaled by `number_scale`
// (rounded half up first when `round`) or by 100; nothing when one is of
// another mode or of none.
template <std::size_t N>
std::optional<std::array<double, N>> components(const context& ctx, const std::array<const spec_color_value*, N>& in,
                                                double number_scale, bool round) {
  std::array<double, N> out{};
  std::optional<mode> first;
  for (std::size_t i = 0; i < N; ++i) {
    auto c = component_of(ctx, *in[i]);
    // One bad component fails the whole colour: in rgb(50%, 20, 0) the first sets the mode to
    // percent, and the number 20 then gives nothing.
    if (!c || (first && c->m != *first)) return std::nullopt;
    first = c->m;
    // Scaling comes before clamping. With scale 255 and rounding, 127.5 becomes 128 and then about
    // 0.502, and 300 becomes about 1.18 and is cut to 1. Percentages are not rounded: 50% is
    // exactly 0.5.
    double x = c->value;
    if (c->m == mode::percent) x /= 100;
    else x = (round ? std::floor(x + 0.5) : x) / number_scale;
    out[i] = clamp01(x);
  }
  return out;
}

// A bare number counts as degrees, so 120 and 120deg are the same hue. The result may be negative
// or above 360; compute_hsla wraps it. A percentage gives nothing.
std::optional<double> hue_of(const context& ctx, const spec_color_value& v) {
  if (auto n = std::get_if<component::number>(&v)) return n->value;
  if (auto d = std::get_if<component::degrees>(&v)) return d->value;
  if (auto c = std::get_if<component::calc_expr>(&v)) {
    auto r = eval_calc(ctx, c->tree, 0);
    if (!r) return std::nullopt;
    if (auto n = std::get_if<results::number>(&r->v)) return n->value;
    if (auto d = std::get_if<results::dimension>(&r->v))
      if (auto deg = std::get_if<dims::degrees>(&d->dim)) return deg->value;
  }
  return std::nullopt;
}

// Returns the percentage unscaled and unclamped, 50 for 50%; a bare number is refused.
std::optional<double> percent_of(const context& ctx, const spec_color_value& v) {
  auto c = component_of(ctx, v);
  if (!c || c->m != mode::percent) return std::nullopt;
  return c->value;
}

const computed::rgb black{0, 0, 0};

}  // namespace

computed::rgb compute_rgb(const context& ctx, const spec_color_value& red, const spec_color_value& green,
                          const spec_color_value& blue) {
  auto c = components<3>(ctx, {&red, &green, &blue}, 255, true);
  if (!c) return black;
  return {(*c)[0], (*c)[1], (*c)[2]};
}

// A failed colour part still keeps its own alpha: mixed modes with alpha 0.5 give black at 0.5.
// compute_hsla differs, returning opaque black.
computed::rgba compute_rgba(const context& ctx, const spec::rgba& s) {
  auto c = compute_rgb(ctx, s.red, s.green, s.blue);
  return {c.red, c.green, c.blue, compute_alpha(ctx, s.alpha)};
}

// Scale 1 and no rounding make 0.25 and 25% the same amount. The fallback of zeros means no ink.
computed::cmyk compute_cmyk(const context& ctx, const spec_color_value& cyan, const spec_color_value& magenta,
                            const spec_color_value& yellow, const spec_color_value& black_value) {
  auto c = components<4>(ctx, {&cyan, &magenta, &yellow, &black_value}, 1, false);
  if (!c) return {0, 0, 0, 0};
  return {(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
}

// Computed apart from the colour channels, so its mode need not match theirs: rgb numbers may go
// with an alpha of 50%.
double compute_alpha(const context& ctx, const spec_color_value& v) {
  auto c = component_of(ctx, v);
  if (!c) return 1;
  return clamp01(c->m == mode::percent ? c->value / 100 : c->value);
}

css::color::color compute_hsla(const context& ctx, const spec::hsla& s) {
  auto hue = hue_of(ctx, s.hue);
  auto sat = percent_of(ctx, s.saturation);
  auto light = percent_of(ctx, s.lightness);
  // An infinite or NaN hue must stop here, since fmod would give a NaN and casting that to int is
  // undefined.
  if (!hue || !sat || !light || !std::isfinite(*hue)) return {black};
  const double alpha = compute_alpha(ctx, s.alpha);
  const double S = clamp01(*sat / 100), L = clamp01(*light / 100);
  // M is half the distance between the strongest and weakest channel, which are L + M and L - M.
  // Taking the smaller of L and 1 - L keeps both within 0 to 1.
  const double M = S * std::min(L, 1 - L);
  const double h6 = *hue / 60;
  // D is the sixth of the colour circle and F the position within it. For hue 210, h6 is 3.5, D is
  // 3 and F is 0.5.
  const double D = std::floor(h6), F = h6 - D;
  // fmod keeps the sign of its first operand, so a negative hue needs the added 6: hue -30 has D =
  // -1, which becomes sector 5, the same as hue 330.
  double d_mod6 = std::fmod(D, 6);
  if (d_mod6 < 0) d_mod6 += 6;
  int e = static_cast<int>(d_mod6) / 2;
  const bool even = static_cast<int>(d_mod6) % 2 == 0;
  const int step = even ? 1 : 2;
  // The middle channel rises from L - M to L + M across an even sector and falls back across an
  // odd one, so neighbouring sectors meet without a jump.
  const double middle = even ? L + (2 * F - 1) * M : L + (1 - 2 * F) * M;
  // e is the index of the strongest channel. Sectors 1, 3 and 5 halve to 0, 1 and 2 and move on to
  // green, blue and red.
  if (!even) e = (e + 1) % 3;
  std::array<double, 3> ch{};
  // A step of 1 or 2 modulo 3 visits each channel once. Hue 210 at full saturation and half
  // lightness has e = 2 and step 2, so blue is 1, green 0.5 and red 0.
  ch[e] = L + M;
  ch[(e + step) % 3] = middle;
  ch[(e + 2 * step) % 3] = L - M;
  // An opaque result is stored as plain rgb, whereas compute_rgba keeps the rgba form even at
  // alpha 1.
  if (alpha == 1) return {computed::rgb{ch[0], ch[1], ch[2]}};
  return {computed::rgba{ch[0], ch[1], ch[2], alpha}};
}

css::color::color compute_overprint_color(const context& ctx, const css::color::color& current,
                                     const spec::zelvar_overprint& s) {
  return {computed::zelvar_overprint{compute_color(ctx, current, *s.inner), s.mode}};
}

css::color::color compute_color(const context& ctx, const css::color::color& current, const spec_color& s) {
  return std::visit(
      [&](const auto& x) -> css::color::color {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, spec::computed>) return x.value;
        else if constexpr (std::is_same_v<X, spec::current>) return current;
        else if constexpr (std::is_same_v<X, spec::rgb>) return {compute_rgb(ctx, x.red, x.green, x.blue)};
        else if constexpr (std::is_same_v<X, spec::rgba>) return {compute_rgba(ctx, x)};
        else if constexpr (std::is_same_v<X, spec::cmyk>)
          return {compute_cmyk(ctx, x.cyan, x.magenta, x.yellow, x.black)};
        else if constexpr (std::is_same_v<X, spec::cmyka>) {
          auto c = compute_cmyk(ctx, x.cyan, x.magenta, x.yellow, x.black);
          return {computed::cmyka{c.cyan, c.magenta, c.yellow, c.black, compute_alpha(ctx, x.alpha)}};
        } else if constexpr (std::is_same_v<X, spec::hsla>) return compute_hsla(ctx, x);
        else if constexpr (std::is_same_v<X, spec::named_color>)
          return {computed::named_color{x.name, compute_alpha(ctx, x.tint)}};
        else if constexpr (std::is_same_v<X, spec::zelvar_overprint>) return compute_overprint_color(ctx, current, x);
        else {
          // The attribute is consulted only when its declared type is a colour. A missing or
          // unusable attribute leads to the fallback, which is dereferenced without a test, so
          // each reference must carry one.
          if (std::holds_alternative<attr_types::color>(x.ref.attr_type))
            if (auto c = attr_color(ctx, x.ref.attr_name)) return compute_color(ctx, current, *c);
          return compute_color(ctx, current, *x.ref.attr_fallback);
        }
      },
      s.v);
}

std::optional<spec_color> attr_color(const context& ctx, xmlname::xmlname name) {
  auto v = attr_parsed(ctx, name);
  if (!v) return std::nullopt;
  auto c = parse_spec_color(*v);
  // An attribute naming another attribute is not followed, so that no chain
  // of attributes can loop.
  if (!c || std::holds_alternative<spec::expr>(c->v)) return std::nullopt;
  return c;
}

svgstyle::paint compute_paint(const context& ctx, const css::color::color& current, const svgstyle::spec_paint& s) {
  return std::visit(
      [&](const auto& x) -> svgstyle::paint {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, svgstyle::spec_paint::computed>) return x.value;
        else if constexpr (std::is_same_v<X, svgstyle::spec_paint_color>)
          return svgstyle::paint_color{compute_color(ctx, current, x.value)};
        else {
          // An absent fallback stays absent instead of turning into a colour, so a reader of the
          // paint can tell the two apart.
          std::optional<css::color::color> fallback;
          if (x.fallback) fallback = compute_color(ctx, current, *x.fallback);
          return svgstyle::paint_url{x.loc, fallback};
        }
      },
      s.v);
}

annot_props::zelvar_pdf_annotation_color compute_annotation_color(
    const context& ctx, const css::color::color& current, const annot_props::spec_zelvar_pdf_annotation_color& s) {
  if (auto c = std::get_if<annot_props::spec_zelvar_pdf_annotation_color::computed>(&s.v)) return c->value;
  // Anything not already computed is taken to be a specified colour; if the variant held a third
  // kind, std::get would throw.
  return annot_props::ac::color{
      compute_color(ctx, current, std::get<annot_props::spec_zelvar_pdf_annotation_color::spec_color>(s.v).value)};
}

}  // namespace zelvar::css::style::compute_vals
