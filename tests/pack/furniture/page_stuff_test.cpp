/*
 * Checks how links and tooltips are gathered box by box and how they are finished afterwards.
 * `box_link_and_tooltip` runs for a box after its content, on one shared `found_annots`; its last
 * two arguments tell how many links and tooltips were there before that content, which marks off
 * what belongs to the box. Finishing then resolves links and collapses tooltip text, and may drop
 * either. Other tests cover clips, transforms and page values. Positions are top left corners,
 * with y growing upwards.
 */
#include "pack/furniture/page_stuff.h"

#include <gtest/gtest.h>

#include "css/style/style.h"
#include "fixture.h"
#include "support/kept_log.h"
#include "../paginator/small_doc.h"

namespace zelvar::pack::page_stuff {
namespace {

// Position, id and origin get distinctive values, so that a field lost on the way through
// `resolve_link` shows up.
link0 link_to(prepack::link_name name) {
  link0 l;
  l.link0_name = std::move(name);
  l.link0_pos = {10, 700};
  l.link0_size = {50, 12};
  l.link0_id = {7};
  l.link0_origin = prepack::element_origin_alt::inline_footnotes{};  // not the default
  return l;
}

// Wraps the URL part alone, so the same helper serves web addresses and PDF named actions; the
// locator's other parts keep their defaults.
prepack::link_name locator_of(resource::locator::locator_url url) {
  resource::locator::locator loc;
  loc.locator_url = std::move(url);
  return prepack::link_name_alt::link_locator{loc};
}

TEST(LinkFinishing, DroppedUnlessTheyLeadSomewhereAllowed) {
  zelvar::test::kept_log log;
  const auto loader = zelvar::test::make_loader(log.handle);
  const prepack::targets::target_page_nums none;
  // The rule is a predicate on the action's name. It lets `NextPage` through and refuses `Print`;
  // a null rule refuses `NextPage` as well.
  const allow_named_action only_next = [](const std::string& a) { return a == "NextPage"; };
  const auto web = locator_of(resource::locator::parse_absolute("https://example.org/").locator_url);

  const auto kept = resolve_link(loader, none, only_next, link_to(web));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->link_pos.x, 10);
  EXPECT_EQ(kept->id, links::link_id{7});
  EXPECT_EQ(kept->link_origin, link_to(web).link0_origin) << "the link keeps the element that made it";
  EXPECT_TRUE(std::holds_alternative<links::external>(kept->target));

  EXPECT_FALSE(resolve_link(loader, none, only_next, link_to(prepack::link_name_alt::link_self{})))
      << "a link to its own element leads nowhere";
  EXPECT_TRUE(resolve_link(loader, none, only_next,
                           link_to(locator_of(resource::locator::pdf_named_action{"NextPage"}))));
  EXPECT_FALSE(resolve_link(loader, none, only_next,
                            link_to(locator_of(resource::locator::pdf_named_action{"Print"}))));
  EXPECT_FALSE(resolve_link(loader, none, nullptr,
                            link_to(locator_of(resource::locator::pdf_named_action{"NextPage"}))))
      << "without a rule no named action runs";
}

const css::style::style_ptr linked = test::styled([](css::style::style& s) {
  // The group is shared and const, so the change goes into a copy that replaces it; other styles
  // holding the same group keep theirs.
  auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
  g->mi_link = css::link_props::link_url{resource::locator::parse_absolute("https://example.org/")};
  s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
});
const css::style::style_ptr clipping = test::styled([](css::style::style& s) {
  s.misc_uninh_props = [&] {
    auto u = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
    u->mu_overflow = css::box::overflow::hidden;
    return std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  }();
  // Borrows the group that carries the link, so `linked` must be defined first: these objects at
  // namespace scope are initialised in their order of definition.
  s.misc_inh_props = linked->misc_inh_props;
});

link0 content_link(double x, double y, double w, double h) {
  link0 l;
  l.link0_pos = {x, y};
  l.link0_size = {w, h};
  return l;
}

// The box's links over its content's, which follow a link found earlier in
// the walk: that one lies inside the box too, but is not the box's content,
// so it stays first, untouched.
found_annots links_of(const css::style::style& s, std::optional<flt_rect::flt_rect> clip,
                      std::vector<link0> content) {
  links::identities ids;
  found_annots found{{content_link(10, 90, 20, 10)}, {}};
  found.links.insert(found.links.end(), content.begin(), content.end());
  // The closing 1 and 0 say that one link and no tooltip came before the content, so the content
  // starts at index 1. With 0 the earlier link, which lies inside the box, would count as nested
  // and be dropped.
  box_link_and_tooltip(ids, {}, nullptr, s, links::link_anchor_location::link_anchor_page_body, clip, std::nullopt,
                       {0, 100}, {100, 100}, prepack::element_origin_alt::unknown_origin{}, found, 1, 0);
  EXPECT_EQ(found.links.at(0).link0_pos.x, 10);
  EXPECT_EQ(found.links.at(0).link0_size.w, 20);
  // Taken out again so that the callers' counts cover just the box and its content.
  found.links.erase(found.links.begin());
  return found;
}

// For accessible PDF an `a` with neither title nor text is described by its
// address, which the link then keeps as its name.
TEST(BoxLinks, AccessibleDescriptionFallsBackToTheAddress) {
  const auto doc = test::small_doc();
  prepack::element_stuff st;
  // The `a` has no attributes and no children, so neither a title nor text can supply the
  // description.
  st.element_info =
      prepack::element_info_alt::element{{dom::new_element(doc, xml::element{xmlname::xmlname_html_a, {}, {}})}};
  const prepack::element_origin empty_a =
      prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)};
  const auto ua = pdf::profile::make(pdf::profile::profile_kind::pdfua_1);
  links::identities ids;
  found_annots found;
  box_link_and_tooltip(ids, {}, &ua, *linked, links::link_anchor_location::link_anchor_page_body, std::nullopt,
                       std::nullopt, {0, 100}, {100, 100}, empty_a, found, 0, 0);
  ASSERT_EQ(found.links.size(), 1u);
  EXPECT_EQ(found.links[0].link0_altdesc, "https://example.org/");
  const prepack::link_name address =
      prepack::link_name_alt::link_locator{resource::locator::parse_absolute("https://example.org/")};
  EXPECT_EQ(found.links[0].link0_name, address);
}

TEST(BoxLinks, NestedClippedAndOverflowing) {
  struct link_case {
    const char* what;
    css::style::style_ptr style;
    std::optional<flt_rect::flt_rect> clip;
    std::vector<link0> content;
    std::size_t links;
  };
  // The box covers 0..100 both ways. The nested link spans x 10..30 and y 80..90, so the box's own
  // link covers it and one remains; the one at 90 reaches 110 and stays as a second. Under hidden
  // overflow that one goes too, though part of it is inside. A clip starting at 99.9 leaves a
  // strip 0.1 wide, too thin for a link. The initial style gives no own link to cover the nested
  // one, so it passes through.
  const link_case cases[] = {
      {"a nested link inside the box is dropped", linked, std::nullopt, {content_link(10, 90, 20, 10)}, 1},
      {"a content link poking out survives", linked, std::nullopt, {content_link(90, 90, 20, 10)}, 2},
      {"overflow hidden keeps only the box's own", clipping, std::nullopt, {content_link(90, 90, 20, 10)}, 1},
      {"a 0.1 sliver makes no link", linked, flt_rect::flt_rect{99.9, 0, 200, 100}, {}, 0},
      {"wholly outside the clip makes no link", linked, flt_rect::flt_rect{200, 0, 300, 100}, {}, 0},
      {"no link of its own passes the content's", css::style::initial_style(), std::nullopt,
       {content_link(10, 90, 20, 10)}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(links_of(*c.style, c.clip, c.content).links.size(), c.links) << c.what;

  // The clip cuts the box's own link; a turn gives its quadrilateral.
  const auto cut_link = links_of(*linked, flt_rect::flt_rect{50, 0, 200, 80}, {}).links.at(0);
  // The box, 0..100 both ways, cut with the clip 50..200 by 0..80 leaves 50..100 by 0..80. The
  // position is the top left corner, hence y 80, and the size is 50 by 80.
  EXPECT_EQ(cut_link.link0_pos.x, 50);
  EXPECT_EQ(cut_link.link0_pos.y, 80);
  EXPECT_EQ(cut_link.link0_size.w, 50);
  EXPECT_EQ(cut_link.link0_size.h, 80);
  // A turned rectangle no longer runs along the axes, so its bounds alone would cover too much and
  // a quadrilateral is needed. Scaling maps such a rectangle to another one, so none is given.
  const auto turned = transform_rect(matrix::rotate(0.5), {0, 100}, {100, 100});
  EXPECT_TRUE(turned.quad);
  EXPECT_FALSE(transform_rect(matrix::scale(2, 2), {0, 100}, {100, 100}).quad);
}

prepack::element_origin with_tooltip(prepack::text_things t) {
  prepack::element_stuff st;
  st.extras.edit().tooltip = std::move(t);
  return prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)};
}

TEST(BoxTooltips, HolesWhereChildrenShowOtherText) {
  const prepack::text_things mine{}, other{prepack::text_thing{prepack::text_thing_alt::text{}}};
  links::identities ids;
  // The child is recorded first, so that the parent finds it in `found` and can cut it out. It
  // spans x 20..40 and y 60..80, well inside the parent. Both calls end in 0, 0 because nothing
  // came before the child.
  const auto walk = [&](const prepack::text_things& parent, const prepack::text_things& child) {
    found_annots found;
    box_link_and_tooltip(ids, {}, nullptr, *css::style::initial_style(), links::link_anchor_location::link_anchor_page_body,
                         std::nullopt, std::nullopt, {20, 80}, {20, 20}, with_tooltip(child), found, 0, 0);
    box_link_and_tooltip(ids, {}, nullptr, *css::style::initial_style(), links::link_anchor_location::link_anchor_page_body,
                         std::nullopt, std::nullopt, {0, 100}, {100, 100}, with_tooltip(parent), found, 0, 0);
    return found;
  };
  const found_annots holed = walk(mine, other);
  ASSERT_EQ(holed.tooltips.size(), 2u);
  // How the remaining area is divided is left open; a rectangle with a hole in it just cannot be a
  // single piece.
  EXPECT_GT(holed.tooltips[0].tooltip.tooltip0_hover_rect_pieces.size(), 1u) << "the child's box is cut out";
  const found_annots same = walk(mine, mine);
  ASSERT_EQ(same.tooltips.size(), 2u);
  EXPECT_EQ(same.tooltips[0].tooltip.tooltip0_hover_rect_pieces.size(), 1u) << "the same text leaves no hole";

  // An earlier sibling's tooltip, found before the box's content, stays
  // first and cuts no hole; the box's own goes in front of its content's.
  found_annots after;
  // This sibling lies at x 10..60 and y 40..90, inside the last box, and has other text. By its
  // place it could cut a hole; the tooltip count of 1 in the next two calls is what keeps it out.
  box_link_and_tooltip(ids, {}, nullptr, *css::style::initial_style(), links::link_anchor_location::link_anchor_page_body,
                       std::nullopt, std::nullopt, {10, 90}, {50, 50}, with_tooltip(other), after, 0, 0);
  box_link_and_tooltip(ids, {}, nullptr, *css::style::initial_style(), links::link_anchor_location::link_anchor_page_body,
                       std::nullopt, std::nullopt, {20, 80}, {20, 20}, with_tooltip(mine), after, 0, 1);
  box_link_and_tooltip(ids, {}, nullptr, *css::style::initial_style(), links::link_anchor_location::link_anchor_page_body,
                       std::nullopt, std::nullopt, {0, 100}, {100, 100}, with_tooltip(mine), after, 0, 1);
  ASSERT_EQ(after.tooltips.size(), 3u);
  EXPECT_EQ(after.tooltips[0].tooltip.tooltip0_text_things, other) << "the sibling's stays first";
  EXPECT_EQ(after.tooltips[1].full.x_max, 100) << "then the box's own";
  EXPECT_EQ(after.tooltips[1].tooltip.tooltip0_hover_rect_pieces.size(), 1u) << "the sibling's text cuts no hole";
  EXPECT_EQ(after.tooltips[2].full.x_max, 40) << "then its content's";
}

TEST(PageValues, NewestCarriedOnAndTransformsComposed) {
  const std::vector<std::pair<std::string, std::vector<int>>> values{{"chapter", {3, 2}}, {"none", {}}, {"part", {1}}};
  // Values stand newest first, so `chapter` gives 3; a name with an empty list gives no pair at
  // all.
  EXPECT_EQ(newest_page_values(values), (std::vector<std::pair<std::string, int>>{{"chapter", 3}, {"part", 1}}));
  const std::vector<std::pair<int, std::optional<int>>> maybe{{1, 10}, {2, std::nullopt}, {3, 30}};
  EXPECT_EQ(present_pairs(maybe), (std::vector<std::pair<int, int>>{{1, 10}, {3, 30}}));
  // The box's own matrix applies first: scale, then move.
  const auto m = compose_transform(matrix::scale(2, 2), matrix::translate(5, 0));
  const auto p = matrix::transform_point(m, {1, 1});
  // (1, 1) scales to (2, 2) and then moves to (7, 2). Moving first would give (12, 2), so x tells
  // the two orders apart.
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(compose_transform(matrix::scale(2, 2), std::nullopt), matrix::scale(2, 2));
}

TEST(BoxClips, ClipRectOnPositionedBoxesOverflowForContent) {
  const auto with = [](bool absolute, bool hidden) {
    return test::styled([&](css::style::style& s) {
      if (absolute) s.position = css::box::position_absolute{};
      test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
        u.mu_clip = css::box::clip_rect{css::box::offset_length{10}, css::box::offset_auto{}, css::box::offset_length{50},
                                        css::box::offset_length{20}};
        if (hidden) u.mu_overflow = css::box::overflow::hidden;
      });
    });
  };
  const flt_rect::flt_rect page{0, 0, 600, 800};
  auto u = std::make_shared<used_style::used_style>();
  u->used_borders.borders_border_left_width.value = 2;
  const auto clips = [&](bool absolute, bool hidden) { return clips_of(*with(absolute, hidden), u, {100, 500}, {200, 100}, page); };
  EXPECT_EQ(clips(false, false).own, page) << "clip applies to absolutely positioned boxes only";
  // The box spans x 100..300 and y 400..500. Offsets count from its top left corner: left 20 gives
  // 120, top 10 gives 490, bottom 50 gives 450, and the auto right side stays at 300.
  const flt_rect::flt_rect cut{120, 450, 300, 490};
  EXPECT_EQ(clips(true, false).own, cut);
  EXPECT_EQ(clips(true, false).content, cut);
  const auto hidden = clips(false, true);
  EXPECT_EQ(hidden.own, page) << "overflow does not cut the box's own link";
  // Overflow cuts at the inner edge of the border: the left one, 2 wide, moves that side from 100
  // to 102, while the other sides stay at the box's edge.
  EXPECT_EQ(hidden.content, (flt_rect::flt_rect{102, 400, 300, 500}));
}

TEST(BoxTooltips, FinishedTextIsCollapsedOrDropped) {
  const prepack::targets::document_table docs{};
  const prepack::page_values values{};
  const prepack::targets::target_page_nums targets{};
  const auto finished = [&](std::u32string_view text) {
    tooltip_info0 t;
    t.tooltip0_text_things = {prepack::text_thing{
        prepack::text_thing_alt::text{textbuf::textbuf{textbuf::unicodes(text.begin(), text.end())}}}};
    return finish_tooltip(docs, values, targets, 1, t);
  };
  // A run of blanks and tabs becomes one space and both ends are trimmed; the zero width space
  // goes along with the blanks at the end.
  const auto kept = finished(U"  two\t words\u200B \n");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tooltip_text, "two words");
  EXPECT_FALSE(finished(U" \u200B\n ")) << "white space only: dropped";

  // A page's lists finished together: the dropped ones are left out.
  zelvar::test::kept_log log;
  const auto loader = zelvar::test::make_loader(log.handle);
  // It has no text at all, which must end like the white space above: dropped.
  tooltip_info0 blank;
  packed_page_annots0 page;
  page.links = prepack::list_of<link0>({link_to(prepack::link_name_alt::link_self{}),
                                        link_to(locator_of(resource::locator::parse_absolute("https://example.org/").locator_url))});
  page.tooltips = prepack::list_of<tooltip_info0>({blank});
  const packed_page_annots done = finish_page_annots({loader, docs, values, targets, 1, nullptr}, page);
  EXPECT_EQ(done.page_links.size(), 1u);
  EXPECT_TRUE(done.tooltips.empty());
}

}  // namespace
}  // namespace zelvar::pack::page_stuff
