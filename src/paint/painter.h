#pragma once
// The page painter the PDF writer plugs in: every laid-out page becomes one
// drawing (page_content::paint_page) written into the page's content
// stream, with its transparency groups written after it; after the last
// page, the images and fonts the pages named are written once each. With a
// colour conversion, the page's drawing is converted before it is written.
//
// One painter serves one written document and belongs to the writing
// thread. Before the first page it splits the job's used fonts into PDF
// subfonts and subsets them, so that every glyph shown has its code; the
// resource tables (images, forms, patterns) grow as pages name what they
// draw. Patterns and form XObjects are not written yet: a document whose
// pages used one stops with "pattern resources are not built yet".
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font_context.h"
#include "paint/page_content.h"
#include "paint/transparency_group.h"
#include "writepdf/writepdf.h"

namespace zelvar::writepdf::painter {

class document_painter final : public page_painter {
 public:
  explicit document_painter(const fonts::fonts& f) : fonts_(f) {}
  result<painted_page> paint_page(const write_page_info& info, pdf::ref page_ref, const pack::packed_page& page,
                                  std::int64_t page_number, bool strip_transparency, pdf::buffer_t& content,
                                  pdf::content::gs& state, pdf::pdf_writer& w) override;
  void finish_page(const write_page_info& info, pdf::pdf_writer& w) override;
  void write_page_resources(const write_page_info& info, pdf::pdf_writer& w) override;
  bool unconverted_colors() const override { return unconverted_colors_; }

 private:
  void prepare_fonts(const log::log& g, const metadata::pdf_options& o);

  fonts::fonts fonts_;
  bool fonts_ready_ = false;
  bool raster_reported_ = false;
  bool unconverted_colors_ = false;
  // The groups the last page's content recorded, at references already
  // named in its resources, written once its stream is ended.
  struct pending_groups {
    pdf::ref page;
    gir_bbox::corners bbox;
    transparency_group::transparency_groups groups;
    std::vector<std::pair<std::string, pdf::ref>> refs;
  };
  std::optional<pending_groups> pending_;
  std::vector<fonts::used_font_record> records_;
  page_content::resource_tables tables_;
  // Where every page's glyphs find their subfonts, painted and written: the
  // subfonts stay as they are once prepared, and a page's memo of its own
  // (one for painting, one for writing) found each glyph of the page anew.
  // Sharing it is safe because prepare_fonts runs once, before the first
  // page (fonts_ready_), so no page sees the subfonts change under it.
  text::subfont_memo subfonts_;
};

// Splits the job's used fonts into PDF subfonts and subsets them, so that
// every glyph drawn so far has its code; the records the font writers read.
std::vector<fonts::used_font_record> prepare_fonts(const log::log& g, const fonts::fonts& f,
                                                   const fonts::subset_options& o);

// What the job's stage table holds: a painter for each written document.
std::unique_ptr<page_painter> make_page_painter(const fonts::fonts& f);

}  // namespace zelvar::writepdf::painter
