#include <gtest/gtest.h>

#include <cmath>

#include "paint/background.h"
#include "paint/paint_parts.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

namespace bg = writepdf::background;
namespace box = css::box;
namespace cc = css::color::computed;
using rs = box::repeat_style_component;
using L = box::bg_length;

css::color::color rgb(double r, double g, double b) { return {cc::rgb{r, g, b}}; }

struct fixture {
  writepdf::write_info0 info;
  pack::background::bg_areas areas{{1000, 0, 0, 1000}, std::nullopt};
  writepdf::image::image_xobjects images = writepdf::image::new_image_xobjects("I");
  writepdf::form_xobject::form_xobjects forms = writepdf::form_xobject::new_form_xobjects("Fm");
  writepdf::pattern::pattern_map patterns = writepdf::pattern::new_pattern_map("Pat");
  used_style::used_style used;
  css::style::style_ptr style = make_style();
  bool rotate_content = false;

  fixture() { used.used_background_color = rgb(1, 0, 0); }

  // The box at (10, 200), 100 wide and 50 high, written as a form.
  std::string paint(const std::vector<prepack::bg>& layers) {
    std::vector<gir::graphics_object> out;
    bg::draw_box_background(info, areas, matrix::identity(), *style, used, rotate_content, layers, {10, 200},
                            {100, 50}, out, {images, forms, patterns});
    return write_form(gir::to_graphics_object(out));
  }
};

// A 96 by 48 pixel bitmap: 72 by 36 points at the initial resolution.
images::image_id bitmap() {
  images::image_id id;
  id.image_num = {1};
  id.image_info.image_width = 96;
  id.image_info.image_height = 48;
  return id;
}

prepack::bg_alt::bg_image image_layer(rs x, rs y) {
  prepack::bg_alt::bg_image l;
  l.image = prepack::bg_image_alt::image_bg{bitmap(), box::image_orientation::none};
  l.bg_repeat = {x, y};
  l.bg_position = {box::bg_position_min<L>{}, box::bg_position_min<L>{}};
  l.bg_size = box::background_size_pair<L>{};
  l.bg_origin = box::box_sizing::border_box;
  return l;
}

box::borders padded_borders(double width, double radius) {
  box::borders b;
  for (auto* w : {&b.borders_border_top_width, &b.borders_border_right_width, &b.borders_border_bottom_width,
                  &b.borders_border_left_width})
    w->value = width;
  for (auto* s : {&b.borders_border_top_style, &b.borders_border_right_style, &b.borders_border_bottom_style,
                  &b.borders_border_left_style})
    *s = box::line_style::solid;
  box::radius r{box::radius_length{radius}, box::radius_length{radius}};
  b.borders_border_top_left_radius = b.borders_border_top_right_radius = b.borders_border_bottom_right_radius =
      b.borders_border_bottom_left_radius = r;
  return b;
}

TEST(Background, ColourFillsTheBoxItsBottomLayerClipsTo) {
  fixture f;
  f.used.used_borders = padded_borders(5, 0);
  f.used.used_padding_top = f.used.used_padding_left = f.used.used_padding_right = f.used.used_padding_bottom = 2;
  // No layers: the border box.
  const std::string plain = f.paint({});
  EXPECT_EQ(plain.rfind("1.0000 0.0000 0.0000 rg\n", 0), 0u) << plain;
  EXPECT_NE(plain.find("gs\n10.0000 150.0000 100.0000 50.0000 re\nf*\n"), std::string::npos) << plain;
  // A bottom layer clipped to the content box (inset 7 on every side).
  std::string content = f.paint({prepack::bg_alt::no_bg_image{box::box_sizing::content_box}});
  EXPECT_NE(content.find("17.0000 157.0000 86.0000 36.0000 re\nf*"), std::string::npos) << content;
  // Rounded corners give curves, and a transparent colour nothing.
  f.used.used_borders = padded_borders(0, 8);
  EXPECT_NE(f.paint({}).find(" c\n"), std::string::npos);
  f.used.used_background_color = {cc::transparent{}};
  EXPECT_EQ(f.paint({}), "");
}

TEST(Background, UntiledImageIsOneXObjectAndTiledOnePatternFill) {
  fixture f;
  f.used.used_background_color = {cc::transparent{}};
  const std::string once = f.paint({image_layer(rs::no_repeat, rs::no_repeat)});
  // Clipped to the painting box, then the image's matrix: 72 by 36 at the
  // top-left corner.
  EXPECT_NE(once.find("10.0000 150.0000 100.0000 50.0000 re\nW*\nn"), std::string::npos) << once;
  EXPECT_NE(once.find("72.0000 0.0000 0.0000 36.0000 10.0000 164.0000 cm"), std::string::npos) << once;
  EXPECT_NE(once.find("/I1 Do"), std::string::npos);
  EXPECT_TRUE(f.patterns.names_in_order.empty());

  const std::string tiled = f.paint({image_layer(rs::repeat, rs::no_repeat)});
  ASSERT_EQ(f.patterns.names_in_order, std::vector<std::string>{"Pat1"});
  const auto& tiling = std::get<writepdf::pattern::tiling_pattern>(*lookup_pattern("Pat1", f.patterns));
  EXPECT_EQ(tiling.tiling.space_size, (writepdf::pattern::size{72, 36}));
  // Cells corner on the image's top-left corner; the image fills each
  // cell's bottom.
  EXPECT_EQ(tiling.tiling_matrix, matrix::translate(10, 200));
  // The tiling covers the painting box's width and one tile's height.
  EXPECT_NE(tiled.find("10.0000 164.0000 100.0000 36.0000 re\nW*\nn"), std::string::npos) << tiled;
  EXPECT_NE(tiled.find("/Pat1 scn"), std::string::npos) << tiled;
  EXPECT_NE(tiled.find("10.0000 150.0000 100.0000 50.0000 re\nf*"), std::string::npos);
  // Drawing the same layer again names the same pattern.
  f.paint({image_layer(rs::repeat, rs::no_repeat)});
  EXPECT_EQ(f.patterns.names_in_order.size(), 1u);
}

TEST(Background, ImagesOutsideThePaintingBoxOrTooSmallDrawNothing) {
  fixture f;
  f.used.used_background_color = {cc::transparent{}};
  auto far = image_layer(rs::no_repeat, rs::no_repeat);
  far.bg_position = {box::bg_position_length_percent<L>{box::bg_length_length{500}}, box::bg_position_min<L>{}};
  auto tiny = image_layer(rs::repeat, rs::repeat);
  tiny.bg_size = box::background_size_pair<L>{box::bg_length_length{0.2}, std::nullopt};
  EXPECT_EQ(f.paint({far, tiny}), "");
  EXPECT_TRUE(f.images.map_by_key.empty());
}

TEST(Background, VerticalBoxesTurnTheirImagesButNotTheirColour) {
  fixture f;
  f.style = css::style::set_writing_mode(f.style, box::writing_mode::vertical);
  const std::string turned = f.paint({image_layer(rs::no_repeat, rs::no_repeat)});
  // The colour first, unturned; then the layers under the quarter turn
  // about the bottom-left corner (10, 150).
  EXPECT_NE(turned.find("10.0000 150.0000 100.0000 50.0000 re\nf*\nq\n"
                        "0.0000 1.0000 -1.0000 0.0000 160.0000 140.0000 cm\n"),
            std::string::npos)
      << turned;
  // In the turned frame the box is 50 wide and 100 high.
  EXPECT_NE(turned.find("10.0000 50.0000 50.0000 100.0000 re\nW*"), std::string::npos);
  f.rotate_content = true;
  EXPECT_EQ(f.paint({image_layer(rs::no_repeat, rs::no_repeat)}).find("160.0000 140.0000 cm"), std::string::npos);
  // Without an image nothing is turned.
  f.rotate_content = false;
  EXPECT_EQ(f.paint({prepack::bg_alt::no_bg_image{}}).find("cm"), std::string::npos);
}

TEST(Background, ImageOrientationTurnsTheUnitSquare) {
  fixture f;
  f.used.used_background_color = {cc::transparent{}};
  auto l = image_layer(rs::no_repeat, rs::no_repeat);
  auto& id = std::get<prepack::bg_image_alt::image_bg>(l.image);
  id.image.image_info.image_orientation = image::image_orientation_flags{false, false, true};
  id.orientation = box::image_orientation::from_image;
  // Transposed: 48 by 96 pixels shown, so 36 by 72 points; (0, -1, -1, 0,
  // 1, 1) then the placement (36, 0, 0, 72, 10, 128).
  EXPECT_NE(f.paint({l}).find("0.0000 -72.0000 -36.0000 0.0000 46.0000 200.0000 cm"), std::string::npos)
      << f.paint({l});
}

prepack::bg_alt::bg_image gradient_layer(const css::color::color& to, rs repeat) {
  prepack::bg_alt::bg_image l = image_layer(repeat, repeat);
  prepack::bg_image_alt::gradient g;
  g.value.type = box::gradient_linear<box::gradient_angle>{box::gradient_to_right{}};
  g.value.stops = {{std::nullopt, rgb(1, 0, 0)}, {std::nullopt, to}};
  l.image = g;
  l.bg_size = box::background_size_pair<L>{L{box::bg_length_length{40}}, L{box::bg_length_length{20}}};
  return l;
}

TEST(Background, GradientLayers) {
  fixture f;
  f.used.used_background_color = {cc::transparent{}};
  // Drawn once at the image's place: a shading pattern over its rectangle.
  const std::string once = f.paint({gradient_layer(rgb(0, 0, 1), rs::no_repeat)});
  EXPECT_NE(once.find("/Pat1 scn"), std::string::npos) << once;
  EXPECT_NE(once.find("10.0000 180.0000 40.0000 20.0000 re\nf*"), std::string::npos) << once;
  const auto& g = std::get<writepdf::pattern::gradient_pattern>(*lookup_pattern("Pat1", f.patterns));
  EXPECT_EQ(g.grad_matrix, matrix::translate(10, 180));
  // A translucent stop adds a soft mask, applied in the rectangle's own
  // space.
  const std::string masked = f.paint({gradient_layer({cc::rgba{0, 0, 1, 0.5}}, rs::no_repeat)});
  EXPECT_NE(masked.find("1.0000 0.0000 0.0000 1.0000 10.0000 180.0000 cm"), std::string::npos) << masked;
  EXPECT_NE(masked.find("0.0000 0.0000 40.0000 20.0000 re\nf*"), std::string::npos) << masked;
  // Tiled: the tile's gradient (at the origin, untransformed) fills a
  // tiling pattern.
  f.paint({gradient_layer(rgb(0, 0, 1), rs::repeat)});
  const auto& t = std::get<writepdf::pattern::tiling_pattern>(*lookup_pattern(f.patterns.names_in_order.back(), f.patterns));
  const auto& content = std::get<writepdf::pattern::tiling_gradient>(t.tiling.content);
  EXPECT_TRUE(std::holds_alternative<pdf::color::pattern>(content.color));
  EXPECT_EQ(t.tiling.content_size, (writepdf::pattern::size{40, 20}));
}

// paint_backgrounds leaves out the general way (draw_box_background) for a
// box that draws_no_background_layers says draws nothing: each case is
// painted both ways, which must agree.
TEST(Background, BoxesToldToDrawNoBackgroundAgreeWithTheGeneralWay) {
  const box::box_shadow shadow{box::box_shadow0{{3}, {3}, {0}, {0}, rgb(0, 1, 0)}};
  struct bg_case {
    const char* what;
    css::color::color colour;
    bool shadowed;
    std::vector<prepack::bg> layers;
    bool told_none;
  };
  const bg_case cases[] = {
      {"transparent", {cc::transparent{}}, false, {}, true},
      {"transparent, clipped to the content box", {cc::transparent{}}, false,
       {prepack::bg_alt::no_bg_image{box::box_sizing::content_box}}, true},
      {"coloured", rgb(1, 0, 0), false, {}, false},
      {"transparent red", {cc::rgba{1, 0, 0, 0}}, false, {}, false},
      {"shadowed", {cc::transparent{}}, true, {}, false},
      {"an image layer", {cc::transparent{}}, false, {image_layer(rs::no_repeat, rs::no_repeat)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture f;
    f.used.used_background_color = c.colour;
    if (c.shadowed) f.style = make_style([&](auto&, auto& m) { m.mu_box_shadow = shadow; });
    EXPECT_EQ(writepdf::page_content::draws_no_background_layers(*f.style, f.used, c.layers), c.told_none);
    writepdf::page_content::resource_tables tables;
    writepdf::page_content::write_info ctx;
    ctx.info0 = f.info;
    ctx.bg_areas = {f.areas.fixed_area, f.areas.fixed_bleed_area};
    ctx.tables = &tables;
    std::vector<gir::graphics_object> out;
    writepdf::page_content::paint_backgrounds(ctx, *f.style, f.used, c.layers, {10, 200, 100, 50}, out);
    EXPECT_EQ(write_form(gir::to_graphics_object(out)), f.paint(c.layers));
  }
}

}  // namespace
}  // namespace zelvar::paint_test
