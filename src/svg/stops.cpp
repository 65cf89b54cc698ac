/*
 * Puts gradient stops in order and fits them to the range 0..1. Both list functions raise the
 * offsets, thin the runs, settle the ends and fold a uniform list into one stop;
 * normalise_svg_stops only fills in missing ends, while clip_stops_to_unit also cuts and gets the
 * colour at a cut from interpolate_stop. Mixing stays inside one colour family, and where that
 * fails the cut takes a neighbouring stop's colour unchanged. Offsets must be raised first,
 * because the later steps read the front and back as the extremes.
 */
#include "svg/stops.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/float_util.h"

namespace zelvar::svg {

namespace {

namespace cc = css::color::computed;

// Offsets play no part here: stops that differ only in position paint one flat colour.
bool looks_alike(const stop& a, const stop& b) {
  return a.stop_color == b.stop_color && float_util::equal(a.stop_opacity, b.stop_opacity);
}

stops collapse_if_uniform(stops list) {
  // The size test comes first because front() and begin() + 1 need a non-empty list.
  if (list.size() > 1 &&
      std::all_of(list.begin() + 1, list.end(), [&](const stop& s) { return looks_alike(s, list.front()); }))
    list.resize(1);
  return list;
}

// A colour as four (RGB) or five (CMYK) channels with the alpha last; none
// outside the family.
std::optional<std::array<double, 5>> channels(const css::color::color& c, bool cmyk) {
  // Overprint wrappers may be nested; only the colour inside counts, so a mixed result no longer
  // carries the wrapper.
  const css::color::color* inner = &c;
  while (const auto* o = std::get_if<cc::zelvar_overprint>(&inner->v)) inner = &*o->inner;
  const auto& v = inner->v;
  // Transparent fits both families, and its alpha of 0 cancels its channels. Halfway from
  // transparent to red, alpha is 0.5 and red is 0.5 / 0.5 = 1: full red at half strength.
  if (std::holds_alternative<cc::transparent>(v)) return cmyk ? std::array<double, 5>{1, 1, 1, 1, 0}
                                                            : std::array<double, 5>{0, 0, 0, 0, 0};
  if (!cmyk) {
    if (const auto* x = std::get_if<cc::rgb>(&v)) return std::array<double, 5>{x->red, x->green, x->blue, 1, 0};
    if (const auto* x = std::get_if<cc::rgba>(&v))
      return std::array<double, 5>{x->red, x->green, x->blue, x->alpha, 0};
    return std::nullopt;
  }
  if (const auto* x = std::get_if<cc::cmyk>(&v)) return std::array<double, 5>{x->cyan, x->magenta, x->yellow, x->black, 1};
  if (const auto* x = std::get_if<cc::cmyka>(&v))
    return std::array<double, 5>{x->cyan, x->magenta, x->yellow, x->black, x->alpha};
  return std::nullopt;
}

// Premultiplied interpolation within one family of n colour channels.
std::optional<css::color::color> mix(const css::color::color& a, const css::color::color& b, double t, bool cmyk) {
  auto ca = channels(a, cmyk), cb = channels(b, cmyk);
  if (!ca || !cb) return std::nullopt;
  // n counts the colour channels and is also the index of the alpha that follows them.
  const std::size_t n = cmyk ? 4 : 3;
  const double aa = (*ca)[n], ab = (*cb)[n];
  const double alpha = float_util::lerp(aa, ab, t);
  std::array<double, 4> out{};
  // At alpha 0 the channels stay 0, which avoids a division by zero.
  if (alpha != 0)
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = float_util::lerp((*ca)[i] * aa, (*cb)[i] * ab, t);
      if (alpha != 1) out[i] /= alpha;
    }
  if (cmyk) {
    if (alpha == 1) return css::color::color{cc::cmyk{out[0], out[1], out[2], out[3]}};
    return css::color::color{cc::cmyka{out[0], out[1], out[2], out[3], alpha}};
  }
  if (alpha == 1) return css::color::color{cc::rgb{out[0], out[1], out[2]}};
  return css::color::color{cc::rgba{out[0], out[1], out[2], alpha}};
}

}  // namespace

stops monotonic_stop_offsets(stops list, double floor) {
  double top = floor;
  for (stop& s : list) {
    // With floor 0, offsets -0.2, 0.5, 0.3 become 0, 0.5, 0.5. A NaN offset compares false and so
    // takes the value of top.
    top = std::max(top, s.stop_offset);
    s.stop_offset = top;
  }
  return list;
}

stops drop_redundant_stops(const stops& list) {
  stops out;
  std::size_t i = 0;
  while (i < list.size()) {
    // Each stop is compared with its direct neighbour, not with the start of the run, so a long
    // run may span more than 1e-4 in total.
    std::size_t j = i;
    while (j + 1 < list.size() && std::abs(list[j + 1].stop_offset - list[j].stop_offset) <= 1e-4) ++j;
    out.push_back(list[i]);
    if (j > i) out.push_back(list[j]);
    i = j + 1;
  }
  return out;
}

stops normalise_svg_stops(const stops& list) {
  if (list.empty()) return {};
  stops out = drop_redundant_stops(monotonic_stop_offsets(list, 0));
  // Offsets 0.2 and 0.7 become 0, 0.2, 0.7, 1. Offsets above 1 are not cut here.
  if (out.front().stop_offset > 0) {
    stop first = out.front();
    first.stop_offset = 0;
    out.insert(out.begin(), first);
  }
  if (out.back().stop_offset < 1) {
    stop last = out.back();
    last.stop_offset = 1;
    out.push_back(last);
  }
  return collapse_if_uniform(std::move(out));
}

std::optional<stop> interpolate_stop(const stop& a, const stop& b, double offset) {
  const double span = b.stop_offset - a.stop_offset;
  if (span == 0 || !std::isfinite(span)) return std::nullopt;
  const double t = (offset - a.stop_offset) / span;
  // t is not clamped, so callers pass an offset between the two stops. Two transparent colours
  // already succeed as RGB.
  auto color = mix(a.stop_color, b.stop_color, t, false);
  if (!color) color = mix(a.stop_color, b.stop_color, t, true);
  if (!color) return std::nullopt;
  return stop{offset, *color, float_util::lerp(a.stop_opacity, b.stop_opacity, t)};
}

stops clip_stops_to_unit(const stops& list) {
  if (list.empty()) return {};
  // The floor is the first stop's own offset, so stops before 0 survive to supply the colour at
  // the cut.
  stops ordered = drop_redundant_stops(monotonic_stop_offsets(list, list.front().stop_offset));
  // B: the last stop before 0; I: the stops in 0..1 (one at each end); A:
  // the first stop after 1.
  std::optional<stop> before, after;
  stops inside;
  for (const stop& s : ordered) {
    if (s.stop_offset < 0) {
      before = s;
    } else if (s.stop_offset <= 1) {
      // Of several stops at exactly 0 the last wins, and at exactly 1 the first, since only that
      // side of a hard edge faces the visible range.
      if (!inside.empty() && s.stop_offset == 0 && inside.back().stop_offset == 0) inside.pop_back();
      if (!inside.empty() && s.stop_offset == 1 && inside.back().stop_offset == 1) continue;
      inside.push_back(s);
    } else if (!after) {
      after = s;
    }
  }
  auto at = [](const stop& s, double offset) { return stop{offset, s.stop_color, s.stop_opacity}; };
  stops out;
  if (!inside.empty()) {
    if (inside.front().stop_offset > 0) {
      // Black at -0.5 and white at 0.5 give t = 0.5 and a mid grey at 0. Without a usable mix, the
      // stop before 0 lends its colour.
      std::optional<stop> cut = before ? interpolate_stop(*before, inside.front(), 0) : std::nullopt;
      out.push_back(cut ? *cut : at(before ? *before : inside.front(), 0));
    }
    out.insert(out.end(), inside.begin(), inside.end());
    if (inside.back().stop_offset < 1) {
      std::optional<stop> cut = after ? interpolate_stop(inside.back(), *after, 1) : std::nullopt;
      out.push_back(cut ? *cut : at(after ? *after : inside.back(), 1));
    }
  } else if (before && after) {
    // No stop lies inside, so both ends come from one interval: stops at -1 and 3 are sampled at t
    // 0.25 and 0.5.
    auto lo = interpolate_stop(*before, *after, 0), hi = interpolate_stop(*before, *after, 1);
    if (lo && hi)
      out = {*lo, *hi};
    else
      out = {at(*before, 0), at(*after, 1)};
  } else if (before || after) {
    // With stops on one side only, the whole range has a single flat colour.
    const stop& only = before ? *before : *after;
    out = {at(only, 0), at(only, 1)};
  }
  return collapse_if_uniform(std::move(out));
}

}  // namespace zelvar::svg
