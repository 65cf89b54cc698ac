#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/abort.h"
#include "base/rlist.h"
#include "css/style/style.h"
#include "fonts/font_context.h"
#include "pack/furniture/static.h"
#include "prepack/para.h"
#include "resource/locator.h"
#include "support/kept_log.h"
#include "support/kept_log.h"
#include "fixture.h"

namespace zelvar::pack::static_ {
namespace {

namespace cc = css::content;
using css::page::region;

// The text a block shows, generated items written as "<gen>".
void span_text(const prepack::span& s, std::string& out) {
  if (const auto* n = std::get_if<prepack::nested_span>(&s)) {
    for (const auto& k : *n->span_content) span_text(k, out);
  } else if (const auto* t = std::get_if<prepack::span_alt::text>(&s)) {
    out += textbuf::to_string(t->value.buf());
  } else if (std::holds_alternative<prepack::span_alt::sep>(s)) {
    out += " ";
  } else if (std::holds_alternative<prepack::span_alt::gen_content>(s)) {
    out += "<gen>";
  }
}
std::string block_text(const prepack::block& b) {
  std::string out;
  if (const auto* p = std::get_if<prepack::bcontent_alt::para>(&b.block_content))
    for (const auto& s : *(*p->value).para_spans) span_text(s, out);
  if (const auto* k = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content))
    for (const auto& c : k->content) out += block_text(c);
  return out;
}

cc::content0 text(std::string t) { return cc::c0::text_content{cc::text_content{cc::tc::text{std::move(t)}}}; }
cc::content0 counter(std::string name) {
  return cc::c0::text_content{cc::text_content{cc::tc::counter{std::move(name)}}};
}
// Margin-box styles of a fixed width: the row's widths need no measuring
// of their content.
css::style::style_ptr fixed_with(cc::content c, double width = 100) {
  auto s = std::make_shared<css::style::style>(*css::style::set_content(css::style::initial_style(), std::move(c)));
  s->width = css::box::width_length{width};
  return s;
}
css::style::style_ptr showing(std::vector<cc::content0> items, double width = 100) {
  return fixed_with(cc::ct::contents{std::move(items)}, width);
}
css::style::style_ptr flow(std::string name, cc::page_policy policy) {
  return fixed_with(cc::ct::flow{std::move(name), policy});
}

prepack::block named(const std::string& word) {
  prepack::para p;
  p.para_spans = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string(word)})});
  return prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(p))},
                        css::style::initial_style()};
}

struct page_env {
  zelvar::test::kept_log log;
  std::shared_ptr<const resource::loader::loader> loader =
      std::make_shared<const resource::loader::loader>(zelvar::test::make_loader(log.handle));
  std::shared_ptr<const fonts::fonts> fonts =
      std::make_shared<const fonts::fonts>(log.handle, *loader, nullptr, nullptr, nullptr, nullptr);
  const areas::area outer{800, 0, 0, 600}, inner{750, 50, 100, 500};
  prev_page_values prev;

  page_info page(const test::page_setup& setup, std::int64_t page_number = 1) const {
    page_info pi = setup.make();
    general g = *pi.general;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.loader = held<resource::loader::loader>(loader);
    g.fonts = held<fonts::fonts>(fonts);
    g.page_context_counters = counter_list({{"page", page_number}});
    pi.general = std::move(g);
    return pi;
  }
  static_stuff_result make(const page_info& pi) const {
    return make_static_stuff(*pi.general->page_style.ptr(), pi, prev, {}, {}, outer, inner, {});
  }
};

TEST(MarginBoxContent, GeneratedContentWithThePageCounter) {
  page_env env;
  test::page_setup setup;
  setup.region(region::top_center, showing({counter("page"), text(" / "), counter("pages")}));
  const auto r = env.make(env.page(setup, 2));
  const auto& row = r.stuff.top_row.static_boxes;
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[2].staticbox_region, region::top_center);
  ASSERT_TRUE(row[2].staticbox_content);
  // The page number is known now; the total waits for the page's layout.
  EXPECT_EQ(block_text(**row[2].staticbox_content), "2 / <gen>");
  EXPECT_TRUE(std::holds_alternative<prepack::element_origin_alt::page_margin_box>(
      (*row[2].staticbox_content)->block_element_origin));
  // Only the centre box has content; it stays centred, 100 wide.
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_FALSE(row[i].staticbox_content) << i;
  EXPECT_EQ(row[0].staticbox_area, (areas::area{800, 750, 0, 100}));
  EXPECT_EQ(row[1].staticbox_area, (areas::area{800, 750, 100, 250}));
  EXPECT_EQ(row[2].staticbox_area, (areas::area{800, 750, 250, 350}));
  EXPECT_EQ(r.stuff.overlay.size(), 1u);
  EXPECT_EQ(r.stuff.left_column.middle.staticbox_area, (areas::area{750, 50, 0, 100}));

  // A fixed 200 wide left box without a centre box takes 200.
  setup.region(region::top_left, showing({text("L")}, 200))
      .region(region::top_center, css::style::set_content(css::style::initial_style(), cc::ct::none{}));
  const auto fixed = env.make(env.page(setup, 2)).stuff.top_row.static_boxes;
  EXPECT_EQ(fixed[1].staticbox_area, (areas::area{800, 750, 100, 300}));
}

TEST(MarginBoxContent, PagesShareTheContentStyle) {
  // Each page makes its content anew, but from the same box style: the
  // content's style is one record, so what is remembered by a style's
  // identity (its used style) is found on the next page.
  page_env env;
  test::page_setup setup;
  setup.region(region::top_center, showing({counter("page")}));
  const auto first = env.make(env.page(setup, 2));
  const auto second = env.make(env.page(setup, 3));
  const auto& a = first.stuff.top_row.static_boxes[2].staticbox_content;
  const auto& b = second.stuff.top_row.static_boxes[2].staticbox_content;
  ASSERT_TRUE(a && b);
  EXPECT_EQ(block_text(**a), "2");
  EXPECT_EQ(block_text(**b), "3");
  EXPECT_EQ((*a)->block_style.ptr().get(), (*b)->block_style.ptr().get());
}

TEST(MarginBoxContent, EqualContentKeepsItsBlock) {
  // Equal items for the same box style give the block made before, until
  // the pass forgets its packed texts; other values, or another box style,
  // give their own.
  const packed_texts_scope scope;
  page_env env;
  test::page_setup setup, larger;
  setup.region(region::top_center, showing({text("Head "), counter("page")}));
  larger.region(region::top_center, test::styled([](css::style::style& st) { st.font_size.value = 20; },
                                                showing({text("Head "), counter("page")})));
  const auto content_of = [&](const test::page_setup& s, std::int64_t page) {
    const auto made = env.make(env.page(s, page));
    return *made.stuff.top_row.static_boxes[2].staticbox_content;
  };
  const shared<prepack::block> first = content_of(setup, 2);
  struct content_case {
    const char* what;
    shared<prepack::block> content;
    const char* text;
    bool same;
  };
  const content_case cases[] = {
      {"equal items", content_of(setup, 2), "Head 2", true},
      {"another value", content_of(setup, 3), "Head 3", false},
      {"another box style", content_of(larger, 2), "Head 2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_text(*c.content), c.text) << c.what;
    EXPECT_EQ(c.content.same(first), c.same) << c.what;
  }
  EXPECT_NE(content_of(larger, 2)->block_style->font_size.value, first->block_style->font_size.value);
  forget_packed_texts();
  EXPECT_FALSE(content_of(setup, 2).same(first));
}

TEST(MarginBoxContent, ARunningHeaderKeepsItsBlockBesidePageNumbers) {
  // Every page makes a page number never made before; for more pages than
  // are remembered, the header found on each of them keeps its one block.
  const packed_texts_scope scope;
  page_env env;
  test::page_setup setup;
  setup.region(region::top_center, showing({text("Head")}))
      .region(region::bottom_center, showing({counter("page")}));
  const auto header_of = [&](std::int64_t page) {
    const auto made = env.make(env.page(setup, page));
    EXPECT_EQ(block_text(**made.stuff.bottom_row.static_boxes[2].staticbox_content), std::to_string(page));
    return *made.stuff.top_row.static_boxes[2].staticbox_content;
  };
  const shared<prepack::block> first = header_of(1);
  for (std::int64_t page = 2; page <= 20; ++page) EXPECT_TRUE(header_of(page).same(first)) << page;
}

TEST(MarginBoxContent, ABoxOfNewTextsStillFindsATextThatComesToStay) {
  // A box whose text has been new page after page is made without the
  // memo, each page still showing its own number; once its text stops
  // changing, the block made before comes back within a few makings.
  const packed_texts_scope scope;
  page_env env;
  test::page_setup setup;
  setup.region(region::top_center, showing({counter("page")}));
  const auto content_of = [&](std::int64_t page) {
    return *env.make(env.page(setup, page)).stuff.top_row.static_boxes[2].staticbox_content;
  };
  for (std::int64_t page = 1; page <= 12; ++page) EXPECT_EQ(block_text(*content_of(page)), std::to_string(page));
  shared<prepack::block> last = content_of(13);
  bool kept = false;
  for (int making = 0; making < 40 && !kept; ++making) {
    const shared<prepack::block> next = content_of(13);
    EXPECT_EQ(block_text(*next), "13");
    kept = next.same(last);
    last = next;
  }
  EXPECT_TRUE(kept);
}

// The style with these counter resets and increments of its own.
css::style::style_ptr counting(const css::style::style_ptr& style, css::counter_props::counter_reset_or_increment resets,
                               css::counter_props::counter_reset_or_increment increments) {
  auto s = std::make_shared<css::style::style>(*style);
  auto m = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  m->mu_counter_reset = std::move(resets);
  m->mu_counter_increment = std::move(increments);
  s->misc_uninh_props = css::style::group<css::style::misc_uninh_props>(std::move(m));
  return s;
}

TEST(MarginBoxContent, EachBoxCountsWithItsOwnResetsAndIncrements) {
  // Boxes with and without counters of their own, in the order the page
  // evaluates them, on two pages: each shows its own scopes, made from its
  // own page's counters. The overlay sees the page's counters alone.
  page_env env;
  test::page_setup setup;
  setup.region(region::zelvar_overlay, counting(showing({counter("page")}), {}, {{"page", 100}}))
      .region(region::top_left, counting(showing({counter("page")}), {}, {{"page", 10}}))
      .region(region::top_center, showing({counter("page")}))
      .region(region::top_right, counting(showing({counter("x"), text(" "), counter("page")}), {{"x", 5}}, {}))
      .region(region::bottom_center, showing({counter("page")}));
  for (const std::int64_t page : {7, 8}) {
    const auto r = env.make(env.page(setup, page));
    const auto shown = [](const staticbox& b) { return b.staticbox_content ? block_text(**b.staticbox_content) : "-"; };
    const std::string n = std::to_string(page);
    EXPECT_EQ(shown(r.stuff.overlay.at(0)), n);
    EXPECT_EQ(shown(r.stuff.top_row.static_boxes[1]), std::to_string(page + 10));
    EXPECT_EQ(shown(r.stuff.top_row.static_boxes[2]), n);
    EXPECT_EQ(shown(r.stuff.top_row.static_boxes[3]), "5 " + n);
    EXPECT_EQ(shown(r.stuff.bottom_row.static_boxes[2]), n);
  }
}

TEST(MarginBoxContent, NoneAndNormalMakeNoBoxes) {
  page_env env;
  test::page_setup setup;
  setup.region(region::bottom_center, css::style::set_content(css::style::initial_style(), cc::ct::none{}));
  const page_info pi = env.page(setup);
  const auto r = env.make(pi);
  page_info state = r.pi;
  for (int stage = 0; stage < static_stages; ++stage) {
    auto [boxes, next] = pack_static_stage(env.outer, state, r.stuff, stage);
    EXPECT_TRUE(boxes.empty()) << "stage " << stage;
    state = std::move(next);
  }
}

TEST(MarginBoxContent, StaticFlowsByPagePolicy) {
  page_env env;
  test::page_setup setup;
  setup.region(region::top_left, flow("hdr", cc::page_policy::page_policy_first))
      .region(region::top_right, flow("hdr", cc::page_policy::page_policy_last))
      .region(region::bottom_left, flow("hdr", cc::page_policy::page_policy_start))
      .region(region::bottom_right, flow("hdr", cc::page_policy::page_policy_first_except));
  env.prev.prev_flows = list_of<std::pair<std::string, static_flow_entry>>(
      {{"hdr", static_flow_entry{true, shared<prepack::block>(named("carried"))}}});
  page_info pi = env.page(setup);
  pi = page_stuff::add_static_flow_block(pi, "hdr", shared<prepack::block>(named("one")));
  pi = page_stuff::add_static_flow_block(pi, "hdr", shared<prepack::block>(named("two")));

  const auto r = env.make(pi);
  const auto text_of = [](const staticbox& b) { return b.staticbox_content ? block_text(**b.staticbox_content) : "-"; };
  EXPECT_EQ(text_of(r.stuff.top_row.static_boxes[1]), "one");
  EXPECT_EQ(text_of(r.stuff.top_row.static_boxes[3]), "two");
  EXPECT_EQ(text_of(r.stuff.bottom_row.static_boxes[1]), "carried");
  EXPECT_EQ(text_of(r.stuff.bottom_row.static_boxes[3]), "-");
  // Every block shown is marked so; the carried one too.
  const auto on_page = rlist::to_list(r.pi.accum->static_flows->front().items);
  ASSERT_EQ(on_page.size(), 2u);
  EXPECT_FALSE(on_page[0].not_yet_stripped);
  EXPECT_FALSE(on_page[1].not_yet_stripped);
  EXPECT_FALSE(r.prev.prev_flows->front().second.not_yet_stripped);
  // The page state given in is untouched.
  EXPECT_TRUE(rlist::to_list(pi.accum->static_flows->front().items)[0].not_yet_stripped);
}

TEST(MarginBoxContent, FallbackContentWhenTheImageFails) {
  page_env env;
  test::page_setup setup;
  cc::content inner_content = cc::ct::contents{{text("no image")}};
  setup.region(region::top_center,
               fixed_with(cc::ct::fallback{resource::locator::parse_absolute("file:///nonexistent/a.png"),
                                           css::boxed<cc::content>(inner_content)}));
  const auto r = env.make(env.page(setup));
  ASSERT_TRUE(r.stuff.top_row.static_boxes[2].staticbox_content);
  EXPECT_EQ(block_text(**r.stuff.top_row.static_boxes[2].staticbox_content), "no image");
}

TEST(MarginBoxContent, ABoxShowingNothingStillLoadsItsBackgroundImage) {
  // Such a box is never drawn, but loading its image, and reporting that it
  // failed, is part of making the page in its order.
  page_env env;
  test::page_setup setup;
  const auto with_image = [](const char* url) {
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    auto bg = std::make_shared<css::box::background>(*s->background);
    bg->background_image = {css::box::image_url{resource::locator::parse_absolute(url)}};
    bg->used_background_is_initial = false;
    s->background = std::shared_ptr<const css::box::background>(std::move(bg));
    return css::style::style_ptr(std::move(s));
  };
  setup.region(region::top_left, with_image("file:///nonexistent/left.png"));
  const auto r = env.make(env.page(setup));
  EXPECT_FALSE(r.stuff.top_row.static_boxes[1].staticbox_content);
  EXPECT_GT(env.log.count("nonexistent/left.png"), 0);
}

TEST(MarginBoxContent, PageStateWithoutItsServicesIsAProgramError) {
  page_env env;
  const page_info pi = test::page_setup{}.make();
  EXPECT_THROW((void)env.make(pi), abort::program_error);
}

}  // namespace
}  // namespace zelvar::pack::static_
