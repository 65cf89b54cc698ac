#include "gir/gir.h"

#include <algorithm>
#include <atomic>

#include "base/stack_guard.h"

namespace zelvar::gir {

// ---- Total order of the PDF values ----

namespace {

std::weak_ordering total_order(double a, double b) { return real(a) <=> real(b); }

std::weak_ordering total_order_all(std::initializer_list<std::pair<double, double>> pairs) {
  for (const auto& [a, b] : pairs)
    if (auto c = total_order(a, b); c != 0) return c;
  return std::weak_ordering::equivalent;
}

std::weak_ordering total_order(const pdf::color::color_components& a, const pdf::color::color_components& b) {
  if (a.index() != b.index()) return a.index() <=> b.index();
  return std::visit(
      [&](const auto& x) -> std::weak_ordering {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, pdf::color::components_rgb>)
          return total_order_all({{x.r, y.r}, {x.g, y.g}, {x.b, y.b}});
        else if constexpr (std::is_same_v<T, pdf::color::components_cmyk>)
          return total_order_all({{x.c, y.c}, {x.m, y.m}, {x.y, y.y}, {x.k, y.k}});
        else
          return total_order(x.level, y.level);
      },
      a);
}

}  // namespace

std::weak_ordering total_order(const pdf::number& a, const pdf::number& b) {
  if (a.k != b.k) return a.k <=> b.k;
  if (a.is_int()) return a.i <=> b.i;
  return total_order(a.f, b.f);
}

std::weak_ordering total_order(const pdf::color::color& a, const pdf::color::color& b) {
  namespace c = pdf::color;
  if (a.index() != b.index()) return a.index() <=> b.index();
  return std::visit(
      [&](const auto& x) -> std::weak_ordering {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, c::rgb>)
          return total_order_all({{x.r, y.r}, {x.g, y.g}, {x.b, y.b}});
        else if constexpr (std::is_same_v<T, c::cmyk>)
          return total_order_all({{x.c, y.c}, {x.m, y.m}, {x.y, y.y}, {x.k, y.k}});
        else if constexpr (std::is_same_v<T, c::gray>)
          return total_order(x.level, y.level);
        else if constexpr (std::is_same_v<T, c::pattern>)
          return x.name <=> y.name;
        else if constexpr (std::is_same_v<T, c::separation>) {
          if (auto o = x.name <=> y.name; o != 0) return o;
          return total_order(x.tint, y.tint);
        } else
          return total_order(x.components, y.components);
      },
      a);
}

std::weak_ordering total_order(const pdf::content::stroke_dash& a, const pdf::content::stroke_dash& b) {
  const std::size_t n = std::min(a.array.size(), b.array.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = total_order(a.array[i], b.array[i]); c != 0) return c;
  if (a.array.size() != b.array.size()) return a.array.size() <=> b.array.size();
  return total_order(a.phase, b.phase);
}

std::weak_ordering total_order(const pdf::content::tm& a, const pdf::content::tm& b) {
  for (auto m : {&pdf::content::tm::a, &pdf::content::tm::b, &pdf::content::tm::c, &pdf::content::tm::d,
                 &pdf::content::tm::e, &pdf::content::tm::f})
    if (auto c = total_order(a.*m, b.*m); c != 0) return c;
  return std::weak_ordering::equivalent;
}

// ---- The handle ----

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZELVAR_GIR_NODE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVAR_GIR_NODE_BLOCKS 0
#endif
#endif
#ifndef ZELVAR_GIR_NODE_BLOCKS
#define ZELVAR_GIR_NODE_BLOCKS 1
#endif

// Freed node blocks kept for reuse, per thread. A page's drawing is
// thousands of nodes of one size, built and then freed together; the
// general allocator keeps only a few blocks of a size at hand and sends the
// rest through its slow paths, each time. A block freed on another thread
// than the one that made it simply joins that thread's list. Under the
// address sanitizer every block goes back to the allocator, so that use
// after release is still caught.
template <class T>
struct node_blocks {
  struct block {
    block* next;
  };
  static_assert(sizeof(T) >= sizeof(block) && alignof(T) >= alignof(block));
  static constexpr std::size_t most = 8192;  // blocks kept per thread
  // Trivially destructible, so its storage stays usable for the whole
  // thread; `keeper` empties it when the thread ends, and later releases
  // (from other thread-local destructors) go to the allocator.
  struct list {
    block* head = nullptr;
    std::size_t count = 0;
    bool closed = false;
  };
  struct keeper {
    list& l;
    ~keeper() {
      l.closed = true;
      while (block* b = l.head) {
        l.head = b->next;
        std::allocator<T>().deallocate(reinterpret_cast<T*>(b), 1);
      }
      l.count = 0;
    }
  };
  static list& blocks() {
    static thread_local list l;
    static thread_local keeper k{l};
    (void)k;
    return l;
  }
  static void* take() {
    if constexpr (!ZELVAR_GIR_NODE_BLOCKS) return nullptr;
    list& l = blocks();
    block* b = l.head;
    if (!b) return nullptr;
    l.head = b->next;
    --l.count;
    return b;
  }
  static bool give(void* p) {
    if constexpr (!ZELVAR_GIR_NODE_BLOCKS) return false;
    list& l = blocks();
    if (l.closed || l.count >= most) return false;
    l.head = ::new (p) block{l.head};
    ++l.count;
    return true;
  }
};

// The allocator of the nodes: one block holds a node and its count, and
// destroying a node that can hold drawings goes through the stack guard.
// Releasing a deep tree
// releases its children from inside that destruction, so the guard moves
// the recursion to a fresh stack when this one runs low.
template <class T>
struct node_allocator {
  using value_type = T;
  node_allocator() = default;
  template <class U>
  node_allocator(const node_allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n == 1)
      if (void* p = node_blocks<T>::take()) return static_cast<T*>(p);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    if (n == 1 && node_blocks<T>::give(p)) return;
    std::allocator<T>().deallocate(p, n);
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  void destroy(U* p) {
    // Text objects, paths and state settings hold no drawing of their own,
    // so releasing one goes no deeper: the words and boxes that make up
    // most of a page's nodes skip the guard.
    if constexpr (std::is_same_v<U, node>)
      if (std::holds_alternative<text_object>(p->v) || std::holds_alternative<path_object>(p->v) ||
          std::holds_alternative<graphics_state>(p->v) || std::holds_alternative<text_state>(p->v)) {
        p->~U();
        return;
      }
    stack_guard::run([p] { p->~U(); });
  }
  template <class U>
  friend bool operator==(const node_allocator&, const node_allocator<U>&) {
    return true;
  }
};

}  // namespace

namespace list_blocks {

namespace {

// Sizes are rounded up to whole granules; a list of more than `classes`
// granules is not kept.
constexpr std::size_t granule = 64;
constexpr std::size_t classes = 64;
constexpr std::size_t most_bytes = std::size_t(8) << 20;  // kept per thread

struct block {
  block* next;
};
// Trivially destructible, like the node blocks' list, and emptied by its
// keeper when the thread ends.
struct lists {
  block* head[classes] = {};
  std::size_t bytes = 0;
  bool closed = false;
};
struct keeper {
  lists& l;
  ~keeper() {
    l.closed = true;
    for (block*& head : l.head)
      while (block* b = head) {
        head = b->next;
        ::operator delete(b);
      }
    l.bytes = 0;
  }
};
lists& per_thread() {
  static thread_local lists l;
  static thread_local keeper k{l};
  (void)k;
  return l;
}
bool pooled(std::size_t bytes) { return ZELVAR_GIR_NODE_BLOCKS && bytes > 0 && bytes <= granule * classes; }
std::size_t class_of(std::size_t bytes) { return (bytes - 1) / granule; }

}  // namespace

void* take(std::size_t bytes) {
  if (!pooled(bytes)) return ::operator new(bytes);
  const std::size_t c = class_of(bytes);
  lists& l = per_thread();
  if (block* b = l.head[c]) {
    l.head[c] = b->next;
    l.bytes -= (c + 1) * granule;
    return b;
  }
  return ::operator new((c + 1) * granule);
}

void give(void* p, std::size_t bytes) noexcept {
  if (!pooled(bytes)) return ::operator delete(p);
  const std::size_t c = class_of(bytes), size = (c + 1) * granule;
  lists& l = per_thread();
  if (l.closed || l.bytes + size > most_bytes) return ::operator delete(p);
  l.head[c] = ::new (p) block{l.head[c]};
  l.bytes += size;
}

}  // namespace list_blocks

std::weak_ordering operator<=>(const show_strings& a, const show_strings& b) {
  if (const auto c = a.encoding <=> b.encoding; c != 0) return c;
  if (const auto c = a.writing_mode <=> b.writing_mode; c != 0) return c;
  if (const auto c = a.font <=> b.font; c != 0) return c;
  auto glyphs = [](std::span<const shown_glyph> x, std::span<const shown_glyph> y) {
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  };
  if (const auto c = glyphs(a.first_piece(), b.first_piece()); c != 0) return c;
  const std::size_t n = std::min(a.runs.size(), b.runs.size());
  for (std::size_t j = 0; j < n; ++j) {
    if (const auto c = a.runs[j].pos_x <=> b.runs[j].pos_x; c != 0) return c;
    if (const auto c = a.runs[j].pdf_dx <=> b.runs[j].pdf_dx; c != 0) return c;
    if (const auto c = glyphs(a.piece(j), b.piece(j)); c != 0) return c;
  }
  return a.runs.size() <=> b.runs.size();
}

bool operator==(const text_object& a, const text_object& b) {
  if (a.opening == b.opening) return a.ops == b.ops;
  const text_op_range x = a.all(), y = b.all();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

std::weak_ordering operator<=>(const text_object& a, const text_object& b) {
  if (a.opening == b.opening) return a.ops <=> b.ops;
  const text_op_range x = a.all(), y = b.all();
  return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
}

text_object flattened(const text_object& t) {
  if (!t.opening || t.opening->empty()) return text_object{t.ops, nullptr};
  text_object out;
  out.ops.reserve(t.opening->size() + t.ops.size());
  out.ops.insert(out.ops.end(), t.opening->begin(), t.opening->end());
  out.ops.insert(out.ops.end(), t.ops.begin(), t.ops.end());
  return out;
}

namespace {
// Relaxed is enough: a thread holding a filter node got it after the count
// that was made before the node was handed out.
std::atomic<std::uint64_t> filter_count{0};
}  // namespace

std::uint64_t filters_made() { return filter_count.load(std::memory_order_relaxed); }

void graphics_object::count_filter() { filter_count.fetch_add(1, std::memory_order_relaxed); }

std::shared_ptr<const node> graphics_object::make(node&& n) {
  return std::allocate_shared<node>(node_allocator<node>(), std::move(n));
}

std::shared_ptr<const node> graphics_object::make(text_object&& t) {
  return std::allocate_shared<node>(node_allocator<node>(), std::move(t));
}

std::shared_ptr<const node> graphics_object::make(compound&& c) {
  return std::allocate_shared<node>(node_allocator<node>(), std::move(c));
}

std::shared_ptr<const node> graphics_object::make(annotated&& a) {
  return std::allocate_shared<node>(node_allocator<node>(), std::move(a));
}

const graphics_object& empty() {
  static const graphics_object e{compound{}};
  return e;
}

graphics_object::graphics_object() : p_(empty().p_) {}

bool operator==(const graphics_object& a, const graphics_object& b) {
  if (a.p_ == b.p_) return true;
  if (a.p_->v.index() != b.p_->v.index()) return false;
  return stack_guard::run([&] { return a.p_->v == b.p_->v; });
}

std::weak_ordering operator<=>(const graphics_object& a, const graphics_object& b) {
  if (a.p_ == b.p_) return std::weak_ordering::equivalent;
  return stack_guard::run([&]() -> std::weak_ordering { return a.p_->v <=> b.p_->v; });
}

// ---- Conversions ----

graphics_object to_graphics_object(const graphics_object& g) { return g; }
graphics_object to_graphics_object(const graphics_state_op& op) { return graphics_state{op}; }
graphics_object to_graphics_object(const text_object& t) { return t; }
graphics_object to_graphics_object(const path_object& p) { return p; }

graphics_object to_graphics_object(std::vector<graphics_object>&& l) {
  if (l.empty()) return empty();
  if (l.size() == 1) return std::move(l.front());
  return compound{std::move(l)};
}

graphics_object to_graphics_object(const std::vector<graphics_object>& l) {
  return to_graphics_object(std::vector<graphics_object>(l));
}

graphics_object append(const graphics_object& first, const graphics_object& second) {
  if (const auto* s = second.get_if<compound>()) {
    if (s->children.empty()) return first;
    if (const auto* f = first.get_if<compound>()) {
      std::vector<graphics_object> all;
      all.reserve(f->children.size() + s->children.size());
      all.insert(all.end(), f->children.begin(), f->children.end());
      all.insert(all.end(), s->children.begin(), s->children.end());
      return compound{std::move(all)};
    }
    std::vector<graphics_object> all;
    all.reserve(s->children.size() + 1);
    all.push_back(first);
    all.insert(all.end(), s->children.begin(), s->children.end());
    return compound{std::move(all)};
  }
  if (const auto* f = first.get_if<compound>(); f && f->children.empty()) return second;
  return compound{{first, second}};
}

graphics_object append(std::vector<graphics_object>&& first, std::vector<graphics_object>&& second) {
  // The shapes append meets: a list of one is its element, any other list
  // a compound of its own of the list; a compound element lends its
  // children, which other handles may share, so those are copied.
  const compound* second_one = second.size() == 1 ? second.front().get_if<compound>() : nullptr;
  if (second.size() != 1 || second_one) {
    const std::size_t lent = second_one ? second_one->children.size() : second.size();
    if (lent == 0) return to_graphics_object(std::move(first));
    // Nothing in front of a list of its own: the list is the compound's as
    // it is. A block with no background hands its content up this way, and
    // moving it into a list made afresh cost every such block an
    // allocation (the general route is the one below).
    if (first.empty() && !second_one) return compound{std::move(second)};
    const compound* first_one = first.size() == 1 ? first.front().get_if<compound>() : nullptr;
    std::vector<graphics_object> all;
    if (first.size() != 1) {
      all = std::move(first);
    } else if (first_one) {
      all.reserve(first_one->children.size() + lent);
      all.insert(all.end(), first_one->children.begin(), first_one->children.end());
    } else {
      all.reserve(1 + lent);
      all.push_back(std::move(first.front()));
    }
    if (second_one)
      all.insert(all.end(), second_one->children.begin(), second_one->children.end());
    else
      all.insert(all.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    return compound{std::move(all)};
  }
  if (first.empty()) return std::move(second.front());
  if (first.size() == 1)
    if (const auto* f = first.front().get_if<compound>(); f && f->children.empty()) return std::move(second.front());
  return compound{{to_graphics_object(std::move(first)), std::move(second.front())}};
}

graphics_object save(const graphics_object& x) { return special_graphics_state{save_graphics_state{x}}; }
graphics_object special_op(const special_graphics_state_op& op) { return special_graphics_state{op}; }

graphics_object concat_matrix(const matrix::matrix& m) {
  return concat_matrix_precision(m, pdf::content::precision::default_precision);
}

graphics_object concat_matrix_precision(const matrix::matrix& m, pdf::content::precision p) {
  return special_graphics_state{modify_transform_matrix{m, p}};
}

static graphics_object path(std::vector<subpath> l, std::optional<clip_path_op> clip, path_paint_op paint) {
  return path_object{std::move(l), clip, paint};
}

graphics_object clip_to_path(const std::vector<subpath>& l) {
  return path(l, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop);
}
graphics_object clip_to_subpath(const subpath& s) {
  return path(std::vector<subpath>{s}, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop);
}
graphics_object fill_nonzero_path(const std::vector<subpath>& l) {
  return path(l, std::nullopt, path_paint_op::fill_nonzero);
}
graphics_object fill_nonzero_path(std::vector<subpath>&& l) {
  return path(std::move(l), std::nullopt, path_paint_op::fill_nonzero);
}
// The one-subpath lists are made once and handed over: every box's
// background and every border side was copied into a second list.
graphics_object fill_nonzero_subpath(const subpath& s) { return fill_nonzero_path(std::vector<subpath>{s}); }
graphics_object fill_evenodd_path(const std::vector<subpath>& l) {
  return path(l, std::nullopt, path_paint_op::fill_evenodd);
}
graphics_object fill_evenodd_path(std::vector<subpath>&& l) {
  return path(std::move(l), std::nullopt, path_paint_op::fill_evenodd);
}
graphics_object fill_evenodd_subpath(const subpath& s) { return fill_evenodd_path(std::vector<subpath>{s}); }
graphics_object stroke_path(const std::vector<subpath>& l) { return path(l, std::nullopt, path_paint_op::stroke); }
graphics_object stroke_path(std::vector<subpath>&& l) { return path(std::move(l), std::nullopt, path_paint_op::stroke); }
graphics_object stroke_subpath(const subpath& s) { return stroke_path(std::vector<subpath>{s}); }

subpath rect_from_corners(point p, point q) { return rect{p, q.x - p.x, q.y - p.y}; }
point copy_point(point p) { return p; }

matrix::matrix matrix_int_to_matrix(const matrix_int& m) {
  return {double(m.a), double(m.b), double(m.c), double(m.d), double(m.tx), double(m.ty)};
}

text_object_ops graphics_state_ops_in_text(const std::vector<graphics_state_op>& ops) {
  text_object_ops out;
  out.reserve(ops.size());
  for (const auto& op : ops) out.push_back(graphics_state{op});
  return out;
}

// ---- Queries ----

bool is_empty(const graphics_object& g) {
  const graphics_object* x = &g;
  while (const auto* a = x->get_if<annotated>()) x = &a->object;
  const auto* c = x->get_if<compound>();
  if (!c) return false;
  return stack_guard::run([c] {
    for (const auto& child : c->children)
      if (!is_empty(child)) return false;
    return true;
  });
}

bool modifies_graphics_state(const graphics_object& g) {
  return stack_guard::run([&g] {
    return std::visit(
        [](const auto& n) -> bool {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, path_object>) {
            return n.maybe_clip.has_value();
          } else if constexpr (std::is_same_v<T, compound>) {
            for (const auto& c : n.children)
              if (modifies_graphics_state(c)) return true;
            return false;
          } else if constexpr (std::is_same_v<T, annotated>) {
            return modifies_graphics_state(n.object);
          } else if constexpr (std::is_same_v<T, graphics_state> || std::is_same_v<T, text_state>) {
            return true;
          } else if constexpr (std::is_same_v<T, special_graphics_state>) {
            return !std::holds_alternative<save_graphics_state>(n.op);
          } else if constexpr (std::is_same_v<T, text_object>) {
            for (const auto& op : n.all())
              if (std::holds_alternative<graphics_state>(op) || std::holds_alternative<text_state>(op)) return true;
            return false;
          } else if constexpr (std::is_same_v<T, transparency_group>) {
            return true;
          } else {
            return false;
          }
        },
        g.get().v);
  });
}

bool paints_nothing(const graphics_object& g) {
  return stack_guard::run([&g] {
    return std::visit(
        [](const auto& n) -> bool {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, compound>) {
            for (const auto& c : n.children)
              if (!paints_nothing(c)) return false;
            return true;
          } else if constexpr (std::is_same_v<T, annotated>) {
            return paints_nothing(n.object);
          } else if constexpr (std::is_same_v<T, graphics_state> || std::is_same_v<T, text_state>) {
            return true;
          } else if constexpr (std::is_same_v<T, special_graphics_state>) {
            if (const auto* s = std::get_if<save_graphics_state>(&n.op)) return paints_nothing(s->object);
            return true;
          } else if constexpr (std::is_same_v<T, text_object>) {
            for (const auto& op : n.all())
              if (std::holds_alternative<text_show>(op)) return false;
            return true;
          } else {
            return false;
          }
        },
        g.get().v);
  });
}

graphics_object unwrap_single(const graphics_object& g) {
  graphics_object x = g;
  for (;;) {
    if (const auto* c = x.get_if<compound>()) {
      const graphics_object* only = nullptr;
      int count = 0;
      for (const auto& child : c->children)
        if (!is_empty(child) && ++count == 1) only = &child;
      if (count != 1) return x;
      graphics_object next = *only;
      x = std::move(next);
    } else if (const auto* s = x.get_if<special_graphics_state>()) {
      const auto* save = std::get_if<save_graphics_state>(&s->op);
      if (!save) return x;
      graphics_object next = save->object;
      x = std::move(next);
    } else {
      return x;
    }
  }
}

}  // namespace zelvar::gir
