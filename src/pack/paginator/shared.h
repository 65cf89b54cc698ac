#pragma once
// How the paginator's records hold what they share. Every record is
// immutable and compares by its generated equality and order (the defaulted
// operators over its declaration, the one field list of the type), floats in
// the total order of geom::real.
//
// shared<T>: a value behind a shared pointer, so that copying a record copies
//   pointers, not trees. Equality and order look at identity first: a value
//   compared with itself never walks its fields.
// held<T>: a record of a stage that is not built yet (box preparation's
//   blocks and element origins, used styles, font metrics, prepared SVG and
//   form-control data). The paginator stores and hands them on whole; until
//   their own equality and order exist, they compare by identity, which
//   agrees with equality for values that are made once and then shared.
// style_ref: a computed style, in the style library's own order.
#include <compare>
#include <memory>
#include <utility>
#include <vector>

#include "css/style/style.h"

// The generated equality and order of a record: its fields in declaration
// order, alternatives of a variant by their index first.
#define ZELVAR_PACK_ORDER(T)                          \
  friend bool operator==(const T&, const T&) = default; \
  friend auto operator<=>(const T&, const T&) = default;

namespace zelvar::pack {

template <class T>
class shared {
 public:
  // The default value needs no allocation: it reads as T's default. (Made
  // on first read, not at construction, since a content's default holds a
  // default content.)
  shared() = default;
  shared(T v) : p_(std::make_shared<const T>(std::move(v))) {}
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

// Templates outside the class, so that records whose defaulted comparisons
// use them can be compared before every instantiation is complete.
template <class T>
bool operator==(const shared<T>& a, const shared<T>& b) {
  return a.same(b) || *a == *b;
}
template <class T>
std::weak_ordering operator<=>(const shared<T>& a, const shared<T>& b) {
  if (a.same(b)) return std::weak_ordering::equivalent;
  return std::compare_weak_order_fallback(*a, *b);
}

// A list of the paginator's records, shared whole.
template <class T>
using list_of = shared<std::vector<T>>;

template <class T>
class held {
 public:
  held() = default;
  explicit held(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  const std::shared_ptr<const T>& ptr() const { return p_; }

 private:
  std::shared_ptr<const T> p_;
};

template <class T>
bool operator==(const held<T>& a, const held<T>& b) {
  return a.ptr() == b.ptr();
}
template <class T>
std::strong_ordering operator<=>(const held<T>& a, const held<T>& b) {
  return std::compare_three_way{}(a.ptr().get(), b.ptr().get());
}

class style_ref {
 public:
  style_ref() = default;
  style_ref(css::style::style_ptr s) : s_(std::move(s)) {}
  const css::style::style_ptr& ptr() const { return s_; }
  const css::style::style& operator*() const { return *s_; }
  const css::style::style* operator->() const { return s_.get(); }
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

}  // namespace zelvar::pack
