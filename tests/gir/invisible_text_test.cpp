/*
 * Compares the result of invisible_text with expected trees written out by hand: shows keep their
 * font and transform and take the invisible render mode, while paths, images, colours, alpha,
 * groups and masks fall away. Trees compare by structure, so the expected side must match the
 * nesting of saves and compounds as well as the operations. The fixture supplies one font; the
 * test runs a table first, then a nested filter, a compound and a text object without shows.
 */
#include <gtest/gtest.h>

#include "gir/gir_invisible_text.h"
#include "support.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir_test;
using gir_invisible_text::invisible_text;
using pdf::content::text_render_mode;

struct invisible : ::testing::Test {
  fake_fonts fonts;
  // fonts must stay declared above f: members are initialised in declaration order, and f is made
  // from fonts.
  fonts::font_ref f = fonts.font(1);
  text_object_op mode(text_render_mode m) { return text_state{set_text_render_mode{m}}; }
};

TEST_F(invisible, LayerTable) {
  const auto g = glyph(f);
  const graphics_object shown = text_object{{mode(text_render_mode::fill), font(1, 10), show({g})}};
  // The form that shown has to take: the same font and glyphs, with the fill mode replaced, not
  // followed by a second mode.
  const graphics_object layer = text_object{{mode(text_render_mode::invisible), font(1, 10), show({g})}};
  const marked_content span{pdf::marked_content_tag_special{"Span"}, {}, std::nullopt};
  struct {
    const char* name;
    graphics_object in, out;
  } cases[] = {
      {"no text", save(seq({fill_rgb(1, 0, 0), concat_matrix(matrix::scale(2, 2)), fill_box(0, 0, 1, 1), an_image()})), empty()},
      {"mode replaced", save(shown), save(layer)},
      {"colours dropped inside text",
       save(text_object{{graphics_state{set_alpha_fill{0.5}}, font(1, 10), show({g})}}), save(layer)},
      {"group and mask dropped",
       save(transparency_group{{shown, std::nullopt, {}}, soft_mask_from_group{{fill_box(0, 0, 1, 1), std::nullopt, {}}, alpha{}}}),
       save(layer)},
      {"marked content kept", save(annotated{shown, span}), save(annotated{layer, span})},
      {"transform kept for the text", save(seq({concat_matrix(matrix::scale(2, 2)), clip_to_subpath(box(0, 0, 1, 1)), shown})),
       save(seq({concat_matrix(matrix::scale(2, 2)), layer}))},
      {"no show leaves its settings", save(seq({text_object{{font(1, 10)}}, shown})), save(layer)},
  };
  for (const auto& c : cases) EXPECT_EQ(invisible_text(c.in), c.out) << c.name;

  // A nested filter that adds no invisible text contributes nothing.
  const graphics_object quiet = gir::filter{zelvar::filter::filter_funcs{}, zelvar::filter::not_svg{},
                                            css::filter_props::resolution_auto{}, {},
                                            maybe_add_invisible_text::do_not_add_invisible_text, shown};
  // The content is the same shown that becomes layer elsewhere, so the empty result comes from the
  // filter's own setting. The save around it goes as well.
  EXPECT_EQ(invisible_text(save(quiet)), empty());
  // Inside a compound, marked content without text is left out.
  EXPECT_EQ(invisible_text(seq({annotated{fill_box(0, 0, 1, 1), span}, shown})), seq({layer}));
  // A text object without shows becomes its remaining settings.
  EXPECT_EQ(invisible_text(text_object{{font(1, 10), text_state{set_character_spacing{2}}}}),
            seq({text_state{set_text_render_mode{text_render_mode::invisible}}, text_state{set_character_spacing{2}},
                 text_state{set_text_font_and_size{1, 10}}}));
}

}  // namespace
