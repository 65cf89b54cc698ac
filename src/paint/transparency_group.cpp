#include "paint/transparency_group.h"

#include "base/abort.h"

namespace zelvar::writepdf::transparency_group {

transparency_groups new_transparency_groups(std::string name_space) {
  transparency_groups t;
  t.name_space = std::move(name_space);
  return t;
}

bool no_groups(const transparency_groups& t) { return t.groups.empty(); }

std::string register_group(const gir::transparency_group_xobject& group,
                           std::optional<pdf::content::soft_mask_from_group_subtype> subtype,
                           const pdf::content::gs& state, transparency_groups& t) {
  std::string name = t.name_space + std::to_string(t.counter + 1);
  if (!t.groups.emplace(name, group_info{group, state, subtype}).second)
    abort::abort("register_group: duplicate group name " + name);
  ++t.counter;
  return name;
}

}  // namespace zelvar::writepdf::transparency_group
