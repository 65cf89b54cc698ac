/*
 * Records links and tooltip pieces in ordered maps as they are written; recording the same key
 * again replaces the earlier entry.
 */
#include "writepdf/annots.h"

#include <algorithm>

namespace zelvar::writepdf::annots {

annot_infos empty_annot_infos() { return {}; }

void add_link(const links::link_id& id, const annot_info_have_ptkey& info, annot_infos& infos) {
  infos.links.insert_or_assign(id, info);
}

void add_tooltip(const links::tooltip_id& id, std::int64_t piece, const annot_info& info, annot_infos& infos) {
  infos.tooltips.insert_or_assign(tooltip_rect{id, piece}, info);
}

std::vector<pdf::ref> tooltip_field_refs(const annot_infos& infos) {
  std::vector<pdf::ref> refs;
  refs.reserve(infos.tooltips.size());
  for (const auto& [key, info] : infos.tooltips) refs.push_back(info.obj);
  // The map runs by tooltip id and piece, which need not match the order of the references, hence
  // the sort.
  std::sort(refs.begin(), refs.end());
  return refs;
}

}  // namespace zelvar::writepdf::annots
