// Page sections: where a document is cut, what the section descriptors
// carry, how split containers and list items are rebuilt, and that deep or
// long documents cut without deep recursion or quadratic joins.
#include "prepack/break_secs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "style_decls.h"

namespace zelvar::prepack::break_ {
namespace {

using css::box::page_break;
using testing::children_of;
using testing::container;
using testing::leaf;
using testing::style_of;

TEST(PageBreaks, CombineEarlierWithLater) {
  struct combine_case {
    page_break earlier, later, result;
  };
  // A forced break beats avoid in either order, and auto_ gives way to whatever it meets. A named
  // side also beats always, since it already forces a break and says more; between two sides the
  // later one wins.
  const combine_case cases[] = {
      {page_break::avoid, page_break::always, page_break::always},
      {page_break::always, page_break::avoid, page_break::always},
      {page_break::right, page_break::left, page_break::left},
      {page_break::left, page_break::always, page_break::left},
      {page_break::auto_, page_break::avoid, page_break::avoid},
      {page_break::avoid, page_break::auto_, page_break::avoid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(combine_page_breaks(c.earlier, c.later), c.result)
        << static_cast<int>(c.earlier) << " then " << static_cast<int>(c.later);
}

// What counts is repetition along the direction of the break: resolve_break looks at the vertical
// component, resolve_break_inline at the horizontal one. A layer that fails the test is replaced,
// not removed, so the number of layers stays the same.
TEST(PageBreaks, ContinuationDropsImagesThatDoNotRepeatAcrossTheBreak) {
  using css::box::repeat_style_component;
  bg_alt::bg_image once;
  once.bg_repeat = {repeat_style_component::repeat, repeat_style_component::no_repeat};
  once.bg_clip = css::box::box_sizing::padding_box;
  bg_alt::bg_image tiled;
  // The clip box has to survive the loss of the image.
  const bg dropped = bg_alt::no_bg_image{css::box::box_sizing::padding_box};
  EXPECT_EQ(resolve_break(once), dropped);
  EXPECT_EQ(resolve_break(tiled), bg(tiled));
  EXPECT_EQ(resolve_break_inline(once), bg(once));  // repeats horizontally
  EXPECT_EQ(resolve_break(bg_alt::no_bg_image{}), bg(bg_alt::no_bg_image{}));
}

TEST(PageSections, WhereSiblingsAreCut) {
  struct cut_case {
    const char* what;
    testing::decls first, second;
    std::size_t sections;
  };
  // Besides forced breaks, a section starts where the named page changes, where a page group
  // starts and where the page or pages counter changes, because a section descriptor holds one
  // value of each for its whole content.
  const cut_case cases[] = {
      {"no break properties", {}, {}, 1},
      {"forced break before the second", {}, {{"page-break-before", "always"}}, 2},
      {"avoid after, always before", {{"page-break-after", "avoid"}}, {{"page-break-before", "always"}}, 2},
      {"avoid before does not cut", {}, {{"page-break-before", "avoid"}}, 1},
      {"a named page on the second", {}, {{"page", "wide"}}, 2},
      {"the same named page on both", {{"page", "wide"}}, {{"page", "wide"}}, 1},
      {"a page group starts", {}, {{"zelvar-page-group", "start"}}, 2},
      {"the page counter is reset", {}, {{"counter-reset", "page 5"}}, 2},
      {"the pages counter is incremented", {}, {{"counter-increment", "pages"}}, 2},
      {"another counter changes nothing", {}, {{"counter-reset", "chapter 5"}}, 1},
  };
  for (const auto& c : cases) {
    const page_secs secs = blocks_to_page_secs({leaf(style_of(c.first)), leaf(style_of(c.second))});
    EXPECT_EQ(secs.size(), c.sections) << c.what;
    std::size_t blocks = 0;
    for (const auto& s : secs) {
      // The flag is expected on every section, the first one included.
      EXPECT_TRUE(s.desc.sec_start) << c.what;
      blocks += s.content.size();
    }
    // Cutting must neither drop nor repeat a block, whatever the number of sections.
    EXPECT_EQ(blocks, 2u) << c.what;
  }
  EXPECT_TRUE(blocks_to_page_secs({}).empty());
}

TEST(PageSections, PageCounterChanges) {
  const auto changes = [](testing::decls d) { return page_counter_changes(*style_of(d), "page"); };
  EXPECT_EQ(changes({}), std::nullopt);
  // Increments of the same counter add up: 2 + 3 = 5.
  EXPECT_EQ(changes({{"counter-increment", "page 2 page 3"}}), (counter_reset_and_increment{std::nullopt, 5}));
  // Resets do not add up; the last one, 5, replaces the 4.
  EXPECT_EQ(changes({{"counter-reset", "page 4 page 5"}}), (counter_reset_and_increment{5, std::nullopt}));
  // Sums hold at the end of the range instead of wrapping round. Style
  // values are smaller; a record made by hand reaches the end.
  css::style::style huge = *css::style::initial_style();
  // The shared properties are const, so a copy is changed and put in place of the original.
  css::style::misc_uninh_props misc = *huge.misc_uninh_props;
  // The maximum plus 9 would overflow a signed integer; the expected sum stays at the maximum.
  misc.mu_counter_increment = {{"page", std::numeric_limits<std::int64_t>::max()}, {"page", 9}};
  huge.misc_uninh_props = std::make_shared<const css::style::misc_uninh_props>(misc);
  EXPECT_EQ(page_counter_changes(huge, "page"),
            (counter_reset_and_increment{std::nullopt, std::numeric_limits<std::int64_t>::max()}));

  const page_secs secs = blocks_to_page_secs({leaf(style_of({})), leaf(style_of({{"counter-reset", "page 5"}}))});
  ASSERT_EQ(secs.size(), 2u);
  // The change belongs to the section that the block opens, not to the one before it.
  EXPECT_EQ(secs[1].desc.sec_page_counter_reset_and_increment, (counter_reset_and_increment{5, std::nullopt}));
}

// The container's own counter change is applied before its first child's. Increments add up, 1 + 2
// = 3, but a reset in the child wipes out what came before it, so 7 stands alone with no
// increment.
TEST(PageSections, ContainerCountersMeetTheFirstSection) {
  const auto outer = style_of({{"counter-increment", "page 1"}});
  const auto first_desc = [&](testing::decls child) {
    return blocks_to_page_secs({container(outer, {leaf(style_of(child))})}).at(0).desc;
  };
  EXPECT_EQ(first_desc({{"counter-increment", "page 2"}}).sec_page_counter_reset_and_increment,
            (counter_reset_and_increment{std::nullopt, 3}));
  EXPECT_EQ(first_desc({{"counter-reset", "page 7"}}).sec_page_counter_reset_and_increment,
            (counter_reset_and_increment{7, std::nullopt}));
  EXPECT_EQ(first_desc({}).sec_page_counter_reset_and_increment, (counter_reset_and_increment{std::nullopt, 1}));
}

// The two breaks fall at the same place and combine as outer then inner: right survives always,
// but a child's left replaces it.
TEST(PageSections, ContainerBreakBeforeMeetsItsFirstChild) {
  const auto outer = style_of({{"page-break-before", "right"}});
  const auto before = [&](const char* child) {
    // The leading leaf gives the forced break something to cut from, so the last section is the
    // one that opens with the container.
    return blocks_to_page_secs({leaf(style_of({})), container(outer, {leaf(style_of({{"page-break-before", child}}))})})
        .back()
        .desc.sec_page_break_before;
  };
  EXPECT_EQ(before("always"), page_break::right);
  EXPECT_EQ(before("left"), page_break::left);
}

TEST(PageSections, SplitContainerBecomesFragments) {
  css::box::background_repeat0 once{css::box::repeat_style_component::no_repeat,
                                    css::box::repeat_style_component::no_repeat};
  bg_alt::bg_image image;
  image.bg_repeat = once;
  bg_alt::bg_image tiled;
  const std::vector<bg> layers{image, tiled};

  // The container is tried both whole and as a piece of an earlier cut. A whole one becomes
  // original_frag in the first section; one that is already remaining keeps its type there, its
  // previous fragment size included. The second piece is a fresh remaining in both cases.
  for (const element_type type : {element_type{element_type_alt::original{}},
                                  element_type{element_type_alt::remaining{prev_frag_size{10, 20}}}}) {
    block div = container(style_of({{"page-break-after", "avoid"}}),
                          {leaf(style_of({})), leaf(style_of({{"page-break-before", "always"}}))}, type);
    div.block_bg = list_of<bg>(layers);
    const page_secs secs = blocks_to_page_secs({div});
    ASSERT_EQ(secs.size(), 2u);
    ASSERT_EQ(secs[0].content.size(), 1u);
    const block& first = secs[0].content[0];
    const block& second = secs[1].content[0];
    EXPECT_EQ(first.block_type, std::holds_alternative<element_type_alt::original>(type)
                                    ? element_type{element_type_alt::original_frag{}}
                                    : type);
    EXPECT_EQ(second.block_type, element_type{element_type_alt::remaining{}});
    EXPECT_EQ(*first.block_bg, layers);
    // The first layer does not repeat down the page, so the continuation has a plain layer in its
    // slot and the tiled one stays at index 1.
    EXPECT_EQ(*second.block_bg, (std::vector<bg>{bg_alt::no_bg_image{}, tiled}));
    EXPECT_EQ(children_of(first).size(), 1u);
    EXPECT_EQ(children_of(second).size(), 1u);
    // The container's own break-after lands on the last section.
    EXPECT_EQ(secs[1].desc.sec_page_break_after, page_break::avoid);
    // The cut itself comes from the second child, so its break is the one recorded at the start of
    // the second section.
    EXPECT_EQ(secs[1].desc.sec_page_break_before, page_break::always);
  }
}

TEST(PageSections, SplitListItemKeepsItsMarkerOnTheFirstFragment) {
  block marker_block = leaf(style_of({}));
  // Cuts a list item with a forced break between its two children and returns the marker found on
  // each piece, in page order.
  const auto split = [&](marker m) {
    block li;
    li.block_style = style_of({});
    li.block_content =
        bcontent_alt::list_item{list_item{m, blocks({leaf(style_of({})), leaf(style_of({{"page-break-before", "always"}}))})}};
    const page_secs secs = blocks_to_page_secs({li});
    EXPECT_EQ(secs.size(), 2u);
    std::vector<marker> markers;
    for (const auto& s : secs) markers.push_back(std::get<bcontent_alt::list_item>(s.content.at(0).block_content).value->marker);
    return markers;
  };
  const marker outside = marker_alt::outside{marker_block};
  // The second piece keeps an outside marker without a block, so it is still the same kind of list
  // item but shows no marker again.
  EXPECT_EQ(split(outside), (std::vector<marker>{outside, marker_alt::outside{}}));
  EXPECT_EQ(split(marker_alt::inside{}), (std::vector<marker>{marker_alt::inside{}, marker_alt::inside{}}));
}

TEST(PageSections, BreaksOutOfFlowDoNotCut) {
  const auto forced_inside = [](testing::decls outer) {
    return blocks_to_page_secs(
               {container(style_of(outer), {leaf(style_of({})), leaf(style_of({{"page-break-before", "always"}}))})})
        .size();
  };
  // An absolute or floated container is passed on whole, and the forced break inside it is
  // ignored. Relative positioning leaves the container in the flow, so there the break cuts.
  EXPECT_EQ(forced_inside({{"position", "absolute"}}), 1u);
  EXPECT_EQ(forced_inside({{"float", "left"}}), 1u);
  EXPECT_EQ(forced_inside({{"position", "relative"}}), 2u);
}

// A header that only the margin boxes show, as a static flow or as a running
// element, must not make a page of its own before a forced break.
TEST(PageSections, RunningHeaderMovesIntoTheNextSection) {
  const std::pair<const char*, const char*> headers[] = {{"zelvar-flow", "static(header)"},
                                                         {"position", "running(header)"}};
  for (const auto& [name, value] : headers) {
    // Two kinds of forced break are tried because the joined section must take over the exact one
    // from the second block.
    for (const char* next_break : {"right", "always"}) {
      SCOPED_TRACE(std::string(value) + " then " + next_break);
      const page_secs secs = blocks_to_page_secs(
          {leaf(style_of({{name, value}})), leaf(style_of({{"page-break-before", next_break}}))});
      // The header's section holds nothing for the body of a page, so it is merged forward and no
      // separate page is made for it.
      ASSERT_EQ(secs.size(), 1u);
      EXPECT_EQ(secs[0].content.size(), 2u);
      EXPECT_EQ(secs[0].desc.sec_page_break_before,
                std::string(next_break) == "right" ? page_break::right : page_break::always);
    }
  }
  // Beside a block of the body, a running element stays where it is.
  const page_secs kept = blocks_to_page_secs({leaf(style_of({})), leaf(style_of({{"position", "running(header)"}})),
                                              leaf(style_of({{"page-break-before", "always"}}))});
  // The first section has body content here, so the forced break cuts as usual and the running
  // element stays in front of it.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].content.size(), 2u);
}

// The deferral moves from the float's style to the section descriptor and is cleared in the style,
// so it is not applied a second time when the section is laid out.
TEST(PageSections, DeferredPageFloatGetsItsOwnSection) {
  const auto floated =
      style_of({{"zelvar-float-placement", "top"}, {"page", "plates"}, {"zelvar-float-defer-page", "2"},
                {"page-break-before", "always"}});
  const page_secs secs = blocks_to_page_secs({leaf(style_of({})), leaf(floated)});
  ASSERT_EQ(secs.size(), 2u);
  EXPECT_EQ(secs[1].desc.sec_defer_page, (css::box::float_defer_page{2, css::box::float_defer_side::either}));
  // The float asked for a forced break before itself; that request is dropped from both the
  // section and the moved block.
  EXPECT_EQ(secs[1].desc.sec_page_break_before, page_break::auto_);
  const auto& moved = *secs[1].content.at(0).block_style;
  EXPECT_EQ(css::style::page_break_before(moved), page_break::auto_);
  EXPECT_EQ(css::style::float_defer_page(moved), css::box::float_defer_page{});
}

// Leaves wait as a run while they join the section before them and go in
// whole, in their order: around a nested container, up to a forced break,
// and as the first section of a container. A page float that gives its
// deferral to its section is changed on the way.
TEST(PageSections, JoiningLeavesComeThroughInOrder) {
  const auto plain = style_of({});
  const auto red = style_of({{"color", "red"}});
  // The leaves differ in colour, so comparing whole blocks also catches a swap of neighbours at
  // either level.
  const block outer = container(plain, {leaf(plain), container(plain, {leaf(red), leaf(plain)}), leaf(red)});
  const page_secs kept = blocks_to_page_secs({outer});
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(kept[0].content.size(), 1u);
  EXPECT_EQ(kept[0].content[0], outer);
  // A container whose sizes were measured comes through as a piece, which
  // carries none, even when nothing of it is cut.
  block measured = outer;
  // Only the size memo is changed, so the rebuilt container must equal outer, which has none.
  measured.block_size_info = block_size_info::sizes{};
  const page_secs rebuilt = blocks_to_page_secs({measured});
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(rebuilt[0].content.at(0), outer);
  // So does one measured a level down, and the container around it is
  // rebuilt with it.
  const block around = container(plain, {leaf(plain), measured});
  const page_secs nested = blocks_to_page_secs({around});
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].content.at(0), container(plain, {leaf(plain), outer}));

  const auto breaking = style_of({{"page-break-before", "always"}});
  // The run of two leaves before the break has to be handed over before the cut is made, or it
  // would end up in the second section.
  const block cut = container(plain, {leaf(plain), leaf(red), leaf(breaking), leaf(plain), leaf(red)});
  const page_secs two = blocks_to_page_secs({cut});
  ASSERT_EQ(two.size(), 2u);
  const block_list& before = children_of(two[0].content.at(0));
  const block_list& after = children_of(two[1].content.at(0));
  ASSERT_EQ(before.size(), 2u);
  // The block with the forced break opens the new section and the leaves after it follow it there.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(before[1], leaf(red));
  EXPECT_EQ(after[0], leaf(breaking));
  EXPECT_EQ(after[2], leaf(red));

  const auto floated =
      style_of({{"zelvar-float-placement", "top"}, {"page", "plates"}, {"zelvar-float-defer-page", "2"}});
  // The deferred float is the container's first and only child, so the container joins the section
  // that the float opens.
  const page_secs moved = blocks_to_page_secs({container(plain, {leaf(floated)})});
  ASSERT_EQ(moved.size(), 1u);
  const block_list& children = children_of(moved[0].content.at(0));
  ASSERT_EQ(children.size(), 1u);
  // The child has to be the changed copy of the float; the leaf as passed in would still carry its
  // deferral of 2.
  EXPECT_EQ(css::style::float_defer_page(*children[0].block_style), css::box::float_defer_page{});
}

// The sizes are chosen so that one call per nesting level could run out of stack, and so that
// copying all earlier blocks at every join would take billions of steps.
TEST(PageSections, DeepAndLongDocumentsCutInOnePass) {
  // A hundred thousand nested containers, a forced break at the bottom.
  block deep = container(style_of({}), {leaf(style_of({})), leaf(style_of({{"page-break-before", "always"}}))});
  const auto plain = style_of({});
  // Each pass wraps the block once more, so the single forced break has to cut through every one
  // of these containers.
  for (int i = 0; i < 100000; ++i) deep = container(plain, {deep});
  const page_secs nested = blocks_to_page_secs({deep});
  // However many containers are open at the break, there is one cut, and even the outermost
  // becomes a fragment.
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(nested[0].content.at(0).block_type, element_type{element_type_alt::original_frag{}});

  // A hundred thousand running headers, each asking for a new page: they all
  // travel on into one section.
  const auto header = style_of({{"zelvar-flow", "static(h)"}, {"page-break-before", "always"}});
  // No body block separates the headers, so their forced breaks never get a page to end; the plain
  // leaf added last is what gives the section its body.
  std::vector<block> headers(100000, leaf(header));
  headers.push_back(leaf(style_of({})));
  const page_secs joined = blocks_to_page_secs(headers);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].content.size(), 100001u);

  std::vector<block> pages(100000, leaf(style_of({{"page-break-before", "always"}})));
  // The first block's break has nothing in front of it and must not produce an empty section, so
  // the counts are equal.
  EXPECT_EQ(blocks_to_page_secs(pages).size(), 100000u);
}

}  // namespace
}  // namespace zelvar::prepack::break_
