/*
 * Writes a content stream together with the objects it refers to, in an order set by what is known
 * when. write_form_xobject supplies the form's dictionary and hands over to
 * write_self_contained_stream, which converts the body and writes it through
 * write_form_xobject_content. The used resources and groups that come back then decide what else
 * is written. The colour-space map and the writer are passed through these steps.
 */
#include "paint/form_write.h"

#include "base/abort.h"
#include "paint/writegir.h"
#include "pdf/common.h"
#include "writepdf/drawing_walk.h"
#include "writepdf/resources.h"
#include "writepdf/writepdf.h"

namespace zelvar::writepdf::form_xobject {

bool needs_rasterising(const gir::graphics_object& body) {
  return drawing_walk::walk(body, [](const gir::graphics_object& g) {
    return g.is<gir::filter>() ? drawing_walk::step::stop : drawing_walk::step::go_on;
  });
}

// The conversion is a pointer into the optional that `s` refers to, or null when it is empty, so
// that optional must outlive the settings.
transparency_group::group_settings group_settings_of(const write_form_xobjects_info& s) {
  return {s.wfxi_log,           s.wfxi_loader,    s.wfxi_compress,
          s.wfxi_device_colors, s.wfxi_icc_cache, s.wfxi_colorconv ? &*s.wfxi_colorconv : nullptr};
}

form_content write_form_xobject_content(pdf::ref stream, pdf::buffer_t& out, const gir::graphics_object& body,
                                        colorconv::simple_colorconv_dest dest, colorspace::colorspace_map& m,
                                        pdf::pdf_writer& w) {
  // A form is drawn in whatever state its user is in, so nothing about the
  // state may be taken as known.
  pdf::content::gs state = pdf::content::new_gs_unknown(pdf::must_strip_transparency(w));
  form_content out_content{{}, transparency_group::new_transparency_groups("TG")};
  const pdf::struct_parents mcids = writegir::write_gir(std::nullopt, stream, out, body, dest,
                                                        writegir::stream_state{state, out_content.groups, m, w.limits});
  if (!mcids.empty()) abort::abort("write_form_xobject_content: non-empty StructParents");
  // Taken only after write_gir has run, since the resources the content uses are gathered in the
  // state while it is written.
  out_content.used = std::move(state.used_resources);
  return out_content;
}

void write_self_contained_stream(const write_form_xobjects_info& s, pdf::ref r,
                                 const std::function<pdf::dict(pdf::ref resources)>& params,
                                 const gir::graphics_object& body, const colorconv::colorconv* conversion,
                                 const gir_bbox::corners& group_bbox, colorspace::colorspace_map& m,
                                 pdf::pdf_writer& w) {
  const gir::graphics_object converted = conversion ? colorconv::convert_graphics_object(*conversion, body) : body;
  const auto dest =
      conversion ? colorconv::simple_dest(*conversion) : colorconv::simple_colorconv_dest::no_color_conversion;
  // Resources gets its reference now because the stream's dictionary must point to it, though its
  // contents are known only once the body is written.
  const pdf::ref resources_ref = pdf::new_ref(w);
  pdf::stream_header header;
  header.filter = s.wfxi_compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is;
  header.params = params(resources_ref);
  auto stream = pdf::begin_stream(w, r, header, w.keys ? &*w.keys : nullptr);
  form_content content = write_form_xobject_content(r, stream->out(), converted, dest, m, w);
  // The stream is ended before the groups and the Resources dictionary are written, as these are
  // objects of their own.
  pdf::end_stream(w, std::move(stream));
  report_stripped_transparency(s.wfxi_log, content.used, w);

  auto groups = group_settings_of(s);
  // Replaces the conversion taken from `s`: the groups must be converted as the body was, and the
  // caller chooses that conversion separately.
  groups.conversion = conversion;
  const auto defaults = colorspace::default_colorspaces(s.wfxi_log, s.wfxi_loader, s.wfxi_device_colors,
                                                        s.wfxi_icc_cache, content.used, std::nullopt, m, w);
  std::vector<std::pair<std::string, pdf::object>> extra;
  // Each group's name is kept with its reference, so that Resources can resolve the names the
  // content draws groups by.
  for (const auto& [name, ref] :
       transparency_group::write_used_groups(groups, group_bbox, std::nullopt, content.groups, m, w))
    extra.emplace_back(name, ref);
  // Comes last because it needs the used resources, the group references and the default colour
  // spaces.
  pdf::write_object(w, resources_ref, resources::write_resources(true, content.used, extra, defaults, m, w));
}

void write_form_xobject(const write_form_xobjects_info& s, const gir::form_xobject_id& id, pdf::ref r,
                        const form_xobjects& t, colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  const gir::form_xobject& form = lookup_form_xobject(t, id).form;
  const auto& [low, high] = form.form_bbox;
  // A form is walked for filters only once some drawing has made one.
  if (!s.wfxi_strip_transparency && gir::filters_made() != 0 && needs_rasterising(form.form_body))
    log::error(s.wfxi_log, log::internal{}, "error during rasterisation: raster output is not built yet");
  const matrix::matrix& fm = form.form_matrix;
  // Captures the form's matrix and corners by reference, so it must not be kept beyond the call
  // below.
  auto params = [&](pdf::ref resources) {
    return pdf::dict{
        {pdf::name{"Type"}, pdf::name_obj("XObject")},
        {pdf::name{"Subtype"}, pdf::name_obj("Form")},
        {pdf::name{"FormType"}, pdf::int_obj(1)},
        {pdf::name{"Resources"}, resources},
        {pdf::name{"Matrix"}, pdf::array{pdf::float_obj(fm.a), pdf::float_obj(fm.b), pdf::float_obj(fm.c),
                                         pdf::float_obj(fm.d), pdf::float_obj(fm.tx), pdf::float_obj(fm.ty)}},
        {pdf::name{"BBox"}, pdf::common::rect_object(pdf::common::make_rect(low.x, low.y, high.x, high.y))}};
  };
  write_self_contained_stream(s, r, params, form.form_body, s.wfxi_colorconv ? &*s.wfxi_colorconv : nullptr,
                              form.form_bbox, m, w);
}

}  // namespace zelvar::writepdf::form_xobject
