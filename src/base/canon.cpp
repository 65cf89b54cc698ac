#include "base/canon.h"

#include <atomic>

#include "base/carried.h"

namespace zelvar::canon {

namespace {
// Only the owning thread touches its tables, hence no lock; a walk moved to
// a fresh stack keeps its thread's tables, so its records stay canonical.
// Generations are numbered process-wide: a fresh-stack thread that served
// one walk and then another must never take the second's tables for the
// first's because their counts happened to agree.
std::atomic<std::uint64_t> generations{0};
std::uint64_t next_generation() { return generations.fetch_add(1, std::memory_order_relaxed) + 1; }

struct canon_state {
  canon_map tables;
  std::uint64_t generation = next_generation();
};

canon_state& state() { return stack_guard::carried<canon_state>(); }
canon_map& thread_table() { return state().tables; }

void replace_tables(canon_map tables) {
  state().tables = std::move(tables);
  state().generation = next_generation();
}
}  // namespace

canon_map::canon_map(const canon_map& other) {
  for (const auto& [type, table] : other.tables_) tables_.emplace(type, table->clone());
}

canon_map& canon_map::operator=(const canon_map& other) {
  if (this != &other) {
    canon_map copy(other);
    tables_ = std::move(copy.tables_);
  }
  return *this;
}

canon_map::~canon_map() = default;

namespace detail {
table_base& table_for(std::type_index type, std::unique_ptr<table_base> (*make)()) {
  auto& tables = thread_table().tables_;
  auto it = tables.find(type);
  if (it == tables.end()) it = tables.emplace(type, make()).first;
  return *it->second;
}
std::uint64_t generation() { return state().generation; }
}  // namespace detail

void init() { replace_tables(canon_map()); }

void reset() { replace_tables(canon_map()); }

void set_table(canon_map table) { replace_tables(std::move(table)); }

canon_map current_table() { return thread_table(); }

}  // namespace zelvar::canon
