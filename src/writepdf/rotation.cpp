/*
 * Maps points, rectangles, links and tooltips from the unrotated page body onto the turned page. W
 * and H are the edges of the box after the turn: for a quarter turn the body's x runs along H and
 * its y along W. Points, links, rectangles and matrices each spell out the same mapping in their
 * own form, so a change to one has to be made in the others too. Rotations are handled as counts
 * of clockwise quarter turns.
 */
#include "writepdf/rotation.h"

namespace zelvar::writepdf::rotation {

namespace {

annot_common::annot_point rotate_point(annot_rotation r, double W, double H, annot_common::annot_point p) {
  switch (r) {
    case annot_rotation::annot_rotate_0: return p;
    // With H = 300 the body's lower left corner (0, 0) goes to (0, 300), the upper left, as a
    // clockwise turn requires.
    case annot_rotation::annot_rotate_90_cw: return {p.y, H - p.x};
    case annot_rotation::annot_rotate_180: return {W - p.x, H - p.y};
    case annot_rotation::annot_rotate_270_cw: return {W - p.y, p.x};
  }
  return p;
}

}  // namespace

// Keeping the two low bits gives 0 to 3 for any input, and the cast relies on both enums numbering
// the turns alike.
annot_rotation rotation_of(pack::zelvar_rotate_body r) { return static_cast<annot_rotation>(static_cast<int>(r) & 3); }

// link_pos is the upper left corner, with the size reaching right and down, so each case finds the
// corner that is upper left after the turn. With H = 300, a 50 by 20 link at (10, 100) turned by
// 90 degrees lands at (80, 290) and measures 20 by 50.
links::link rotate_link(annot_rotation r, const pack::areas::area& media_box, const links::link& link) {
  if (link.anchor == links::link_anchor_location::link_anchor_margin_box || r == annot_rotation::annot_rotate_0)
    return link;
  const double W = media_box.right, H = media_box.top;
  const double x = link.link_pos.x, y = link.link_pos.y, w = link.link_size.w, h = link.link_size.h;
  links::link out = link;
  switch (r) {
    case annot_rotation::annot_rotate_90_cw: out.link_pos = {y - h, H - x}, out.link_size = {h, w}; break;
    case annot_rotation::annot_rotate_180: out.link_pos = {W - x - w, H - y + h}; break;
    case annot_rotation::annot_rotate_270_cw: out.link_pos = {W - y, x + w}, out.link_size = {h, w}; break;
    case annot_rotation::annot_rotate_0: break;
  }
  if (out.link_quad_ccw)
    for (auto& p : *out.link_quad_ccw) p = rotate_point(r, W, H, p);  // a turn keeps the corners counter-clockwise
  out.anchor = links::link_anchor_location::link_anchor_page_body;
  return out;
}

flt_rect::flt_rect rotate_rect(annot_rotation r, const pack::areas::area& media_box, const flt_rect::flt_rect& rect) {
  const double W = media_box.right, H = media_box.top;
  const double x0 = rect.x_min, y0 = rect.y_min, x1 = rect.x_max, y1 = rect.y_max;
  switch (r) {
    // A turn exchanges which edges are the smaller ones, so they are reordered to keep minimum
    // before maximum. With H = 300, the rectangle 10, 20, 60, 40 becomes 20, 240, 40, 290.
    case annot_rotation::annot_rotate_90_cw: return {y0, H - x1, y1, H - x0};
    case annot_rotation::annot_rotate_180: return {W - x1, H - y1, W - x0, H - y0};
    case annot_rotation::annot_rotate_270_cw: return {W - y1, x0, W - y0, x1};
    case annot_rotation::annot_rotate_0: break;
  }
  return rect;
}

links::tooltip_info rotate_tooltip(annot_rotation r, const pack::areas::area& media_box,
                                   const links::tooltip_info& tooltip) {
  if (tooltip.anchor == links::link_anchor_location::link_anchor_margin_box) return tooltip;
  links::tooltip_info out = tooltip;
  for (auto& piece : out.hover_rect_pieces) piece = rotate_rect(r, media_box, piece);
  out.anchor = links::link_anchor_location::link_anchor_page_body;
  return out;
}

std::optional<matrix::matrix> rotation_matrix_opt(annot_rotation r, const util::size& size) {
  const double W = size.w, H = size.h;
  switch (r) {
    case annot_rotation::annot_rotate_0: return std::nullopt;
    // In PDF order the six numbers give x' = y and y' = H - x, the same mapping as rotate_point.
    // The size is therefore the one after the turn.
    case annot_rotation::annot_rotate_90_cw: return matrix::matrix{0, -1, 1, 0, 0, H};
    case annot_rotation::annot_rotate_180: return matrix::matrix{-1, 0, 0, -1, W, H};
    case annot_rotation::annot_rotate_270_cw: return matrix::matrix{0, 1, -1, 0, W, 0};
  }
  return std::nullopt;
}

matrix::matrix rotation_matrix(annot_rotation r, const util::size& size) {
  return rotation_matrix_opt(r, size).value_or(matrix::matrix{});
}

util::size rotated_size(annot_rotation r, const util::size& size) {
  if (r == annot_rotation::annot_rotate_90_cw || r == annot_rotation::annot_rotate_270_cw) return {size.h, size.w};
  return size;
}

int mk_rotation_degrees(annot_rotation r) {
  // Indexed by clockwise quarter turns; one turn clockwise equals 270 degrees counter-clockwise.
  static constexpr int degrees[4] = {0, 270, 180, 90};
  return degrees[annot_common::annot_rotation_quarter_turns(r)];
}

annot_rotation add_rotations(annot_rotation first, annot_rotation second) {
  // Full turns drop out: 270 and 180 degrees are 3 + 2 = 5 quarter turns, which leaves 1, or 90
  // degrees.
  return static_cast<annot_rotation>(
      (annot_common::annot_rotation_quarter_turns(first) + annot_common::annot_rotation_quarter_turns(second)) % 4);
}

}  // namespace zelvar::writepdf::rotation
