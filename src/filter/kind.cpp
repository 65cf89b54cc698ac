/*
 * Scans a filter's entries in order and stops at the first one that settles the question.
 * Gathering functions is all or nothing: one unsuitable entry discards what was collected so far.
 */
#include "filter/kind.h"

#include "base/abort.h"

namespace zelvar::filter {

namespace fp = css::filter_props;

bool has_user_space_filter_element(const filter_kind& k) {
  const auto* r = std::get_if<resolved>(&k);
  if (!r) return false;
  for (const auto& f : r->list)
    if (std::holds_alternative<filter_element_ref>(f)) abort::abort("SVG filter effects are not built yet");
  return false;
}

namespace {
bool moves_pixels(const fp::filter_func& f) {
  if (const auto* b = std::get_if<fp::blur>(&f)) return b->radius != 0;
  if (const auto* d = std::get_if<fp::drop_shadow>(&f)) return d->dx != 0 || d->dy != 0 || d->blur_radius != 0;
  return false;
}
}  // namespace

// An empty list gives an empty filter, not nullopt: nothing in it stands in the way.
std::optional<direct_image_filter> as_direct_image_filter(const std::vector<resolved_filter>& list) {
  direct_image_filter out;
  for (const auto& f : list) {
    const auto* funcs = std::get_if<filter_funcs>(&f);
    if (!funcs) return std::nullopt;
    for (const auto& fn : funcs->funcs) {
      if (moves_pixels(fn)) return std::nullopt;
      out.funcs.push_back(fn);
    }
  }
  return out;
}

}  // namespace zelvar::filter
