/*
 * Paints each page into its content stream and holds back what cannot be written while that stream
 * is open. paint_page prepares the fonts on first use, builds the page's drawing, converts its
 * colours and writes it, leaving any reserved transparency groups in pending_. finish_page has to
 * run once the stream is ended and before the next paint_page, because pending_ has room for one
 * page's groups. write_page_resources comes after the last page and writes the tables that the
 * pages filled.
 */
#include "paint/painter.h"

#include "base/abort.h"
#include "fonts/font_info.h"
#include "paint/form_write.h"
#include "paint/page_content_blend.h"
#include "paint/pattern_write.h"
#include "paint/transparency_group.h"
#include "paint/writegir.h"
#include "writepdf/font.h"

namespace zelvar::writepdf::painter {

namespace {

// Painting cannot go on without options, so a null pointer aborts with a message here instead of
// being dereferenced.
const metadata::pdf_options& options_of(const write_page_info& info) {
  if (!info.options) abort::abort("paint_page: no PDF options");
  return *info.options;
}

// Folds the two ways of having no conversion, a null pointer and an empty optional, into one empty
// optional. `none` is static because the result is returned by reference.
const std::optional<colorconv::colorconv>& conversion_of(const write_page_info& info) {
  static const std::optional<colorconv::colorconv> none;
  return info.conversion ? *info.conversion : none;
}

}  // namespace

std::vector<fonts::used_font_record> prepare_fonts(const log::log& g, const fonts::fonts& f,
                                                   const fonts::subset_options& o) {
  auto records = fonts::used_font_records(f);
  // Subfonts beyond a font's first take fresh ids after every used font's.
  fonts::font_id_counter ids{fonts::next_font_id(f)};
  // Subsetting changes the records in place, so it has to come before they are stored back with
  // the fonts and returned for the font writers.
  fonts::subsetting::subset_used_fonts(g, ids, o, records);
  fonts::store_subfonts(f, records);
  return records;
}

void document_painter::prepare_fonts(const log::log& g, const metadata::pdf_options& o) {
  // Only the first call does any work, so the options given with the first painted page settle
  // subsetting, embedding and encoding for the whole document.
  if (fonts_ready_) return;
  fonts_ready_ = true;
  records_ = painter::prepare_fonts(g, fonts_, {o.subset_fonts, o.embed_fonts, o.force_identity_encoding});
}

result<painted_page> document_painter::paint_page(const write_page_info& info, pdf::ref page_ref,
                                                  const pack::packed_page& page, std::int64_t, bool strip_transparency,
                                                  pdf::buffer_t& content, pdf::content::gs& state,
                                                  pdf::pdf_writer& w) {
  const log::log& g = *info.ctx->log;
  const metadata::pdf_options& o = options_of(info);
  prepare_fonts(g, o);
  write_info0 w0;
  w0.log = &g;
  w0.loader = info.ctx->loader;
  w0.images = info.ctx->images;
  w0.color_opts = o.color_options;
  w0.color_conversion = o.color_conversion;
  w0.strip_transparency = strip_transparency;
  const bool tagged = w.have_structure_tree;
  // The drawing refers to images, forms and patterns by their entries in tables_, which outlives
  // the page. Their objects are written much later, by write_page_resources.
  const gir::graphics_object tree = page_content::paint_page(w0, page, tagged, tagged, tables_, &subfonts_);
  // Filters and blurred shadows are rasterised before writing; until the
  // rasteriser exists they are drawn unfiltered after the error a failed
  // rasterisation gives, once per document.
  // Pages are walked for filters only once some drawing has made one.
  if (!strip_transparency && !raster_reported_ && gir::filters_made() != 0 &&
      form_xobject::needs_rasterising(tree)) {
    // Painting goes on after this message and the page is still written below. Once the flag is
    // set, later pages are not walked for filters at all.
    log::error(g, log::internal{}, "error during rasterisation: raster output is not built yet");
    raster_reported_ = true;
  }

  const auto& conversion = conversion_of(info);
  const auto dest = conversion ? colorconv::simple_dest(*conversion) : colorconv::simple_colorconv_dest::no_color_conversion;
  // The whole drawing is converted before writing, so the writer below receives colours already
  // converted and learns the target only through dest.
  const gir::graphics_object converted = conversion ? colorconv::convert_graphics_object(*conversion, tree) : tree;
  transparency_group::transparency_groups groups = transparency_group::new_transparency_groups();
  painted_page out;
  // Writing records the page's resources in state and its transparency groups in groups, so both
  // are read only after this call.
  out.marked_content =
      writegir::write_page_gir(page_ref, content, converted, dest, {state, groups, *info.colorspaces, w.limits},
                               &subfonts_);

  // The content stream is still open: the groups are named now and
  // written once it is ended.
  const auto& media = page.paper_areas.pa_real_media_box;
  const gir_bbox::corners bbox{{media.left, media.bottom}, {media.right, media.top}};
  auto refs = transparency_group::reserve_all(groups, w);
  // The groups are listed from last to first: references A, B come out as B, A. This has to happen
  // before the next line moves refs into pending_.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) out.group_xobjects.emplace_back(it->first, it->second);
  if (!refs.empty()) pending_ = pending_groups{page_ref, bbox, std::move(groups), std::move(refs)};
  out.used = state.used_resources;
  // Images are tested by the names this page used, while the form test takes the document's whole
  // form table as it stands now.
  out.xobjects_use_transparency =
      image::any_used_image_has_transparency(tables_.images, out.used.image_xobject_resources) ||
      form_xobject::any_form_has_transparency(tables_.forms);
  // The page group's blending space is asked for only when the page gets a
  // group, so the profile's warning is not given for pages without one.
  if (!strip_transparency &&
      (pdf::content::uses_transparency(out.used) || !out.group_xobjects.empty() || out.xobjects_use_transparency))
    if (auto space = page_content_blend::blending_colorspace(g, info.profile, *info.device_colors,
                                                             page.zelvar_pdf_page_colorspace))
      out.blending_colorspace = colorspace::group_colorspace_object(*space);
  return out;
}

void document_painter::finish_page(const write_page_info& info, pdf::pdf_writer& w) {
  if (!pending_) return;
  const auto p = std::move(*pending_);
  // The groups are taken out before they are written, so a second call finds nothing pending and
  // cannot write the same references twice.
  pending_.reset();
  const auto& conversion = conversion_of(info);
  const transparency_group::group_settings settings{*info.ctx->log,  *info.ctx->loader, info.compress,
                                                     *info.device_colors, *info.icc,
                                                     conversion ? &*conversion : nullptr};
  transparency_group::write_reserved(settings, p.bbox, p.page, p.refs, p.groups, *info.colorspaces, w);
}

void document_painter::write_page_resources(const write_page_info& info, pdf::pdf_writer& w) {
  const log::log& g = *info.ctx->log;
  const metadata::pdf_options& o = options_of(info);
  // Patterns and forms first: tiles add the images they draw to the image
  // table written next.
  static const css::color::colors no_colors;
  const pattern::write_patterns_info settings{g,
                                              *info.ctx->loader,
                                              info.color_rules ? *info.color_rules : no_colors,
                                              pdf::must_strip_transparency(w),
                                              w.have_structure_tree,
                                              o.compress,
                                              *info.device_colors,
                                              *info.icc,
                                              conversion_of(info),
                                              o.filter_dpi};
  pattern::write_patterns(settings, {tables_.images, tables_.forms, tables_.patterns, *info.colorspaces}, w);
  const image::image_context images{g, *info.ctx->loader, *info.device_colors, *info.icc, conversion_of(info),
                                    o.compress};
  // One error flag serves the image writer and, through type3, the font writer. It is read only at
  // the end, when both have had the chance to report a colour they could not convert.
  image::colorconv_errors errors = image::colorconv_errors::no_colorconv_errors;
  image::write_image_xobjects(images, tables_.images, *info.colorspaces, errors, w);

  std::vector<font_info::font_info> infos;
  const auto used = fonts::used_fonts_in_order(fonts_);
  infos.reserve(used.size());
  for (const auto& r : used) infos.push_back(fonts::used_font_info(r));
  std::vector<font::font_to_write> to_write;
  // Fonts and records are paired by index, so both lists have to follow the same font order, and
  // the shorter one ends the loop. If no page was painted, records_ is empty and no font is
  // written. The addresses are taken only now, when infos has stopped growing and its elements no
  // longer move.
  for (std::size_t i = 0; i < used.size() && i < records_.size(); ++i)
    to_write.push_back({used[i], &records_[i], &infos[i]});
  const font::type3_services type3{images, *info.colorspaces, errors};
  font::write_fonts(g, o.embed_fonts, o.compress, to_write, &type3, w);
  unconverted_colors_ = errors == image::colorconv_errors::some_colorconv_errors;
}

std::unique_ptr<page_painter> make_page_painter(const fonts::fonts& f) {
  return std::make_unique<document_painter>(f);
}

}  // namespace zelvar::writepdf::painter
