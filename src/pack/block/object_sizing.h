#pragma once
// The default sizing of replaced objects (images, SVG, background images):
// what the style asks for, what the object knows of itself and a default
// size combine into one concrete size. A ratio of 0 is an object with no
// height: it sizes to 0 rather than dividing by it.
#include <optional>

namespace zelvar::object_sizing {

struct specified_size {
  std::optional<double> specified_width, specified_height;
};
struct intrinsic_size {
  std::optional<double> intrinsic_width, intrinsic_height;
};
using intrinsic_ratio = std::optional<double>;  // width / height
struct default_object_size {
  double default_width = 0, default_height = 0;
};
struct constraint_rectangle {
  double constraint_rect_width = 0, constraint_rect_height = 0;
};
enum class contain_or_cover { contain, cover };
struct concrete_object_size {
  double concrete_width = 0, concrete_height = 0;
  friend bool operator==(const concrete_object_size&, const concrete_object_size&) = default;
};

concrete_object_size default_sizing(const specified_size& s, const intrinsic_size& i, intrinsic_ratio r,
                                    const default_object_size& d);
concrete_object_size contain_or_cover_size(contain_or_cover fit, const constraint_rectangle& c, intrinsic_ratio r);

}  // namespace zelvar::object_sizing
