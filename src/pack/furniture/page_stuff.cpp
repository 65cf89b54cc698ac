#include "pack/furniture/page_stuff.h"

#include <variant>

namespace zelvar::pack::page_stuff {

bool link_target_allowed(const allow_named_action& allow, const links::link_target& target) {
  const auto* ext = std::get_if<links::external>(&target);
  if (!ext) return true;
  const auto* action = std::get_if<resource::locator::pdf_named_action>(&ext->locator.locator_url);
  return !action || (allow && allow(action->name));
}

std::optional<links::link> resolve_link(const resource::loader::loader& loader,
                                        const prepack::targets::target_page_nums& targets,
                                        const allow_named_action& allow, const link0& l) {
  const auto* named = std::get_if<prepack::link_name_alt::link_locator>(&l.link0_name);
  if (!named) return std::nullopt;
  const auto target = prepack::targets::resolve_link_target(loader, targets, named->locator);
  if (!target || !link_target_allowed(allow, *target)) return std::nullopt;
  return links::link{l.link0_id,           *target,          l.link0_type,  l.link0_altdesc,
                     l.link0_anchor_location, l.link0_pos, l.link0_size, l.link0_quad_ccw};
}

}  // namespace zelvar::pack::page_stuff
