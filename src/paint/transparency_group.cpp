/*
 * Collects the transparency groups met while a content stream is written and turns them into form
 * XObjects afterwards. register_group files a group with its state under a new name; reserve_all
 * then gives each name a reference, and write_reserved writes the groups at those references
 * through write_transparency_group. Writing a group fills a fresh table with the groups nested in
 * it, which go through the same two steps, so the recursion ends at a group that registers none.
 * The colour space map and the PDF writer are shared by all levels.
 */
#include "paint/transparency_group.h"

#include <algorithm>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "image/colorconv.h"
#include "pdf/common.h"
#include "paint/writegir.h"
#include "writepdf/resources.h"

namespace zelvar::writepdf::transparency_group {

transparency_groups new_transparency_groups(std::string name_space) {
  transparency_groups t;
  t.name_space = std::move(name_space);
  return t;
}

bool no_groups(const transparency_groups& t) { return t.groups.empty(); }

// The table keeps its own copies of the group and state, so the caller may go on changing its
// state afterwards. The counter moves only after a successful insert: with counter 0 and namespace
// TG the name is TG1, and the counter becomes 1.
std::string register_group(const gir::transparency_group_xobject& group,
                           std::optional<pdf::content::soft_mask_from_group_subtype> subtype,
                           const pdf::content::gs& state, transparency_groups& t) {
  std::string name = t.name_space + std::to_string(t.counter + 1);
  if (!t.groups.emplace(name, group_info{group, state, subtype}).second)
    abort::abort("register_group: duplicate group name " + name);
  ++t.counter;
  return name;
}

namespace {

using gcs = gir::transparency_group_colorspace;

// The blending space of a group, or none for an inherited one (and for a
// built-in profile that could not be had).
std::optional<pdf::color::colorspace> group_space(const group_settings& s, gcs kind, colorspace::colorspace_map& m,
                                                  pdf::pdf_writer& w) {
  // A missing profile reference ends as no space at all, so the group is written without a CS
  // entry instead of failing.
  auto icc = [](std::optional<pdf::ref> r) -> std::optional<pdf::color::colorspace> {
    if (!r) return std::nullopt;
    return pdf::color::icc_based{*r};
  };
  switch (kind) {
    case gcs::transparency_group_colorspace_inherit:
      return std::nullopt;
    case gcs::transparency_group_colorspace_sRGB:
      return icc(colorspace::srgb_colorspace_ref(m, w));
    case gcs::transparency_group_colorspace_linearRGB:
      return icc(colorspace::linear_srgb_colorspace_ref(m, w));
    case gcs::transparency_group_colorspace_for_clippath_mask:
      return pdf::color::device_gray{};
    // Leaves the switch for the code below, the one case that needs a colour conversion; without
    // one it aborts.
    case gcs::transparency_group_colorspace_match_colorconv_target:
      break;
  }
  if (!s.conversion) abort::abort("write_transparency_group: missing colorconv");
  // A destination given by profile reference is written as a device space when the lookup finds
  // one for that reference, and otherwise as an ICC space on the same reference.
  if (const auto* r = std::get_if<colorconv::icc_ref>(&s.conversion->colorconv_dest_profile_ref)) {
    if (auto device = colorspace::device_colorspace_for_output_intent_ref(s.dc, r->ref)) return device;
    return pdf::color::icc_based{r->ref};
  }
  return colorspace::conversion_colorspace(*s.conversion);
}

}  // namespace

std::vector<std::pair<std::string, pdf::ref>> reserve_all(const transparency_groups& t, pdf::pdf_writer& w) {
  std::vector<std::pair<std::string, pdf::ref>> out;
  for (const auto& [name, info] : t.groups) out.emplace_back(name, pdf::new_ref(w));  // the map is in name order
  return out;
}

// The references must come from reserve_all on this same table, because at() throws for a name the
// table lacks.
void write_reserved(const group_settings& s, const gir_bbox::corners& bbox, std::optional<pdf::ref> page,
                    const std::vector<std::pair<std::string, pdf::ref>>& refs, const transparency_groups& t,
                    colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  for (const auto& [name, r] : refs) write_transparency_group(s, bbox, page, r, t.groups.at(name), m, w);
}

std::vector<std::pair<std::string, pdf::ref>> write_used_groups(const group_settings& s,
                                                                const gir_bbox::corners& default_bbox,
                                                                std::optional<pdf::ref> page,
                                                                const transparency_groups& t,
                                                                colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  auto refs = reserve_all(t, w);
  write_reserved(s, default_bbox, page, refs, t, m, w);
  // Reversed only after writing: groups TG1, TG2 and TG10 are written as TG1, TG10, TG2 and
  // answered as TG2, TG10, TG1.
  std::reverse(refs.begin(), refs.end());
  return refs;
}

void write_transparency_group(const group_settings& s, const gir_bbox::corners& default_bbox,
                              std::optional<pdf::ref> page, pdf::ref r, const group_info& info,
                              colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  // Nested groups come back into this function through write_reserved, so the depth of the call
  // stack follows the nesting in the document.
  stack_guard::run([&] {
    const gir_bbox::corners bbox = info.group.transp_group_bbox.value_or(default_bbox);
    const auto dest = s.conversion ? colorconv::simple_dest(*s.conversion)
                                   : colorconv::simple_colorconv_dest::no_color_conversion;
    const auto space = group_space(s, info.group.transp_group_colorspace, m, w);
    // Only the number is taken here, since the stream header has to name the resources before the
    // content has shown which ones it uses.
    const pdf::ref resources_ref = pdf::new_ref(w);
    const auto struct_parents = pdf::new_parent_tree_key(w);

    pdf::dict group{{pdf::name{"Type"}, pdf::name_obj("Group")},
                    {pdf::name{"S"}, pdf::name_obj("Transparency")},
                    {pdf::name{"I"}, pdf::bool_obj(true)}};
    // Without CS the group blends in the space of the group or page it is painted into.
    if (space) group.emplace_back(pdf::name{"CS"}, pdf::color::colorspace_object(*space));
    pdf::stream_header header;
    header.filter = s.compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is;
    header.params = {{pdf::name{"Type"}, pdf::name_obj("XObject")},
                     {pdf::name{"Subtype"}, pdf::name_obj("Form")},
                     {pdf::name{"FormType"}, pdf::int_obj(1)},
                     {pdf::name{"Resources"}, resources_ref},
                     {pdf::name{"BBox"}, pdf::common::rect_object(pdf::common::make_rect(
                                             bbox.first.x, bbox.first.y, bbox.second.x, bbox.second.y))},
                     {pdf::name{"Group"}, std::move(group)}};
    if (struct_parents)
      header.params.emplace_back(pdf::name{"StructParents"}, pdf::int_obj(pdf::parent_tree_key_value(*struct_parents)));

    // The content starts from the state where the group is drawn, with
    // blending, alphas and soft mask back at their defaults.
    pdf::content::gs state = info.state;
    pdf::content::enter_transparency_group(state);
    // Names start again at TG1 without clashing, because this stream has a resource dictionary of
    // its own to look them up in.
    transparency_groups nested = new_transparency_groups("TG");
    auto stream = pdf::begin_stream(w, r, header, w.keys ? &*w.keys : nullptr);
    auto mcids = writegir::write_gir(page, r, stream->out(), info.group.transp_group_body, dest,
                                     writegir::stream_state{state, nested, m, w.limits});
    // The stream has to be ended before the objects below are written, and its content must be
    // complete before used_resources and the nested table are read.
    pdf::end_stream(w, std::move(stream));
    if (struct_parents && !mcids.empty()) pdf::set_parent_tree_entry(w, *struct_parents, mcids);

    const auto defaults =
        colorspace::default_colorspaces(s.g, s.l, s.dc, s.icc, state.used_resources, space, m, w);
    // The nested groups get references first so that the resource dictionary can name them; their
    // objects follow after it.
    auto refs = reserve_all(nested, w);
    std::vector<std::pair<std::string, pdf::object>> extra;
    for (const auto& [n, nr] : refs) extra.emplace_back(n, nr);
    pdf::write_object(w, resources_ref,
                      resources::write_resources(true, state.used_resources, extra, defaults, m, w));
    // Passes this group's box, not the caller's default, as the fallback for nested groups without
    // one.
    write_reserved(s, bbox, page, refs, nested, m, w);
  });
}

}  // namespace zelvar::writepdf::transparency_group
