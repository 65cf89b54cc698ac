#include "pack/block/block.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/canon.h"
#include "pack/block/blocks.h"
#include "pack/block/box_rules.h"
#include "pack/block/stages.h"
#include "pack/paginator/state_records.h"
#include "prepack/thing.h"
#include "pack/stage_fixture.h"
#include "style_fixture.h"
#include "support/kept_log.h"
#include "support/raised.h"

namespace zelvar::pack::block {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using areas::area;
using css::box::direction;
using test::leaf;
using test::page;
using test::parent;
using test::styled;

const areas::areas body = areas::from_area(area{500, 0, 0, 200});

css::style::style_ptr sized(double height, double margin_top = 0, double margin_bottom = 0,
                            css::box::page_break after = css::box::page_break::auto_) {
  return styled([&](css::style::style& s) {
    s.height = css::box::width_length{height};
    s.margin_top = css::box::margin_length{margin_top};
    s.margin_bottom = css::box::margin_length{margin_bottom};
    test::change_uninh(s, [&](css::style::misc_uninh_props& u) { u.mu_page_break_after = after; });
  });
}


packed<blocks::blocks_res> flow(const page& p, const blocks::remain_list& list, const areas::areas& a = body) {
  return blocks::pack_blocks(used_style::zero_used_style(), direction::ltr, false, std::nullopt, std::nullopt, list,
                             p.pi, mc::margin_eater{}, mc::margin_eater{}, a);
}
packed<blocks::blocks_res> flow(const page& p, const std::vector<prepack::block>& list,
                                const areas::areas& a = body) {
  return flow(p, blocks::remain_list{{}, prepack::blocks(list), 0}, a);
}

const blocks::blocks_res_alt::packed_main& main_of(const packed<blocks::blocks_res>& r) {
  return std::get<blocks::blocks_res_alt::packed_main>(r.res);
}

TEST(BlockUsedStyle, WidthRulesOverRealBlocks) {
  const page p;
  auto used = [&](const css::style::style_ptr& s, block_type kind = block_type_alt::inflow_block{},
                  direction d = direction::ltr, double w = 400) {
    return box_rules::block_used_style(false, kind, p.pi, std::nullopt, d, leaf(s), w, 500).used;
  };
  // 50% under border-box with 20pt paddings and 2pt borders: 200 - 44.
  const auto half = styled([](css::style::style& s) {
    s.width = css::box::width_percent{50};
    s.padding_left = s.padding_right = css::box::padding_length{20};
    test::set_border_widths(s, 2);
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_box_sizing = css::box::box_sizing::border_box; });
  });
  EXPECT_EQ(used(half)->used_width, 156);
  // Auto margins share what the width leaves, or give way to the end side.
  const auto centred = styled([](css::style::style& s) {
    s.width = css::box::width_length{300};
    s.margin_left = s.margin_right = css::box::margin_auto{};
  });
  EXPECT_EQ(used_style::used_margin_left(*used(centred, block_type_alt::inflow_block{}, direction::ltr, 500)), 100);
  EXPECT_EQ(used_style::used_margin_right(*used(centred, block_type_alt::inflow_block{}, direction::ltr, 200)), -100);
  EXPECT_EQ(used_style::used_margin_left(*used(centred, block_type_alt::inflow_block{}, direction::rtl, 200)), -100);
  // A float shrinks to its content: here a child 120pt wide plus 10pt of
  // its own padding each side.
  const auto floated = styled([](css::style::style& s) {
    s.float_placement = css::box::float_placement_left{};
    s.padding_left = s.padding_right = css::box::padding_length{10};
  });
  const auto child = styled([](css::style::style& s) { s.width = css::box::width_length{120}; });
  const auto fu =
      box_rules::block_used_style(false, block_type_alt::float_block{}, p.pi, std::nullopt, direction::ltr,
                                  parent(floated, {leaf(child)}), 400, 500)
          .used;
  EXPECT_EQ(fu->used_width, 120);
  // Auto height with limits carries them; a fixed height is limited at once.
  const auto limited = styled([](css::style::style& s) {
    test::change_uninh(s, [](css::style::misc_uninh_props& u) {
      u.mu_min_height = css::box::min_width_length{100};
      u.mu_max_height = css::box::max_width_length{50};
    });
  });
  EXPECT_EQ(used(limited)->used_min_height, 100);
  EXPECT_EQ(used(limited)->used_max_height, 50);
}

// The same style meets different containers, page sides, directions and
// layers; each answer must be the one its own inputs give, asked first or
// again, and a content measure must follow the content, not the style.
TEST(BlockUsedStyle, RepeatedStylesStillFollowEveryInput) {
  canon::reset();
  const page right(true), left(false);
  const auto s = styled([](css::style::style& s) {
    s.width = css::box::width_length{100};
    s.height = css::box::width_percent{50};
    s.margin_left = css::box::margin_length{10};
    s.margin_right = css::box::margin_length{20};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_margin_inside = css::box::margin_length{40}; });
    auto bg = std::make_shared<css::box::background>(*s.background);
    bg->background_color = css::color::color{css::color::computed::rgb{255, 0, 0}};
    s.background = std::shared_ptr<const css::box::background>(std::move(bg));
  });
  const prepack::block plain = leaf(s);
  prepack::block layered = plain;
  layered.block_bg = std::vector<prepack::bg>{prepack::bg_alt::no_bg_image{}};
  struct expect {
    double left, right;
    std::optional<double> height;
    std::size_t layers;
  };
  const struct {
    const char* what;
    const page& p;
    std::optional<double> height_base;
    direction d;
    const prepack::block& b;
    double w;
    expect e;
  } cases[] = {
      {"right page", right, 300, direction::ltr, plain, 400, {40, 260, 150, 0}},
      {"left page", left, 300, direction::ltr, plain, 400, {10, 290, 150, 0}},
      {"right to left", right, 300, direction::rtl, plain, 400, {280, 20, 150, 0}},
      {"narrower", right, 300, direction::ltr, plain, 300, {40, 160, 150, 0}},
      {"another height base", right, 100, direction::ltr, plain, 400, {40, 260, 50, 0}},
      {"no height base", right, std::nullopt, direction::ltr, plain, 400, {40, 260, std::nullopt, 0}},
      {"with layers", right, 300, direction::ltr, layered, 400, {40, 260, 150, 1}},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      const auto u = box_rules::block_used_style(false, block_type_alt::inflow_block{}, c.p.pi, c.height_base, c.d,
                                                 c.b, c.w, 500)
                         .used;
      EXPECT_EQ(used_style::used_margin_left(*u), c.e.left) << c.what << " pass " << pass;
      EXPECT_EQ(used_style::used_margin_right(*u), c.e.right) << c.what << " pass " << pass;
      EXPECT_EQ(u->used_height, c.e.height) << c.what << " pass " << pass;
      EXPECT_EQ(u->background_image.size(), c.e.layers) << c.what << " pass " << pass;
      EXPECT_EQ(u, used_style::canonical_used_style(std::make_shared<used_style::used_style>(*u))) << c.what;
    }
  }
  // One style over two contents: the keyword width is each content's own.
  const auto shrink = styled([](css::style::style& s) { s.width = css::box::width_min_content{}; });
  auto kid = [](double w) { return leaf(styled([&](css::style::style& s) { s.width = css::box::width_length{w}; })); };
  const prepack::block narrow = parent(shrink, {kid(50)}), wide = parent(shrink, {kid(120)});
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [b, w] : {std::pair{&narrow, 50.0}, std::pair{&wide, 120.0}})
      EXPECT_EQ(box_rules::block_used_style(false, block_type_alt::inflow_block{}, right.pi, std::nullopt,
                                            direction::ltr, *b, 400, 500)
                    .used->used_width,
                w)
          << "pass " << pass;
  }
  // After the canonical tables start over, an answer is a record of the new
  // table, not one kept from before.
  const auto before = box_rules::block_used_style(false, block_type_alt::inflow_block{}, right.pi, 300,
                                                  direction::ltr, plain, 400, 500)
                          .used;
  canon::reset();
  const auto after = box_rules::block_used_style(false, block_type_alt::inflow_block{}, right.pi, 300,
                                                 direction::ltr, plain, 400, 500)
                         .used;
  EXPECT_EQ(*after, *before);
  EXPECT_EQ(after, used_style::canonical_used_style(std::make_shared<used_style::used_style>(*before)));
  canon::reset();
}

// Block packing takes a kept used style in place of block_used_style's
// answer, with its own block and page state in place of the answer's: a
// kept style must be the one the general path gives, and it must give back
// that block and state as they went in. Kinds, writing modes and measured
// widths that the kept answers do not stand for find none, though their
// keys match one kept for an in-flow block.
TEST(BlockUsedStyle, KeptAnswersAreTheGeneralPathsOwn) {
  canon::reset();
  const page right(true), left(false);
  page vertical;
  {
    general g = *vertical.pi.general;
    g.writing_mode = css::box::writing_mode::vertical;
    vertical.pi.general = g;
  }
  const prepack::block plain = leaf(styled([](css::style::style& s) {
    s.width = css::box::width_length{100};
    s.margin_left = css::box::margin_length{10};
  }));
  prepack::block layered = plain;
  layered.block_bg = std::vector<prepack::bg>{prepack::bg_alt::no_bg_image{}};
  const prepack::block measured =
      parent(styled([](css::style::style& s) { s.width = css::box::width_min_content{}; }),
             {leaf(styled([](css::style::style& s) { s.width = css::box::width_length{70}; }))});
  const struct {
    const char* what;
    const page& p;
    block_type kind;
    std::optional<double> height_base;
    direction d;
    const prepack::block& b;
    bool kept;
  } cases[] = {
      {"in flow", right, block_type_alt::inflow_block{}, 300, direction::ltr, plain, true},
      {"left page", left, block_type_alt::inflow_block{}, 300, direction::ltr, plain, true},
      {"right to left", right, block_type_alt::inflow_block{}, 300, direction::rtl, plain, true},
      {"no height base", right, block_type_alt::inflow_block{}, std::nullopt, direction::ltr, plain, true},
      {"with layers", right, block_type_alt::inflow_block{}, 300, direction::ltr, layered, true},
      {"as a float", right, block_type_alt::float_block{}, 300, direction::ltr, plain, false},
      {"on a vertical page", vertical, block_type_alt::inflow_block{}, 300, direction::ltr, plain, false},
      {"a measured width", right, block_type_alt::inflow_block{}, 300, direction::ltr, measured, false},
  };
  EXPECT_EQ(box_rules::kept_block_used_style(block_type_alt::inflow_block{}, right.pi, 300, direction::ltr, plain, 400),
            nullptr)
      << "nothing kept yet";
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      const box_rules::used_block general =
          box_rules::block_used_style(false, c.kind, c.p.pi, c.height_base, c.d, c.b, 400, 500);
      const used_style::used_style_ptr kept =
          box_rules::kept_block_used_style(c.kind, c.p.pi, c.height_base, c.d, c.b, 400);
      if (!c.kept) {
        EXPECT_EQ(kept, nullptr) << c.what << " pass " << pass;
        continue;
      }
      EXPECT_EQ(kept, general.used) << c.what << " pass " << pass;
      EXPECT_EQ(general.block.block_style.ptr(), c.b.block_style.ptr()) << c.what;
      EXPECT_TRUE(general.block.block_bg.same(c.b.block_bg)) << c.what;
      EXPECT_TRUE(unify_page_info(general.pi, c.p.pi)) << c.what;
    }
  }
  canon::reset();
}

TEST(BlockLists, MarginsCollapseBetweenSiblings) {
  const page p;
  const auto r = flow(p, {leaf(sized(100, 10, 20)), leaf(sized(100, 30, 5)), leaf(sized(50, -10, 0))});
  const auto& m = main_of(r);
  ASSERT_EQ(m.boxes.size(), 3u);
  // The page top eats the first margin; 20/30 gives 30; 5/-10 gives -5.
  EXPECT_EQ(m.boxes[0].box_y, 500);
  EXPECT_EQ(m.boxes[1].box_y, 370);
  EXPECT_EQ(m.boxes[2].box_y, 275);
  EXPECT_TRUE(m.remain.empty());
  EXPECT_EQ(m.edges, (top_bottom{500, 225}));
}

// A list's edges are the top of its oldest block that counts for them and
// the bottom of its newest: an empty block or a float at either end, or in
// between, moves neither; a list where nothing counts takes the first
// in-flow top and the bottom of the room used.
TEST(BlockLists, EdgesComeFromTheOuterBlocksThatCount) {
  const page p;
  const auto empty = [] { return leaf(sized(0, 30, 0)); };
  const auto floated = [] {
    return leaf(styled([](css::style::style& s) {
      s.float_placement = css::box::float_placement_left{};
      s.width = css::box::width_length{20};
      s.height = css::box::width_length{40};
    }));
  };
  const struct {
    const char* what;
    std::vector<prepack::block> list;
    top_bottom edges;
  } cases[] = {
      {"one block", {leaf(sized(100))}, {500, 400}},
      {"two blocks", {leaf(sized(100)), leaf(sized(50, 10, 0))}, {500, 340}},
      {"empty at the end", {leaf(sized(100)), empty()}, {500, 400}},
      {"empty at the start", {empty(), leaf(sized(100))}, {500, 400}},
      {"empty at both ends and between", {empty(), leaf(sized(100)), empty(), leaf(sized(50)), empty()}, {500, 350}},
      {"float first and last", {floated(), leaf(sized(100)), floated()}, {500, 400}},
      {"only empty blocks", {empty(), empty()}, {500, 500}},
      {"only a float", {floated()}, {500, 500}},
  };
  for (const auto& c : cases) {
    const auto r = flow(p, c.list);
    EXPECT_EQ(main_of(r).edges, c.edges) << c.what;
  }
}

TEST(BlockLists, BreaksWhereTheNextBlockDoesNotFit) {
  const page p;
  auto whole = [](css::box::page_break after = css::box::page_break::auto_) {
    return leaf(styled([&](css::style::style& s) {
      s.height = css::box::width_length{200};
      test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
        u.mu_page_break_inside = css::box::page_break::avoid;
        u.mu_page_break_after = after;
      });
    }));
  };
  // Three 200pt blocks that keep whole on a 500pt page: the third goes on.
  const auto r = flow(p, {whole(), whole(), whole()});
  EXPECT_EQ(main_of(r).boxes.size(), 2u);
  EXPECT_EQ(main_of(r).remain.size(), 1u);
  // break-after: avoid on the second moves the break before it.
  const auto avoid = flow(p, {whole(), whole(css::box::page_break::avoid), whole()});
  EXPECT_EQ(main_of(avoid).boxes.size(), 1u);
  EXPECT_EQ(main_of(avoid).remain.size(), 2u);
  // A block that may break inside splits its height instead.
  const auto split = flow(p, {leaf(sized(200)), leaf(sized(200)), leaf(sized(200))});
  EXPECT_EQ(main_of(split).boxes.size(), 3u);
  EXPECT_EQ(main_of(split).boxes[2].box_h, 100);
  // A forced break ends the page even though the next block would fit.
  const auto forced = flow(p, {leaf(sized(50, 0, 0, css::box::page_break::always)), leaf(sized(50))});
  EXPECT_EQ(main_of(forced).boxes.size(), 1u);
  EXPECT_EQ(main_of(forced).remain.size(), 1u);
}

// The break after each block of a nest 12 deep, asked top down as a page
// packing asks, twice, and bottom up, the answers kept below the first
// level or the eighth: every answer is the one a plain walk to the bottom
// gives, wherever in the nest the breaks sit, with an out-of-flow last
// child passed over and in columns.
TEST(BlockLists, KeptBreaksAfterANestAreTheWalkedOnes) {
  using css::box::column_break;
  using css::box::page_break;
  struct mark {
    int level;  // 0 the outermost, 11 the innermost
    page_break after;
    column_break column = column_break::auto_;
  };
  struct nest_case {
    const char* what;
    std::vector<mark> marks;
    int floated_last = -1;  // a level whose last child is a float
  };
  const int depth = 12;
  const std::vector<nest_case> cases = {
      {"none", {}},
      {"innermost forced", {{11, page_break::always}}},
      {"middle avoid", {{6, page_break::avoid}}},
      {"inner avoid under outer forced", {{2, page_break::always}, {9, page_break::avoid}}},
      {"inner right under middle left", {{5, page_break::left}, {10, page_break::right}}},
      {"column break deep", {{8, page_break::auto_, column_break::always}}},
      {"forced below a float", {{11, page_break::always}}, 4},
  };
  const auto floated = styled([](css::style::style& s) {
    s.float_placement = css::box::float_placement_left{};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_after = page_break::always; });
  });
  for (const nest_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto style_at = [&](int level) {
      return styled([&](css::style::style& s) {
        test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
          for (const mark& m : c.marks)
            if (m.level == level) {
              u.mu_page_break_after = m.after;
              u.mu_column_break_after = m.column;
            }
        });
      });
    };
    prepack::block nest = leaf(style_at(depth - 1));
    for (int level = depth - 2; level >= 0; --level) {
      std::vector<prepack::block> kids{leaf(sized(10)), nest};
      if (level == c.floated_last) kids.push_back(leaf(floated));
      nest = parent(style_at(level), std::move(kids));
    }
    // Each level with the siblings after it, outermost first.
    const blocks::remain_list top{{}, prepack::blocks({nest, leaf(sized(10))}), 0};
    std::vector<std::pair<const prepack::block*, blocks::remain_list>> levels{{&top.front(), top.drop(1)}};
    while (levels.size() < depth) {
      const auto& kids = std::get<bc::blocks>(levels.back().first->block_content).content;
      levels.emplace_back(&kids[1], kids.drop(2));
    }
    for (const bool in_columns : {false, true}) {
      std::vector<css::box::page_break> walked;
      for (const auto& [b, rest] : levels) walked.push_back(blocks::effective_break(in_columns, *b, rest));
      for (const int kept_below : {1, 8}) {
        const blocks::deep_break_scope kept(kept_below);
        for (int round = 0; round < 3; ++round)
          for (int i = 0; i < depth; ++i) {
            const int k = round < 2 ? i : depth - 1 - i;
            EXPECT_EQ(blocks::effective_break(in_columns, *levels[k].first, levels[k].second), walked[k])
                << "level " << k << " round " << round << " in columns " << in_columns << " kept below "
                << kept_below;
          }
      }
    }
  }
}

// Asking a list that broke inside its last block to break earlier: that
// block's cookie says only that it broke, so it is asked to end at least
// 12pt higher, for a leaf and for a block with children alike (handing the
// cookie to the children's list would be a program error there).
TEST(BlockLists, ABrokenBlockRetriesTwelvePointsHigher) {
  const page p;
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "with children" : "leaf");
    const prepack::block second = nested ? parent(test::styled([](css::style::style&) {}), {leaf(sized(300))})
                                         : leaf(sized(300));
    const std::vector<prepack::block> list{leaf(sized(300)), second};
    const blocks::remain_list all{{}, prepack::blocks(list), 0};
    const auto first = flow(p, all);
    ASSERT_EQ(main_of(first).boxes.at(1).box_h, 200);
    const auto again =
        blocks::pack_blocks(used_style::zero_used_style(), direction::ltr, false, std::nullopt,
                            block::pack_less{main_of(first).cookie}, all, p.pi, mc::margin_eater{}, mc::margin_eater{},
                            body);
    const auto& m = main_of(again);
    ASSERT_EQ(m.boxes.size(), 2u);
    EXPECT_EQ(m.boxes[1].box_h, 188);
    EXPECT_EQ(m.remain.size(), 1u);
  }
}

// A list packed for a caller that never asks again keeps retry state only
// for the blocks that ask to stay with what follows, and must choose the
// same breaks as one that keeps it all: a block kept with a next one that
// does not fit is still shortened, in a plain list, under a parent and in a
// list item. The list item's own content then hands back no cookie either.
TEST(BlockLists, WithoutRetryStateTheBreaksStayTheSame) {
  const page p;
  const auto whole = [] {
    return leaf(styled([](css::style::style& s) {
      s.height = css::box::width_length{200};
      test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_inside = css::box::page_break::avoid; });
    }));
  };
  const auto kept = [] { return leaf(sized(200, 0, 0, css::box::page_break::avoid)); };
  const auto plain = styled([](css::style::style&) {});
  const auto item = [&](std::vector<prepack::block> kids) {
    return prepack::block{bc::list_item{prepack::list_item{prepack::marker_alt::outside{}, prepack::blocks(std::move(kids))}},
                          plain};
  };
  const struct {
    const char* what;
    std::vector<prepack::block> list;
  } cases[] = {
      {"all fit", {leaf(sized(100)), leaf(sized(100))}},
      {"kept with a next that does not fit", {leaf(sized(200)), kept(), whole()}},
      {"kept under a parent", {parent(plain, {leaf(sized(200)), kept()}), whole()}},
      {"kept in a list item", {item({leaf(sized(200)), kept()}), whole()}},
  };
  const auto pack = [&](const std::vector<prepack::block>& list, bool may_retry) {
    return blocks::pack_blocks(used_style::zero_used_style(), direction::ltr, false, std::nullopt, std::nullopt,
                               blocks::remain_list{{}, prepack::blocks(list), 0}, p.pi, mc::margin_eater{},
                               mc::margin_eater{}, body, may_retry);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto with = pack(c.list, true);
    const auto without = pack(c.list, false);
    const auto& a = main_of(with);
    const auto& b = main_of(without);
    ASSERT_EQ(a.boxes.size(), b.boxes.size());
    for (std::size_t i = 0; i < a.boxes.size(); ++i) {
      EXPECT_EQ(a.boxes[i].box_y, b.boxes[i].box_y) << i;
      EXPECT_EQ(a.boxes[i].box_h, b.boxes[i].box_h) << i;
    }
    EXPECT_EQ(a.remain.size(), b.remain.size());
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(with.areas.container.top, without.areas.container.top);
    EXPECT_TRUE(std::holds_alternative<less_cookie_alt::no_break_avail>(b.cookie));
  }
  // The kept block really is broken: it runs to the page's bottom and its
  // remainder leads what is left.
  const auto broken = pack(cases[1].list, false);
  const auto& shortened = main_of(broken);
  ASSERT_EQ(shortened.boxes.size(), 2u);
  EXPECT_EQ(shortened.boxes[1].box_y - shortened.boxes[1].box_h, 0);
  ASSERT_EQ(shortened.remain.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::remaining>(shortened.remain.front().block_type));

  const prepack::block li = item({leaf(sized(100))});
  for (const bool may_retry : {true, false}) {
    const auto r = pack_content(false, css::box::writing_mode::horizontal, li, used_style::zero_used_style(), {}, 1,
                                std::nullopt, p.pi, mc::margin_eater{}, mc::margin_eater{}, body, may_retry);
    const auto& m = std::get<bcontent_res_alt::packed_main>(r.res);
    const auto& cookie = std::get<all_packed<prepack::bcontent>>(m.rest).cookie;
    EXPECT_EQ(std::holds_alternative<less_cookie_alt::no_break_avail>(cookie), !may_retry) << may_retry;
  }
}

// A vertical block on a horizontal page packs in its own frame, whole,
// into an area that practically never ends, and is marked to be turned
// back when painted. Its width and height stay physical: 100 wide, 40
// high, whatever its content holds.
TEST(OrthogonalBlocks, PackWholeInTheirOwnFrame) {
  const page p;
  const auto vertical = [](double child_width) {
    const auto child = test::styled([&](css::style::style& s) { s.width = css::box::width_length{child_width}; });
    return parent(test::styled([](css::style::style& s) {
                    s.width = css::box::width_length{100};
                    s.height = css::box::width_length{40};
                    test::change_inh(s, [](css::style::misc_inh_props& i) {
                      i.mi_writing_mode = css::box::writing_mode::vertical;
                    });
                  }),
                  {leaf(child)});
  };
  for (const double content : {30.0, 2000.0}) {
    SCOPED_TRACE(content);
    const auto r = flow(p, {vertical(content), leaf(sized(50))});
    const auto& m = main_of(r);
    ASSERT_EQ(m.boxes.size(), 2u);
    EXPECT_EQ(m.boxes[0].box_x, 0);
    EXPECT_EQ(m.boxes[0].box_y, 500);
    EXPECT_EQ(m.boxes[0].box_w, 100);
    EXPECT_EQ(m.boxes[0].box_h, 40);
    EXPECT_TRUE(m.boxes[0].rotate_content);
    EXPECT_EQ(m.boxes[1].box_y, 460);
    EXPECT_TRUE(m.remain.empty());
    // The flow after it is back in the page's writing mode.
    EXPECT_EQ(r.pi.general->writing_mode, css::box::writing_mode::horizontal);
  }
  // Without a width of its own it is as wide as its content is long.
  const auto shrunk = test::styled([](css::style::style& s) {
    s.height = css::box::width_length{40};
    test::change_inh(s, [](css::style::misc_inh_props& i) { i.mi_writing_mode = css::box::writing_mode::vertical; });
  });
  const auto child = test::styled([](css::style::style& s) { s.width = css::box::width_length{30}; });
  const auto r = flow(p, {parent(shrunk, {leaf(child)})});
  EXPECT_EQ(main_of(r).boxes.at(0).box_w, 30);
  EXPECT_EQ(main_of(r).boxes.at(0).box_h, 40);
}

TEST(BlockLists, EmptyListAndUnpackableBlocks) {
  page p;
  const auto empty = flow(p, std::vector<prepack::block>{});
  EXPECT_TRUE(main_of(empty).boxes.empty());
  EXPECT_EQ(main_of(empty).edges, (top_bottom{500, 500}));
  EXPECT_TRUE(std::holds_alternative<less_cookie_alt::no_break_avail>(main_of(empty).cookie));
  // A block too tall for a fixed-height rule under `avoid` on an empty page
  // breaks anyway; on a page with content it is moved on.
  const auto tall = styled([](css::style::style& s) {
    s.height = css::box::width_length{800};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_inside = css::box::page_break::avoid; });
  });
  const auto on_empty = flow(p, {leaf(tall)});
  EXPECT_EQ(main_of(on_empty).boxes.size(), 1u);
  p.pi.flags.max_page_area = false;
  EXPECT_TRUE(std::holds_alternative<blocks::blocks_res_alt::none>(flow(p, {leaf(tall)}).res));
}

// With no room left, no block places. A whole page drops blocks from the
// front, each with a message, until none is left; any other page moves
// them all on, handing back the state they came with.
TEST(BlockLists, NoRoomDropsBlocksOnAWholePageAndMovesThemOnElsewhere) {
  page p;
  areas::areas full = body;
  full.available = areas::strip_list{};
  const std::vector<prepack::block> three{leaf(sized(10)), leaf(sized(10)), leaf(sized(10))};
  const auto dropped = flow(p, three, full);
  EXPECT_TRUE(main_of(dropped).boxes.empty());
  EXPECT_EQ(main_of(dropped).edges, (top_bottom{500, 500}));
  EXPECT_EQ(dropped.areas, full);
  EXPECT_EQ(p.log.count("dropping unpackable block"), 3);
  p.pi.flags.max_page_area = false;
  const auto moved = flow(p, three, full);
  EXPECT_TRUE(std::holds_alternative<blocks::blocks_res_alt::none>(moved.res));
  EXPECT_EQ(moved.pi, p.pi);
  EXPECT_EQ(moved.areas, full);
  EXPECT_EQ(p.log.count("dropping unpackable block"), 3);
}

TEST(BlockPacking, HeightContinuesAsAnEmptyFragment) {
  const page p;
  // 300pt of height, 200pt of room: the rest continues with empty content.
  const areas::areas room = areas::from_area(area{200, 0, 0, 200});
  const auto r = flow(p, {leaf(sized(300))}, room);
  const auto& m = main_of(r);
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0].box_h, 200);
  ASSERT_EQ(m.remain.size(), 1u);
  const std::vector<prepack::block> remain = m.remain.to_vector();  // outlives `rem`
  const auto* rem = std::get_if<prepack::element_type_alt::remaining>(&remain[0].block_type);
  ASSERT_NE(rem, nullptr);
  EXPECT_EQ(rem->prev_frag_size->accum_height, 200);
  // The next page takes the 100pt left.
  const auto next = flow(p, m.remain);
  EXPECT_EQ(main_of(next).boxes[0].box_h, 100);
}

// A block off the grid lowers its content onto its parent's grid: 15pt
// on a 12pt grid takes 9pt of padding on top. A re-pack from the class C
// cookie starts from the content as it was packed, so it must come out
// lowered once, the same as the first time.
TEST(BlockPacking, ARepackFromTheClassCCookieLowersOntoTheGridOnce) {
  const page p;
  const auto s = styled([](css::style::style& s) {
    s.height = css::box::width_length{15};
    s.baseline_grid_spacing.value = 12;
    test::change_uninh(s, [](css::style::misc_uninh_props& u) {
      u.mu_baseline_grid = css::box::baseline_grid::none;
      u.mu_resize_insert = css::box::resize_insert::insert_padding_prefer_start;
    });
  });
  const prepack::block b = parent(s, {leaf(sized(5))});
  const box_rules::used_block ub = box_rules::block_used_style(false, block_type_alt::inflow_block{}, p.pi,
                                                               std::nullopt, direction::ltr, b, 200, 500);
  auto pack = [&](const pack_less& cookie) {
    const pack_block_args args{false, std::nullopt, direction::ltr, block_type_alt::inflow_block{}, std::nullopt, 200,
                               cookie};
    return pack_block(args, ub.block, ub.used, ub.pi, mc::margin_eater{}, mc::margin_eater{}, body);
  };
  const auto r = pack(std::nullopt);
  const auto& m = std::get<block_res_alt::packed_main>(r.res);
  const auto* done = std::get_if<all_packed<prepack::block>>(&m.rest);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(std::holds_alternative<less_cookie_alt::class_c>(done->cookie));
  const auto& kids = *std::get<box_content_alt::boxes>(m.box.box_content).children;
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(kids[0].box_y, m.box.box_y - 9);
  const auto r2 = pack(done->cookie);
  const auto& m2 = std::get<block_res_alt::packed_main>(r2.res);
  EXPECT_EQ(m.box.box_content, m2.box.box_content);
}

// A block pushed to the next page hands back the state it was given,
// with the positioned blocks still pending in it: the packing set them
// aside while the block packed, and a pushed block must not lose them.
// The same holds with none pending, and through pack_child_block.
TEST(BlockPacking, APushedBlockHandsBackThePendingPositionedBlocks) {
  const auto keep_whole = styled([](css::style::style& s) {
    s.height = css::box::width_length{300};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_inside = css::box::page_break::avoid; });
  });
  const prepack::block b = leaf(keep_whole);
  const areas::areas room = areas::from_area(area{200, 0, 0, 200});
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "one pending" : "none pending");
    page p;
    p.pi.flags.max_page_area = false;  // something has taken room: the block may move on
    if (pending) {
      accum acc = *p.pi.accum;
      acc.abs_blocks = rlist::snoc(
          acc.abs_blocks,
          abs_block{shared<prepack::block>(leaf(sized(10))),
                    held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(static_pos::static_pos{
                        static_pos::static_pos_x::left, static_pos::static_pos_y::top, 0, 100}))});
      p.pi.accum = accum_record(std::move(acc));
    }
    const std::size_t before = rlist::to_list(p.pi.accum->abs_blocks).size();
    const box_rules::used_block ub = box_rules::block_used_style(false, block_type_alt::inflow_block{}, p.pi,
                                                                 std::nullopt, direction::ltr, b, 200, 200);
    const pack_block_args args{false,        std::nullopt, direction::ltr, block_type_alt::inflow_block{},
                               std::nullopt, 200,          std::nullopt};
    const auto direct = pack_block(args, ub.block, ub.used, p.pi, mc::initial_gap, mc::initial_gap, room);
    const auto child = pack_child_block(used_style::zero_used_style(), direction::ltr, false,
                                        block_type_alt::inflow_block{}, std::nullopt, std::nullopt, b, p.pi,
                                        mc::initial_gap, mc::initial_gap, room, false);
    for (const packed<block_res>* r : {&direct, &child}) {
      EXPECT_TRUE(std::holds_alternative<block_res_alt::none>(r->res));
      EXPECT_EQ(rlist::to_list(r->pi.accum->abs_blocks).size(), before);
      EXPECT_EQ(r->pi, p.pi);
      EXPECT_EQ(r->areas, room);
    }
  }
}

// Asked to break earlier, a block whose content has no earlier break
// (here none at all: it is empty) is pushed whole to the next page, as it
// came in, and says so in the log.
TEST(BlockPacking, NoEarlierBreakPushesTheBlockWhole) {
  page p;
  const prepack::block b = leaf(sized(100));
  const box_rules::used_block ub = box_rules::block_used_style(false, block_type_alt::inflow_block{}, p.pi,
                                                               std::nullopt, direction::ltr, b, 200, 500);
  const pack_block_args args{false, std::nullopt, direction::ltr, block_type_alt::inflow_block{}, std::nullopt, 200,
                             less_cookie{less_cookie_alt::no_break_avail{}}};
  const auto r = pack_block(args, ub.block, ub.used, ub.pi, mc::margin_eater{}, mc::margin_eater{}, body);
  EXPECT_EQ(p.log.count("Failed to break earlier within block"), 1);
  EXPECT_TRUE(std::holds_alternative<block_res_alt::none>(r.res));
  EXPECT_EQ(r.pi, ub.pi);
  EXPECT_EQ(r.areas, body);
}

TEST(BlockPacking, UnbuiltContentFailsByName) {
  const page p;
  const auto para = prepack::block{bc::para{prepack::para{}}, css::style::initial_style()};
  EXPECT_EQ(test_support::raised_by([&] { flow(p, {para}); }), "paragraph packing (line breaking) is not built yet");
  const auto table = prepack::block{bc::table_anony_box{}, css::style::initial_style()};
  EXPECT_EQ(test_support::raised_by([&] { flow(p, {table}); }),
            "preparing tables for their width (table layout) is not built yet");
  // Content that has no earlier break refuses a retry cookie.
  const auto image = prepack::block{bc::image{}, css::style::initial_style()};
  pack_less retry;
  retry.emplace(less_cookie_alt::no_break_avail{});
  EXPECT_EQ(test_support::raised_by([&] {
              pack_content(false, css::box::writing_mode::horizontal, image, used_style::zero_used_style(), {}, 1,
                           retry, p.pi, mc::initial_gap, mc::initial_gap, body);
            }),
            "L2675");
}

TEST(BlockPacking, ParagraphsGoToTheRegisteredPacker) {
  // A double of line breaking: lines of 20pt, as many as fit.
  stages::registry r;
  r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                   const pack_less&, const prepack::para&, const page_info& pi, const areas::areas& a) {
    const double top = a.container.top;
    const double used = std::min(60.0, std::floor(areas::container_height(a) / 20) * 20);
    packed<bcontent_res> out{bcontent_res_alt::none{}, pi, mc::initial_gap, areas::shrink_top(a, used)};
    bcontent_res_alt::packed_main& m = out.res.emplace<bcontent_res_alt::packed_main>();
    m.content = box_content_alt::para{};
    m.edges = {top, top - used};
    return out;
  };
  const stages::registry before = stages::set_stages(r);
  const page p;
  const auto auto_height = prepack::block{bc::para{prepack::para{}}, css::style::initial_style()};
  const auto res = flow(p, {auto_height, auto_height});
  stages::set_stages(before);
  const auto& m = main_of(res);
  ASSERT_EQ(m.boxes.size(), 2u);
  EXPECT_EQ(m.boxes[0].box_h, 60);
  EXPECT_EQ(m.boxes[1].box_y, 440);
}

TEST(BlockPacking, ParagraphsSeeTheFlagsTheirBlockGivesThem) {
  // The paragraph is handed the block's own state when its flags would not
  // change, and a copy when they would: a block that must not break or has
  // a height keeps page floats and footnotes out of its content.
  static std::optional<bool> seen;
  stages::registry r;
  r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                   const pack_less&, const prepack::para&, const page_info& pi, const areas::areas& a) {
    seen = pi.flags.pack_page_stuff;
    packed<bcontent_res> out{bcontent_res_alt::none{}, pi, mc::initial_gap, areas::shrink_top(a, 20)};
    bcontent_res_alt::packed_main& m = out.res.emplace<bcontent_res_alt::packed_main>();
    m.content = box_content_alt::para{};
    m.edges = {a.container.top, a.container.top - 20};
    return out;
  };
  const auto avoid_inside = styled([](css::style::style& s) {
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_inside = css::box::page_break::avoid; });
  });
  const struct {
    const char* name;
    css::style::style_ptr style;
    bool pack_page_stuff;
  } cases[] = {
      {"initial", css::style::initial_style(), true},
      {"avoid inside", avoid_inside, false},
      {"fixed height", sized(40), false},
  };
  const stages::registry before = stages::set_stages(r);
  const page p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.reset();
    flow(p, {prepack::block{bc::para{prepack::para{}}, c.style}});
    EXPECT_EQ(seen, std::optional<bool>(c.pack_page_stuff));
  }
  stages::set_stages(before);
}

TEST(BlockPacking, NestingPacksToTheBoundAndDeeperIsAProgramErrorNotACrash) {
  const page p;
  const auto nested = [](int depth) {
    prepack::block b = leaf(sized(10));
    for (int i = 0; i < depth; ++i) b = parent(css::style::initial_style(), {b});
    return b;
  };
  // Box preparation flattens below its bound: a tree that deep packs whole
  // (a stack overflow here shows first in sanitized builds, whose frames
  // are larger).
  const auto deepest = flow(p, {nested(prepack::thing::max_nesting)});
  ASSERT_EQ(main_of(deepest).boxes.size(), 1u);
  EXPECT_EQ(main_of(deepest).boxes[0].box_h, 10);
  const std::string err = test_support::raised_by([&] { flow(p, {nested(util::max_layout_depth + 10)}); });
  EXPECT_NE(err.find("nested deeper than"), std::string::npos) << err;
}

TEST(BlockLists, LongFlowsPackInLinearTime) {
  const page p;
  // 100,000 blocks of 10pt with 2pt margins: 41 whole ones to a 500pt
  // page, and often the top of one more, whose height continues.
  const std::vector<prepack::block> list(100000, leaf(sized(10, 2, 2)));
  const auto start = std::chrono::steady_clock::now();
  blocks::remain_list rest{{}, prepack::blocks(list), 0};
  int pages = 0;
  while (!rest.empty() && pages < 10000) {
    rest = main_of(flow(p, rest)).remain;
    ++pages;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(pages, 100000 / 42);
  EXPECT_LE(pages, 100000 / 41 + 1);
  EXPECT_LT(seconds, 30.0);
}

}  // namespace
}  // namespace zelvar::pack::block
