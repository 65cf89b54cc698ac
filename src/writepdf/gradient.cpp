/*
 * Turns a gradient's colour stops into a PDF function and the colour space a shading paints it in.
 * Stops are brought to one colour model, paired into intervals, then converted and sampled where a
 * straight line between the ends would give other colours. The intervals become stitched functions
 * or, for a repeating or reflecting spread, a single calculator program. Gradients whose stops are
 * all named colours can take another path, interpolating tints in a DeviceN space, which is
 * recorded in the colour space map by its names so that later gradients reuse it.
 */
#include "writepdf/gradient.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "base/abort.h"
#include "pdf/postscript_calculator.h"
#include "writepdf/gradient_fbs.h"

namespace zelvar::writepdf::pattern::gradient {

namespace {

namespace cc = css::color::computed;
using gradient_stop::cmyka;
using gradient_stop::graya;
using gradient_stop::normal_stop_color;
using gradient_stop::rgba;

// Follows nested overprint wrappers down to the colour inside. The result refers into the
// argument, so the caller's colour has to outlive it.
const css::color::color& unwrapped(const css::color::color& c) {
  const css::color::color* at = &c;
  while (const auto* o = std::get_if<cc::zelvar_overprint>(&at->v)) at = &*o->inner;
  return *at;
}

// The colour a named colour stands for here: its rule's alternate.
const css::color::color* alternate_of(const css::color::colors& rules, const cc::named_color& n) {
  auto it = rules.find(n.name);
  return it == rules.end() ? nullptr : &it->second.alternate_color;
}

bool is_cmyk(const css::color::color& c) {
  return std::holds_alternative<cc::cmyk>(c.v) || std::holds_alternative<cc::cmyka>(c.v);
}

cmyka srgb_to_cmyk(const stop_context& c, double r, double g, double b, double alpha) {
  auto t = icc_cache::srgb_to_cmyk_transform(c.g, c.l, c.cache);
  // With no transform to be had, the stop gets full ink in all four channels, the same fallback
  // unknown() uses for CMYK, and keeps its alpha.
  if (!t) return {1, 1, 1, 1, alpha};
  const auto v = lcms::transform_color(*t, {float(r), float(g), float(b)});
  return {v[0], v[1], v[2], v[3], alpha};
}

normal_stop_color in_model(const stop_context& c, gradient_colorspace model, double r, double g, double b,
                           double alpha) {
  if (model == gradient_colorspace::cmyk) return srgb_to_cmyk(c, r, g, b, alpha);
  return rgba{r, g, b, alpha};
}

normal_stop_color unknown(gradient_colorspace model, double alpha) {
  if (model == gradient_colorspace::cmyk) return cmyka{1, 1, 1, 1, alpha};
  return rgba{0, 0, 0, alpha};
}

// Alpha is the colour's own times the stop's opacity p, so 0.5 at opacity 0.5 gives 0.25. A CMYK
// colour comes back as cmyka whatever the model says, which agrees with the other stops only
// because stops_colorspace picks CMYK as soon as one such colour is present.
normal_stop_color from_css(const stop_context& c, gradient_colorspace model, const css::color::color& colour,
                           double p) {
  const auto& v = unwrapped(colour).v;
  if (const auto* x = std::get_if<cc::rgb>(&v)) return in_model(c, model, x->red, x->green, x->blue, p);
  if (const auto* x = std::get_if<cc::rgba>(&v)) return in_model(c, model, x->red, x->green, x->blue, x->alpha * p);
  if (const auto* x = std::get_if<cc::cmyk>(&v)) return cmyka{x->cyan, x->magenta, x->yellow, x->black, p};
  if (const auto* x = std::get_if<cc::cmyka>(&v))
    return cmyka{x->cyan, x->magenta, x->yellow, x->black, x->alpha * p};
  if (const auto* n = std::get_if<cc::named_color>(&v)) {
    const auto* alt = alternate_of(c.rules, *n);
    const bool plain = alt && (std::holds_alternative<cc::rgb>(alt->v) || is_cmyk(*alt));
    // Only the alternate's colour counts; its own alpha is not the stop's.
    if (plain) {
      if (const auto* x = std::get_if<cc::rgb>(&alt->v)) return in_model(c, model, x->red, x->green, x->blue, p);
      if (const auto* x = std::get_if<cc::cmyk>(&alt->v)) return cmyka{x->cyan, x->magenta, x->yellow, x->black, p};
      const auto& x = std::get<cc::cmyka>(alt->v);
      return cmyka{x.cyan, x.magenta, x.yellow, x.black, p};
    }
    return unknown(model, p);
  }
  return unknown(model, 0);  // transparent
}

double mix(double a, double b, double d) { return (1 - d) * a + d * b; }

// Alpha has no place in a PDF colour and is dropped here; convert() in normal_stop_intervals reads
// it from the old stop and hands it to from_pdf.
pdf::color::color as_pdf(const normal_stop_color& c) {
  if (const auto* x = std::get_if<rgba>(&c)) return pdf::color::rgb{x->r, x->g, x->b};
  if (const auto* x = std::get_if<cmyka>(&c)) return pdf::color::cmyk{x->c, x->m, x->y, x->k};
  return pdf::color::gray{pdf::number::of_float(std::get<graya>(c).gray)};
}

// The model of the result follows from the components the conversion returned. A colour that comes
// back unconverted is a program error, since it could leave stops of different models in one
// interval.
normal_stop_color from_pdf(const pdf::color::color& converted, double alpha) {
  if (const auto* cv = std::get_if<pdf::color::converted_color>(&converted)) {
    const auto& k = cv->components;
    if (const auto* x = std::get_if<pdf::color::components_rgb>(&k)) return rgba{x->r, x->g, x->b, alpha};
    if (const auto* x = std::get_if<pdf::color::components_cmyk>(&k)) return cmyka{x->c, x->m, x->y, x->k, alpha};
    return graya{std::get<pdf::color::components_gray>(k).level, alpha};
  }
  throw abort::program_error("normal_stop_intervals: unconverted stop color");
}

gradient_colorspace model_of(const colorconv::colorconv& conv) {
  if (std::holds_alternative<colorconv::to_gray>(conv.colorconv_transforms)) return gradient_colorspace::gray;
  if (std::holds_alternative<colorconv::to_cmyk>(conv.colorconv_transforms)) return gradient_colorspace::cmyk;
  return gradient_colorspace::rgb;
}

// Adds n - 2 stops between the two ends, so that the interval holds n in all: n = 32 gives 30 mid
// stops. It appends, so the interval should have none yet.
template <class Interpolate>
void fill(interval& iv, int n, Interpolate f) {
  for (int i = 1; i <= n - 2; ++i) iv.mid_stops.push_back(f(iv.start_stop, iv.end_stop, i, n));
}

}  // namespace

// One CMYK stop, direct or through a named colour's alternate, makes the whole gradient CMYK, and
// RGB stops are then converted to it. Red to a CMYK cyan is therefore interpolated in CMYK; a list
// without CMYK, even an empty one, is RGB.
gradient_colorspace stops_colorspace(const css::color::colors& rules, const std::vector<gradient_stop::stop>& stops) {
  for (const auto& s : stops) {
    const auto& c = unwrapped(s.stop_color);
    if (is_cmyk(c)) return gradient_colorspace::cmyk;
    if (const auto* n = std::get_if<cc::named_color>(&c.v))
      if (const auto* alt = alternate_of(rules, *n); alt && is_cmyk(*alt)) return gradient_colorspace::cmyk;
  }
  return gradient_colorspace::rgb;
}

// The model must be the one stops_colorspace gave for the whole list. Otherwise neighbouring stops
// may hold different colour types, which the interpolators reject.
normal_stop to_normal_stop(const stop_context& c, gradient_colorspace model, const gradient_stop::stop& s) {
  return {s.stop_offset, from_css(c, model, s.stop_color, s.stop_opacity)};
}

// Mixes colour and alpha separately, at the fraction i / n: i = 8 of n = 32 takes three quarters
// of a and one quarter of b. The offset is mixed in the same way. The two stops must share a
// model.
normal_stop interpolate_stop_color_normal(const normal_stop& a, const normal_stop& b, int i, int n) {
  if (a.normal_stop_color.index() != b.normal_stop_color.index())
    throw abort::program_error("interpolate_stop_color_normal: stop color mismatch");
  const double d = double(i) / n;
  const auto ca = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, a);
  const auto cb = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, b);
  std::vector<double> x(ca.size());
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = mix(ca[k], cb[k], d);
  const double alpha = mix(gradient_stop::alpha_of(a.normal_stop_color), gradient_stop::alpha_of(b.normal_stop_color), d);
  normal_stop out{mix(a.normal_stop_offset, b.normal_stop_offset, d), {}};
  if (x.size() == 3) out.normal_stop_color = rgba{x[0], x[1], x[2], alpha};
  else if (x.size() == 4) out.normal_stop_color = cmyka{x[0], x[1], x[2], x[3], alpha};
  else out.normal_stop_color = graya{x[0], alpha};
  return out;
}

// Weights each colour by its alpha before mixing and divides by the mixed alpha afterwards.
// Halfway from opaque red to fully transparent blue, alpha is 0.5 and red is (0.5 * 1 * 1 + 0) /
// 0.5 = 1, so the colour stays pure red; the plain mix would give 0.5 red and 0.5 blue. Where the
// mixed alpha is 0 the components stay 0, as there is nothing to divide by.
normal_stop interpolate_stop_color_premul(const normal_stop& a, const normal_stop& b, int i, int n) {
  if (a.normal_stop_color.index() != b.normal_stop_color.index())
    throw abort::program_error("interpolate_stop_color_premul: stop color mismatch");
  const double d = double(i) / n;
  const double a1 = gradient_stop::alpha_of(a.normal_stop_color), a2 = gradient_stop::alpha_of(b.normal_stop_color);
  const double alpha = mix(a1, a2, d);
  const auto ca = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, a);
  const auto cb = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, b);
  std::vector<double> x(ca.size(), 0.0);
  if (alpha != 0)
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = ((1 - d) * ca[k] * a1 + d * cb[k] * a2) / alpha;
  normal_stop out{mix(a.normal_stop_offset, b.normal_stop_offset, d), {}};
  if (x.size() == 3) out.normal_stop_color = rgba{x[0], x[1], x[2], alpha};
  else if (x.size() == 4) out.normal_stop_color = cmyka{x[0], x[1], x[2], x[3], alpha};
  else out.normal_stop_color = graya{x[0], alpha};
  return out;
}

// Pairs neighbouring stops, converts them and adds mid stops where two ends aren't enough. The
// order matters: sampling for a change of model runs on the source colours, conversion follows,
// and the premultiplied pass comes last so that it works on the final colours. The returned model
// is the one the components are in, which fixes how many there are.
std::pair<std::vector<interval>, gradient_colorspace> normal_stop_intervals(
    const stop_context& c, const std::optional<colorconv::colorconv>& conversion,
    const std::vector<gradient_stop::stop>& stops, color_interpolation interpolation) {
  const gradient_colorspace stops_model = stops_colorspace(c.rules, stops);
  gradient_colorspace model = stops_model;
  std::vector<interval> out;
  if (stops.size() < 2) return {out, conversion ? model_of(*conversion) : model};
  std::vector<normal_stop> normal;
  normal.reserve(stops.size());
  for (const auto& s : stops) normal.push_back(to_normal_stop(c, stops_model, s));
  // Each interval owns copies of its ends: three stops give two intervals, and the middle stop is
  // held twice. The premultiplied pass depends on this, as it may recolour one copy and not the
  // other.
  for (std::size_t i = 0; i + 1 < normal.size(); ++i) out.push_back({normal[i], {}, normal[i + 1]});
  const bool premul = interpolation == color_interpolation::premultiplied_color_interpolation;

  if (conversion) {
    model = model_of(*conversion);
    // Converting only the ends would interpolate in the destination's
    // model: sample the source's interpolation first.
    if (model != stops_model)
      for (auto& iv : out) {
        if (premul)
          fill(iv, 32, interpolate_stop_color_premul);
        else
          fill(iv, 32, interpolate_stop_color_normal);
      }
    auto convert = [&](normal_stop& s) {
      s.normal_stop_color = from_pdf(colorconv::convert_pdf_color(*conversion, as_pdf(s.normal_stop_color)),
                                     gradient_stop::alpha_of(s.normal_stop_color));
    };
    for (auto& iv : out) {
      convert(iv.start_stop);
      for (auto& m : iv.mid_stops) convert(m);
      convert(iv.end_stop);
    }
  }

  if (premul)
    for (auto& iv : out) {
      // Mid stops present here were already sampled with the premultiplied rule, before
      // conversion; a second fill would append to them.
      if (!iv.mid_stops.empty()) continue;
      const auto ca = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, iv.start_stop);
      const auto cb = gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, iv.end_stop);
      const double a1 = gradient_stop::alpha_of(iv.start_stop.normal_stop_color);
      const double a2 = gradient_stop::alpha_of(iv.end_stop.normal_stop_color);
      // Equal colours or equal alphas make both rules agree: with a common alpha a, ((1 - d) * ca
      // * a + d * cb * a) / a is just the plain mix. Two ends are then enough.
      if (ca == cb || a1 == a2) continue;
      auto recoloured = [](const normal_stop& from, double offset) {
        normal_stop s = from;
        s.normal_stop_offset = offset;
        std::visit([](auto& x) { x.alpha = 0; }, s.normal_stop_color);
        return s;
      };
      // A fully transparent end has no weight in the premultiplied mix, so the colour is that of
      // the other end all the way and only alpha varies. Red, transparent, blue gives a first
      // interval ending in transparent red and a second starting in transparent blue, with no
      // samples needed in either.
      if (a2 == 0)
        iv.end_stop = recoloured(iv.start_stop, iv.end_stop.normal_stop_offset);
      else if (a1 == 0)
        iv.start_stop = recoloured(iv.end_stop, iv.start_stop.normal_stop_offset);
      else
        fill(iv, 64, interpolate_stop_color_premul);
    }
  return {out, model};
}

// Maps components from 0..1 to 0..255, rounding half up: 0.5 gives floor(127.5 + 0.5) = 128. Alpha
// isn't part of the sample.
std::vector<std::int64_t> stop_sample(const normal_stop& s) {
  std::vector<std::int64_t> out;
  for (double v : gradient_stop::stop_color_components(gradient_stop::some_normal_colorspace{}, s))
    out.push_back(static_cast<std::int64_t>(std::floor(255 * v + 0.5)));
  return out;
}

std::vector<pdf::number> stop_tints(const gradient_stop::stop& s, const std::vector<css::color::color_rule>& rules) {
  std::vector<pdf::number> out;
  for (double t : gradient_stop::stop_color_components(gradient_stop::custom_colorspace{rules}, s))
    out.push_back(pdf::number_from_float(t));
  return out;
}

pdf::ref write_function_object(bool compress, const pdf::function::function& f, pdf::pdf_writer& w) {
  const pdf::ref r = pdf::new_ref(w);
  auto o = pdf::function::function_to_object(f);
  if (auto* d = std::get_if<pdf::function::function_dict>(&o)) {
    pdf::write_object(w, r, std::move(d->entries));
  } else {
    auto& st = std::get<pdf::function::function_stream>(o);
    const bool deflate = compress && st.data.size() > 80;
    pdf::write_stream_object(w, r, deflate ? pdf::stream_filter::deflate : pdf::stream_filter::as_is,
                             std::move(st.entries), st.data);
  }
  return r;
}

// Compares by value against what the list already holds, so an equal function gets the earlier ref
// and no second object. The search is linear; stitch starts a new list on each call.
pdf::ref write_shared_function_object(bool compress, const pdf::function::function& f, function_refs& written,
                                      pdf::pdf_writer& w) {
  for (const auto& [known, r] : written)
    if (known == f) return r;
  const pdf::ref r = write_function_object(compress, f, w);
  written.emplace_back(f, r);
  return r;
}

namespace {

// One 0..1 pair per input or component. As a function's range, it also clips the results to 0..1.
std::vector<pdf::function::bounds> unit_ranges(std::size_t n) {
  return std::vector<pdf::function::bounds>(n, {pdf::number::of_int(0), pdf::number::of_int(1)});
}

std::vector<pdf::number> numbers_of(const std::vector<double>& v) {
  std::vector<pdf::number> out;
  for (double x : v) out.push_back(pdf::number_from_float(x));
  return out;
}

}  // namespace

// The function runs over 0..1 within the interval, whatever the interval's place in the gradient;
// that place travels beside it as the start offset. Two intervals with the same colours therefore
// compare equal and can share one object.
function_at_offset interval_function(const interval& iv) {
  const gradient_stop::some_normal_colorspace cs;
  const auto c0 = gradient_stop::stop_color_components(cs, iv.start_stop);
  pdf::function::function f;
  f.domain = unit_ranges(1);
  f.range = unit_ranges(c0.size());
  if (iv.mid_stops.empty()) {
    f.type = pdf::function::interpolation{numbers_of(c0),
                                          numbers_of(gradient_stop::stop_color_components(cs, iv.end_stop)),
                                          pdf::number::of_int(1)};
  } else {
    pdf::function::sampled s;
    s.samples.push_back({stop_sample(iv.start_stop)});
    for (const auto& m : iv.mid_stops) s.samples.push_back({stop_sample(m)});
    s.samples.push_back({stop_sample(iv.end_stop)});
    s.samples_per_input = static_cast<std::int64_t>(s.samples.size());
    f.type = std::move(s);
  }
  return {iv.start_stop.normal_stop_offset, std::move(f)};
}

namespace {

// One function over all the pieces: the only piece itself, or a stitching
// of them with equal pieces shared and every bound strictly inside the domain.
pdf::function::function stitch(bool compress, const std::vector<function_at_offset>& pieces, pdf::pdf_writer& w) {
  // A lone piece needs no stitching and is returned unwritten, for the caller to write. There must
  // be at least one piece, which both callers check.
  if (pieces.size() == 1) return pieces[0].function;
  function_refs written;
  pdf::function::stitched st;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    st.stitched_functions.push_back(write_shared_function_object(compress, pieces[i].function, written, w));
    if (i > 0) st.stitched_bounds.push_back(pdf::number::of_float(pieces[i].start_offset));
  }
  // Several stops at 0 (or at 1) give several bounds there: all of them
  // move in, so that the bounds never decrease, which readers require.
  const bool at_start = st.stitched_bounds.front().f == 0, at_end = st.stitched_bounds.back().f == 1;
  // Stops at 0, 0, 0.4 and 1 give the bounds 0 and 0.4, which become 0.00001 and 0.4. Nothing
  // moves unless the first bound is exactly 0 or the last exactly 1.
  for (pdf::number& b : st.stitched_bounds) {
    if (at_start && b.f < 0.00001) b = pdf::number::of_precise(0.00001);
    if (at_end && b.f > 0.99999) b = pdf::number::of_precise(0.99999);
  }
  pdf::function::function f;
  f.domain = unit_ranges(1);
  f.range = pieces[0].function.range;
  f.type = std::move(st);
  return f;
}

// A gradient painted in its colourants: tints instead of colours, in the
// DeviceN space of its names.
gradient_shading named_colour_shading(const shading_context& c, const gradient_description& gradient,
                                      const std::set<std::string>& names,
                                      const std::optional<std::pair<matrix::point, matrix::point>>& extent,
                                      colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  // A std::set hands the names out sorted, so the same names in another stop order give the same
  // rule list, and with it the same DeviceN space. at() throws for a name without a rule, which
  // the caller has ruled out.
  std::vector<css::color::color_rule> rules;
  for (const auto& n : names) rules.push_back(c.rules.at({n}));
  const pdf::ref space = devicen_colorspace(c.g, c.l, c.compress, rules, c.conversion, c.dc, c.cache, m, w);
  const auto& stops = gradient.stops;
  pdf::function::function shading;
  shading_type kind = axial_or_radial_shading{};
  // Repeating or reflecting needs the function to see the position itself, so one program over the
  // domain worked out here replaces the stitched pieces.
  if (gradient.spread != spread_method::spreadmethod_pad) {
    const auto g = gradient_fbs::function_based_geometry(gradient.type, gradient.transform,
                                                         extent.value_or(std::pair{matrix::point{0, 0},
                                                                                   matrix::point{0, 0}}));
    shading.domain = gradient_fbs::domain_bounds(g.domain);
    shading.range = unit_ranges(rules.size());
    shading.type = pdf::function::postscript_calculator{gradient_fbs::generate_repeat_or_reflect_shading_postscript_calc(
        gradient_stop::custom_colorspace{rules}, g.normalised, gradient.spread, stops)};
    kind = function_based_shading{g.domain, g.matrix, g.normalised};
  } else {
    if (stops.size() < 2) throw abort::program_error("write_gradient_shading_function: no functions");
    std::vector<function_at_offset> pieces;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      pdf::function::function f;
      f.domain = unit_ranges(1);
      f.range = unit_ranges(rules.size());
      // Tints are interpolated as they are, with no conversion here: the colour conversion sits in
      // the DeviceN space's own tint function.
      f.type = pdf::function::interpolation{stop_tints(stops[i], rules), stop_tints(stops[i + 1], rules),
                                            pdf::number::of_int(1)};
      pieces.push_back({stops[i].stop_offset, std::move(f)});
    }
    shading = stitch(c.compress, pieces, w);
  }
  return {kind, write_function_object(c.compress, shading, w), pdf::color::separation_or_device_n{space}};
}

}  // namespace

// Writes a stack program with n tints as input and v colour components as output; values holds one
// row per colourant. Subtractive models sum c * tint. Additive ones sum the distance from white,
// (1 - c) * tint, and take it from 1: red (1, 0, 0) at tint 0.5 gives 1, 0.5, 0.5. Sums outside
// 0..1 are left for the function's range to clip.
std::string devicen_tint_program(const std::vector<std::vector<double>>& values, bool additive) {
  namespace ps = postscript_calculator;
  using ps::op;
  const int n = static_cast<int>(values.size());
  const int v = values.empty() ? 0 : static_cast<int>(values.front().size());
  ps::code_list code;
  for (int j = 0; j < v; ++j) {
    // The index counts from the top of the stack, where the j results so far lie above the inputs.
    // Each term pushed buries the inputs one deeper while the next input is one nearer, so k stays
    // the same; a skipped term pushes nothing, so k drops by one. With n = 2 and j = 0, both
    // inputs are read with index 1.
    int k = n - 1 + j;
    int terms = 0;
    for (int i = 0; i < n; ++i) {
      const double c = j < int(values[i].size()) ? values[i][j] : 0;
      const double weight = additive ? 1 - c : c;
      if (std::fabs(weight) < 0.00005) {
        --k;
        continue;
      }
      code.push_back({ps::index{k}});
      code.push_back({ps::mul_x{weight}});
      ++terms;
    }
    for (int t = 1; t < terms; ++t) code.push_back({op::add});
    if (terms == 0) {
      code.push_back({ps::push{additive ? 1.0 : 0.0}});
    } else if (additive) {
      code.push_back({ps::push{1}});
      code.push_back({op::exch});
      code.push_back({op::sub});
    }
    code.push_back({op::nl});
  }
  // Rolls the v results beneath the n inputs, so that the pops take off the inputs and leave only
  // the results, in order.
  code.push_back({ps::roll{n + v, v}});
  for (int i = 0; i < n; ++i) code.push_back({op::pop});
  return ps::to_text({ps::seq{std::move(code)}});
}

pdf::ref devicen_colorspace(const log::log& g, const resource::loader::loader& l, bool compress,
                            const std::vector<css::color::color_rule>& sorted_rules,
                            const std::optional<colorconv::colorconv>& conversion,
                            const device_colors::device_colors& dc, const icc_cache::icc_cache& cache,
                            colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  std::vector<color_name::color_name> names;
  for (const auto& r : sorted_rules) names.push_back(r.color_name);
  // The names alone are the key, and a hit returns before anything is written. Alternates and
  // conversion play no part in the lookup, so they have to stay the same for as long as the map is
  // used.
  if (auto known = colorspace::lookup_sep_devn_ref(m, names)) return *known;

  enum class alt { gray, rgb, cmyk } model = alt::rgb;
  if (conversion) {
    model = std::holds_alternative<colorconv::to_gray>(conversion->colorconv_transforms)   ? alt::gray
            : std::holds_alternative<colorconv::to_cmyk>(conversion->colorconv_transforms) ? alt::cmyk
                                                                                          : alt::rgb;
  } else if (std::any_of(sorted_rules.begin(), sorted_rules.end(), [](const css::color::color_rule& r) {
               return std::holds_alternative<cc::cmyk>(r.alternate_color.v);
             })) {
    model = alt::cmyk;
  }
  std::vector<std::vector<double>> values;
  for (const auto& r : sorted_rules) {
    const auto& a = r.alternate_color.v;
    const auto* x_rgb = std::get_if<cc::rgb>(&a);
    const auto* x_cmyk = std::get_if<cc::cmyk>(&a);
    switch (model) {
      case alt::gray: {
        std::vector<double> out{0};
        std::optional<pdf::color::color> pc;
        if (x_rgb) pc = pdf::color::rgb{x_rgb->red, x_rgb->green, x_rgb->blue};
        if (x_cmyk) pc = pdf::color::cmyk{x_cmyk->cyan, x_cmyk->magenta, x_cmyk->yellow, x_cmyk->black};
        if (pc) {
          const auto converted = colorconv::convert_pdf_color(*conversion, *pc);
          if (const auto* cv = std::get_if<pdf::color::converted_color>(&converted))
            if (const auto* gr = std::get_if<pdf::color::components_gray>(&cv->components)) out = {gr->level};
        }
        values.push_back(out);
        break;
      }
      case alt::rgb: {
        std::vector<double> out{0, 0, 0};
        if (x_rgb) out = {x_rgb->red, x_rgb->green, x_rgb->blue};
        if (x_cmyk)
          if (auto t = icc_cache::cmyk_to_srgb_transform(g, l, cache)) {
            const auto v = lcms::transform_color(*t, {float(x_cmyk->cyan), float(x_cmyk->magenta),
                                                      float(x_cmyk->yellow), float(x_cmyk->black)});
            out = {v[0], v[1], v[2]};
          }
        values.push_back(out);
        break;
      }
      case alt::cmyk: {
        std::vector<double> out{0, 0, 0, 0};
        if (x_cmyk) out = {x_cmyk->cyan, x_cmyk->magenta, x_cmyk->yellow, x_cmyk->black};
        if (x_rgb)
          if (auto t = icc_cache::srgb_to_cmyk_transform(g, l, cache)) {
            const auto v = lcms::transform_color(*t, {float(x_rgb->red), float(x_rgb->green), float(x_rgb->blue)});
            out = {v[0], v[1], v[2], v[3]};
          }
        values.push_back(out);
        break;
      }
    }
  }
  const std::size_t v = model == alt::gray ? 1 : model == alt::rgb ? 3 : 4;
  pdf::function::function tint;
  tint.domain = unit_ranges(sorted_rules.size());
  tint.range = unit_ranges(v);
  // Gray and RGB are additive, so zero tint has to give white, 1 in each component; for CMYK it
  // gives 0, no ink.
  tint.type = pdf::function::postscript_calculator{devicen_tint_program(values, model != alt::cmyk)};
  const pdf::ref function = write_function_object(compress, tint, w);

  pdf::object space;
  if (conversion) {
    space = colorspace::conversion_colorspace_object(*conversion);
  } else {
    const pdf::color::colorspace device = model == alt::cmyk ? pdf::color::colorspace{pdf::color::device_cmyk{}}
                                                             : pdf::color::colorspace{pdf::color::device_rgb{}};
    const auto mapped = colorspace::map_device_colorspace(g, l, dc, cache, device, false, m, w);
    space = pdf::color::colorspace_object(mapped ? pdf::color::colorspace{pdf::color::icc_based{*mapped}} : device);
  }
  pdf::array colourants;
  for (const auto& n : names) colourants.push_back(pdf::name_obj(n.name));
  const pdf::ref r = pdf::new_ref(w);
  colorspace::set_sep_devn_ref(m, names, r);
  // PDF fixes the order of the array: family, colourant names, alternate space, tint function. The
  // names and the function's inputs both follow sorted_rules, so each tint reaches its own
  // colourant.
  pdf::write_object(w, r, pdf::array{pdf::name_obj("DeviceN"), std::move(colourants), std::move(space), function});
  return r;
}

gradient_shading write_gradient_shading_function(const shading_context& c, const gradient_description& gradient,
                                                 color_interpolation interpolation,
                                                 const std::optional<std::pair<matrix::point, matrix::point>>& extent,
                                                 colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  const auto& stops = gradient.stops;
  std::set<std::string> names;
  bool all_named = !stops.empty();
  // One stop that isn't a named colour ends the search, as tints and ordinary colours can't be
  // mixed in one space. Repeated names are counted once.
  for (const auto& s : stops) {
    const auto* n = std::get_if<cc::named_color>(&unwrapped(s.stop_color).v);
    if (!n) {
      all_named = false;
      break;
    }
    names.insert(n->name.name);
  }
  // With more than 27 distinct names, or a name without a rule, the gradient goes the ordinary
  // way, where from_css uses the alternates or unknown().
  if (all_named && names.size() <= 27 &&
      std::all_of(names.begin(), names.end(), [&](const std::string& n) { return c.rules.contains({n}); }))
    return named_colour_shading(c, gradient, names, extent, m, w);

  auto [intervals, model] =
      normal_stop_intervals({c.g, c.l, c.rules, c.cache}, c.conversion, stops, interpolation);
  shading_type kind = axial_or_radial_shading{};
  pdf::function::function shading;
  if (gradient.spread != spread_method::spreadmethod_pad) {
    const auto g = gradient_fbs::function_based_geometry(gradient.type, gradient.transform,
                                                         extent.value_or(std::pair{matrix::point{0, 0},
                                                                                   matrix::point{0, 0}}));
    std::vector<normal_stop> list;
    for (const auto& iv : intervals) {
      list.push_back(iv.start_stop);
      list.insert(list.end(), iv.mid_stops.begin(), iv.mid_stops.end());
    }
    if (!intervals.empty()) list.push_back(intervals.back().end_stop);
    // The count has to match the model of the converted stops, not that of the source, since the
    // range needs one pair per component.
    const std::size_t components = model == gradient_colorspace::cmyk ? 4 : model == gradient_colorspace::gray ? 1 : 3;
    shading.domain = gradient_fbs::domain_bounds(g.domain);
    shading.range = unit_ranges(components);
    shading.type = pdf::function::postscript_calculator{gradient_fbs::generate_repeat_or_reflect_shading_postscript_calc(
        gradient_stop::some_normal_colorspace{}, g.normalised, gradient.spread, list)};
    kind = function_based_shading{g.domain, g.matrix, g.normalised};
  } else if (intervals.empty()) {
    throw abort::program_error("write_gradient_shading_function: no functions");
  } else {
    std::vector<function_at_offset> pieces;
    for (const auto& iv : intervals) pieces.push_back(interval_function(iv));
    shading = stitch(c.compress, pieces, w);
  }
  const pdf::ref function = write_function_object(c.compress, shading, w);

  // Converted components belong to the conversion's own space, so the device mapping below is for
  // unconverted ones only.
  if (c.conversion) return gradient_shading{kind, function, colorspace::conversion_colorspace(*c.conversion)};
  const pdf::color::colorspace device = model == gradient_colorspace::cmyk   ? pdf::color::colorspace{pdf::color::device_cmyk{}}
                                        : model == gradient_colorspace::gray ? pdf::color::colorspace{pdf::color::device_gray{}}
                                                                             : pdf::color::colorspace{pdf::color::device_rgb{}};
  const auto mapped = colorspace::map_device_colorspace(c.g, c.l, c.dc, c.cache, device, false, m, w);
  return gradient_shading{kind, function, mapped ? pdf::color::colorspace{pdf::color::icc_based{*mapped}} : device};
}

}  // namespace zelvar::writepdf::pattern::gradient
