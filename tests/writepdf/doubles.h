#pragma once
// Honest stand-ins for the subsystems the PDF writer plugs in: a painter that
// draws a frame and a line of base-14 Helvetica text on every page and
// writes that font, and a rasteriser that sleeps a random while and
// succeeds. Pages and documents to write them with.
#include <atomic>
#include <cstdint>
#include <string>

#include "writepdf/writepdf.h"

namespace zelvar::test {

class text_painter final : public writepdf::page_painter {
 public:
  result<writepdf::painted_page> paint_page(const writepdf::write_page_info& info, pdf::ref page_ref,
                                            const pack::packed_page& page, std::int64_t page_number,
                                            bool strip_transparency, pdf::buffer_t& content,
                                            pdf::content::gs& state, pdf::pdf_writer& w) override;
  void write_page_resources(const writepdf::write_page_info& info, pdf::pdf_writer& w) override;

  // Painting fails on this page (0: never).
  std::int64_t fail_on_page = 0;
  // Painting throws on this page (0: never).
  std::int64_t throw_on_page = 0;

 private:
  bool used_font_ = false;
};

class sleepy_rasteriser final : public writepdf::page_rasteriser {
 public:
  bool render_page(const log::log& g, const pack::packed_page& page, std::int64_t page_number) override;
  std::atomic<int> rendered{0};
};

// A4 pages, each text line saying its page number.
writepdf::pdf_document simple_document(int pages);

// 2026-12-17T08:00:00Z, the clock of every test write.
isodate::date fixed_time();

// A context over the given services, the fixed clock and no page images.
writepdf::write_context test_context(const log::log& g, const resource::loader::loader& loader,
                                     writepdf::page_painter& painter, writepdf::page_rasteriser& rasteriser);

}  // namespace zelvar::test
