#include "base/canon.h"

#include "base/carried.h"

namespace zelvar::canon {

namespace {
// Only the owning thread touches its table, hence no lock; a walk moved to
// a fresh stack keeps its thread's table, so its records stay canonical.
canon_map& thread_table() { return stack_guard::carried<canon_map>(); }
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
}  // namespace detail

void init() { thread_table() = canon_map(); }

void reset() { thread_table() = canon_map(); }

void set_table(canon_map table) { thread_table() = std::move(table); }

canon_map current_table() { return thread_table(); }

}  // namespace zelvar::canon
