#pragma once
// Writing one form XObject of the document's form table: its stream, the
// transparency groups its content drew, and its Resources dictionary. A
// form's content starts from a state where nothing is known, since a form
// inherits whatever graphics state it is drawn in; it never carries
// marked-content ids, whatever it holds.
//
// Parts of a form that PDF cannot express (filters) would be rasterised;
// rasterisation is not built, so such a form logs
// "error during rasterisation: raster output is not built yet" and is
// written with those parts drawn unfiltered.
#include <functional>
#include <optional>

#include "gir/gir.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "paint/transparency_group.h"
#include "pdf/content.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/form_xobject.h"

namespace zelvar::writepdf::form_xobject {

// What writing forms needs of the document.
struct write_form_xobjects_info {
  const log::log& wfxi_log;
  const resource::loader::loader& wfxi_loader;
  bool wfxi_strip_transparency = false;
  bool wfxi_mark_artifacts = false;
  bool wfxi_compress = true;
  const device_colors::device_colors& wfxi_device_colors;
  const icc_cache::icc_cache& wfxi_icc_cache;
  const std::optional<colorconv::colorconv>& wfxi_colorconv;
  double wfxi_filter_dpi = 150;
};

// The settings transparency groups are written with.
transparency_group::group_settings group_settings_of(const write_form_xobjects_info& s);

// Whether some part of the drawing needs the rasteriser: a filter effect.
bool needs_rasterising(const gir::graphics_object& body);

// The content of one form stream written into `out`: a fresh state (nothing
// known; transparency stripped when the document's profile forbids it), the
// form's own group table. A marked-content id in a form's content raises
// "write_form_xobject_content: non-empty StructParents".
struct form_content {
  pdf::content::used_resources used;
  transparency_group::transparency_groups groups;
};
form_content write_form_xobject_content(pdf::ref stream, pdf::buffer_t& out, const gir::graphics_object& body,
                                        colorconv::simple_colorconv_dest dest, colorspace::colorspace_map& m,
                                        pdf::pdf_writer& w);

// A content stream that stands on its own (a form, a tiling cell) at `r`:
// its dictionary from `params` given the reference of its Resources, the
// body converted by `conversion` when there is one, then its transparency
// groups (boxed by `group_bbox` when they have no box of their own) and its
// Resources dictionary. Stripped transparency is reported.
void write_self_contained_stream(const write_form_xobjects_info& s, pdf::ref r,
                                 const std::function<pdf::dict(pdf::ref resources)>& params,
                                 const gir::graphics_object& body, const colorconv::colorconv* conversion,
                                 const gir_bbox::corners& group_bbox, colorspace::colorspace_map& m,
                                 pdf::pdf_writer& w);

// Writes the form `id` of the table at `r`. An unknown id raises
// "lookup_form_xobject: unknown form " and the id.
void write_form_xobject(const write_form_xobjects_info& s, const gir::form_xobject_id& id, pdf::ref r,
                        const form_xobjects& t, colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::form_xobject
