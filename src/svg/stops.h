#pragma once
// Colour stops of gradients, and the list operations that SVG gradients,
// the canvas and CSS background gradients share: offsets made
// non-decreasing, runs of nearly equal offsets thinned, the list completed
// or cut to the range 0..1, and one stop interpolated between two. A cut
// inside an interval interpolates with premultiplied alpha, so a fade to
// transparent does not darken on the way.
//
// Pure functions of values.
#include <optional>
#include <vector>

#include "css/syntax/color.h"

namespace zelvar::svg {

struct stop {
  double stop_offset = 0;
  css::color::color stop_color;
  double stop_opacity = 1;
  friend bool operator==(const stop&, const stop&) = default;
};
using stops = std::vector<stop>;

// Each offset raised to the largest seen before it, starting from `floor`.
stops monotonic_stop_offsets(stops list, double floor);
// Of three or more neighbours whose offsets differ by at most 1e-4 only the
// first and the last stay; two at one offset (a hard edge) both stay.
stops drop_redundant_stops(const stops& list);
// Non-decreasing from 0, completed with the end colours at 0 and 1, one
// stop when every stop looks alike.
stops normalise_svg_stops(const stops& list);
// Cut to 0..1: the colours at the cuts are interpolated from the stops on
// either side, the ends completed with the nearest colour; one stop when
// every stop looks alike.
stops clip_stops_to_unit(const stops& list);
// The stop at `offset` between a and b; none when they share an offset, or
// their colours are of different families or named.
std::optional<stop> interpolate_stop(const stop& a, const stop& b, double offset);

}  // namespace zelvar::svg
