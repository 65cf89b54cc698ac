#pragma once
// How the layout input holds what it shares. Every record is immutable and
// compares by its generated equality and order: fields in declaration order,
// alternatives of a variant by their index first.
//
// shared<T>: a value behind a shared pointer, so that copying a block copies
//   pointers, not trees. Equality and order look at identity first, so a
//   value compared with itself never walks its fields; a walk that has run
//   the thread's stack low continues on a fresh stack. Dropping the last
//   handle of a tree frees it with a loop, not with one nested destructor
//   call per level, so a tree of any depth frees in constant stack.
// list_of<T>: a list shared whole.
// opaque<T>: a record of a later stage (layout's computed tables and flex
//   rows, paragraph items, SVG drawings, form-control data) that this library
//   only stores and hands on. T stays incomplete here; the stage that makes
//   the value supplies its order with it, so the order is still structural.
// style_ref: a computed style, in the style library's own order.
//
// Records made here come from the thread's record pool (make_record,
// record_pool.h); one adopted may be another owner's (a style's group record).
#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/stack_guard.h"
#include "css/style/style.h"
#include "prepack/record_pool.h"

// The generated equality and order of a record.
#define ZELVAR_PREPACK_ORDER(T)                         \
  friend bool operator==(const T&, const T&) = default; \
  friend auto operator<=>(const T&, const T&) = default;

namespace zelvar::prepack {

namespace detail {
// Hands the last reference of a value to the thread's release queue; the
// outermost release empties the queue in a loop.
void release_last(std::shared_ptr<const void> p);
}  // namespace detail

template <class T>
class shared {
 public:
  // The default value needs no allocation: it reads as T's default.
  shared() = default;
  shared(T v) : p_(make_record<const T>(std::move(v))) {}
  // A value built in place behind its pointer, so that a large record is
  // never moved into its handle, or a record shared with another owner (a
  // style's group record, shared by the cells of a table); either is freed
  // by its own owner's deleter.
  static shared adopt(std::shared_ptr<const T> p) {
    shared s;
    s.p_ = std::move(p);
    return s;
  }
  shared(const shared&) = default;
  shared(shared&&) noexcept = default;
  // The old value is dropped through the destructor, so that it too frees
  // without nesting; taking the new one first keeps self-assignment whole.
  shared& operator=(const shared& o) {
    std::shared_ptr<const T> next = o.p_;
    shared old(std::move(*this));
    p_ = std::move(next);
    return *this;
  }
  shared& operator=(shared&& o) noexcept {
    std::shared_ptr<const T> next = std::move(o.p_);
    shared old(std::move(*this));
    p_ = std::move(next);
    return *this;
  }
  ~shared() {
    if (p_ && p_.use_count() == 1) detail::release_last(std::move(p_));
  }

  const T& operator*() const { return p_ ? *p_ : fallback(); }
  const T* operator->() const { return &**this; }
  bool same(const shared& o) const { return p_ == o.p_; }

 private:
  static const T& fallback() {
    static const T v{};
    return v;
  }
  std::shared_ptr<const T> p_;
};

// Outside the class, so that records whose defaulted comparisons use them
// can be declared before every T is complete.
template <class T>
bool operator==(const shared<T>& a, const shared<T>& b) {
  if (a.same(b)) return true;
  return stack_guard::run([&] { return *a == *b; });
}
template <class T>
std::weak_ordering operator<=>(const shared<T>& a, const shared<T>& b) {
  if (a.same(b)) return std::weak_ordering::equivalent;
  return stack_guard::run([&] { return std::weak_ordering(std::compare_weak_order_fallback(*a, *b)); });
}

template <class T>
using list_of = shared<std::vector<T>>;

template <class T>
class opaque {
 public:
  using compare_fn = std::weak_ordering (*)(const void*, const void*);

  opaque() = default;
  // Instantiated where T is complete: the maker's order travels with it.
  static opaque make(std::shared_ptr<const T> p) {
    opaque o;
    o.p_ = std::move(p);
    o.cmp_ = [](const void* a, const void* b) {
      return std::weak_ordering(std::compare_weak_order_fallback(*static_cast<const T*>(a),
                                                                 *static_cast<const T*>(b)));
    };
    return o;
  }
  const std::shared_ptr<const T>& ptr() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // An empty handle sorts first.
  friend std::weak_ordering operator<=>(const opaque& a, const opaque& b) {
    if (a.p_ == b.p_) return std::weak_ordering::equivalent;
    if (!a.p_ || !b.p_) return a.p_ ? std::weak_ordering::greater : std::weak_ordering::less;
    return stack_guard::run([&] { return a.cmp_(a.p_.get(), b.p_.get()); });
  }
  friend bool operator==(const opaque& a, const opaque& b) { return (a <=> b) == 0; }

 private:
  std::shared_ptr<const T> p_;
  compare_fn cmp_ = nullptr;
};

class style_ref {
 public:
  style_ref() = default;
  style_ref(css::style::style_ptr s) : s_(std::move(s)) {}
  const css::style::style_ptr& ptr() const { return s_; }
  const css::style::style& operator*() const { return *s_; }
  const css::style::style* operator->() const { return s_.get(); }
  explicit operator bool() const { return s_ != nullptr; }
  // A missing style (a record still being built) sorts first.
  friend bool operator==(const style_ref& a, const style_ref& b) {
    return a.s_ == b.s_ || (a.s_ && b.s_ && css::style::style_equal(a.s_, b.s_));
  }
  friend std::weak_ordering operator<=>(const style_ref& a, const style_ref& b) {
    if (a.s_ == b.s_) return std::weak_ordering::equivalent;
    if (!a.s_ || !b.s_) return a.s_ ? std::weak_ordering::greater : std::weak_ordering::less;
    return css::style::compare_style(a.s_, b.s_);
  }

 private:
  css::style::style_ptr s_;
};

// A rarely set field of a record that every element or line holds one of:
// the record keeps one pointer, and the default value (which reads through
// an empty pointer) takes no allocation. Copies copy the value; equality
// and order are the value's.
template <class T>
class out_of_line {
 public:
  out_of_line() = default;
  template <class U>
    requires std::constructible_from<T, U&&> && (!std::same_as<std::remove_cvref_t<U>, out_of_line>)
  out_of_line(U&& v) {
    T t(std::forward<U>(v));
    if (!(t == T{})) p_ = std::make_unique<T>(std::move(t));
  }
  out_of_line(const out_of_line& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  out_of_line(out_of_line&&) noexcept = default;
  out_of_line& operator=(const out_of_line& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  out_of_line& operator=(out_of_line&&) noexcept = default;

  const T& get() const { return p_ ? *p_ : fallback(); }
  operator const T&() const { return get(); }
  const T* operator->() const { return &get(); }
  // The value to change in place, made (as the default) on first use: a
  // record being built sets only the fields it has.
  T& edit() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }

  friend bool operator==(const out_of_line& a, const out_of_line& b) { return a.get() == b.get(); }
  friend std::weak_ordering operator<=>(const out_of_line& a, const out_of_line& b) {
    return std::weak_ordering(std::compare_weak_order_fallback(a.get(), b.get()));
  }

 private:
  static const T& fallback() {
    static const T v{};
    return v;
  }
  std::unique_ptr<T> p_;
};

}  // namespace zelvar::prepack
