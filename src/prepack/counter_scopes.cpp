/*
 * Keeps counter scopes as an immutable linked list whose cells are shared between lists, and hands
 * the work inside one scope to a recent_map. Pushing allocates one cell that points at the old
 * head, and popping just takes the next pointer, so older lists stay valid. Comparison makes use
 * of the sharing, and the cell destructor guards against long chains.
 */
#include "prepack/counter_scopes.h"

#include <algorithm>
#include <limits>
#include <random>

#include "base/hash_int.h"

namespace zelvar::prepack {

struct counter_scopes_cell {
  using node = counter_scopes_cell;
  counter_scope scope;
  // Mutable only so that the destructor can unlink a long tail in a loop.
  mutable std::shared_ptr<const node> next;
  counter_scopes_cell(counter_scope s, std::shared_ptr<const node> n) : scope(std::move(s)), next(std::move(n)) {}
  // Letting each cell free the next would nest one destructor call per cell. The loop detaches the
  // tail of every cell it solely owns before dropping that cell, and stops at the first cell
  // another list still holds.
  ~counter_scopes_cell() {
    std::shared_ptr<const node> n = std::move(next);
    while (n && n.use_count() == 1) n = std::move(n->next);
  }
};

// The seed is drawn once per process, so a name keeps its priority during a run, but priorities
// must not be stored or compared between runs.
std::uint64_t recent_map_detail::priority(std::string_view name) {
  static const std::uint64_t seed = std::random_device{}() * 0x9e3779b97f4a7c15ull;
  return hash_int::hash(std::hash<std::string_view>{}(name) ^ seed);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

counter_scope counter_scope::from_list(const std::vector<counter_pair>& pairs) {
  return counter_scope(recent_map<std::int64_t>::from_list(pairs));
}

std::optional<std::int64_t> counter_scope::find(std::string_view name) const {
  if (const std::int64_t* v = map_.find(name)) return *v;
  return std::nullopt;
}

counter_scope counter_scope::set_front(std::string name, std::int64_t value) const {
  return counter_scope(map_.set_front(std::move(name), value));
}

std::vector<counter_pair> counter_scope::to_list() const { return map_.to_list(); }

// ---------------------------------------------------------------------------

counter_scopes counter_scopes::from_list(const std::vector<counter_scope>& scopes) {
  counter_scopes out;
  // Pushes from the back so that the first scope ends up as the head: for {A, B}, B goes in first
  // and A in front of it.
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) out = out.push_front(*it);
  return out;
}

const counter_scope& counter_scopes::front() const {
  static const counter_scope none;
  // The reference points into the head cell, so it holds only while some list keeps that cell.
  return head_ ? head_->scope : none;
}

counter_scopes counter_scopes::pop_front() const { return head_ ? from_cell(head_->next) : counter_scopes{}; }

counter_scopes counter_scopes::push_front(counter_scope s) const {
  return from_cell(std::make_shared<const node>(std::move(s), head_));
}

std::vector<counter_scope> counter_scopes::to_list() const {
  std::vector<counter_scope> out;
  for (const node* n = head_.get(); n; n = n->next.get()) out.push_back(n->scope);
  return out;
}

void counter_scopes::for_each_until(const std::function<bool(const counter_scope&)>& f) const {
  for (const node* n = head_.get(); n; n = n->next.get())
    if (f(n->scope)) return;
}

counter_scopes counter_scopes::from_cell(std::shared_ptr<const node> cell) {
  counter_scopes out;
  out.head_ = std::move(cell);
  return out;
}

bool operator==(const counter_scopes& a, const counter_scopes& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const counter_scopes& a, const counter_scopes& b) {
  const counter_scopes::node* x = a.head_.get();
  const counter_scopes::node* y = b.head_.get();
  // Stops as soon as both sides reach the same cell, since a shared tail is equal, and also when
  // both end together. A list that runs out first sorts before the longer one, so {A} is less than
  // {A, B}.
  for (; x != y; x = x->next.get(), y = y->next.get()) {
    if (!x) return std::strong_ordering::less;
    if (!y) return std::strong_ordering::greater;
    if (auto c = x->scope <=> y->scope; c != 0) return c;
  }
  return std::strong_ordering::equal;
}

}  // namespace zelvar::prepack
