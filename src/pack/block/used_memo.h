#pragma once
// Canonical used styles derived from another by a few numbers, remembered
// per thread. The width and height rules turn one used style into the next
// several times per block (margins and width, then vertical margins and
// height, then the height limits), and every step ends in a
// canonicalisation that compares whole records down an ordered table; most
// blocks repeat a step some sibling or cousin took before, so the answer is
// looked up by the record's identity and the numbers instead.
//
// A step's answer must depend on nothing but the record's value and the
// numbers given. An entry holds its record, so the address it is found by
// cannot be reused while it stands; the memo empties with the canonical
// tables its answers come from, and starts over past a bound. Numbers match
// by their bits: -0 and 0, or two NaNs, are different keys, never a wrong
// hit.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "prepack/used_style.h"

namespace zelvar::pack::used_memo {

// The derivations remembered; each names its own entries.
enum class step : std::uint8_t {
  width_and_margins,           // horizontal margins and the used width
  vertical_margins_and_height,  // vertical margins and the used height
  height_limits,               // the used min-height and max-height
  horizontal_absolute,         // offsets, margins and width of an absolute box
  vertical_absolute,           // offsets, margins and height of an absolute box
};

using number = std::optional<double>;

// The remembered answer of `s` from `from` and `numbers` (at most six), if
// any.
const used_style::used_style_ptr* find(step s, const used_style::used_style_ptr& from,
                                       std::initializer_list<number> numbers);
// Remembers `answer` (canonical) and returns it.
const used_style::used_style_ptr& remember(step s, const used_style::used_style_ptr& from,
                                           std::initializer_list<number> numbers, used_style::used_style_ptr answer);

// The answer of `s`, made by `make` when it is not remembered yet.
template <class Make>
used_style::used_style_ptr derived(step s, const used_style::used_style_ptr& from,
                                   std::initializer_list<number> numbers, Make&& make) {
  if (const used_style::used_style_ptr* hit = find(s, from, numbers)) return *hit;
  return remember(s, from, numbers, std::forward<Make>(make)());
}

}  // namespace zelvar::pack::used_memo
