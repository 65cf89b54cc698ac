/*
 * Makes a bare page from a width and a height, and defines the comparisons of page records that
 * cannot be defaulted in the header because they need complete types or a hand-written order.
 */
#include "pack/paginator/pack.h"

#include "pack/paginator/box.h"
#include "prepack/bg.h"

namespace zelvar::pack {

packed_page plain_page(double width, double height) {
  // The fields run top, bottom, left, right: a width of 595 and a height of 842 give top 842,
  // bottom 0, left 0 and right 595.
  const areas::area box{height, 0, 0, width};
  packed_page p;
  p.paper_areas.pa_real_media_box = p.paper_areas.pa_real_bleed_box = p.paper_areas.pa_real_trim_box = box;
  return p;
}

// Here the box tree and the background layers are complete.
bool operator==(const body_box&, const body_box&) = default;
std::partial_ordering operator<=>(const body_box&, const body_box&) = default;
bool operator==(const margin_box&, const margin_box&) = default;
std::partial_ordering operator<=>(const margin_box&, const margin_box&) = default;
bool operator==(const packed_page&, const packed_page&) = default;
std::partial_ordering operator<=>(const packed_page&, const packed_page&) = default;

// Positions and sizes have no order of their own: theirs is that of their
// coordinates in turn.
std::weak_ordering operator<=>(const link0& a, const link0& b) {
  // The first field that differs decides. Equality is defaulted, so a field added to link0 joins
  // it automatically but must be added here by hand, or two unequal links would compare as
  // equivalent.
  if (auto c = a.link0_id <=> b.link0_id; c != 0) return c;
  if (auto c = std::compare_weak_order_fallback(a.link0_name, b.link0_name); c != 0) return c;
  if (auto c = std::compare_weak_order_fallback(a.link0_type, b.link0_type); c != 0) return c;
  if (auto c = a.link0_altdesc <=> b.link0_altdesc; c != 0) return c;
  if (auto c = a.link0_anchor_location <=> b.link0_anchor_location; c != 0) return c;
  if (auto c = util::compare_pos(a.link0_pos, b.link0_pos); c != 0) return c;
  if (auto c = util::compare_size(a.link0_size, b.link0_size); c != 0) return c;
  if (auto c = std::compare_weak_order_fallback(a.link0_quad_ccw, b.link0_quad_ccw); c != 0) return c;
  return std::compare_weak_order_fallback(a.link0_origin, b.link0_origin);
}

}  // namespace zelvar::pack
