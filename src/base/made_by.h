#pragma once
// A value made where it is to stay. Handed to a container's or an
// optional's emplace, made_by is converted right in the new element by the
// function it holds, so the result is built in place: nothing is made
// first and moved in after. That matters for values that are dear to move,
// or whose default state must not be made at all.
//
//   v.emplace_back(made_by{[&] { return make_point(...); }});
#include <type_traits>

namespace zelvar::made {

template <class F>
struct made_by {
  F make;
  operator std::invoke_result_t<F&>() { return make(); }  // NOLINT: converts implicitly by design
};
template <class F>
made_by(F) -> made_by<F>;

}  // namespace zelvar::made
