#include "html/tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/abort.h"

namespace zelvar::html {

namespace {

// Every start and end tag is looked up here, so the table hashes a name by
// its length and three of its characters rather than all of them, and
// probes a few slots of an open table that is mostly empty.
class tag_table {
 public:
  tag_table() {
#define ZELVAR_HTML_TAG_ENTRY(id, text) place(text, tag::id);
    ZELVAR_HTML_TAGS(ZELVAR_HTML_TAG_ENTRY)
#undef ZELVAR_HTML_TAG_ENTRY
  }

  tag find(std::string_view name) const {
    if (name.empty() || name.size() > longest_) return tag::other;
    for (std::size_t h = hash(name);; h = (h + 1) & mask) {
      const slot& s = slots_[h];
      if (s.id == tag::other) return tag::other;
      if (s.name == name) return s.id;
    }
  }

 private:
  static constexpr std::size_t mask = 511;
  struct slot {
    std::string_view name;
    tag id = tag::other;
  };

  static std::size_t hash(std::string_view s) {
    const auto at = [&s](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(s[i])); };
    return (s.size() * 131 + at(0) * 31 + at(s.size() / 2) * 7 + at(s.size() - 1)) & mask;
  }

  void place(std::string_view name, tag id) {
    std::size_t h = hash(name);
    while (slots_[h].id != tag::other) h = (h + 1) & mask;
    slots_[h] = {name, id};
    longest_ = std::max(longest_, name.size());
  }

  slot slots_[mask + 1];
  std::size_t longest_ = 0;  // no longer name can be a listed tag
};

}  // namespace

tag tag_of(std::string_view local_name) {
  static const tag_table table;
  return table.find(local_name);
}

struct node_pool {
  static constexpr std::size_t chunk_nodes = 1024;
  std::vector<void*> chunks;
  std::size_t used = chunk_nodes;  // nodes handed out from the last chunk
  std::size_t live = 0;
  bool held = true;  // by its scope

  ~node_pool() {
    for (void* c : chunks) ::operator delete(c);
  }
  void* allocate() {
    if (used == chunk_nodes) {
      chunks.push_back(::operator new(sizeof(html_node) * chunk_nodes));
      used = 0;
    }
    ++live;
    return static_cast<html_node*>(chunks.back()) + used++;
  }
};

namespace {

thread_local node_pool* active_pool = nullptr;

html_node* new_node() {
  if (!active_pool) return new html_node;
  auto* node = new (active_pool->allocate()) html_node;
  node->pool = active_pool;
  return node;
}

void delete_node(html_node* node) {
  node_pool* pool = node->pool;
  if (!pool) {
    delete node;
    return;
  }
  node->~html_node();
  if (--pool->live == 0 && !pool->held) delete pool;
}

}  // namespace

node_pool_scope::node_pool_scope() : pool_(new node_pool), outer_(active_pool) { active_pool = pool_; }

node_pool_scope::~node_pool_scope() {
  active_pool = outer_;
  pool_->held = false;
  if (pool_->live == 0) delete pool_;
}

html_node* new_element(std::string name, html_ns ns, attribute_list attributes) {
  tag id = tag_of(name);
  return new_element(std::move(name), ns, std::move(attributes), id);
}

html_node* new_element(std::string name, html_ns ns, attribute_list attributes, tag id) {
  html_node* node = new_node();
  node->type = node_type::element_node;
  node->ns = ns;
  node->id = id;
  node->name = std::move(name);
  node->attributes = std::move(attributes);
  return node;
}

html_node* new_text(std::string_view data) {
  html_node* node = new_node();
  node->type = node_type::text_node;
  node->name.assign(data);
  return node;
}

html_node* new_comment(std::string data) {
  html_node* node = new_node();
  node->type = node_type::comment_node;
  node->name = std::move(data);
  return node;
}

void free_node_tree(html_node* node) {
  if (!node) return;
  // Walk down to leaves and free them bottom-up: no recursion, so a deep
  // tree cannot exhaust the stack.
  html_node* root = node;
  html_node* cur = node;
  while (cur) {
    if (cur->first_child) {
      cur = cur->first_child;
      continue;
    }
    html_node* parent = cur == root ? nullptr : cur->parent;
    html_node* next = cur == root ? nullptr : cur->next;
    if (parent) {
      parent->first_child = next;
      if (next) next->prev = nullptr;
      else parent->last_child = nullptr;
    }
    delete_node(cur);
    cur = next ? next : parent;
  }
}

void add_child_node(html_node* parent, html_node* child) {
  if (!parent || !child) abort::abort("add_child_node: missing node");
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last_child;
  if (parent->last_child) parent->last_child->next = child;
  else parent->first_child = child;
  parent->last_child = child;
}

void insert_child_node(html_node* parent, html_node* child, html_node* reference) {
  if (!parent || !child || !reference || reference->parent != parent)
    abort::abort("insert_child_node: reference is not a child of parent");
  child->parent = parent;
  child->next = reference;
  child->prev = reference->prev;
  if (reference->prev) reference->prev->next = child;
  else parent->first_child = child;
  reference->prev = child;
}

void detach(html_node* node) {
  html_node* parent = node->parent;
  if (!parent) return;
  if (node->prev) node->prev->next = node->next;
  else parent->first_child = node->next;
  if (node->next) node->next->prev = node->prev;
  else parent->last_child = node->prev;
  node->parent = node->prev = node->next = nullptr;
}

void remove_last_child_node(html_node* parent) {
  html_node* last = parent->last_child;
  if (!last) return;
  detach(last);
  free_node_tree(last);
}

bool attribute_name_in_list(std::string_view name, const attribute_list& list) {
  for (const auto& a : list)
    if (a.name == name) return true;
  return false;
}

std::optional<std::string> get_attribute_value(std::string_view name, const attribute_list& list) {
  for (const auto& a : list)
    if (a.name == name) return a.value;
  return std::nullopt;
}

void remove_attribute(std::string_view name, attribute_list& list) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->name == name) {
      list.erase(it);
      return;
    }
}

void append_attribute(std::string name, std::string value, html_ns ns, attribute_list& list) {
  list.push_back(attribute{std::move(name), std::move(value), ns});
}

bool same_attributes(const attribute_list& a, const attribute_list& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 8) {
    auto contains_all = [](const attribute_list& x, const attribute_list& y) {
      for (const auto& p : x) {
        bool found = false;
        for (const auto& q : y)
          if (p.name == q.name && p.value == q.value && p.ns == q.ns) {
            found = true;
            break;
          }
        if (!found) return false;
      }
      return true;
    };
    return contains_all(a, b) && contains_all(b, a);
  }
  // Long lists: compare sorted copies so that huge attribute counts stay
  // n log n rather than quadratic.
  auto sorted = [](const attribute_list& x) {
    std::vector<std::pair<std::string_view, std::string_view>> v;
    v.reserve(x.size());
    for (const auto& p : x) v.emplace_back(p.name, p.value);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  return sorted(a) == sorted(b);
}

}  // namespace zelvar::html
