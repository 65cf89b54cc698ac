#include "prepack/counter_scopes.h"

#include <algorithm>
#include <limits>
#include <random>

#include "base/hash_int.h"

namespace zelvar::prepack {

struct counter_scope::node {
  std::string name;
  std::int64_t value = 0;
  std::uint64_t seq = 0;   // larger: set later, nearer the front
  std::uint64_t prio = 0;  // heap order of the treap
  std::shared_ptr<const node> left, right;
};

struct counter_scopes_cell {
  using node = counter_scopes_cell;
  counter_scope scope;
  // Mutable only so that the destructor can unlink a long tail in a loop.
  mutable std::shared_ptr<const node> next;
  counter_scopes_cell(counter_scope s, std::shared_ptr<const node> n) : scope(std::move(s)), next(std::move(n)) {}
  ~counter_scopes_cell() {
    std::shared_ptr<const node> n = std::move(next);
    while (n && n.use_count() == 1) n = std::move(n->next);
  }
};

namespace {

using cnode = counter_scope::node;
using cptr = std::shared_ptr<const cnode>;

// The tree's shape depends on the priorities only, never its contents or
// order, so a per-process seed keeps crafted names from unbalancing it
// without making output differ between runs.
std::uint64_t priority(std::string_view name) {
  static const std::uint64_t seed = std::random_device{}() * 0x9e3779b97f4a7c15ull;
  return hash_int::hash(std::hash<std::string_view>{}(name) ^ seed);
}

cptr make(const cnode& fields, cptr left, cptr right) {
  auto n = std::make_shared<cnode>(fields);
  n->left = std::move(left);
  n->right = std::move(right);
  return n;
}

// Depth is that of the treap, logarithmic in the scope's size.
cptr upsert(const cptr& t, const std::string& name, std::int64_t value, std::uint64_t seq, std::uint64_t prio,
            bool& added) {
  if (!t) {
    added = true;
    return std::make_shared<cnode>(cnode{name, value, seq, prio, nullptr, nullptr});
  }
  if (name == t->name) {
    cnode f = *t;
    f.value = value;
    f.seq = seq;
    return std::make_shared<cnode>(std::move(f));
  }
  if (name < t->name) {
    cptr l = upsert(t->left, name, value, seq, prio, added);
    if (l->prio > t->prio) return make(*l, l->left, make(*t, l->right, t->right));
    return make(*t, std::move(l), t->right);
  }
  cptr r = upsert(t->right, name, value, seq, prio, added);
  if (r->prio > t->prio) return make(*r, make(*t, t->left, r->left), r->right);
  return make(*t, t->left, std::move(r));
}

}  // namespace

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

counter_scope counter_scope::from_list(const std::vector<counter_pair>& pairs) {
  counter_scope s;
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) s = s.set_front(it->first, it->second);
  // Walking from the back put the first pair in front, but a duplicate
  // nearer the front overrode the later one, which is what the list means.
  return s;
}

std::optional<std::int64_t> counter_scope::find(std::string_view name) const {
  for (const cnode* n = root_.get(); n;) {
    if (name == n->name) return n->value;
    n = name < n->name ? n->left.get() : n->right.get();
  }
  return std::nullopt;
}

counter_scope counter_scope::set_front(std::string name, std::int64_t value) const {
  counter_scope out;
  bool added = false;
  const std::uint64_t prio = priority(name);
  out.root_ = upsert(root_, name, value, next_seq_, prio, added);
  out.size_ = size_ + (added ? 1 : 0);
  out.next_seq_ = next_seq_ + 1;
  return out;
}

std::vector<counter_pair> counter_scope::to_list() const {
  std::vector<const cnode*> nodes;
  nodes.reserve(size_);
  std::vector<const cnode*> todo;
  if (root_) todo.push_back(root_.get());
  while (!todo.empty()) {
    const cnode* n = todo.back();
    todo.pop_back();
    nodes.push_back(n);
    if (n->left) todo.push_back(n->left.get());
    if (n->right) todo.push_back(n->right.get());
  }
  std::sort(nodes.begin(), nodes.end(), [](const cnode* a, const cnode* b) { return a->seq > b->seq; });
  std::vector<counter_pair> out;
  out.reserve(nodes.size());
  for (const cnode* n : nodes) out.emplace_back(n->name, n->value);
  return out;
}

bool operator==(const counter_scope& a, const counter_scope& b) {
  if (a.root_ == b.root_) return true;
  return a.size_ == b.size_ && a.to_list() == b.to_list();
}

std::strong_ordering operator<=>(const counter_scope& a, const counter_scope& b) {
  if (a.root_ == b.root_) return std::strong_ordering::equal;
  return a.to_list() <=> b.to_list();
}

// ---------------------------------------------------------------------------

counter_scopes counter_scopes::from_list(const std::vector<counter_scope>& scopes) {
  counter_scopes out;
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) out = out.push_front(*it);
  return out;
}

const counter_scope& counter_scopes::front() const {
  static const counter_scope none;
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
  for (; x != y; x = x->next.get(), y = y->next.get()) {
    if (!x) return std::strong_ordering::less;
    if (!y) return std::strong_ordering::greater;
    if (auto c = x->scope <=> y->scope; c != 0) return c;
  }
  return std::strong_ordering::equal;
}

}  // namespace zelvar::prepack
