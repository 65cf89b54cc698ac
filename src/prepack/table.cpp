#include "prepack/table.h"

#include <algorithm>

#include "base/abort.h"
#include "prepack/prepack.h"  // rows compare through their cells' blocks

namespace zelvar::prepack {

row_seq row_seq::after(std::size_t i, std::vector<row> before) const {
  if (i > size()) abort::abort("row_seq::after: position past the end");
  row_seq out;
  out.front_ = std::move(before);
  out.tail_ = tail_;
  if (i < front_.size()) {
    out.front_.insert(out.front_.end(), front_.begin() + std::ptrdiff_t(i), front_.end());
    out.from_ = from_;
  } else {
    out.from_ = from_ + (i - front_.size());
  }
  return out;
}

std::vector<row> row_seq::to_vector() const { return std::vector<row>(begin(), end()); }

bool row_seq::same_view(const row_seq& o) const {
  return tail_.same(o.tail_) && from_ == o.from_ && front_.empty() && o.front_.empty();
}

bool operator==(const row_seq& a, const row_seq& b) {
  if (a.size() != b.size()) return false;
  if (a.same_view(b)) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

std::weak_ordering operator<=>(const row_seq& a, const row_seq& b) {
  if (a.same_view(b)) return std::weak_ordering::equivalent;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::weak_ordering c = std::compare_weak_order_fallback(a[i], b[i]);
    if (c != 0) return c;
  }
  return a.size() <=> b.size();
}

}  // namespace zelvar::prepack
