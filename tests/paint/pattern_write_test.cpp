// Patterns and form XObjects written after the pages: whole one-page files
// that qpdf accepts, with tiled images, gradients, tiles that use each
// other, forms that use patterns, soft masks; and the form dictionary, its
// groups and its rasterisation and transparency rules.
#include "paint/pattern_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "gir/gir_clip.h"
#include "paint/writegir.h"
#include "support/kept_log.h"
#include "support/pattern_requests.h"
#include "support/raised.h"
#include "support/scratch.h"
#include "support/tools.h"
#include "writepdf/resources.h"

namespace zelvar::writepdf::pattern {
namespace {

using gir::graphics_object;

// Page drawings here hold no text.
class no_fonts final : public gir_text_bbox::font_provider {
 public:
  fonts::font_id get_glyph_font_id(const fonts::font_ref&, std::uint32_t) const override { return 0; }
  gir_text_bbox::font_box glyph_font_box(const fonts::font_ref&) const override { return {}; }
};

graphics_object fill_with(const std::string& pattern, double x, double y, double w, double h) {
  return gir::append(gir::graphics_state{gir::set_color_fill{pdf::color::pattern{pattern}, conversion{}}},
                     gir::fill_nonzero_subpath(gir::rect{{x, y}, w, h}));
}

using test::gradient_of;
using test::name_gradient;

std::string name_tiling(const pdf_tiling& t, pattern_map& m, const matrix::matrix& own = matrix::identity()) {
  return get_pattern_id(t, conversion::color_conversion_off, own, {matrix::identity()}, matrix::identity(), m);
}

// One uncompressed document: a page drawn from a tree, its Resources, then
// the patterns and forms, then the images, as the document writer orders
// them.
struct doc {
  explicit doc(std::optional<pdf::profile::pdf_profile> profile = std::nullopt) {
    auto opened = pdf::begin_pdf(buffer, pdf::pdf_version::pdf_1_7, profile, "id", std::nullopt, false, nullptr);
    if (!opened) throw std::runtime_error(opened.message());
    writer = std::move(*opened);
  }
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  pdf::buffer_t buffer{nullptr, 4096};
  std::unique_ptr<pdf::pdf_writer> writer;
  device_colors::device_colors dc;
  icc_cache::icc_cache icc;
  css::color::colors rules;
  std::optional<colorconv::colorconv> conversion;
  image::image_xobjects images = image::new_image_xobjects("I");
  form_xobject::form_xobjects forms = form_xobject::new_form_xobjects("Fm");
  pattern_map patterns = new_pattern_map("Pat");
  colorspace::colorspace_map spaces;
  bool strip = false;

  write_patterns_info info() { return {log.handle, loader, rules, strip, false, false, dc, icc, conversion, 150}; }
  pattern_tables tables() { return {images, forms, patterns, spaces}; }

  // The whole file.
  std::string write(const graphics_object& page_content) {
    pdf::pdf_writer& w = *writer;
    const pdf::ref catalog = pdf::new_ref(w), pages = pdf::new_ref(w), page = pdf::new_ref(w),
                   content = pdf::new_ref(w);
    // Painters measure what they drew for the gradients that need it.
    merge_extents(gir_clip::clip_extents(patterns_requiring_extents(patterns), gir_clip::clip_area{792, 0, 0, 612},
                                         page_content, no_fonts{})
                      .extents,
                  patterns);
    pdf::content::gs state = pdf::content::new_gs(pdf::must_strip_transparency(w));
    auto groups = transparency_group::new_transparency_groups();
    pdf::buffer_t out(nullptr, 256);
    writegir::write_page_gir(page, out, page_content, colorconv::simple_colorconv_dest::no_color_conversion,
                             writegir::stream_state{state, groups, spaces, w.limits});
    pdf::write_stream_object(w, content, pdf::stream_filter::as_is, {}, out.view());
    const pdf::dict resources = resources::write_resources(true, state.used_resources, {}, {}, spaces, w);
    using pdf::name;
    pdf::write_object(w, page,
                      pdf::dict{{name{"Type"}, pdf::name_obj("Page")},
                                {name{"Parent"}, pages},
                                {name{"MediaBox"},
                                 pdf::array{pdf::int_obj(0), pdf::int_obj(0), pdf::int_obj(612), pdf::int_obj(792)}},
                                {name{"Contents"}, content},
                                {name{"Resources"}, resources}});
    pdf::write_object(w, pages,
                      pdf::dict{{name{"Type"}, pdf::name_obj("Pages")},
                                {name{"Kids"}, pdf::array{page}},
                                {name{"Count"}, pdf::int_obj(1)}});
    write_patterns(info(), tables(), w);
    image::colorconv_errors errors = image::colorconv_errors::no_colorconv_errors;
    image::write_image_xobjects({log.handle, loader, dc, icc, conversion, false}, images, spaces, errors, w);
    pdf::write_root_object(w, catalog, pdf::dict{{name{"Type"}, pdf::name_obj("Catalog")}, {name{"Pages"}, pages}});
    pdf::end_pdf(w, false);
    return std::string(buffer.view());
  }
};

// qpdf's verdict on the file; empty when it passes or qpdf is missing.
std::string qpdf_complaint(const std::string& pdf) {
  if (!test::have("qpdf")) return {};
  test::scratch_dir dir;
  const std::string file = dir.write("patterns.pdf", pdf);
  const test::tool_run r = test::run({"qpdf", "--check", file}, file);
  return r.status == 0 ? std::string() : r.out + r.err;
}

// The text with every line break a space, so that dictionaries read as one line.
std::string flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A red and a blue pixel tiled with gaps: cells of 30 x 20 from (5, 7),
// each holding the image at 20 x 10.
std::string name_red_blue_tiling(pattern_map& m) {
  const auto [image, cache] = images::add_rgba_bitmap(
      2, 1, bytes::from_string(std::string("\xff\x00\x00\xff\x00\x00\xff\xff", 8)), images::init_images({}));
  return name_tiling({{30, 20}, {20, 10}, tiling_bg_image{image, css::box::image_orientation::from_image}}, m,
                     matrix::translate(5, 7));
}

TEST(PatternWriting, TiledImageAndGradientsInOneFile) {
  doc d;
  const std::string tiled = name_red_blue_tiling(d.patterns);
  const std::string linear = name_gradient(gradient_of(gradient::linear{0, 0, 100, 0}), d.patterns).first;
  const std::string radial = name_gradient(gradient_of(gradient::radial{50, 50, 0, 50, 50, 40}), d.patterns).first;
  const std::string unused = name_gradient(gradient_of(gradient::linear{0, 0, 0, 100}), d.patterns).first;
  const std::string file = d.write(gir::compound{
      {fill_with(tiled, 0, 0, 200, 100), fill_with(linear, 0, 100, 200, 100), fill_with(radial, 0, 200, 100, 100)}});
  EXPECT_EQ(qpdf_complaint(file), "");
  const std::string pdf = flat(file);

  EXPECT_NE(pdf.find("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 30 20] /XStep 30 "
                     "/YStep 20 /Resources "),
            std::string::npos);
  EXPECT_NE(pdf.find("/Matrix [1.0000 0.0000 0.0000 1.0000 5.0000 7.0000]"), std::string::npos);
  // The cell draws the image at the content size from the origin.
  EXPECT_NE(pdf.find("20.0000 0.0000 0.0000 10.0000 0.0000 0.0000 cm"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/I1 Do"), std::string::npos);
  EXPECT_EQ(count(pdf, "/Subtype /Image"), 1);
  EXPECT_NE(pdf.find("/PatternType 2 /Shading <</ShadingType 2 "), std::string::npos);
  EXPECT_NE(pdf.find("/PatternType 2 /Shading <</ShadingType 3 "), std::string::npos);
  // Named but never drawn: not written, no reference reserved.
  EXPECT_EQ(count(pdf, "/Type /Pattern"), 3);
  EXPECT_FALSE(pdf::search_named_ref(*d.writer, unused));
  // The radial gradient was measured where the page painted it.
  ASSERT_TRUE(d.patterns.pattern_extents.count(radial));
  EXPECT_FALSE(d.patterns.pattern_extents.count(linear));
}

// The page rendered by poppler at one pixel a point, as RGB triples.
struct rendering {
  int width = 0, height = 0;
  std::string rgb;
  // The colour at page point (x, y), y up from the page's bottom.
  std::array<int, 3> at(double x, double y) const {
    const int col = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
    const std::size_t i = (static_cast<std::size_t>(row) * width + col) * 3;
    return {std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2])};
  }
};

std::optional<rendering> render(const std::string& pdf) {
  test::scratch_dir dir;
  const std::string file = dir.write("patterns.pdf", pdf);
  const std::string stem = (dir.path / "page").string();
  if (test::run({"pdftoppm", "-r", "72", "-singlefile", file, stem}, file).status != 0) return std::nullopt;
  std::istringstream ppm(test::slurp(stem + ".ppm"));
  std::string magic;
  int maxval = 0;
  rendering r;
  ppm >> magic >> r.width >> r.height >> maxval;
  ppm.get();
  if (magic != "P6" || maxval != 255) return std::nullopt;
  r.rgb.assign(std::istreambuf_iterator<char>(ppm), {});
  if (r.rgb.size() < std::size_t(r.width) * r.height * 3) return std::nullopt;
  return r;
}

// Tiled images and gradients as a reader paints them: every cell of the
// tiling in its place with the gaps between cells empty, padded gradients
// from red to blue, and the function-based shadings of repeating and
// reflecting gradients carrying on past their vector over the area painted.
TEST(PatternWriting, TilesAndGradientsRender) {
  if (!test::have("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  doc d;
  const std::string tiled = name_red_blue_tiling(d.patterns);
  using gradient::spread_method;
  const std::string linear = name_gradient(gradient_of(gradient::linear{0, 0, 100, 0}), d.patterns).first;
  const std::string radial =
      name_gradient(gradient_of(gradient::radial{150, 250, 0, 150, 250, 40}), d.patterns).first;
  const std::string repeat =
      name_gradient(gradient_of(gradient::linear{200, 0, 220, 0}, 1, spread_method::spreadmethod_repeat), d.patterns)
          .first;
  const std::string reflect =
      name_gradient(gradient_of(gradient::linear{300, 0, 320, 0}, 1, spread_method::spreadmethod_reflect), d.patterns)
          .first;
  const std::string file = d.write(gir::compound{{fill_with(tiled, 0, 0, 200, 100), fill_with(linear, 0, 100, 200, 100),
                                                  fill_with(radial, 100, 200, 100, 100),
                                                  fill_with(repeat, 200, 0, 100, 100),
                                                  fill_with(reflect, 300, 0, 100, 100)}});
  EXPECT_EQ(qpdf_complaint(file), "");
  const auto page = render(file);
  ASSERT_TRUE(page);
  auto red = [](const std::array<int, 3>& c) { return c[0] > 180 && c[2] < 75; };
  auto blue = [](const std::array<int, 3>& c) { return c[2] > 180 && c[0] < 75; };
  auto white = [](const std::array<int, 3>& c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; };
  struct probe {
    const char* what;
    double x, y;
    std::function<bool(const std::array<int, 3>&)> ok;
  };
  const std::vector<probe> probes = {
      {"first cell, red pixel", 10, 12, red},
      {"first cell, blue pixel", 20, 12, blue},
      {"gap right of the first cell", 30, 12, white},
      {"gap above the first cell", 10, 22, white},
      {"next cell to the right", 40, 12, red},
      {"next cell up", 50, 32, blue},
      {"linear at its start", 3, 150, red},
      {"linear at its end", 97, 150, blue},
      {"linear padded past its end", 180, 150, blue},
      {"radial centre", 150, 250, red},
      {"radial padded outside its circle", 105, 205, blue},
      {"repeat, first period start", 202, 50, red},
      {"repeat, first period end", 218, 50, blue},
      {"repeat, second period start", 222, 50, red},
      {"repeat, far period end", 298, 50, blue},
      {"reflect, first period start", 302, 50, red},
      {"reflect, first period end", 318, 50, blue},
      {"reflect, mirrored period", 322, 50, blue},
      {"reflect, mirrored period end", 338, 50, red},
  };
  for (const probe& p : probes) {
    const auto c = page->at(p.x, p.y);
    EXPECT_TRUE(p.ok(c)) << p.what << ": " << c[0] << " " << c[1] << " " << c[2];
  }
}

TEST(PatternWriting, TilesAndFormsThatUseEachOther) {
  doc d;
  // Names are given in order, so each tile can name the other before it
  // exists: Pat1's cell fills with Pat2 and Pat2's with Pat1.
  const std::string a =
      name_tiling({{10, 10}, {10, 10}, tiling_gradient{pdf::color::pattern{"Pat2"}, 1, gir::none{}}}, d.patterns);
  const std::string b =
      name_tiling({{20, 20}, {20, 20}, tiling_gradient{pdf::color::pattern{"Pat1"}, 1, gir::none{}}}, d.patterns);
  ASSERT_EQ(a, "Pat1");
  ASSERT_EQ(b, "Pat2");
  // A form, drawn on the page, fills with a gradient nothing else uses.
  const std::string inner = name_gradient(gradient_of(gradient::linear{0, 0, 10, 0}), d.patterns).first;
  const gir::form_xobject form{fill_with(inner, 0, 0, 10, 10), matrix::identity(), {{0, 0}, {10, 10}}};
  const gir::form_xobject_id fm =
      form_xobject::register_form_xobject(form_xobject::svg_image{images::unresolvable_path{"x.svg"}}, form, d.forms);
  // The page draws only Pat2: Pat1 comes first in the cycle's order, so its
  // reference is reserved only after its turn, by Pat2's Resources.
  const std::string pdf = d.write(gir::compound{{fill_with(b, 0, 0, 100, 100), gir::form_xobject_do{fm, form}}});
  EXPECT_EQ(qpdf_complaint(pdf), "");
  EXPECT_EQ(count(pdf, "/PatternType 1"), 2);
  EXPECT_EQ(count(pdf, "/PatternType 2"), 1);
  EXPECT_EQ(count(pdf, "/Subtype /Form"), 1);
  for (const std::string& n : {a, b, inner, fm.name}) EXPECT_TRUE(pdf::search_named_ref(*d.writer, n)) << n;
}

TEST(PatternWriting, GradientSoftMasks) {
  doc d;
  const auto [painted, painted_mask] = name_gradient(gradient_of(gradient::linear{0, 0, 100, 0}, 0.5), d.patterns);
  const auto [unseen, unseen_mask] = name_gradient(gradient_of(gradient::linear{0, 0, 0, 100}, 0.5), d.patterns);
  const auto [in_tile, tile_mask] = name_gradient(gradient_of(gradient::linear{0, 0, 0, 50}, 0.5), d.patterns);
  ASSERT_TRUE(painted_mask && unseen_mask && tile_mask);
  // A tile cell paints the third gradient through its mask: the cell's own
  // measure is all that gives that mask an extent.
  const std::string tile =
      name_tiling({{10, 10}, {10, 10}, tiling_gradient{pdf::color::pattern{in_tile}, 1, *tile_mask}}, d.patterns);
  // The second mask is set, but nothing is painted through it.
  const std::string pdf =
      d.write(gir::compound{{gir::graphics_state{gir::set_soft_mask{*painted_mask}}, fill_with(painted, 0, 0, 100, 100),
                             fill_with(tile, 0, 100, 50, 50), gir::graphics_state{gir::set_soft_mask{*unseen_mask}}}});
  EXPECT_EQ(qpdf_complaint(pdf), "");
  auto written_as_none = [&](const std::string& name) {
    const auto r = pdf::search_named_ref(*d.writer, "SM" + name);
    EXPECT_TRUE(r) << name;
    return r && pdf.find("\n" + std::to_string(r->index) + " 0 obj\n/None\nendobj") != std::string::npos;
  };
  EXPECT_FALSE(written_as_none(painted));
  EXPECT_FALSE(written_as_none(in_tile));
  EXPECT_TRUE(written_as_none(unseen));
  EXPECT_EQ(count(pdf, "/S /Luminosity"), 2);
}

TEST(PatternWriting, BrokenInvariantsAndUnbuiltCells) {
  doc d;
  const std::string svg = name_tiling({{10, 10}, {10, 10}, tiling_svg_paint{nullptr}}, d.patterns);
  const std::string tile =
      name_tiling({{10, 10}, {10, 10}, tiling_gradient{pdf::color::rgb{0, 0, 0}, 1, gir::none{}}}, d.patterns);
  const std::string grad = name_gradient(gradient_of(gradient::linear{0, 0, 1, 0}), d.patterns).first;
  const auto& svg_value = std::get<tiling_pattern>(*lookup_pattern(svg, d.patterns));
  EXPECT_EQ(test_support::raised_by([&] { tiling_content_gir(d.info(), svg_value, d.tables()); }),
            "SVG tiles: SVG is not built yet");
  const pattern_objects swapped{{tile, gradient_pattern_object{}}, {grad, tiling_pattern_object{}}};
  EXPECT_EQ(
      test_support::raised_by([&] { write_pdf_pattern(d.info(), tile, pdf::ref{90}, swapped, d.tables(), *d.writer); }),
      "write_pdf_pattern: expected tiling pattern");
  EXPECT_EQ(
      test_support::raised_by([&] { write_pdf_pattern(d.info(), grad, pdf::ref{91}, swapped, d.tables(), *d.writer); }),
      "write_pdf_pattern: expected gradient pattern");
  pdf::get_named_ref(*d.writer, "SM" + tile);
  EXPECT_EQ(test_support::raised_by([&] { write_soft_mask_if_referenced(d.info(), tile, d.patterns, *d.writer); }),
            "write_soft_mask_if_referenced: tiling_pattern");
}

TEST(PatternWriting, RasterScaleIsTheLargerFactorTimesTheKeptScale) {
  pattern_map m = new_pattern_map("Pat");
  const pdf_tiling t{{10, 10}, {10, 10}, tiling_gradient{pdf::color::rgb{0, 0, 0}, 1, gir::none{}}};
  const std::string n = name_tiling(t, m, matrix::scale(2, 3));
  const auto& p = std::get<tiling_pattern>(*lookup_pattern(n, m));
  EXPECT_DOUBLE_EQ(tiling_raster_scale(n, p, m), 3);
  m.userspace_to_points_scales[n] = 1.5;
  EXPECT_DOUBLE_EQ(tiling_raster_scale(n, p, m), 4.5);
}

// ---- Forms ----

struct form_doc : doc {
  using doc::doc;
  // The form written alone at a fresh reference; the file's text after it.
  std::string write_form(const gir::form_xobject& form) {
    const gir::form_xobject_id id = form_xobject::register_form_xobject(
        form_xobject::svg_image{images::unresolvable_path{"f" + std::to_string(forms.id_counter) + ".svg"}}, form,
        forms);
    const std::size_t before = buffer.view().size();
    form_xobject::write_form_xobject(form_settings(info()), id, pdf::new_ref(*writer), forms, spaces, *writer);
    return std::string(buffer.view().substr(before));
  }
};

graphics_object half_alpha_group() {
  return gir::transparency_group{
      gir::transparency_group_xobject{gir::append(gir::graphics_state{gir::set_alpha_fill{0.5}},
                                                  gir::fill_nonzero_subpath(gir::rect{{0, 0}, 5, 5})),
                                      std::nullopt,
                                      {}},
      gir::none{}};
}

TEST(FormWriting, DictionaryStateAndGroups) {
  form_doc d;
  const graphics_object black =
      gir::append(gir::graphics_state{gir::set_color_fill{pdf::color::gray{pdf::number::of_int(0)}, conversion{}}},
                  gir::fill_nonzero_subpath(gir::rect{{0, 0}, 4, 4}));
  const std::string text = flat(d.write_form(
      {gir::compound{{black, half_alpha_group()}}, matrix::matrix{1, 0, 0, 1, 10.5, 0}, {{-1, -1}, {11, 12}}}));
  EXPECT_NE(text.find("/Type /XObject /Subtype /Form /FormType 1 /Resources "), std::string::npos);
  EXPECT_NE(text.find("/Matrix [1.0000 0.0000 0.0000 1.0000 10.5000 0.0000] /BBox [-1 -1 11 12]"), std::string::npos);
  // A form inherits its user's state: even black is set, not assumed.
  EXPECT_NE(text.find(" 0 g "), std::string::npos) << text;
  // The group it drew has no box of its own and takes the form's.
  EXPECT_NE(text.find("/BBox [-1 -1 11 12] /Group"), std::string::npos);
  EXPECT_EQ(d.log.count("rasterisation"), 0);
}

TEST(FormWriting, FiltersAndStrippedTransparency) {
  gir::filter filtered;
  filtered.content = gir::fill_nonzero_subpath(gir::rect{{0, 0}, 4, 4});
  const gir::form_xobject with_filter{filtered, matrix::identity(), {{0, 0}, {4, 4}}};
  {
    form_doc d;
    const std::string text = d.write_form(with_filter);
    EXPECT_EQ(d.log.count("error during rasterisation: raster output is not built yet"), 1);
    // Drawn unfiltered rather than lost.
    EXPECT_NE(text.find(" re\nf\n"), std::string::npos);
  }
  {
    form_doc d;
    d.strip = true;
    d.write_form(with_filter);
    EXPECT_EQ(d.log.count("rasterisation"), 0);
  }
  {
    // A profile without transparency: the group is drawn inline, and said so.
    form_doc d(pdf::profile::make(pdf::profile::profile_kind::pdfa_1b));
    d.strip = true;
    const std::string text = d.write_form({half_alpha_group(), matrix::identity(), {{0, 0}, {5, 5}}});
    EXPECT_EQ(text.find("/Group"), std::string::npos);
    EXPECT_EQ(d.log.count("stripped transparency from page to comply with PDF/A-1b"), 1);
  }
}

}  // namespace
}  // namespace zelvar::writepdf::pattern
