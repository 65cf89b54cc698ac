// bench-libs: zelvar_pack_block zelvar_log
// Block packing page after page: 100,000 generated fixed-height blocks
// (nested up to 8 deep, with margins, borders, floats, clearance and
// absolutely positioned boxes) packed by pack_blocks into A4 body areas.
// The aim is 100,000 blocks a second on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "log/server_log.h"
#include "pack/block/blocks.h"

namespace {

using namespace zelvar;
using namespace zelvar::pack;
namespace bc = prepack::bcontent_alt;

// Turns a running block number into a style, so the same number gives the same style in every run.
// Margins cycle through 0, 4, 8 and 0, 3, 6, 9, 12. Leaf 70, for example, gets a top margin of 4,
// a bottom margin of 0, a height of 24 and clearance on both sides.
css::style::style_ptr style_of(int i, bool leaf) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->margin_top = css::box::margin_length{double(i % 3) * 4};
  s->margin_bottom = css::box::margin_length{double(i % 5) * 3};
  if (i % 4 == 0) {
    // The copied style still refers to the border group of the initial style, so the group is
    // copied, changed and then put in place. Writing to the shared group would alter other styles
    // as well.
    auto b = std::make_shared<css::box::borders>(*s->borders);
    b->borders_border_top_width.value = b->borders_border_bottom_width.value = 1;
    b->borders_border_left_width.value = b->borders_border_right_width.value = 1;
    s->borders = std::move(b);
  }
  if (leaf) s->height = css::box::width_length{12.0 + i % 29};
  if (leaf && i % 50 == 0) {
    // The float test comes first, so leaf 450, a multiple of both 50 and 90, floats and is not
    // absolutely positioned.
    s->float_placement = css::box::float_placement_left{};
    s->width = css::box::width_length{100};
  } else if (leaf && i % 90 == 0) {
    s->position = css::box::position_absolute{};
    s->width = css::box::width_length{80};
  }
  if (i % 70 == 0) {
    auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
    u->mu_clear = css::box::clear::both;
    s->misc_uninh_props = std::move(u);
  }
  return s;
}

// `count` blocks in all: chains of 1 to 8 nested blocks, each ending in
// two leaves.
prepack::blocks generate(int count) {
  std::vector<prepack::block> top;
  int made = 0;
  for (int g = 0; made < count; ++g) {
    // Eight chains in a row hold 3, 4 and so on up to 10 blocks, 52 together, before the depths
    // repeat.
    const int depth = 1 + g % 8;
    std::vector<prepack::block> inner{prepack::block{bc::blocks{}, style_of(made, true)},
                                      prepack::block{bc::blocks{}, style_of(made + 1, true)}};
    made += 2;
    // Each turn wraps everything made so far in one more parent. In the first chain the leaves
    // take style numbers 0 and 1 and the parent takes 2. Reaching the count ends the wrapping
    // early.
    for (int d = 0; d < depth && made < count; ++d, ++made)
      inner = {prepack::block{bc::blocks{prepack::blocks(std::move(inner)), std::nullopt}, style_of(made, false)}};
    top.insert(top.end(), inner.begin(), inner.end());
  }
  return prepack::blocks(std::move(top));
}

void pack_a4_pages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const prepack::blocks flow = generate(n);
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  const log::log lg = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr, server);
  // A4 is 595.28 by 841.89 points, and 54 off each side leaves a body of 487.28 by 733.89.
  const areas::area body{841.89 - 54, 54, 54, 595.28 - 54};
  general g;
  g.log = held<log::log>(std::make_shared<const log::log>(lg));
  g.body_area = g.body_wide_area = body;
  std::int64_t pages = 0;
  for (auto _ : state) {
    blocks::remain_list rest{{}, flow, 0};
    pages = 0;
    while (!rest.empty()) {
      page_info pi;
      pi.general = g;
      auto r = blocks::pack_blocks(used_style::zero_used_style(), css::box::direction::ltr, false, std::nullopt,
                                   std::nullopt, rest, pi, margin_collapsing::margin_eater{},
                                   margin_collapsing::margin_eater{}, areas::from_area(body));
      auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res);
      // Without a packed page there is no remainder to go on from, so the run stops here.
      if (m == nullptr) throw std::runtime_error("a page packed nothing");
      benchmark::DoNotOptimize(m->boxes);
      // What this page leaves over is the input of the next, and an empty remainder ends the pass.
      rest = std::move(m->remain);
      ++pages;
    }
  }
  // The count restarts in each pass, so this is the number of pages in one pass and not a sum over
  // the iterations.
  state.counters["pages"] = double(pages);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(pack_a4_pages)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
