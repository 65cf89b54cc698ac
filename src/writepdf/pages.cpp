// The page tree's leaves: one content stream, the annotations and one page
// dictionary per laid-out page, in page order.
#include <string>

#include "pdf/common.h"
#include "writepdf/link_targets.h"
#include "writepdf/resources.h"
#include "writepdf/rotation.h"
#include "writepdf/util.h"
#include "writepdf/writepdf.h"

namespace zelvar::writepdf {

namespace {

pdf::object box_object(const pack::areas::area& a) {
  return pdf::common::rect_object(pdf::common::make_rect(a.left, a.bottom, a.right, a.top));
}

// The order of the tests matters: raster_output is dereferenced in the last one, which is reached
// only when the first has found it set.
bool needs_raster_image(const write_page_info& info, std::int64_t page_number) {
  const auto& raster = info.ctx->raster;
  return raster.raster_output && raster_options::page_selected(raster.raster_pages, page_number) &&
         raster_options::real_raster_format(*raster.raster_output, raster.raster_format, raster.raster_jpeg_quality);
}

// The page image beside the PDF: on a worker when there are workers, else
// now. Yes when it was queued or written.
bool raster_image(const write_page_info& info, const pack::packed_page& page, std::int64_t page_number,
                  page_state& state) {
  page_rasteriser& r = *info.ctx->rasteriser;
  const log::log& g = *info.ctx->log;
  if (!info.workers) return r.render_page(g, page, page_number);
  // Tells only whether the task was accepted. The result of the rendering itself is not known when
  // this function returns.
  bool queued = true;
  // The task may run after this call has returned, so it holds its own copy of the page. The
  // rasteriser and the log are captured by reference and must outlive the tasks.
  raster_threads::submit_task(
      g, *info.workers, [&r, &g, page, page_number] { return r.render_page(g, page, page_number); },
      state.raster_tasks, queued);
  return queued;
}

}  // namespace

// Reads what painting recorded, so it has to run after paint_page. The general wording is used
// only when the writer has no profile to name.
void report_stripped_transparency(const log::log& g, const pdf::content::used_resources& used,
                                  const pdf::pdf_writer& w) {
  if (!used.stripped_transparency) return;
  const std::string name =
      w.profile ? pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, *w.profile) : "PDF profile";
  log::warning(g, log::internal{}, "stripped transparency from page to comply with " + name);
  log::note_failure(g, log::fail_type::stripped_transparency_fail);
}

// The error is logged, but the page is still written and the result of write_page does not change.
void report_complex_clip_path(const log::log& g, const pdf::content::used_resources& used) {
  if (used.truncated_clippath) log::error(g, log::internal{}, "unable to represent complex clip path on page");
}

// Painting comes first because it reveals the resources, transparency and marked content that the
// page dictionary must describe. The result is false in two cases: when painting fails, no page
// dictionary is written; when the raster image could not be queued or written, the page is still
// completed.
bool write_page(const write_page_info& info, pdf::ref page_ref, const page_with_annots& page,
                std::int64_t page_number, page_state& state, pdf::pdf_writer& w) {
  const log::log& g = *info.ctx->log;
  const pack::packed_page& packed = page.first;
  const pack::paper_areas& areas = packed.paper_areas;

  const pdf::ref content_ref = pdf::new_ref(w);
  // Both boxes are written as soon as either differs from the media box, or when the writer
  // requires a trim box. Otherwise they can be left out, since in PDF they default to the crop box
  // and that to the media box, which is the same area here.
  const bool boxes = areas.pa_real_bleed_box != areas.pa_real_media_box ||
                     areas.pa_real_trim_box != areas.pa_real_media_box || pdf::requires_trim_box(w);

  // The content stream.
  const bool strip = pdf::must_strip_transparency(w);
  pdf::stream_header header;
  header.filter = info.compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is;
  auto stream = pdf::begin_stream(w, content_ref, header, w.keys ? &*w.keys : nullptr);
  bool ok = needs_raster_image(info, page_number) ? raster_image(info, packed, page_number, state) : true;
  pdf::content::gs content_state = pdf::content::new_gs(strip);
  auto painted = info.ctx->painter->paint_page(info, page_ref, packed, page_number, strip, stream->out(), content_state, w);
  // The stream is closed and finish_page called before the result is looked at, so a failed page
  // does not leave its stream open.
  pdf::end_stream(w, std::move(stream));
  info.ctx->painter->finish_page(info, w);
  if (!painted) {
    log::error(g, log::page{static_cast<int>(page_number)}, painted.message());
    return false;
  }
  painted_page& p = *painted;
  std::optional<pdf::parent_tree_key> struct_parents;
  if (!p.marked_content.empty()) {
    // The key links both directions: the parent tree entry leads from it to the marked content,
    // and StructParents in the page dictionary names it. If no key is given, both are left out.
    struct_parents = pdf::new_parent_tree_key(w);
    if (struct_parents) pdf::set_parent_tree_entry(w, *struct_parents, p.marked_content);
  }

  // The page group.
  std::optional<pdf::object> group;
  // A group needs transparency to be allowed, some sign of it and a blending space. The signs are
  // use on the page itself, group XObjects, or XObjects that use it inside.
  if (!strip && (pdf::content::uses_transparency(p.used) || !p.group_xobjects.empty() || p.xobjects_use_transparency) &&
      p.blending_colorspace)
    group = pdf::dict{{pdf::name{"S"}, pdf::name_obj("Transparency")}, {pdf::name{"CS"}, *p.blending_colorspace}};

  // Annotations: none at all under PDF/X.
  std::vector<link_targets::link_annot> annots;
  const auto& page_annots = page.second;
  // Either the writer's profile or the one in info is enough to rule annotations out.
  if (!pdf::is_pdfx(w) && !(info.profile && !pdf::profile::is_not_pdfx(*info.profile))) {
    const auto turn = rotation::rotation_of(packed.rotate_body);
    for (const auto& link : page_annots.page_links) {
      // On a rotated page the link is turned by the same rotation within the media box, so that it
      // stays over the content it belongs to.
      const links::link turned = turn == annot_common::annot_rotation::annot_rotate_0
                                     ? link
                                     : rotation::rotate_link(turn, areas.pa_real_media_box, link);
      // The annotation comes back with its reference assigned, and its body is written only after
      // the page dictionary.
      annots.push_back(link_targets::write_link_annot(info.profile, *info.pages, nullptr, page_ref, turned,
                                                      state.annot_infos, w));
    }
    if ((!page_annots.tooltips.empty() || !page_annots.user_annots.empty()) && !state.annotations_reported) {
      log::warning(g, log::internal{}, "annotations are not built yet: left out of the PDF");
      state.annotations_reported = true;
    }
  }

  report_stripped_transparency(g, p.used, w);
  report_complex_clip_path(g, p.used);

  // Depends on the use that painting recorded, and has to come before the resources, which take
  // the result.
  const colorspace::default_spaces defaults = colorspace::default_colorspaces(
      g, *info.ctx->loader, *info.device_colors, *info.icc, p.used, std::nullopt, *info.colorspaces, w);
  pdf::dict resources = resources::write_resources(true, p.used, p.group_xobjects, defaults, *info.colorspaces, w);

  std::vector<pdf::ref> annot_refs;
  for (const auto& a : annots) annot_refs.push_back(a.annot_ref);
  std::optional<pdf::ref> annots_array;
  // With object streams and at least two annotations, the array becomes an object of its own so
  // that it can be packed with them. Otherwise it stands directly in the page dictionary, or is
  // left out when there are no annotations.
  if (info.object_streams && annot_refs.size() > 1) annots_array = pdf::new_ref(w);

  pdf::dict d{{pdf::name{"Type"}, pdf::name_obj("Page")},
              {pdf::name{"Parent"}, info.parent},
              {pdf::name{"MediaBox"}, box_object(areas.pa_real_media_box)}};
  if (boxes) {
    d.emplace_back(pdf::name{"BleedBox"}, box_object(areas.pa_real_bleed_box));
    d.emplace_back(pdf::name{"TrimBox"}, box_object(areas.pa_real_trim_box));
  }
  d.emplace_back(pdf::name{"Contents"}, content_ref);
  d.emplace_back(pdf::name{"Resources"}, std::move(resources));
  if (group) d.emplace_back(pdf::name{"Group"}, std::move(*group));
  if (annots_array)
    d.emplace_back(pdf::name{"Annots"}, *annots_array);
  else if (!annot_refs.empty())
    d.emplace_back(pdf::name{"Annots"}, util::ref_array(annot_refs));
  if (struct_parents) d.emplace_back(pdf::name{"StructParents"}, pdf::int_obj(pdf::parent_tree_key_value(*struct_parents)));
  // S makes the tab order follow the structure tree. It depends only on the writer having one, not
  // on the page having annotations.
  if (w.have_structure_tree) d.emplace_back(pdf::name{"Tabs"}, pdf::name_obj("S"));
  // The references to annotations point ahead to objects not written yet, which PDF allows.
  pdf::write_object(w, page_ref, d);

  if (annots_array) {
    // Three annotations give one object stream with four objects, the array and the three bodies.
    pdf::begin_object_stream(w, info.compress);
    pdf::write_object_compressible(w, *annots_array, util::ref_array(annot_refs));
    for (const auto& a : annots) pdf::write_object_compressible(w, a.annot_ref, a.annot);
    pdf::end_object_stream(w);
  } else {
    for (const auto& a : annots) pdf::write_object_compressible(w, a.annot_ref, a.annot);
  }
  return ok;
}

// Stops at the first page that reports failure, and pages before it stay written. The number
// counts up from first_page_number, while the page references come from the lookup.
bool write_pages(const write_page_info& info, std::int64_t first_page_number, page_state& state,
                 pdf::pdf_writer& w) {
  std::int64_t number = first_page_number;
  for (const auto& entry : *info.pages) {
    // entry.page is null by default, so each entry must have its page set before this loop.
    if (!write_page(info, entry.page_ref, *entry.page, number, state, w)) return false;
    ++number;
  }
  return true;
}

}  // namespace zelvar::writepdf
