#pragma once
// The annotations of a document that must be found again after the pages
// are written: links and tooltip pieces, with the page that carries them,
// their own number and their parent-tree key. The record is threaded through
// the pages; the structure tree writer and the AcroForm dictionary read it.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "pdf/writer.h"
#include "prepack/links.h"

namespace zelvar::writepdf::annots {

struct annot_info {
  pdf::ref pg;
  pdf::ref obj;
  std::optional<pdf::parent_tree_key> ptkey;
  friend auto operator<=>(const annot_info&, const annot_info&) = default;
};
// Links are recorded only with a key.
struct annot_info_have_ptkey {
  pdf::ref pg;
  pdf::ref obj;
  pdf::parent_tree_key ptkey = 0;
  friend auto operator<=>(const annot_info_have_ptkey&, const annot_info_have_ptkey&) = default;
};
// Each hover-rectangle piece of a tooltip is its own annotation.
struct tooltip_rect {
  links::tooltip_id id;
  std::int64_t piece = 0;
  friend auto operator<=>(const tooltip_rect&, const tooltip_rect&) = default;
};

struct annot_infos {
  std::map<links::link_id, annot_info_have_ptkey> links;
  std::map<tooltip_rect, annot_info> tooltips;
};

annot_infos empty_annot_infos();
// Insert or replace.
void add_link(const links::link_id& id, const annot_info_have_ptkey& info, annot_infos& infos);
void add_tooltip(const links::tooltip_id& id, std::int64_t piece, const annot_info& info, annot_infos& infos);
// Every tooltip annotation, by ascending object number.
std::vector<pdf::ref> tooltip_field_refs(const annot_infos& infos);

}  // namespace zelvar::writepdf::annots
