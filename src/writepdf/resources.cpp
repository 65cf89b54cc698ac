/*
 * Builds a resource dictionary by turning each kind of recorded name into a sub-dictionary and
 * then joining those that are not empty. Fonts, images, forms, patterns and gradient masks get
 * their references from the writer by name, while colour spaces must already be in the
 * colour-space table, or the build is aborted by an exception. Soft masks and group XObjects are
 * gathered into lookup maps first, because the graphics-state entries need both.
 */
#include "writepdf/resources.h"

#include <map>

#include "base/abort.h"

namespace zelvar::writepdf::resources {

namespace {

void add_named(pdf::dict& d, const std::set<std::string>& names, pdf::pdf_writer& w) {
  // The same string is the dictionary key and the key of the reserved number, so whoever writes
  // the object has to ask for its number under exactly this name.
  for (const auto& n : names) d.emplace_back(pdf::name{n}, pdf::get_named_ref(w, n));
}

}  // namespace

std::string font_resource_name(fonts::font_id id) { return "F" + std::to_string(id); }

std::pair<std::string, pdf::ref> font_resource(fonts::font_id id, pdf::pdf_writer& w) {
  std::string n = font_resource_name(id);
  // Looked up before the name is moved into the result.
  const pdf::ref r = pdf::get_named_ref(w, n);
  return {std::move(n), r};
}

std::pair<std::string, pdf::ref> named_color_resource(const colorspace::colorspace_map& table,
                                                      const color_name::color_name& name) {
  // The table is searched by a list of colour names, so a single colour is passed as a list of
  // one.
  auto r = colorspace::lookup_sep_devn_ref(table, {name});
  if (!r) throw abort::program_error("named_color_resource: missing color name " + name.name);
  return {name.name, *r};
}

pdf::dict write_resources(bool procset, const pdf::content::used_resources& used,
                          const std::vector<std::pair<std::string, pdf::object>>& extra_xobjects,
                          const default_spaces& defaults, const colorspace::colorspace_map& table,
                          pdf::pdf_writer& w) {
  pdf::dict fonts;
  for (auto id : used.font_resources) {
    auto [n, r] = font_resource(id, w);
    fonts.emplace_back(pdf::name{n}, r);
  }
  pdf::dict colorspaces;
  for (const auto& c : used.named_color_resources) {
    auto [n, r] = named_color_resource(table, c);
    colorspaces.emplace_back(pdf::name{n}, r);
  }
  for (const auto& n : used.colorspace_resources) {
    auto it = table.named_colorspace_refs.find(n);
    // An entry skipped here would leave the content stream naming a space its resources lack, so
    // the build stops instead.
    if (it == table.named_colorspace_refs.end()) throw abort::program_error("write_resources: missing color space " + n);
    colorspaces.emplace_back(pdf::name{n}, pdf::color::colorspace_object(pdf::color::icc_based{it->second}));
  }
  pdf::dict xobjects;
  add_named(xobjects, used.image_xobject_resources, w);
  add_named(xobjects, used.form_xobject_resources, w);
  pdf::dict patterns;
  add_named(patterns, used.pattern_resources, w);

  std::map<std::string, pdf::ref> masks;
  // Masks made from groups point to the group XObjects among the extra entries.
  for (const auto& m : pdf::content::used_soft_masks(used))
    if (const auto* g = std::get_if<pdf::content::soft_mask_for_gradient_pattern>(&m))
      masks.emplace(g->id, pdf::get_named_ref(w, "SM" + g->id));
  std::map<std::string, pdf::ref> groups;
  for (const auto& [n, value] : extra_xobjects)
    if (const auto* r = std::get_if<pdf::ref>(&value.v)) groups.emplace(n, *r);
  pdf::dict ext_gs;
  for (const auto& [n, params] : pdf::content::ext_gs_entries(used))
    ext_gs.emplace_back(pdf::name{n}, pdf::content::ext_gs_dict(params, masks, groups));

  pdf::array procs;
  if (procset) {
    procs.push_back(pdf::name_obj("PDF"));
    // Reads the font dictionary, so this has to come before it is moved into the result. Extra
    // XObjects do not count as images here.
    if (!fonts.empty()) procs.push_back(pdf::name_obj("Text"));
    if (!used.image_xobject_resources.empty()) procs.push_back(pdf::name_obj("ImageC"));
  }
  // The default spaces share the ColorSpace dictionary with the named ones. PDF readers use them
  // in place of the matching device space, and an absent one adds no entry, leaving that device
  // space as it is.
  auto icc = [&](const char* key, const std::optional<pdf::ref>& r) {
    if (r) colorspaces.emplace_back(pdf::name{key}, pdf::color::colorspace_object(pdf::color::icc_based{*r}));
  };
  icc("DefaultRGB", defaults.rgb);
  icc("DefaultCMYK", defaults.cmyk);
  icc("DefaultGray", defaults.gray);
  // Appended without a check for duplicates, so the names must differ from the recorded image and
  // form names.
  for (const auto& e : extra_xobjects) xobjects.push_back({pdf::name{e.first}, e.second});

  pdf::dict d;
  if (!fonts.empty()) d.emplace_back(pdf::name{"Font"}, std::move(fonts));
  if (!xobjects.empty()) d.emplace_back(pdf::name{"XObject"}, std::move(xobjects));
  if (!procs.empty()) d.emplace_back(pdf::name{"ProcSet"}, std::move(procs));
  if (!ext_gs.empty()) d.emplace_back(pdf::name{"ExtGState"}, std::move(ext_gs));
  if (!patterns.empty()) d.emplace_back(pdf::name{"Pattern"}, std::move(patterns));
  if (!colorspaces.empty()) d.emplace_back(pdf::name{"ColorSpace"}, std::move(colorspaces));
  return d;
}

}  // namespace zelvar::writepdf::resources
