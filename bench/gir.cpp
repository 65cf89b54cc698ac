// bench-libs: zelvar_gir
// Clip extents, then simplification, over a generated page drawing of
// curved paths, text, nested save/restores and transparency groups. The
// aim is a million paintings a second on one core, linear in the size.
#include <benchmark/benchmark.h>

#include "gir/gir_clip.h"
#include "gir/gir_simplify.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir;

struct fonts_stub : gir_text_bbox::font_provider {
  fonts::font_id get_glyph_font_id(const fonts::font_ref&, std::uint32_t) const override { return 1; }
  gir_text_bbox::font_box glyph_font_box(const fonts::font_ref&) const override { return {0, -200, 500, 800, 1000}; }
};

// About `paintings` paintings on a 600 x 800 page, a third of them off the
// clip, in blocks of ten under nested save/restores and groups.
graphics_object page(int paintings) {
  const fonts::font_ref font{nullptr};
  std::vector<graphics_object> blocks;
  for (int i = 0; i < paintings / 10; ++i) {
    const double x = (i * 37) % 900, y = (i * 53) % 800;
    std::vector<graphics_object> body;
    body.push_back(graphics_state{set_color_fill{pdf::color::rgb{double(i % 3), 0, 0}, {}}});
    body.push_back(graphics_state{set_line_width{1.0 + i % 4}});
    for (int k = 0; k < 4; ++k)
      body.push_back(stroke_subpath(moveto{{x, y + k}, segments{{curveto{{x + 10, y + 20}, {x + 30, y - 20}, {x + 40, y}}, lineto{{x + 50, y + 5}}}, false}}));
    for (int k = 0; k < 3; ++k) body.push_back(fill_nonzero_subpath(rect{{x + k * 12, y - 20}, 10, 10}));
    body.push_back(text_object{{text_state{set_text_font_and_size{1, 10}}, text_position{move_text_position{{x, y - 40}}},
                                text_show{show_strings{fonts::identity_encoding{}, css::box::writing_mode::horizontal,
                                                       font, gir::glyph_list(8, gir::shown_glyph{font.font.get(), 1, 0.5, 1}), {}}}}});
    graphics_object block = save(compound{{concat_matrix(matrix::translate(1, 1)), compound{std::move(body)}}});
    if (i % 5 == 0) block = transparency_group{{block, std::nullopt, {}}, none{}};
    if (i % 7 == 0) block = save(save(block));
    // Two more paintings: an image and a clipped fill.
    blocks.push_back(compound{{block, with_clip_subpath(rect{{x, y}, 20, 20}, fill_nonzero_subpath(rect{{x, y}, 30, 30}))}});
  }
  return compound{std::move(blocks)};
}

void clip_then_simplify(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const graphics_object tree = page(n);
  fonts_stub fonts;
  for (auto _ : state) {
    auto r = gir_clip::clip_extents({}, gir_clip::clip_area{800, 0, 0, 600}, tree, fonts);
    benchmark::DoNotOptimize(gir_simplify::simplify_object(r.pruned));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(clip_then_simplify)->RangeMultiplier(4)->Range(1 << 12, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
