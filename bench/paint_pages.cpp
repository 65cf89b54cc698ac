// bench-libs: zelvar_paint zelvar_fonts
// bench-sources: tests/support/pinned_fonts.cpp
// Page painting and writing: 1,000 generated A4 pages, each with 40 lines
// of DejaVu Sans text (every fifth line underlined), 20 boxes with solid
// borders and colour backgrounds and one image box, painted and written
// through the PDF writer with Flate and the font embedded as a subset.
// Reports pages per second, bytes per page, and the font programs and image
// XObjects in the file (one each, whatever the page count). Aim: 3,500
// pages/s on one core and under 10 KB per page.
//
// Background images wait for image backgrounds; the image here is a
// replaced box, which goes through the same image XObject table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "fonts/job_fonts.h"
#include "image/images.h"
#include "paint/painter.h"
#include "font_bench_job.h"
#include "prepack/used_style.h"
#include "writepdf/writepdf.h"

namespace {

using namespace zelvar;
namespace alt = pack::box_content_alt;

using job = bench::font_job;

css::style::style_ptr style_with(bool underline) {
  auto s = *css::style::initial_style();
  auto m = *s.misc_uninh_props;
  m.mu_text_decoration_line.underline = underline;
  s.misc_uninh_props =
      css::style::group<css::style::misc_uninh_props>(std::make_shared<const css::style::misc_uninh_props>(m));
  return std::make_shared<const css::style::style>(s);
}

pack::held<used_style::used_style> used(double r, double g, double b, double border) {
  auto u = std::make_shared<used_style::used_style>();
  u->used_background_color = css::color::color{css::color::computed::rgb{r, g, b}};
  auto& d = u->used_borders;
  d.borders_border_top_style = d.borders_border_right_style = d.borders_border_bottom_style =
      d.borders_border_left_style = css::box::line_style::solid;
  d.borders_border_top_width.value = d.borders_border_right_width.value = d.borders_border_bottom_width.value =
      d.borders_border_left_width.value = border;
  return pack::held<used_style::used_style>(u);
}

struct material {
  std::vector<std::vector<fonts::grapheme>> words;
  images::image_id image;
  images::images cache = images::init_images({});
  std::shared_ptr<font_metrics::font_metrics_scaled> metrics = std::make_shared<font_metrics::font_metrics_scaled>();
};

material make_material(job& j) {
  material m;
  css::fonts::font_props props;
  props.family = {"DejaVu Sans"};
  auto req = j.request(props);
  const std::u32string text =
      U"the quick brown fox jumps over a lazy dog while painted pages pass through content streams";
  std::u32string word;
  for (char32_t c : text + U" ") {
    if (c != U' ') {
      word += c;
      continue;
    }
    std::vector<fonts::grapheme> gs;
    for (char32_t w : word + U" ") {
      auto g = fonts::glyph_mapping::map_char(log::internal{}, j.f, *req, false, w);
      gs.insert(gs.end(), g.begin(), g.end());
    }
    m.words.push_back(std::move(gs));
    word.clear();
  }
  std::vector<int> rgba;
  for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {i % 256, 90, 200, 255});
  std::tie(m.image, m.cache) = images::add_rgba_bitmap(16, 16, bytes::from_byte_list(rgba), m.cache);
  m.metrics->underline_thick = 0.6f;
  m.metrics->underline_pos = -1.5f;
  return m;
}

pack::packed_page make_page(const material& m, int n) {
  const auto plain = style_with(false), underlined = style_with(true);
  std::vector<pack::box> boxes;
  // 40 lines of 10 pt text, 12 pt apart.
  std::vector<pack::parabox> lines;
  for (int l = 0; l < 40; ++l) {
    pack::linebox line;
    line.linebox_x = 56;
    line.linebox_w = 480;
    line.linebox_base = 780 - 12 * l;
    line.linebox_font_metrics = pack::held<font_metrics::font_metrics_scaled>(m.metrics);
    pack::spanbox_list runs;
    double x = 56;
    for (std::size_t w = 0; x < 500; ++w) {
      const auto& word = m.words[(n + l * 7 + w) % m.words.size()];
      pack::charsbox c;
      c.charsbox_x = x;
      c.charsbox_y = line.linebox_base;
      c.charsbox_w = fonts::graphemes_width(false, word, 10);
      c.charsbox_cs = pack::grapheme_array{word};
      x += c.charsbox_w;
      runs.push_back(std::move(c));
    }
    line.linebox_content = pack::spanboxes(std::move(runs));
    lines.push_back(std::move(line));
  }
  pack::box para;
  para.box_x = 56;
  para.box_y = 790;
  para.box_w = 480;
  para.box_h = 480;
  auto ps = *plain;
  ps.font_size.value = 10;
  para.box_style = std::make_shared<const css::style::style>(ps);
  para.box_used_style = used(1, 1, 1, 0);
  para.box_content = alt::para{pack::paraboxes(std::move(lines))};
  boxes.push_back(std::move(para));
  // 20 bordered, coloured boxes below, every fifth underlined text's style.
  for (int b = 0; b < 20; ++b) {
    pack::box box;
    box.box_x = 56 + (b % 5) * 96;
    box.box_y = 290 - (b / 5) * 56;
    box.box_w = 90;
    box.box_h = 50;
    box.box_style = b % 5 == 0 ? underlined : plain;
    box.box_used_style = used((b % 4) / 4.0, 0.5, 1 - (b % 3) / 3.0, 1 + b % 3);
    box.box_content = alt::boxes{};
    boxes.push_back(std::move(box));
  }
  // One image.
  pack::imagebox ib;
  ib.imagebox_content = m.image;
  ib.imagebox_pos = {500, 60};
  ib.imagebox_size = {40, 40};
  pack::box image;
  image.box_x = 500;
  image.box_y = 60;
  image.box_w = 40;
  image.box_h = 40;
  image.box_style = plain;
  image.box_used_style = used(1, 1, 1, 0);
  image.box_content = alt::image{pack::shared<pack::imagebox>(ib)};
  boxes.push_back(std::move(image));
  pack::packed_page page = pack::plain_page(595, 842);
  page.body_box.body_content = pack::boxes(std::move(boxes));
  return page;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void paint_and_write(benchmark::State& state) {
  job j;
  const material m = make_material(j);
  writepdf::pdf_document doc;
  doc.pdf_options = metadata::default_pdf_options();
  doc.pdf_options.object_streams = false;  // so the file's objects can be counted below
  const int pages = static_cast<int>(state.range(0));
  for (int i = 0; i < pages; ++i) {
    doc.pages_with_annots.emplace_back(make_page(m, i), pack::packed_page_annots{});
    doc.page_labels.emplace_back(i + 1, std::nullopt);
  }
  writepdf::unbuilt_page_rasteriser raster;
  std::string file;
  for (auto _ : state) {
    writepdf::painter::document_painter painter(j.f);
    writepdf::write_context ctx;
    ctx.log = &j.g;
    ctx.loader = &j.loader;
    ctx.images = &m.cache;
    ctx.painter = &painter;
    ctx.rasteriser = &raster;
    pdf::buffer_t out(nullptr, 1 << 20);
    if (!writepdf::write_pdf(ctx, out, doc, metadata::identify_pdf_profile::may_identify_pdf_profile, nullptr))
      state.SkipWithError("the document was not written");
    file = std::string(out.view());
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["bytes_per_page"] = static_cast<double>(file.size()) / pages;
  state.counters["font_programs"] = static_cast<double>(count_of(file, "/FontFile"));
  state.counters["image_xobjects"] = static_cast<double>(count_of(file, "/Subtype /Image"));
  // The written file, for comparing the output of two builds byte by byte.
  if (const char* path = std::getenv("ZELVAR_PAINT_BENCH_OUT")) std::ofstream(path, std::ios::binary) << file;
}
BENCHMARK(paint_and_write)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The drawings alone, without writing them: painting's share of the above.
void paint_only(benchmark::State& state) {
  job j;
  const material m = make_material(j);
  std::vector<pack::packed_page> pages;
  for (int i = 0; i < state.range(0); ++i) pages.push_back(make_page(m, i));
  writepdf::painter::prepare_fonts(j.g, j.f, {});
  for (auto _ : state) {
    writepdf::page_content::resource_tables tables;
    for (const auto& p : pages)
      benchmark::DoNotOptimize(writepdf::page_content::paint_page(writepdf::write_info0{}, p, false, false, tables));
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(paint_only)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
