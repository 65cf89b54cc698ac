#pragma once
// The lines of a total-fit solution from one on. Every split point of a
// paragraph, and the continuation each page of it hands on, shares the
// break's one store with the index its rest starts at: a page copies no
// lines, where a copy of the rest per page made a paragraph of P pages and
// L lines copy about P*L/2 of them.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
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
  bool empty() const { return size() == 0; }
  const knuth::knuth_line& front() const { return (*all_)[from_]; }
  const knuth::knuth_line& operator[](std::size_t i) const { return (*all_)[from_ + i]; }
  store::iterator begin() const { return all_ ? all_->at(from_) : store::iterator{}; }
  store::iterator end() const { return all_ ? all_->end() : store::iterator{}; }
  // The store shared and where the run starts in it.
  const std::shared_ptr<const store>& all() const { return all_; }
  std::size_t from() const { return from_; }
  std::vector<knuth::knuth_line> to_vector() const { return lines(begin(), end()); }

  // By the lines, as a vector of them compares: runs of different arrays
  // holding equal lines are equal.
  friend bool operator==(const line_run& a, const line_run& b) {
    if (a.size() != b.size()) return false;
    if (a.all_ == b.all_ && a.from_ == b.from_) return true;
    return std::equal(a.begin(), a.end(), b.begin());
  }
  friend auto operator<=>(const line_run& a, const line_run& b) {
    using order = std::compare_three_way_result_t<knuth::knuth_line>;
    if (a.all_ == b.all_ && a.from_ == b.from_) return order(std::strong_ordering::equal);
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const store> all_;
  std::size_t from_ = 0;
};

}  // namespace zelvar::pack::para_main
