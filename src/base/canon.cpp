#include "base/canon.h"

namespace zelvar::canon {

namespace {
// Only the owning thread touches its table, hence no lock.
thread_local canon_map thread_table;
thread_local std::uint64_t thread_generation = 1;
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
  auto& tables = thread_table.tables_;
  auto it = tables.find(type);
  if (it == tables.end()) it = tables.emplace(type, make()).first;
  return *it->second;
}
std::uint64_t generation() { return thread_generation; }
}  // namespace detail

void init() {
  thread_table = canon_map();
  ++thread_generation;
}

void reset() {
  thread_table = canon_map();
  ++thread_generation;
}

void set_table(canon_map table) {
  thread_table = std::move(table);
  ++thread_generation;
}

canon_map current_table() { return thread_table; }

}  // namespace zelvar::canon
