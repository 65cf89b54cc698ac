/*
 * Builds small css backgrounds, runs them through make_bg_layers and checks the list of layers
 * that comes back. A test starts from the initial style's background, overwrites the lists it
 * cares about and calls the fixture's layers(), which wraps the background in a full style and
 * keeps the first half of the returned pair. Image files have to be written to the scratch
 * directory before that call. A layer comes back either as a bg_image or as a no_bg_image that
 * still carries a clip box.
 */
#include <gtest/gtest.h>

#include "css/style/style.h"
#include "fonts/font_context.h"
#include "prepack/bg.h"
#include "support/kept_log.h"
#include "support/scratch.h"

namespace zelvar {
namespace {

namespace box = css::box;
using namespace prepack;

// A 1x1 PNG.
const std::string tiny_png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80"
    "\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// The log has to be declared before the loader: members are initialised in declaration order, and
// make_loader takes log.handle.
struct fixture : ::testing::Test {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  fonts::fonts font_context;
  test::scratch_dir dir;

  // The name need not exist on disk; the missing-image test passes one that was never written.
  box::background_image0 url(const std::string& name) {
    return box::image_url{resource::locator::parse_url_or_path(dir.path.string() + "/" + name,
                                                               resource::locator::path_or_url::path_or_url,
                                                               std::nullopt,
                                                               resource::locator::locator_origin::command_line_origin)};
  }
  // Each call hands over a newly made images value, so whether two layers share an image is
  // checked within a single result.
  bgs layers(const box::background& background, box::display_kind display = box::display_kind::block) {
    css::style::style s = *css::style::initial_style();
    s.background = std::make_shared<const box::background>(background);
    s.display = box::display(display);
    return make_bg_layers(log.handle, loader, font_context, {}, s, images::init_images({})).first;
  }
};

const box::background_repeat0 no_repeat{box::repeat_style_component::no_repeat,
                                        box::repeat_style_component::no_repeat};

TEST_F(fixture, ShortListsRepeatLongOnesAreCutAndEmptyOnesTakeInitialValues) {
  dir.write("a.png", tiny_png);
  dir.write("b.png", tiny_png);
  box::background b = *css::style::initial_style()->background;
  // The image list alone sets the layer count, here five, with a none in the middle that must hold
  // its place.
  b.background_image = {url("a.png"), url("b.png"), box::image_none{}, url("a.png"), url("b.png")};
  b.background_repeat = {no_repeat};
  // Seven clips for five images: the last two are never used.
  b.background_clip = {box::box_sizing::content_box, box::box_sizing::padding_box, box::box_sizing::border_box,
                       box::box_sizing::padding_box, box::box_sizing::content_box, box::box_sizing::border_box,
                       box::box_sizing::border_box};
  // Two origins for five images are taken in turn, layer i getting entry i % 2, so layer 4 gets
  // border_box again.
  b.background_origin = {box::box_sizing::border_box, box::box_sizing::content_box};
  b.background_attachment = {};
  auto got = layers(b);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(std::get<bg_alt::no_bg_image>(got[2]).clip, box::box_sizing::border_box);
  const box::box_sizing clips[] = {box::box_sizing::content_box, box::box_sizing::padding_box,
                                   box::box_sizing::border_box, box::box_sizing::padding_box,
                                   box::box_sizing::content_box};
  const box::box_sizing origins[] = {box::box_sizing::border_box, box::box_sizing::content_box,
                                     box::box_sizing::border_box, box::box_sizing::content_box,
                                     box::box_sizing::border_box};
  // Index 2 is left out because it holds a no_bg_image, on which std::get for a bg_image would
  // throw.
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    const auto& layer = std::get<bg_alt::bg_image>(got[i]);
    EXPECT_TRUE(std::holds_alternative<bg_image_alt::image_bg>(layer.image)) << i;
    EXPECT_EQ(layer.bg_repeat, no_repeat) << i;
    EXPECT_EQ(layer.bg_clip, clips[i]) << i;
    EXPECT_EQ(layer.bg_origin, origins[i]) << i;
    EXPECT_EQ(layer.bg_attachment, box::background_attachment0::scroll) << i;
    EXPECT_EQ(layer.bg_size, box::background_size0{box::background_size_pair<box::bg_length>{}}) << i;
  }
  // The same file is one image in the cache.
  EXPECT_EQ(std::get<bg_alt::bg_image>(got[0]).image, std::get<bg_alt::bg_image>(got[3]).image);
}

TEST_F(fixture, MissingImagesLeavePlainLayersInPlace) {
  dir.write("a.png", tiny_png);
  box::background b = *css::style::initial_style()->background;
  b.background_image = {url("missing.png"), url("a.png")};
  b.background_clip = {box::box_sizing::padding_box};
  auto got = layers(b);
  ASSERT_EQ(got.size(), 2u);
  // The failed image keeps its slot and its clip, so a.png stays at index 1 and later layers do
  // not shift.
  EXPECT_EQ(got[0], bg{bg_alt::no_bg_image{box::box_sizing::padding_box}});
  EXPECT_TRUE(std::holds_alternative<bg_alt::bg_image>(got[1]));
  // Reported once, by the cache.
  EXPECT_EQ(log.count("can't open input file"), 1);
}

TEST_F(fixture, GradientsNoneAndDisplayNone) {
  box::background b = *css::style::initial_style()->background;
  using gradient = box::gradient_of<box::css_gradient_type, box::color_stop>;
  gradient linear{box::gradient_linear<box::gradient_angle>{box::gradient_to_bottom{}}, {}, false};
  gradient repeating = linear;
  repeating.repeating = true;
  b.background_image = {linear, repeating};
  auto got = layers(b);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(std::get<bg_image_alt::gradient>(std::get<bg_alt::bg_image>(got[0]).image).value.repeating);
  EXPECT_TRUE(std::get<bg_image_alt::gradient>(std::get<bg_alt::bg_image>(got[1]).image).value.repeating);
  // The background still has two images here; display none alone empties the result.
  EXPECT_TRUE(layers(b, box::display_kind::none).empty());

  b.background_image = {box::image_none{}};
  EXPECT_EQ(layers(b), bgs{bg{bg_alt::no_bg_image{box::box_sizing::border_box}}});
  // Layers without images still take their clips, repeated to the count.
  b.background_image = {box::image_none{}, box::image_none{}, box::image_none{}};
  // Two clips over three layers give content, padding, content.
  b.background_clip = {box::box_sizing::content_box, box::box_sizing::padding_box};
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(layers(b), (bgs{bg{bg_alt::no_bg_image{box::box_sizing::content_box}},
                            bg{bg_alt::no_bg_image{box::box_sizing::padding_box}},
                            bg{bg_alt::no_bg_image{box::box_sizing::content_box}}}));
  // The two clips are still set, yet without an image entry there is no layer to take them.
  b.background_image = {};
  EXPECT_TRUE(layers(b).empty());
}

}  // namespace
}  // namespace zelvar
