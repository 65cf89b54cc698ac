#pragma once
// The lines of a total-fit solution from one on. Every split point of a
// paragraph, and the continuation each page of it hands on, shares the
// break's one store with the index its rest starts at: a page copies no
// lines, where a copy of the rest per page made a paragraph of P pages and
// L lines copy about P*L/2 of them.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "pack/knuth/knuth.h"
#include "pack/knuth/line_store.h"

namespace zelvar::pack::para_main {

class line_run {
 public:
  using lines = std::vector<knuth::knuth_line>;
  using store = knuth::line_store;
  line_run() = default;
  line_run(lines v) : all_(std::make_shared<const store>(std::move(v))) {}
  line_run(std::shared_ptr<const store> all, std::size_t from = 0) : all_(std::move(all)), from_(all_ ? from : 0) {}
  std::size_t size() const { return all_ ? all_->size() - from_ : 0; }
  // Answered from a partial store's settled lines where they reach (see
  // knuth::line_store): a page asks these of the rest it hands on.
  bool empty() const { return !all_ || !all_->holds(from_); }
  // How many lines, up to k.
  std::size_t count(std::size_t k) const { return all_ ? all_->count_from(from_, k) : 0; }
  // Line i as the packer sets it (see knuth::line_store::as_set).
  const knuth::knuth_line& as_set(std::size_t i) const { return all_->as_set(from_ + i); }
  // A line, copied with its indices as the run's (see knuth::line_store).
  knuth::knuth_line front() const { return all_->line(from_); }
  knuth::knuth_line operator[](std::size_t i) const { return all_->line(from_ + i); }
  // Line i as it lies, for what it holds but its indices.
  const knuth::knuth_line& raw(std::size_t i) const { return all_->raw(from_ + i); }
  std::int64_t start_index(std::size_t i) const { return all_->start_index(from_ + i); }
  store::iterator begin() const { return all_ ? all_->at(from_) : store::iterator{}; }
  store::iterator end() const { return all_ ? all_->end() : store::iterator{}; }
  // The store shared and where the run starts in it.
  const std::shared_ptr<const store>& all() const { return all_; }
  std::size_t from() const { return from_; }
  std::vector<knuth::knuth_line> to_vector() const { return lines(begin(), end()); }

  // By the lines, as a vector of them compares: runs of different arrays
  // holding equal lines are equal.
  friend bool operator==(const line_run& a, const line_run& b) {
    if (a.all_ == b.all_ && a.from_ == b.from_) return true;
    if (a.partial() || b.partial()) return a.whole() == b.whole();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!at_both(a, b, i, std::equal_to<>{})) return false;
    return true;
  }
  friend auto operator<=>(const line_run& a, const line_run& b) {
    using order = std::compare_three_way_result_t<knuth::knuth_line>;
    if (a.all_ == b.all_ && a.from_ == b.from_) return order(std::strong_ordering::equal);
    if (a.partial() || b.partial()) return a.whole() <=> b.whole();
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
      if (const order c = at_both(a, b, i, std::compare_three_way{}); c != 0) return c;
    return order(a.size() <=> b.size());
  }

 private:
  // Runs are compared by all their lines, a partial store's made to the end.
  bool partial() const { return all_ && all_->partial(); }
  line_run whole() const { return partial() ? line_run(all_->whole_store(), from_) : *this; }
  // `by` of line i of each, as the runs read them: lines that lie with
  // their indices equally far ahead compare as they lie, uncopied.
  template <class By>
  static auto at_both(const line_run& a, const line_run& b, std::size_t i, By by)
      -> std::invoke_result_t<By, const knuth::knuth_line&, const knuth::knuth_line&> {
    const std::size_t x = a.from_ + i, y = b.from_ + i;
    if (a.all_->shift_of(x) == b.all_->shift_of(y)) return by(a.all_->raw(x), b.all_->raw(y));
    return by(a.all_->line(x), b.all_->line(y));
  }

  std::shared_ptr<const store> all_;
  std::size_t from_ = 0;
};

}  // namespace zelvar::pack::para_main
