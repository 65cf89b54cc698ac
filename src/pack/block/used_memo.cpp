/*
 * Looks up derived used styles by the source record's address, the step and the exact bits of the
 * numbers. Both find and remember build their key through key_of, so they must be given the same
 * numbers in the same order. The entries live in a keyed memo bounded at 65536.
 */
#include "pack/block/used_memo.h"

#include <array>
#include <bit>
#include <cstddef>

#include "base/abort.h"
#include "base/canon.h"
#include "pack/block/keyed_memo.h"

namespace zelvar::pack::used_memo {
namespace {

using used_style::used_style_ptr;

constexpr std::size_t max_numbers = 6;
constexpr std::size_t max_entries = 1 << 16;

struct key {
  const used_style::used_style* from = nullptr;
  step s{};
  std::uint8_t present = 0;  // a bit for each number given
  std::uint8_t count = 0;
  std::array<std::uint64_t, max_numbers> bits{};
  friend bool operator==(const key&, const key&) = default;
};

struct key_hash {
  std::size_t operator()(const key& k) const {
    std::size_t h = canon::detail::mix(reinterpret_cast<std::uintptr_t>(k.from),
                                       (std::size_t(k.s) << 16) | (std::size_t(k.present) << 8) | k.count);
    for (std::size_t i = 0; i < k.count; ++i) h = canon::detail::mix(h, k.bits[i]);
    return h;
  }
};

// An absent number leaves its bits zero and its present bit clear, which keeps it apart from a
// given 0.0. The lists {none, 0.0} and {0.0, none} have equal bits, but their present values are 2
// and 1.
key key_of(step s, const used_style_ptr& from, std::initializer_list<number> numbers) {
  if (numbers.size() > max_numbers) abort::abort("used_memo: more numbers than a key holds");
  key k{from.get(), s, 0, static_cast<std::uint8_t>(numbers.size()), {}};
  std::size_t i = 0;
  for (const number& n : numbers) {
    if (n) {
      k.present = static_cast<std::uint8_t>(k.present | (1u << i));
      k.bits[i] = std::bit_cast<std::uint64_t>(*n);
    }
    ++i;
  }
  return k;
}

struct entry {
  used_style_ptr from;  // keeps the key's address from being reused
  used_style_ptr answer;
};
using memo = keyed_memo::keyed_memo<key, entry, key_hash, max_entries>;

}  // namespace

const used_style_ptr* find(step s, const used_style_ptr& from, std::initializer_list<number> numbers) {
  const entry* e = memo::mine().find(key_of(s, from, numbers));
  // The pointer leads into the memo's own entry, so copy the style out before anything else is
  // remembered.
  return e == nullptr ? nullptr : &e->answer;
}

const used_style_ptr& remember(step s, const used_style_ptr& from, std::initializer_list<number> numbers,
                               used_style_ptr answer) {
  entry& e = memo::mine().slot(key_of(s, from, numbers));
  e = {from, std::move(answer)};
  return e.answer;
}

}  // namespace zelvar::pack::used_memo
