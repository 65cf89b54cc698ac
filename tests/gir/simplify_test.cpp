/*
 * Checks simplification in two ways. Hand-written tables compare simplify_object and
 * simplify_text_ops with exact expected trees, so a change in nesting or operation order fails
 * even when the drawing would look the same. The last test builds random trees and compares only
 * their paint traces before and after, which leaves the output's shape free but demands that each
 * painting keeps its transforms, clips and needed settings. The shared constants at the top are
 * the vocabulary of the tables.
 */
#include <gtest/gtest.h>

#include <random>

#include "gir/gir_simplify.h"
#include "support.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir_test;
using gir_simplify::simplify_object;

const graphics_object p = fill_box(0, 0, 10, 10);
const graphics_object red = fill_rgb(1, 0, 0);
const graphics_object blue = fill_rgb(0, 0, 1);
const graphics_object width5 = gs(set_line_width{5});
const graphics_object width2 = gs(set_line_width{2});
const graphics_object stroke = stroke_subpath(box(0, 0, 5, 5));
const graphics_object scale2 = concat_matrix(matrix::scale(2, 2));
const graphics_object clip = clip_to_subpath(box(0, 0, 5, 5));

// Shown glyphs carry the bare address of their font. The function-local statics keep that address
// alive and the same in every test, so glyphs built in different places compare equal.
fonts::font_ref f1() {
  static fake_fonts fonts;
  static const fonts::font_ref f = fonts.font(1);
  return f;
}

TEST(Simplify, BlockTable) {
  // The save around a case matters: settings made inside it end with it, which is what allows
  // width5, scale2 and clip after the last painting to be removed without affecting anything
  // outside.
  struct {
    const char* name;
    graphics_object in, out;
  } cases[] = {
      {"later colour wins", save(seq({red, blue, p})), save(seq({blue, p}))},
      {"trailing state goes", save(seq({p, width5, scale2, clip})), save(p)},
      {"clip kept with its transforms", save(seq({scale2, clip, p})), save(seq({scale2, clip, p}))},
      {"empty block vanishes", seq({p, save(seq({red, width5}))}), seq({p, empty()})},
      {"nested saves become one", save(save(p)), save(p)},
      {"text object without show becomes its settings, then dies",
       save(seq({text_object{{font(1, 12), gs(set_line_width{3}).get_if<graphics_state>() ? text_object_op{graphics_state{set_line_width{3}}} : text_object_op{}}}, p})),
       save(p)},
      {"marked content survives empty",
       save(seq({annotated{width5, marked_content{pdf::marked_content_tag_special{"Span"}, {}, std::nullopt}}, p})),
       save(seq({annotated{empty(), marked_content{pdf::marked_content_tag_special{"Span"}, {}, std::nullopt}}, p}))},
      {"emptied group goes with its mask",
       save(seq({transparency_group{{red, std::nullopt, {}}, soft_mask_from_group{{p, std::nullopt, {}}, alpha{}}}, p})),
       save(p)},
  };
  for (const auto& c : cases) EXPECT_EQ(simplify_object(c.in), c.out) << c.name;
  // A soft mask whose group body empties stays.
  const graphics_object masked = transparency_group{{p, std::nullopt, {}}, soft_mask_from_group{{red, std::nullopt, {}}, alpha{}}};
  const graphics_object simplified = simplify_object(masked);
  const auto* t = simplified.get_if<transparency_group>();
  // Stops here if the group was lost, since the next line dereferences t.
  ASSERT_TRUE(t);
  EXPECT_TRUE(is_empty(std::get<soft_mask_from_group>(t->mask).group.transp_group_body));
}

TEST(Simplify, TextObjects) {
  const auto g = glyph(f1());
  using ops = text_object_ops;
  // These cases work on bare operation lists with no save around them. Character spacing outlasts
  // a text object, so it is kept after the last show, while the text matrix and moves end with the
  // object and can go. Moves with no show between them sum: (1, 2) and (3, 4) give (4, 6).
  struct {
    const char* name;
    ops in, out;
  } cases[] = {
      {"only the second font", {font(1, 12), font(2, 10), show({g})}, {font(2, 10), show({g})}},
      {"moves add up", {move(1, 2), move(3, 4), show({g})}, {move(4, 6), show({g})}},
      {"matrix and move after the last show go",
       {show({g}), text_position{set_text_matrix_and_tlm{{pdf::number::of_int(1), pdf::number::of_int(0), pdf::number::of_int(0),
                                                          pdf::number::of_int(1), pdf::number::of_int(5), pdf::number::of_int(5)}}},
        move(1, 1)},
       {show({g})}},
      {"spacing after the last show is written at the end",
       {show({g}), text_state{set_character_spacing{2}}},
       {show({g}), text_state{set_character_spacing{2}}}},
      {"render mode, then matrix, spacing, move, font before a show",
       {font(1, 9), move(1, 0), text_state{set_character_spacing{1}}, text_state{set_text_render_mode{pdf::content::text_render_mode::stroke}}, show({g})},
       {text_state{set_text_render_mode{pdf::content::text_render_mode::stroke}}, text_state{set_character_spacing{1}}, move(1, 0), font(1, 9), show({g})}},
  };
  for (const auto& c : cases) EXPECT_EQ(gir_simplify::simplify_text_ops(c.in), c.out) << c.name;

  // [show; font F2; show] still needs the font from before the text object.
  const graphics_object outer_font = graphics_state{set_line_width{1}};
  const graphics_object tf = text_state{set_text_font_and_size{1, 12}};
  const graphics_object txt = text_object{{show({g}), font(2, 10), show({g})}};
  EXPECT_EQ(simplify_object(save(seq({tf, txt}))), save(seq({tf, txt})));
  // The counterpart: font 2 is set before the first show, so nothing reads tf. Once it is gone,
  // the sequence has one child left and collapses to that child.
  EXPECT_EQ(simplify_object(save(seq({tf, text_object{{font(2, 10), show({g})}}}))),
            save(text_object{{font(2, 10), show({g})}}));
  (void)outer_font;
}

// A group's settings end with the group: a width set before it stays for a
// stroke after it.
TEST(Simplify, GroupSettingsDoNotSatisfyLaterPaintings) {
  // If the inner width2 counted as the setting for the last stroke, width5 would be dropped and
  // that stroke would lose its width. The correct result is the input unchanged.
  const graphics_object in = save(seq({width5, transparency_group{{seq({width2, stroke}), std::nullopt, {}}, none{}}, stroke}));
  EXPECT_EQ(simplify_object(in), in);
}

// Random drawings: simplification keeps every painting with the settings it
// needs.
graphics_object random_tree(std::mt19937& rng, int depth) {
  // Kinds from 10 up make inner nodes. At depth 0 the range stops at 9, so only leaves can be
  // drawn and the recursion ends.
  std::uniform_int_distribution<int> pick(0, depth > 0 ? 15 : 9);
  std::uniform_int_distribution<int> small(0, 2);
  auto leaf = [&]() -> graphics_object {
    // A fresh draw, not the one that chose a leaf. Above depth 0 it runs to 15, so after the
    // remainder cases 0 to 5 come up twice as often as 6 to 9.
    switch (pick(rng) % 10) {
      case 0: return fill_rgb(small(rng), 0, 0);
      case 1: return gs(set_line_width{double(small(rng))});
      case 2: return gs(set_alpha_fill{0.5 * small(rng)});
      case 3: return concat_matrix(matrix::translate(small(rng), 0));
      case 4: return clip_to_subpath(box(0, 0, 1 + small(rng), 1));
      case 5: return fill_box(small(rng), 0, 1, 1);
      case 6: return stroke_subpath(box(0, small(rng), 1, 1));
      case 7: return an_image();
      case 8: return text_state{set_text_font_and_size{small(rng), 10}};
      default: {
        text_object_ops ops;
        for (int i = 0; i < 4; ++i) {
          // Gives 0 to 8 with equal chance, so four of the nine values land in default and shows
          // are the commonest operation. An object with no show at all is still possible.
          switch (small(rng) + 3 * small(rng)) {
            case 0: ops.push_back(font(small(rng), 8)); break;
            case 1: ops.push_back(move(small(rng), 1)); break;
            case 2: ops.push_back(text_state{set_text_render_mode{pdf::content::text_render_mode(small(rng) * 2)}}); break;
            case 3: ops.push_back(graphics_state{set_color_fill{pdf::color::gray{pdf::number::of_int(small(rng))}, {}}}); break;
            case 4: ops.push_back(text_state{set_character_spacing{double(small(rng))}}); break;
            default: ops.push_back(show({glyph(f1())})); break;
          }
        }
        return text_object{std::move(ops)};
      }
    }
  };
  const int kind = pick(rng);
  if (kind < 10) return leaf();
  std::vector<graphics_object> children;
  // The bound is drawn again at every check and is 1, 3 or 5. The first check always passes and
  // the sixth always fails, so a node gets one to five children.
  for (int i = 0; i < 1 + small(rng) * 2; ++i) children.push_back(random_tree(rng, depth - 1));
  switch (kind) {
    case 10:
    case 11: return save(seq(std::move(children)));
    case 12: return annotated{seq(std::move(children)), marked_artifact{}};
    case 13: return transparency_group{{seq(std::move(children)), std::nullopt, {}}, none{}};
    default: return seq(std::move(children));
  }
}

TEST(Simplify, KeepsThePaintTrace) {
  // A fixed seed repeats the same trees on each run with a given standard library, so the n in a
  // failure message identifies the tree.
  std::mt19937 rng(2024);
  for (int n = 0; n < 400; ++n) {
    const graphics_object tree = random_tree(rng, 4);
    const graphics_object s = simplify_object(tree);
    // Stops at the first tree whose trace changed; the idempotence check below lets the loop go
    // on.
    ASSERT_EQ(paint_trace(s), paint_trace(tree)) << n;
    EXPECT_EQ(simplify_object(s), s) << "idempotent " << n;
  }
}

}  // namespace
