#pragma once
// Per-thread memos of layout: what was made from an exact key, kept with
// the calling thread's canonical tables and emptied with them, since the
// values they hold are canonical records of those tables. keyed_memo holds
// many makings by hash; recent_memo the last few, found by a scan.
//
// A value must depend on nothing but its key. A key that names records by
// address must come with an entry that holds those records, so that no
// other record can take the address while the entry stands. Fresh keys
// that never recur would pile up: once `Bound` values were stored the memo
// starts over, wholesale, before it stores the next.
#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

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

// A per-thread memo of the last `Size` makings, found by a scan with the
// key's own equality: for keys that cost more to hash than to compare a few
// times and that recur in runs, as the cells of one table do. Kept and
// emptied with the canonical tables as keyed_memo is; a new making takes the
// place of the oldest. A thread's memo is found by the type alone, so each
// user names its own `Tag` (a local struct): two users that make different
// values from equal keys would otherwise share entries.
template <class Tag, class Key, class Value, std::size_t Size>
class recent_memo final : public canon::table_base {
 public:
  static recent_memo& mine() { return canon::side_table<recent_memo>(); }

  const Value* find(const Key& k) const {
    return find_if([&k](const Key& kept) { return kept == k; });
  }
  // The value of the first kept key that `matches`, for a caller that can
  // compare its inputs with a key without making one.
  template <class Match>
  const Value* find_if(const Match& matches) const {
    for (std::size_t i = 0; i < filled_; ++i)
      if (matches(entries_[i].first)) return &entries_[i].second;
    return nullptr;
  }

  // The value to store for `k`, in place of the oldest making's.
  Value& slot(Key k) {
    std::pair<Key, Value>& e = entries_[next_];
    next_ = (next_ + 1) % Size;
    if (filled_ < Size) ++filled_;
    e.first = std::move(k);
    return e.second;
  }

  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<recent_memo>(*this); }

 private:
  std::array<std::pair<Key, Value>, Size> entries_{};
  std::size_t next_ = 0;    // the entry the next making takes
  std::size_t filled_ = 0;  // entries in use, from the first
};

}  // namespace zelvar::pack::keyed_memo
