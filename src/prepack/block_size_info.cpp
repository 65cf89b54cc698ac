/*
 * Reads and replaces the two halves of a block's size memo, inline sizes and block size, each
 * stored with its own key. A finder returns nothing when its half is absent or the key differs. A
 * setter builds a new memo from the old one, replacing its own half and carrying the other over,
 * so each half remembers just its latest measurement.
 */
#include "prepack/block_size_info.h"

#include <cmath>

namespace zelvar::block_size_info {
namespace {

// An absent maximum matches only an absent one, never a number. With 100 stored, 100.00005 is a
// hit and 100.001 a miss.
bool max_matches(const std::optional<geom::real>& stored, std::optional<double> wanted) {
  if (!stored || !wanted) return !stored && !wanted;
  return std::fabs(stored->v - *wanted) <= 1e-4;
}

// A memo without any sizes reads as an empty half, so the setters also work on a block that was
// never measured.
bsi_inline inline_part(const block_size_info& m) {
  const auto* s = std::get_if<sizes>(&m);
  return s ? s->bsi_inline : bsi_inline{no_inline_info{}};
}
bsi_block block_part(const block_size_info& m) {
  const auto* s = std::get_if<sizes>(&m);
  return s ? s->bsi_block : bsi_block{no_block_info{}};
}

}  // namespace

std::optional<double> find_block_size(const block_size_info& memo, std::int64_t footnote_counter,
                                      const used_size::used_size& parent_cross_size,
                                      std::optional<double> parent_cross_max) {
  const auto* s = std::get_if<sizes>(&memo);
  if (!s) return std::nullopt;
  const auto* b = std::get_if<block_sizes>(&s->bsi_block);
  if (!b || b->block_footnote_counter != footnote_counter ||
      !used_size::approx_equal(b->block_parent_cross_size, parent_cross_size) ||
      !max_matches(b->block_parent_cross_max, parent_cross_max))
    return std::nullopt;
  return b->content_size.v;
}

block_size_info set_block_size(std::int64_t footnote_counter, const used_size::used_size& parent_cross_size,
                               std::optional<double> parent_cross_max, const block_size_info& old,
                               double content_size) {
  // Stays empty when there is no maximum, which max_matches keeps distinct from a maximum of 0.
  std::optional<geom::real> max;
  if (parent_cross_max) max = *parent_cross_max;
  // The inline half keeps the key it was stored with, so the two halves may carry different
  // footnote counters.
  return sizes{inline_part(old), block_sizes{footnote_counter, parent_cross_size, max, content_size}};
}

std::optional<std::pair<double, double>> find_inline_sizes(const block_size_info& memo,
                                                           std::int64_t footnote_counter,
                                                           const used_size::used_size& parent_cross_size) {
  const auto* s = std::get_if<sizes>(&memo);
  if (!s) return std::nullopt;
  const auto* i = std::get_if<inline_sizes>(&s->bsi_inline);
  // The inline key has no parent maximum, so a change of that maximum alone still finds these
  // sizes.
  if (!i || i->inline_footnote_counter != footnote_counter ||
      !used_size::approx_equal(i->inline_parent_cross_size, parent_cross_size))
    return std::nullopt;
  return std::pair{i->min_content.v, i->max_content.v};
}

block_size_info set_inline_sizes(std::int64_t footnote_counter, const used_size::used_size& parent_cross_size,
                                 const block_size_info& old, double min_content, double max_content) {
  return sizes{inline_sizes{footnote_counter, parent_cross_size, min_content, max_content}, block_part(old)};
}

}  // namespace zelvar::block_size_info
