#include "doubles.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace zelvar::test {

result<writepdf::painted_page> text_painter::paint_page(const writepdf::write_page_info&, pdf::ref,
                                                        const pack::packed_page& page, std::int64_t page_number, bool,
                                                        pdf::buffer_t& out, pdf::content::gs& state,
                                                        pdf::pdf_writer& w) {
  namespace c = pdf::content;
  // Both failure checks come before the first drawing call, so a failing page leaves its content
  // buffer untouched.
  if (page_number == fail_on_page) return make_error("test painter refuses page " + std::to_string(page_number));
  if (page_number == throw_on_page) throw std::runtime_error("test painter threw");
  const auto& box = page.paper_areas.pa_real_media_box;
  c::set_color_stroke(out, pdf::color::rgb{0.2, 0.2, 0.6}, state, w.limits);
  // The frame lies 36 points inside each edge, so each side is 72 shorter: a 595 by 842 page gets
  // a frame of 523 by 770.
  c::rectangle(out, box.left + 36, box.bottom + 36, box.right - box.left - 72, box.top - box.bottom - 72, w.limits);
  c::stroke(out);
  c::begin_text(out);
  // Font number 1 belongs to the name F1 in write_page_resources, so the two have to change
  // together.
  c::set_font_and_size(out, 1, 12, state, w.limits);
  c::move_text_position(out, box.left + 72, box.top - 72, w.limits);
  c::show_text(out, c::bytes_list{"Page " + std::to_string(page_number) + " of the test document"});
  c::end_text(out);
  used_font_ = true;
  writepdf::painted_page p;
  // The drawing calls above gather the used resources in state, so this copy has to come after the
  // last of them.
  p.used = state.used_resources;
  return p;
}

void text_painter::write_page_resources(const writepdf::write_page_info&, pdf::pdf_writer& w) {
  // When no page was painted, nothing refers to the font and it is left out.
  if (!used_font_) return;
  pdf::write_object(w, pdf::get_named_ref(w, "F1"),
                    pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Font")},
                              {pdf::name{"Subtype"}, pdf::name_obj("Type1")},
                              {pdf::name{"BaseFont"}, pdf::name_obj("Helvetica")},
                              {pdf::name{"Encoding"}, pdf::name_obj("WinAnsiEncoding")}});
}

bool sleepy_rasteriser::render_page(const log::log&, const pack::packed_page&, std::int64_t) {
  // One generator per thread, since a std::mt19937 must not be used by several threads without a
  // lock. The random seed makes the sleeps, up to 3 ms each, differ from run to run.
  thread_local std::mt19937 random{std::random_device{}()};
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
  ++rendered;
  return true;
}

writepdf::pdf_document simple_document(int pages) {
  writepdf::pdf_document doc;
  doc.pdf_options = metadata::default_pdf_options();
  for (int i = 1; i <= pages; ++i) {
    doc.pages_with_annots.emplace_back(pack::plain_page(595, 842), pack::packed_page_annots{});
    // Labels run parallel to the pages, and their page numbers count from 1. A count of 0 leaves
    // both lists empty.
    doc.page_labels.emplace_back(i, std::nullopt);
  }
  return doc;
}

isodate::date fixed_time() { return {2026, 12, 17, isodate::time{8, 0, 0, isodate::utc{}}}; }

writepdf::write_context test_context(const log::log& g, const resource::loader::loader& loader,
                                     writepdf::page_painter& painter, writepdf::page_rasteriser& rasteriser) {
  writepdf::write_context ctx;
  // The context keeps the addresses of its arguments, so all four have to outlive it.
  ctx.log = &g;
  ctx.loader = &loader;
  ctx.painter = &painter;
  ctx.rasteriser = &rasteriser;
  ctx.clock = fixed_time;
  ctx.raster = raster_options::default_raster_options();
  return ctx;
}

}  // namespace zelvar::test
