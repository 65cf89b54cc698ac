/*
 * Picks the object's size from the fit, then shifts it inside the box by the position, resolved on
 * each axis against the free space, box size minus object size. Both forms of position, a pair of
 * components and offsets from named edges, use the same length and percentage arithmetic. The page
 * variant runs this in a frame measured from the box's y and mirrors the vertical offset
 * afterwards.
 */
#include "pack/block/object_fit.h"

#include "pack/block/object_sizing.h"

namespace zelvar::object_fit {
namespace {

namespace bx = css::box;
using object_sizing::concrete_object_size;

// A percentage is of the free space, not of the box: 25 with 80 free gives 20, and with an object
// 40 too large it gives -10.
double resolve(const bx::object_position_length_percent& v, double free) {
  if (const auto* l = std::get_if<bx::object_position_length>(&v)) return l->value;
  if (const auto* p = std::get_if<bx::object_position_percent>(&v)) return p->value * free / 100;
  const auto& pl = std::get<bx::object_position_percent_plus_length>(v);
  return pl.percent * free / 100 + pl.length;
}

double offset(const bx::object_position_component& c, double free) {
  if (std::holds_alternative<bx::object_position_min>(c)) return 0;
  if (std::holds_alternative<bx::object_position_mid>(c)) return 0.5 * free;
  if (std::holds_alternative<bx::object_position_max>(c)) return free;
  return resolve(std::get<bx::object_position_length_percent>(c), free);
}

double edge_offset(bx::object_position_edge e, const bx::object_position_length_percent& v, double free) {
  const double d = resolve(v, free);
  // From the far edge the distance comes off the free space: 10 with 80 free gives 70.
  return e == bx::object_position_edge::edge_min ? d : free - d;
}

}  // namespace

rect fit_object(bx::object_fit fit, const bx::object_position& position, const rect& box,
                std::optional<double> iw, std::optional<double> ih, std::optional<double> ratio) {
  const object_sizing::constraint_rectangle c{box.width, box.height};
  auto own = [&] { return object_sizing::default_sizing({}, {iw, ih}, ratio, {box.width, box.height}); };
  auto contained = [&] {
    return object_sizing::contain_or_cover_size(object_sizing::contain_or_cover::contain, c, ratio);
  };
  concrete_object_size size;
  switch (fit) {
    case bx::object_fit::fill: size = {box.width, box.height}; break;
    case bx::object_fit::contain: size = contained(); break;
    case bx::object_fit::cover:
      size = object_sizing::contain_or_cover_size(object_sizing::contain_or_cover::cover, c, ratio);
      break;
    case bx::object_fit::none: size = own(); break;
    case bx::object_fit::scale_down: {
      const concrete_object_size n = own(), k = contained();
      // Areas decide, and a tie keeps the object's own size. A 200 by 100 object of ratio 2 in a
      // 100 by 100 box is contained at 100 by 50, the smaller area, so that is used.
      size = n.concrete_width * n.concrete_height > k.concrete_width * k.concrete_height ? k : n;
      break;
    }
  }
  const double fx = box.width - size.concrete_width, fy = box.height - size.concrete_height;
  double dx, dy;
  if (const auto* p = std::get_if<bx::object_position_pair>(&position)) {
    dx = offset(p->horizontal, fx);
    dy = offset(p->vertical, fy);
  } else {
    const auto& e = std::get<bx::rel_to_edge<bx::object_position_length_percent>>(position);
    dx = edge_offset(e.horizontal_edge, e.horizontal_offset, fx);
    dy = edge_offset(e.vertical_edge, e.vertical_offset, fy);
  }
  return {box.x + dx, box.y + dy, size.concrete_width, size.concrete_height};
}

rect fit_in_rect(bx::object_fit fit, const bx::object_position& position, const rect& box,
                 std::optional<double> iw, std::optional<double> ih, std::optional<double> ratio) {
  const double bottom = box.y - box.height;
  const rect r = fit_object(fit, position, {box.x, bottom, box.width, box.height}, iw, ih, ratio);
  // Only the offset survives the subtraction. With the top at 700, height 100 and a centred object
  // 40 high, r.y is 630, the offset 30 and the result 670, the object's top edge.
  return {r.x, box.y - (r.y - bottom), r.width, r.height};
}

}  // namespace zelvar::object_fit
