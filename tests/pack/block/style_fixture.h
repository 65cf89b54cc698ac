/*
 * Builds styles for the tests by copying and changing. styled copies the style itself, but the
 * copy still points to the same property groups as its source. The other helpers therefore copy a
 * group, change the copy and put it in the style, so they are meant to be called on the style that
 * styled hands to its callback.
 */
#pragma once
// Computed styles for the block layout tests: the initial style with a few
// fields changed, written straight into copies of the groups.
#include <memory>
#include <utility>

#include "css/style/style.h"

namespace zelvar::pack::test {

template <class F>
css::style::style_ptr styled(F&& change, const css::style::style_ptr& from = css::style::initial_style()) {
  auto s = std::make_shared<css::style::style>(*from);
  change(*s);
  return s;
}

template <class F>
void change_uninh(css::style::style& s, F&& change) {
  auto g = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
  change(*g);
  s.misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(g));
}

template <class F>
void change_inh(css::style::style& s, F&& change) {
  auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
  change(*g);
  s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
}

// This group sits inside another one, so both levels are copied, the outer one through
// change_uninh.
template <class F>
void change_multicol(css::style::style& s, F&& change) {
  change_uninh(s, [&](css::style::misc_uninh_props& u) {
    auto g = std::make_shared<css::style::multicol_uninh_props>(*u.mu_multicol_uninh_props);
    change(*g);
    u.mu_multicol_uninh_props = std::shared_ptr<const css::style::multicol_uninh_props>(std::move(g));
  });
}

// Equal widths on all four borders.
inline void set_border_widths(css::style::style& s, double w) {
  // Only the widths are written; line styles, colours and radii stay as the style had them.
  auto b = std::make_shared<css::box::borders>(*s.borders);
  b->borders_border_top_width.value = b->borders_border_right_width.value = w;
  b->borders_border_bottom_width.value = b->borders_border_left_width.value = w;
  s.borders = std::shared_ptr<const css::box::borders>(std::move(b));
}

}  // namespace zelvar::pack::test
