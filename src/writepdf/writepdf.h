#pragma once
// The door of the PDF writer: one laid-out conversion in, a PDF file (or
// nothing, with the reason in the log) out.
//
// The driver settles the options against the profile, makes the file
// identifier and the dates, chooses the PDF version and opens the file; the
// document body writes the catalog first (object 1, the page-tree root 2,
// the pages from 3), then the document-level objects, every page, what the
// pages collected, the XMP packet, Info and the Encrypt dictionary.
//
// Page painting and the PDF resources sit behind `page_painter`, page images
// behind `page_rasteriser`: the writer's own pieces are fixed, and those
// subsystems plug in. Until they land the stand-ins refuse with a message
// naming what is not built; nothing is faked.
//
// A document is written on the calling thread; page images may render on
// raster workers meanwhile, which are shut down on every path out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/isodate.h"
#include "base/result.h"
#include "base/thread_pool.h"
#include "css/syntax/color.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "pack/paginator/pack.h"
#include "pdf/bulkio.h"
#include "pdf/content.h"
#include "pdf/writer.h"
#include "prepack/links.h"
#include "resource/loader.h"
#include "writepdf/annots.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/metadata.h"
#include "writepdf/output_intent.h"
#include "writepdf/page_lookup.h"
#include "writepdf/raster_options.h"
#include "writepdf/raster_threads.h"

namespace zelvar::images {
struct images;
}

namespace zelvar::writepdf {

struct pdf_document {
  metadata::metadata metadata;
  metadata::pdf_options pdf_options;
  links::bookmarks bookmarks;
  pack::page_labels page_labels;
  std::vector<page_with_annots> pages_with_annots;
  pack::destinations destinations;
  // The named colours of @zelvar-color rules, written as Separation spaces.
  css::color::colors color_rules;
};

// What painting one page gave the page writer.
struct painted_page {
  pdf::content::used_resources used;
  // Transparency-group XObjects the content drew, as Resources entries.
  std::vector<std::pair<std::string, pdf::object>> group_xobjects;
  // Form XObjects, images or generated images carrying transparency.
  bool xobjects_use_transparency = false;
  // The page group's blending colour space, when one was found.
  std::optional<pdf::object> blending_colorspace;
  // Marked-content ids to structure elements, for the parent tree.
  pdf::struct_parents marked_content;
};

struct write_page_info;

class page_painter {
 public:
  virtual ~page_painter() = default;
  // Paints the page `page_ref` and writes its drawing into the open content
  // stream, from the content state given; an error fails the page.
  virtual result<painted_page> paint_page(const write_page_info& info, pdf::ref page_ref,
                                          const pack::packed_page& page, std::int64_t page_number,
                                          bool strip_transparency, pdf::buffer_t& content, pdf::content::gs& state,
                                          pdf::pdf_writer& w) = 0;
  // After the page's content stream is ended: what that stream recorded to
  // be written as objects of their own (its transparency groups), which
  // must not be written while the stream is open.
  virtual void finish_page(const write_page_info&, pdf::pdf_writer&) {}
  // After the pages: the patterns, images and fonts they used.
  virtual void write_page_resources(const write_page_info& info, pdf::pdf_writer& w) = 0;
  // After write_page_resources: whether a colour of the pages or their
  // resources could not be converted (each logged as "cannot convert
  // color: ..."), so that a profile requiring conversion is not claimed.
  virtual bool unconverted_colors() const { return false; }
};

// Until page painting lands: every page fails with "page painting is not
// built yet".
class unbuilt_page_painter final : public page_painter {
 public:
  result<painted_page> paint_page(const write_page_info& info, pdf::ref page_ref, const pack::packed_page& page,
                                  std::int64_t page_number, bool strip_transparency, pdf::buffer_t& content,
                                  pdf::content::gs& state, pdf::pdf_writer& w) override;
  void write_page_resources(const write_page_info& info, pdf::pdf_writer& w) override;
};

class page_rasteriser {
 public:
  virtual ~page_rasteriser() = default;
  // Renders and writes one page image; may run on a raster worker. No when
  // the image was not written (the rasteriser says why).
  virtual bool render_page(const log::log& g, const pack::packed_page& page, std::int64_t page_number) = 0;
  // No for the stand-in: page images are then not asked for at all.
  virtual bool built() const { return true; }
};

// Until raster output lands: "raster output is not built yet".
class unbuilt_page_rasteriser final : public page_rasteriser {
 public:
  bool render_page(const log::log& g, const pack::packed_page& page, std::int64_t page_number) override;
  bool built() const override { return false; }
};

// The services and inputs of one write beyond the document.
struct write_context {
  const log::log* log = nullptr;
  const resource::loader::loader* loader = nullptr;
  const images::images* images = nullptr;  // may be null: no image cache
  page_painter* painter = nullptr;
  page_rasteriser* rasteriser = nullptr;
  // The conversion time; callers pass a clock so that tests fix it.
  std::function<isodate::date()> clock;
  raster_options::raster_options raster;
};

// The context of writing the pages of one document.
struct write_page_info {
  const write_context* ctx = nullptr;
  pdf::ref parent;
  std::optional<pdf::profile::pdf_profile> profile;
  bool compress = true;
  bool object_streams = true;
  const page_lookup::pages_lookup* pages = nullptr;
  // The document's colour spaces, filled as pages name default spaces.
  colorspace::colorspace_map* colorspaces = nullptr;
  const device_colors::device_colors* device_colors = nullptr;
  const icc_cache::icc_cache* icc = nullptr;
  raster_threads::workers* workers = nullptr;
  // The document's options (colours, fonts, compression) and the colour
  // conversion target chosen for it; null only in tests of the page frame.
  const metadata::pdf_options* options = nullptr;
  const std::optional<colorconv::colorconv>* conversion = nullptr;
  // The named colours of @zelvar-color rules, for gradients that use them.
  const css::color::colors* color_rules = nullptr;
};

// What the pages thread from one to the next.
struct page_state {
  annots::annot_infos annot_infos;
  raster_threads::raster_tasks raster_tasks;
  bool annotations_reported = false;  // the "not built" note goes out once per document
};

// Yes when every page was written; stops at the first page that fails.
bool write_pages(const write_page_info& info, std::int64_t first_page_number, page_state& state,
                 pdf::pdf_writer& w);
bool write_page(const write_page_info& info, pdf::ref page_ref, const page_with_annots& page,
                std::int64_t page_number, page_state& state, pdf::pdf_writer& w);

// The stripped-transparency warning (and its fail-safe kind) and the
// truncated-clip error of one content stream.
void report_stripped_transparency(const log::log& g, const pdf::content::used_resources& used,
                                  const pdf::pdf_writer& w);
void report_complex_clip_path(const log::log& g, const pdf::content::used_resources& used);

pdf::pdf_version pdf_version_for_options(const metadata::pdf_options& options, const images::images* images);
// The version actually written: an encrypted file without a profile gets at
// least PDF 1.6, so that it is encrypted with AES rather than RC4.
pdf::pdf_version output_pdf_version(const metadata::pdf_options& options, const images::images* images);

metadata::identify_pdf_profile report_implementation_limit(const log::log& g, const pdf::pdf_writer& w,
                                                           metadata::identify_pdf_profile flag);

struct body_result {
  bool ok = false;
  raster_threads::raster_tasks raster_tasks;
};
// The options and metadata come beside the document, as settled against
// the profile, so that the document itself (its pages above all) is never
// copied to change them; the document's own two fields are not read.
body_result write_document_body(const write_context& ctx, const pdf_document& doc,
                                 const metadata::pdf_options& options, const metadata::metadata& meta,
                                 const isodate::date& conversion_time, metadata::identify_pdf_profile flag,
                                 const std::optional<output_intent::chosen_output_intent>& intent,
                                 colorspace::colorspace_map& colorspaces, raster_threads::workers* workers,
                                 pdf::pdf_writer& w);

bool write_pdf(const write_context& ctx, pdf::buffer_t& output, const pdf_document& doc,
               metadata::identify_pdf_profile flag, raster_threads::workers* workers);
bool write_output(const write_context& ctx, pdf::buffer_t* output, const pdf_document& doc,
                  metadata::identify_pdf_profile flag, raster_threads::workers* workers);
bool write_output_with_threads(const write_context& ctx, pdf::buffer_t* output, const pdf_document& doc,
                               metadata::identify_pdf_profile flag);

// Writes the PDF to a file that appears only when the whole document was
// written: a body answering no, a fail-safe stop or an exception leaves any
// earlier file at the path as it was.
bool write_pdf_file(const write_context& ctx, const std::string& path, const pdf_document& doc,
                    metadata::identify_pdf_profile flag);

}  // namespace zelvar::writepdf
