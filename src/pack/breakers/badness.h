#pragma once
// How best fit weighs a candidate line: the goal of a paragraph (justified,
// and the weight of ragged lines by its line-break choice), the line cache
// that replays total fit's lines while the line width stays the same, and
// the badness of a break point (lower is better).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Total fit's lines for one line width, from one of them on, immutable
// and shared: each line replayed hands the next cache the same lines from
// one further on. A copy of the rest at every line made a paragraph of L
// lines replayed one by one copy (and free) about L*L/2 of them. Compared
// as the lines it holds.
class cached_lines {
 public:
  using lines = std::vector<knuth::knuth_line>;
  cached_lines() = default;
  explicit cached_lines(lines all) {
    if (!all.empty()) all_ = std::make_shared<const lines>(std::move(all));
  }
  std::size_t size() const { return all_ ? all_->size() - first_ : 0; }
  bool empty() const { return size() == 0; }
  // The first line; there must be one.
  const knuth::knuth_line& front() const { return (*all_)[first_]; }
  // The lines after the first, sharing these.
  cached_lines after_front() const {
    cached_lines r = *this;
    ++r.first_;
    return r;
  }
  const knuth::knuth_line* begin() const { return all_ ? all_->data() + first_ : nullptr; }
  const knuth::knuth_line* end() const { return all_ ? all_->data() + all_->size() : nullptr; }
  friend bool operator==(const cached_lines& a, const cached_lines& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const lines> all_;
  std::size_t first_ = 0;
};

// No cache, or total fit's lines for one line width: the items they index
// (starting with the first item of the first line) and the lines left, the
// next first.
struct line_cache {
  knuth::real width = 0;
  knuth::items items;
  cached_lines lines;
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
