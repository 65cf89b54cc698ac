#include "css/props/transform.h"

#include <vector>

namespace zelvar::css::transform {

double resolve_translation(const box::translation_value& v, double reference) {
  return std::visit(
      [&](const auto& t) -> double {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, box::translation_percent>) return t.value * reference / 100;
        else if constexpr (std::is_same_v<T, box::translation_length>) return t.value;
        else return t.percent * reference / 100 + t.length;
      },
      v);
}

matrix::matrix function_matrix(const box::transform_function& f, double w, double h) {
  if (const auto* m = std::get_if<box::transform_matrix>(&f)) {
    const matrix::matrix& c = m->value;
    return matrix::matrix{c.a, -c.b, -c.c, c.d, c.tx, -c.ty};
  }
  const auto& t = std::get<box::transform_translate>(f);
  return matrix::translate(resolve_translation(t.horizontal, w), -resolve_translation(t.vertical, h));
}

std::optional<matrix::matrix> transform_matrix(const box::transform& t, const box::transform_origin& origin,
                                               double x, double y, double w, double h) {
  const auto* list = std::get_if<box::function_list<box::transform_function>>(&t);
  if (list == nullptr) return std::nullopt;
  const double ox = x + resolve_translation(origin.horizontal, w);
  const double oy = y - resolve_translation(origin.vertical, h);
  std::vector<matrix::matrix> steps;
  steps.reserve(list->functions.size() + 2);
  steps.push_back(matrix::translate(-ox, -oy));
  for (auto it = list->functions.rbegin(); it != list->functions.rend(); ++it) steps.push_back(function_matrix(*it, w, h));
  steps.push_back(matrix::translate(ox, oy));
  return matrix::multiply_list(steps);
}

}  // namespace zelvar::css::transform
