#pragma once
// A per-thread memo of block layout: what was made from an exact key,
// kept with the calling thread's canonical tables and emptied with them,
// since the values it holds are canonical records of those tables.
//
// A value must depend on nothing but its key. A key that names records by
// address must come with an entry that holds those records, so that no
// other record can take the address while the entry stands. Fresh keys
// that never recur would pile up: once `Bound` values were stored the memo
// starts over, wholesale, before it stores the next.
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "base/canon.h"

namespace zelvar::pack::keyed_memo {

template <class Key, class Value, class Hash, std::size_t Bound>
class keyed_memo final : public canon::table_base {
 public:
  // The calling thread's memo of this kind.
  static keyed_memo& mine() { return canon::side_table<keyed_memo>(); }

  const Value* find(const Key& k) const {
    const auto it = entries_.find(k);
    return it == entries_.end() ? nullptr : &it->second;
  }

  // The value stored for `k`, default-made when it is new, for one more
  // value to be stored: the memo starts over first when it is full.
  Value& slot(const Key& k) {
    if (stored_ >= Bound) {
      entries_.clear();
      stored_ = 0;
    }
    ++stored_;
    return entries_[k];
  }

  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<keyed_memo>(*this); }

 private:
  std::unordered_map<Key, Value, Hash> entries_;
  std::size_t stored_ = 0;  // values stored since the memo started over
};

}  // namespace zelvar::pack::keyed_memo
