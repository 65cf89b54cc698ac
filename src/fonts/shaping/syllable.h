#pragma once
// Matching combinators for the syllable grammars of the Indic and Khmer
// shapers. A matcher looks at the start of a slice and answers no match or
// a match of some length (possibly 0). Each element of a sequence keeps its
// single longest match and a sequence never goes back to try a shorter
// one; where a grammar needs a choice, the combinator tries the
// alternatives itself and keeps the longer. Every repetition is bounded, so
// matching at one position costs a bounded amount of work whatever follows.
//
// The combinators are small templates over the matchers' closures: the
// grammars are built once per cutting call and inlined into it.
#include <cstddef>
#include <optional>
#include <span>

namespace zelvar::glyphery::syllable {

// No match orders below every match, and matches by length.
using match = std::optional<size_t>;
inline bool longer(match a, match b) { return a && (!b || *a > *b); }

template <class T, class P>
auto one(P p) {
  return [p](std::span<const T> s) -> match {
    if (!s.empty() && p(s[0])) return 1;
    return std::nullopt;
  };
}

template <class M>
auto optional(M m) {
  return [m](auto s) -> match {
    match r = m(s);
    return r ? r : match(0);
  };
}

template <class A, class B>
auto seq(A a, B b) {
  return [a, b](auto s) -> match {
    match ra = a(s);
    if (!ra) return std::nullopt;
    match rb = b(s.subspan(*ra));
    if (!rb) return std::nullopt;
    return *ra + *rb;
  };
}

template <class A, class B, class... R>
auto seq(A a, B b, R... rest) {
  return seq(a, seq(b, rest...));
}

// The longer of the two; b's on a tie.
template <class A, class B>
auto either(A a, B b) {
  return [a, b](auto s) -> match {
    match ra = a(s), rb = b(s);
    return longer(ra, rb) ? ra : rb;
  };
}

// A leading optional element that is an alternative: with it when that is
// at least as long.
template <class A, class B>
auto optional_prefix(A a, B b) {
  return either(b, seq(a, b));
}

template <class M>
auto repeat_upto(size_t n, M m) {
  return [n, m](auto s) -> match {
    size_t total = 0;
    for (size_t k = 0; k < n; ++k) {
      match r = m(s.subspan(total));
      if (!r) break;
      total += *r;
    }
    return total;
  };
}

// m{0,n} r: the result for the largest count of m after which r matches.
template <class M, class R>
auto repeat_then(size_t n, M m, R r) {
  return [n, m, r](auto s) -> match {
    match best;
    size_t pos = 0;
    for (size_t k = 0;; ++k) {
      if (match rr = r(s.subspan(pos))) best = pos + *rr;
      if (k == n) break;
      match rm = m(s.subspan(pos));
      if (!rm) break;
      pos += *rm;
    }
    return best;
  };
}

template <class M>
auto nonempty(M m) {
  return [m](auto s) -> match {
    match r = m(s);
    if (r && *r > 0) return r;
    return std::nullopt;
  };
}

}  // namespace zelvar::glyphery::syllable
