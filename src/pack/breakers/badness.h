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
#include "pack/knuth/line_store.h"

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
// lines replayed one by one copy (and free) about L*L/2 of them. The lines
// lie in the walk's store, which past a meeting reads on in the store of
// the walk it met: a page's look-ahead copies none of the lines it shares.
// A line's indices are read through the store; front() is the line as it
// lies, for its other fields. Compared as the lines it holds.
class cached_lines {
 public:
  using store = knuth::line_store;
  cached_lines() = default;
  explicit cached_lines(std::vector<knuth::knuth_line> all)
      : cached_lines(std::make_shared<const store>(std::move(all))) {}
  explicit cached_lines(std::shared_ptr<const store> all) {
    if (all && !all->empty()) all_ = std::move(all);
  }
  std::size_t size() const { return all_ ? all_->size() - first_ : 0; }
  bool empty() const { return size() == 0; }
  // The first line as it lies; there must be one.
  const knuth::knuth_line& front() const { return all_->raw(first_); }
  std::int64_t front_start_index() const { return all_->start_index(first_); }
  std::int64_t front_end_index() const { return all_->end_index(first_); }
  // The lines after the first, sharing these.
  cached_lines after_front() const {
    cached_lines r = *this;
    ++r.first_;
    return r;
  }
  // The store shared and where these start in it.
  const std::shared_ptr<const store>& all() const { return all_; }
  std::size_t first() const { return first_; }
  friend bool operator==(const cached_lines& a, const cached_lines& b) {
    if (a.size() != b.size()) return false;
    if (a.all_ == b.all_ && a.first_ == b.first_) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a.all_->line(a.first_ + i) == b.all_->line(b.first_ + i))) return false;
    return true;
  }

 private:
  std::shared_ptr<const store> all_;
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
