#pragma once
// How best fit weighs a candidate line: the goal of a paragraph (justified,
// and the weight of ragged lines by its line-break choice), the line cache
// that replays total fit's lines while the line width stays the same, and
// the badness of a break point (lower is better).
#include <cstdint>
#include <optional>
#include <vector>

#include "css/style/style.h"
#include "pack/breakers/line_scan.h"

namespace zelvar::pack::best_fit::badness {

struct goal_params {
  bool justified = false;
  knuth::real weight = 30;
  friend bool operator==(const goal_params&, const goal_params&) = default;
  friend auto operator<=>(const goal_params&, const goal_params&) = default;
};

goal_params style_goal_params(const css::style::style& s);
bool is_justified(const goal_params& g);

// No cache, or total fit's lines for one line width: the items they index
// (starting with the first item of the first line) and the lines left, the
// next first.
struct line_cache {
  knuth::real width = 0;
  knuth::items items;
  std::vector<knuth::knuth_line> lines;
  friend bool operator==(const line_cache&, const line_cache&) = default;
};
using maybe_line_cache = std::optional<line_cache>;

// No usable badness, or a number.
struct badness {
  bool very_bad = true;
  knuth::real value = 0;
};
badness line_badness(const goal_params& g, std::int64_t n, const line_scan::break_point& bp, knuth::real width);
// Whether the break nb is a better line than `best` (its badness: `best_bad`,
// worked out here the first time): the one taken keeps its badness there.
bool better_line(const goal_params& g, std::int64_t n, const line_scan::break_point& best,
                 std::optional<badness>& best_bad, const line_scan::break_point& nb, knuth::real width);

}  // namespace zelvar::pack::best_fit::badness
