/*
 * Checks the conversion of colours, palettes and whole drawing trees to a destination ICC profile.
 * Each test builds a conversion fixture, asks it for a colorconv to one profile, and feeds that to
 * convert_pdf_color, convert_palette or convert_graphics_object. Most tree tests take their
 * expected colours from convert_pdf_color, so they test which nodes are reached and rebuilt, while
 * the colour arithmetic is checked on its own with gray and CMYK destinations.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fixture.h"
#include "gir/gir.h"
#include "image/colorconv.h"
#include "image/icc_files.h"
#include "image/icc_profiles.h"

namespace zelvar {
namespace {

using namespace pdf::color;

// Members are built in declaration order and depend on it: the loader takes the log's handle, and
// the cache takes a profile file found through the loader. The destructor frees the loader while
// the log still exists, because members go only after the destructor body.
struct conversion {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  icc_cache::icc_cache cache =
      icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  ~conversion() { resource::loader::free(loader); }
  // Passes on the error of make_colorconv, or wraps its transforms in a colorconv. The option is
  // stored in the result but not given to make_colorconv, so it can only act later, when colours
  // are converted.
  result<colorconv::colorconv> to(const lcms::profile& dest,
                                  colorconv::colorconv_option option = colorconv::colorconv_option::colorconv_opt_normal) {
    auto t = colorconv::make_colorconv(log.handle, loader, cache, dest,
                                       color_conversion::rendering_intent::relative_colorimetric_bpc);
    if (!t) return t.err();
    return colorconv::colorconv{option,
                                colorconv::dest_profile_not_embedded{device_rgb{}}, dest,
                                color_conversion::rendering_intent::relative_colorimetric_bpc, *t};
  }
};

lcms::profile cmyk_profile() {
  return *lcms::open_profile_from_file(std::string(ZELVAR_SOURCE_ICC) + "/ISOcoated_v2_300_bas.icc");
}

TEST(Colorconv, DestinationsAndRefusals) {
  conversion c;
  // A system file, so the refusal of Lab is checked only on machines that have this profile.
  auto lab = lcms::open_profile_from_file("/usr/share/color/icc/ITULab.icc");
  if (lab) {
    auto refused = c.to(*lab);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(), "unsupported color_space_lab");
  }
  auto gray = c.to(*lcms::open_profile_from_memory(icc_profiles::gray()));
  ASSERT_TRUE(gray) << gray.message();
  EXPECT_TRUE(std::holds_alternative<colorconv::to_gray>(gray->colorconv_transforms));
  auto white = colorconv::convert_pdf_color(*gray, rgb{1, 1, 1});
  EXPECT_EQ(white, (color{converted_color{components_gray{1.0}}}));
  EXPECT_EQ(colorconv::simple_dest(*gray), colorconv::simple_colorconv_dest::dest_profile_not_embedded);
  // Black point compensation is no intent of its own in lcms: it goes into the flags beside the
  // plain perceptual intent.
  EXPECT_EQ(colorconv::rendering_intent_to_lcms(color_conversion::rendering_intent::perceptual_bpc),
            (std::pair{lcms::rendering_intent::intent_perceptual, lcms::flags_bpc_no_cache}));
}

TEST(Colorconv, CmykDestination) {
  conversion c;
  auto cmyk = c.to(cmyk_profile());
  ASSERT_TRUE(cmyk) << cmyk.message();
  // CMYK passes unchanged, not even clamped; gray becomes pure K.
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, pdf::color::cmyk{0.2, 0, 0, 1.5}),
            (color{converted_color{components_cmyk{0.2, 0, 0, 1.5}}}));
  const auto& table = std::get<colorconv::to_cmyk>(cmyk->colorconv_transforms).gray_to_k;
  // Half gray uses entry 128 of the table as the K ink, with the other three inks at zero.
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, gray{pdf::number::of_float(0.5)}),
            (color{converted_color{components_cmyk{0, 0, 0, table[128]}}}));
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, pattern{"P1"}), (color{pattern{"P1"}}));
  // One entry of three RGB bytes becomes four CMYK bytes. Two entries would need 2 × 3 = 6 bytes,
  // so five are refused with an exception.
  EXPECT_EQ(colorconv::convert_palette(*cmyk, 1, bytes::from_string(std::string(3, '\xff'))).length(), 4);
  EXPECT_THROW(colorconv::convert_palette(*cmyk, 2, bytes::from_string("12345")), std::out_of_range);
}

TEST(Colorconv, RgbDestinationClampsCmyk) {
  conversion c;
  auto to_srgb = c.to(*lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled()));
  ASSERT_TRUE(to_srgb);
  // Out-of-range CMYK enters the transform clamped: 1.5 is full black.
  EXPECT_EQ(colorconv::convert_pdf_color(*to_srgb, pdf::color::cmyk{0.2, 0, 0, 1.5}),
            colorconv::convert_pdf_color(*to_srgb, pdf::color::cmyk{0.2, 0, 0, 1.0}));
}

using conv = color_conversion::color_conversion_bool;

// With the flag off, a tree walk must leave the colour alone, even one that would otherwise
// change.
gir::graphics_object fill(const color& c, conv on = conv::color_conversion_on) {
  return gir::to_graphics_object(gir::graphics_state_op{gir::set_color_fill{c, on}});
}

TEST(Colorconv, DrawingWalk) {
  conversion c;
  auto to_srgb = c.to(*lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled()));
  ASSERT_TRUE(to_srgb);
  const color red = rgb{1, 0, 0};
  const color red_out = colorconv::convert_pdf_color(*to_srgb, red);
  const auto path = gir::fill_nonzero_subpath(gir::rect_from_corners({0, 0}, {1, 1}));
  const auto kept = fill(red, conv::color_conversion_off);
  const auto pattern_fill = fill(pattern{"P1"});

  // Every kind of node that holds drawing, nested, with colours that must
  // change and colours that must not.
  gir::text_object text;
  text.ops.push_back(gir::graphics_state{gir::set_color_stroke{red, conv::color_conversion_on}});
  text.ops.push_back(gir::graphics_state{gir::set_line_width{2}});
  gir::filter blurred;
  blurred.content = fill(red);
  // The positions matter: kept is child 2 and path child 4, and the checks after the walk find
  // them by index.
  const auto tree = gir::to_graphics_object(std::vector<gir::graphics_object>{
      gir::save_restore(fill(red)), gir::annotated{fill(red), gir::marked_artifact{}}, kept, pattern_fill, path,
      gir::to_graphics_object(text), blurred});
  const auto out = colorconv::convert_graphics_object(*to_srgb, tree);

  gir::text_object text_out = text;
  std::get<gir::graphics_state>(text_out.ops[0]).op = gir::set_color_stroke{red_out, conv::color_conversion_on};
  gir::filter blurred_out = blurred;
  blurred_out.content = fill(red_out);
  EXPECT_EQ(out, gir::to_graphics_object(std::vector<gir::graphics_object>{
                     gir::save_restore(fill(red_out)), gir::annotated{fill(red_out), gir::marked_artifact{}}, kept,
                     pattern_fill, path, gir::to_graphics_object(text_out), blurred_out}));
  // What needs no change is shared, not rebuilt.
  const auto& children = out.get_if<gir::compound>()->children;
  // same_node asks for the very same node, which is stricter than equal content: a needless copy
  // would pass EXPECT_EQ but fail here.
  EXPECT_TRUE(children[2].same_node(kept));
  EXPECT_TRUE(children[4].same_node(path));
  const auto untouched = gir::save_restore(kept);
  EXPECT_TRUE(colorconv::convert_graphics_object(*to_srgb, untouched).same_node(untouched));

  // A colour in the opening a text object shares is converted too, while
  // the opening, which other objects hold, stays as it was.
  const auto red_fill = gir::text_object_op{gir::graphics_state{gir::set_color_fill{red, conv::color_conversion_on}}};
  const auto spacing = gir::text_object_op{gir::text_state{gir::set_character_spacing{0}}};
  const auto opening = std::make_shared<const gir::text_object_ops>(1, red_fill);
  const gir::text_object shared{{spacing}, opening};
  // No shared opening here: its op is written out ahead of the object's own, so the fill comes
  // before the spacing.
  gir::text_object shared_out{{red_fill, spacing}};
  std::get<gir::graphics_state>(shared_out.ops[0]).op = gir::set_color_fill{red_out, conv::color_conversion_on};
  EXPECT_EQ(colorconv::convert_graphics_object(*to_srgb, gir::to_graphics_object(shared)),
            gir::to_graphics_object(shared_out));
  EXPECT_EQ(opening->front(), red_fill);
}

TEST(Colorconv, TransparencyGroupSpaces) {
  conversion c;
  auto to_srgb = c.to(*lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled()));
  ASSERT_TRUE(to_srgb);
  using enum gir::transparency_group_colorspace;
  // Input space, then expected space. The two named RGB spaces become the target's space once
  // their content is converted; the other three come back as given.
  const std::pair<gir::transparency_group_colorspace, gir::transparency_group_colorspace> cases[] = {
      {transparency_group_colorspace_inherit, transparency_group_colorspace_inherit},
      {transparency_group_colorspace_sRGB, transparency_group_colorspace_match_colorconv_target},
      {transparency_group_colorspace_linearRGB, transparency_group_colorspace_match_colorconv_target},
      {transparency_group_colorspace_for_clippath_mask, transparency_group_colorspace_for_clippath_mask},
      {transparency_group_colorspace_match_colorconv_target, transparency_group_colorspace_match_colorconv_target},
  };
  // The mask holds a convertible green fill and an sRGB group, so a walk that entered it would
  // change both and fail the comparison below.
  const gir::soft_mask_from_group mask{{fill(rgb{0, 1, 0}), std::nullopt, transparency_group_colorspace_sRGB},
                                       gir::alpha{}};
  for (const auto& [in, expected] : cases) {
    const gir::transparency_group group{{fill(rgb{0, 0, 1}), std::nullopt, in}, mask};
    const auto out = colorconv::convert_graphics_object(*to_srgb, group);
    const auto* g = out.get_if<gir::transparency_group>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->group.transp_group_colorspace, expected) << static_cast<int>(in);
    EXPECT_EQ(g->group.transp_group_body, fill(colorconv::convert_pdf_color(*to_srgb, rgb{0, 0, 1})));
    // The soft mask is left as it was.
    EXPECT_EQ(g->mask, (gir::soft_mask_for_transparency_group{mask}));
  }
}

TEST(Colorconv, GrayInDrawingsForAProfile) {
  conversion c;
  const auto half = fill(gray{pdf::number::of_float(0.5)});
  auto normal = c.to(cmyk_profile());
  auto required = c.to(cmyk_profile(), colorconv::colorconv_option::colorconv_opt_required_for_profile);
  ASSERT_TRUE(normal && required);
  // Both conversions get the same profile and intent, so the table of the normal one also gives
  // the ink expected of the other.
  const float k = std::get<colorconv::to_cmyk>(normal->colorconv_transforms).gray_to_k[128];
  EXPECT_EQ(colorconv::convert_graphics_object(*normal, half), fill(converted_color{components_cmyk{0, 0, 0, k}}));
  // A profile's output intent describes device gray: the gray stays gray.
  EXPECT_EQ(colorconv::convert_graphics_object(*required, half), fill(gray{pdf::number::of_float(1.0 - k)}));
}

TEST(Colorconv, DeepDrawing) {
  conversion c;
  auto to_srgb = c.to(*lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled()));
  ASSERT_TRUE(to_srgb);
  gir::graphics_object deep = fill(rgb{1, 1, 0});
  // Deep enough that a walk using one call per level could run out of stack.
  for (int i = 0; i < 100000; ++i) deep = gir::save_restore(deep);
  const auto out = colorconv::convert_graphics_object(*to_srgb, deep);
  const gir::graphics_object* x = &out;
  int depth = 0;
  // Follows pointers into out, without copying, down to the first node that is not a saved state;
  // the count shows that no level was lost or added.
  while (const auto* s = x->get_if<gir::special_graphics_state>()) {
    x = &std::get<gir::save_graphics_state>(s->op).object;
    ++depth;
  }
  EXPECT_EQ(depth, 100000);
  EXPECT_EQ(*x, fill(colorconv::convert_pdf_color(*to_srgb, rgb{1, 1, 0})));
}

}  // namespace
}  // namespace zelvar
