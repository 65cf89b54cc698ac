#pragma once
// The children of a span box of a line being set, which the span shares
// with its copies: they are read where they lie, and changed on a copy of
// the list (of their pointers) that the span then takes in their place.
#include <type_traits>
#include <utility>
#include <vector>

#include "pack/paginator/box.h"

namespace zelvar::pack::span_kids {

inline const std::vector<proto_spanbox>& kids(const proto_spanbox_alt::proto_spanbox& s) { return *s.children; }

// Runs `change` on a copy of the span's children, which the span then
// keeps, and gives what `change` gave.
template <class F>
decltype(auto) with_kids(proto_spanbox_alt::proto_spanbox& s, F change) {
  std::vector<proto_spanbox> k = *s.children;
  if constexpr (std::is_void_v<std::invoke_result_t<F&, std::vector<proto_spanbox>&>>) {
    change(k);
    s.children = proto_spanboxes(std::move(k));
  } else {
    auto result = change(k);
    s.children = proto_spanboxes(std::move(k));
    return result;
  }
}

}  // namespace zelvar::pack::span_kids
