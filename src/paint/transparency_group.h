#pragma once
// The transparency-group table of one content stream. The content-stream
// writer registers every group it meets (and every soft-mask group, ahead of
// the group it masks) under a fresh name, with the content state at the
// place of use; the stream's owner writes the recorded groups as form
// XObjects once the stream is finished. Names are unique within one table
// only: every stream numbers its groups TG1, TG2, ... again. Equal groups
// are not shared, because each occurrence carries its own state.
//
// A table belongs to the one stream being written; no locks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "gir/gir.h"
#include "pdf/content.h"

namespace zelvar::writepdf::transparency_group {

struct group_info {
  gir::transparency_group_xobject group;
  pdf::content::gs state;  // the content state where the group is used
  std::optional<pdf::content::soft_mask_from_group_subtype> subtype;  // present for soft masks
};

struct transparency_groups {
  std::map<std::string, group_info> groups;  // by name, in string order
  std::string name_space = "TG";
  std::int64_t counter = 0;
};

transparency_groups new_transparency_groups(std::string name_space = "TG");
bool no_groups(const transparency_groups& t);
// The new name: the namespace and counter + 1.
std::string register_group(const gir::transparency_group_xobject& group,
                           std::optional<pdf::content::soft_mask_from_group_subtype> subtype,
                           const pdf::content::gs& state, transparency_groups& t);

}  // namespace zelvar::writepdf::transparency_group
