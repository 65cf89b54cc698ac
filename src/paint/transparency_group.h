#pragma once
// The transparency-group table of one content stream. The content-stream
// writer registers every group it meets (and every soft-mask group, ahead of
// the group it masks) under a fresh name, with the content state at the
// place of use; the stream's owner writes the recorded groups as form
// XObjects once the stream is finished. Names are unique within one table
// only: every stream numbers its groups TG1, TG2, ... again. Equal groups
// are not shared, because each occurrence carries its own state.
//
// Writing a group writes its own content stream, which may record further
// groups of its own; those are written right after it, each as its own
// XObject, however deep the nesting.
//
// A table belongs to the one stream being written; no locks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/gir_bbox.h"
#include "gir/gir.h"
#include "pdf/content.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}
namespace zelvar::icc_cache {
struct icc_cache;
}
namespace zelvar::writepdf::device_colors {
struct device_colors;
}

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

// What writing groups needs of the document.
struct group_settings {
  const log::log& g;
  const resource::loader::loader& l;
  bool compress = true;
  const device_colors::device_colors& dc;
  const icc_cache::icc_cache& icc;
  const colorconv::colorconv* conversion = nullptr;  // none: colours are written as they are
};

// Writes every group of the table, in name order (string order: TG10
// before TG2), each at a fresh reference. Answers the (name, reference)
// pairs for the caller's XObject resources, in reverse name order. Groups
// without a bounding box of their own get `default_bbox`; the groups nested
// in one get its box. With a structure tree each group gets a parent-tree
// key, and its marked-content ids an entry under it when it assigned any.
std::vector<std::pair<std::string, pdf::ref>> write_used_groups(const group_settings& s,
                                                                const gir_bbox::corners& default_bbox,
                                                                std::optional<pdf::ref> page,
                                                                const transparency_groups& t,
                                                                colorspace::colorspace_map& m, pdf::pdf_writer& w);

// The two halves of write_used_groups, for a stream whose groups may only
// be written once the stream itself is ended: references for every group in
// name order, then the groups at those references.
std::vector<std::pair<std::string, pdf::ref>> reserve_all(const transparency_groups& t, pdf::pdf_writer& w);
void write_reserved(const group_settings& s, const gir_bbox::corners& default_bbox, std::optional<pdf::ref> page,
                    const std::vector<std::pair<std::string, pdf::ref>>& refs, const transparency_groups& t,
                    colorspace::colorspace_map& m, pdf::pdf_writer& w);

// One group at the reference given.
void write_transparency_group(const group_settings& s, const gir_bbox::corners& default_bbox,
                              std::optional<pdf::ref> page, pdf::ref r, const group_info& info,
                              colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::transparency_group
