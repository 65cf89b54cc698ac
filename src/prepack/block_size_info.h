#pragma once
// The memo of measured sizes a block carries. Layout measures a block only
// when the lookup misses, then keeps a copy of the block with the new memo,
// so a second measurement under the same key is answered from the memo. A
// lookup matches only the exact footnote counter and parent cross sizes
// within 0.0001; nothing else about the block takes part.
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "geom/real.h"
#include "prepack/used_size.h"

namespace zelvar::block_size_info {

struct no_inline_info {
  friend auto operator<=>(const no_inline_info&, const no_inline_info&) = default;
};
struct inline_sizes {
  std::int64_t inline_footnote_counter = 0;
  used_size::used_size inline_parent_cross_size{};
  geom::real min_content{};
  geom::real max_content{};
  friend auto operator<=>(const inline_sizes&, const inline_sizes&) = default;
  friend bool operator==(const inline_sizes&, const inline_sizes&) = default;
};
using bsi_inline = std::variant<no_inline_info, inline_sizes>;

struct no_block_info {
  friend auto operator<=>(const no_block_info&, const no_block_info&) = default;
};
struct block_sizes {
  std::int64_t block_footnote_counter = 0;
  used_size::used_size block_parent_cross_size{};
  std::optional<geom::real> block_parent_cross_max{};
  geom::real content_size{};
  friend auto operator<=>(const block_sizes&, const block_sizes&) = default;
  friend bool operator==(const block_sizes&, const block_sizes&) = default;
};
using bsi_block = std::variant<no_block_info, block_sizes>;

struct no_info {
  friend auto operator<=>(const no_info&, const no_info&) = default;
};
struct sizes {
  block_size_info::bsi_inline bsi_inline{};
  block_size_info::bsi_block bsi_block{};
  friend auto operator<=>(const sizes&, const sizes&) = default;
  friend bool operator==(const sizes&, const sizes&) = default;
};
using block_size_info = std::variant<no_info, sizes>;

std::optional<double> find_block_size(const block_size_info& memo, std::int64_t footnote_counter,
                                      const used_size::used_size& parent_cross_size,
                                      std::optional<double> parent_cross_max);
block_size_info set_block_size(std::int64_t footnote_counter, const used_size::used_size& parent_cross_size,
                               std::optional<double> parent_cross_max, const block_size_info& old,
                               double content_size);
// min-content and max-content.
std::optional<std::pair<double, double>> find_inline_sizes(const block_size_info& memo,
                                                           std::int64_t footnote_counter,
                                                           const used_size::used_size& parent_cross_size);
block_size_info set_inline_sizes(std::int64_t footnote_counter, const used_size::used_size& parent_cross_size,
                                 const block_size_info& old, double min_content, double max_content);

}  // namespace zelvar::block_size_info
