#include "pack/furniture/footnotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/abort.h"
#include "base/rlist.h"
#include "log/log.h"
#include "fixture.h"
#include "pack/block/stages.h"
#include "pack/furniture/page_stuff_stages.h"
#include "support/kept_log.h"

namespace zelvar::pack::footnotes {
namespace {

namespace box = css::box;
using css::page::region;

footnote_thing note(double height) {
  const auto s = test::styled([&](css::style::style& st) { st.height = box::width_length{height}; });
  return footnote_thing_alt::block_footnote{shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, s})};
}

page_info with_notes(page_info pi, const std::vector<double>& heights) {
  accum acc = *pi.accum;
  for (double h : heights) acc.page_footnotes = rlist::snoc(acc.page_footnotes, note(h));
  pi.accum = shared<accum>(std::move(acc));
  return pi;
}

const areas::areas body = areas::from_area({700, 100, 100, 500});

TEST(Footnotes, FittedAtTheBottomOfThePage) {
  const auto padded = test::styled([](css::style::style& s) { s.padding_top = box::padding_length{6}; });
  const auto limited = css::style::set_max_height(css::style::initial_style(), box::max_width_length{50});
  const auto absolute = test::styled([](css::style::style& s) { s.position = box::position_absolute{}; });
  struct fit_case {
    const char* what;
    css::style::style_ptr region_style;
    std::vector<double> notes;
    areas::areas areas;
    std::int64_t count;
    double flow_bottom, height;
    std::size_t pending;
  };
  const fit_case cases[] = {
      {"two footnotes take the region's edges once", padded, {30, 20}, body, 2, 156, 50, 0},
      // The second footnote gets the 10 points left under the limit and
      // waits with its rest.
      {"max-height bounds the room of all footnotes", limited, {40, 40}, body, 2, 150, 50, 1},
      {"a positioned region leaves footnotes to the end of the page", absolute, {30}, body, 0, 100, 0, 1},
      {"what does not fit waits", padded, {30}, areas::from_area({700, 695, 100, 500}), 0, 695, 0, 1},
  };
  for (const auto& c : cases) {
    const page_info pi = with_notes(test::page_setup().region(region::footnotes, c.region_style).make(), c.notes);
    const auto [next, a, count] = fit_page_footnotes(pi, c.areas);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(a.container.bottom, c.flow_bottom) << c.what;
    EXPECT_EQ(next.packed_stuff->footnotes_height, c.height) << c.what;
    EXPECT_EQ(count_page_footnotes(next), static_cast<std::int64_t>(c.pending)) << c.what;
    if (count == 0) {
      EXPECT_EQ(next, pi) << c.what;
    }
  }
}

// A footnote split under the region's limit waits with its rest ahead of
// those after it, and they come out on the next page in the order called.
TEST(Footnotes, TheRestOfASplitFootnoteWaitsAheadOfTheOthers) {
  const auto limited = css::style::set_max_height(css::style::initial_style(), box::max_width_length{60});
  const auto setup = [&] { return test::page_setup().region(region::footnotes, limited).make(); };
  const auto [next, a, count] = fit_page_footnotes(with_notes(setup(), {30, 20, 40, 5, 7}), body);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(next.packed_stuff->footnotes_height, 60);
  ASSERT_EQ(count_page_footnotes(next), 3);
  accum acc = *setup().accum;
  acc.page_footnotes = next.accum->page_footnotes;
  page_info later = setup();
  later.accum = shared<accum>(std::move(acc));
  const auto [after, a2, count2] = fit_page_footnotes(later, body);
  EXPECT_EQ(count2, 3);
  std::vector<double> heights;
  for (const pack::box& b : rlist::to_list(after.packed_stuff->footnotes_boxes)) heights.push_back(b.box_h);
  EXPECT_EQ(heights, (std::vector<double>{30, 5, 7}));
  EXPECT_EQ(count_page_footnotes(after), 0);
}

// Fitting again after the floats were placed is skipped only where it
// could but repeat the first fit: that fit fitted nothing and left no
// trace, and the floats left the state and the room as they were.
TEST(Footnotes, ASecondFitIsSkippedOnlyWhereItWouldRepeatTheFirst) {
  const auto padded = test::styled([](css::style::style& s) { s.padding_top = box::padding_length{6}; });
  const page_info waiting = with_notes(test::page_setup().region(region::footnotes, padded).make(), {30});
  const areas::areas full = areas::from_area({700, 695, 100, 500});  // the note cannot fit
  zelvar::test::kept_log log;
  struct repeat_case {
    const char* what;
    areas::areas room;
    std::vector<double> called;  // footnotes the floats called
    bool shorter, logs, futile;
  };
  const repeat_case cases[] = {
      {"nothing fitted, nothing changed", full, {}, false, false, true},
      {"a float called a footnote", full, {10}, false, false, false},
      {"a float took room", full, {}, true, false, false},
      {"the fit logged a message", full, {}, false, true, false},
      {"the first fit fitted a note", body, {}, false, false, false},
  };
  for (const auto& c : cases) {
    const fit_repeat first(waiting);
    const auto [fitted, fitted_areas, count] = fit_page_footnotes(waiting, c.room);
    if (c.logs) log::warning(log.handle, log::internal{}, "a note");
    const page_info after = c.called.empty() ? fitted : with_notes(fitted, c.called);
    const areas::areas room = c.shorter ? areas::shrink_bottom(fitted_areas, 5) : fitted_areas;
    EXPECT_EQ(first.futile(count, fitted, fitted_areas, after, room), c.futile) << c.what;
  }
}

TEST(Footnotes, PositionedRegionAtTheBodyBottom) {
  const auto at_bottom = test::styled([](css::style::style& s) {
    s.position = box::position_absolute{};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_bottom = box::position_offset_length{0}; });
  });
  const page_info none = test::page_setup().region(region::footnotes, at_bottom).make();
  EXPECT_EQ(pack_positioned_footnotes(none).first, none);
  EXPECT_TRUE(pack_positioned_footnotes(none).second.empty());

  const auto [pi, boxes] = pack_positioned_footnotes(with_notes(none, {30, 20}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box_y - boxes[0].box_h, 100) << "its bottom margin edge on the body's bottom";
  EXPECT_EQ(boxes[0].box_h, 50);
  EXPECT_EQ(count_page_footnotes(pi), 0);
}

TEST(Footnotes, BlockLayoutPlacesThemThroughTheRegistry) {
  const stages::registry r = furniture::with_page_stuff({});
  const page_info pi = with_notes(test::page_setup().make(), {30});
  const auto [next, a] = r.place_page_stuff(pi, body);
  EXPECT_EQ(a.container.bottom, 130);
  EXPECT_EQ(count_page_footnotes(next), 0);
}

// Paragraphs of run-in footnotes packed by a stand-in for line breaking:
// 10 points per word, all or nothing. The last paragraph packed is kept.
struct word_paras {
  stages::registry saved;
  static inline prepack::para last;
  static std::size_t words(const prepack::spans& list) {
    std::size_t n = 0;
    for (const prepack::span& s : *list) {
      if (const auto* t = std::get_if<prepack::span_alt::text>(&s)) n += textbuf::to_string(t->value.buf()) != " ";
      if (const auto* k = std::get_if<prepack::nested_span>(&s)) n += words(k->span_content);
    }
    return n;
  }
  word_paras() {
    stages::registry r = stages::stages();
    r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                     const block::pack_less&, const prepack::para& p, const page_info& pi, const areas::areas& a) {
      const double h = 10.0 * static_cast<double>(words(p.para_spans));
      const double top = a.container.top;
      if (top - h < a.container.bottom) return block::packed<block::bcontent_res>{block::bcontent_res_alt::none{}, pi, margin_collapsing::initial_gap, a};
      last = p;
      block::bcontent_res_alt::packed_main m;
      m.content = box_content_alt::para{paraboxes(std::vector<parabox>{})};
      m.edges = {top, top - h};
      return block::packed<block::bcontent_res>{std::move(m), pi, margin_collapsing::initial_gap, areas::set_top(a, top - h)};
    };
    saved = stages::set_stages(r);
  }
  // The kept paragraph goes with the test: shared content must not outlive
  // the thread that releases it.
  ~word_paras() {
    stages::set_stages(saved);
    last = {};
  }
};

prepack::span word(const char* w) { return prepack::span_alt::text{textbuf::from_string(w)}; }

// A run-in footnote whose body holds the spans.
footnote_thing run_in(std::vector<prepack::span> body) {
  prepack::nested_span n;
  n.span_content = prepack::spans(std::move(body));
  n.span_style = style_ref(css::style::initial_style());
  const inline_footnote f = inline_footnote_alt::span{shared<prepack::span>(prepack::span(n)), style_ref(css::style::initial_style())};
  return footnote_thing_alt::inline_footnote{list_of<inline_footnote>({f})};
}

struct run_in_page {
  zelvar::test::kept_log log;
  std::shared_ptr<const resource::loader::loader> loader =
      std::make_shared<const resource::loader::loader>(zelvar::test::make_loader(log.handle));
  word_paras paras;
  page_info pi;
  run_in_page() {
    pi = test::page_setup().make();
    general g = *pi.general;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.loader = held<resource::loader::loader>(loader);
    g.footnote_counter = 4;
    pi.general = std::move(g);
  }
  // The footnote called next, then fitted as line breaking does.
  std::tuple<page_info, areas::areas, std::int64_t> call(const page_info& at, const areas::areas& a,
                                                         footnote_thing f) {
    page_info p = at;
    accum acc = *p.accum;
    acc.page_footnotes = rlist::snoc(acc.page_footnotes, std::move(f));
    p.accum = shared<accum>(std::move(acc));
    return fit_page_footnotes(p, a);
  }
};

TEST(Footnotes, RunInFootnotesShareOneParagraph) {
  run_in_page page;
  const auto [p1, a1, n1] = page.call(page.pi, body, run_in({word("a")}));
  ASSERT_EQ(n1, 1);
  const auto [p2, a2, n2] = page.call(p1, a1, run_in({word("b")}));
  EXPECT_EQ(n2, 1);
  // The first box was taken back and both packed again in one paragraph,
  // a single space between them.
  EXPECT_EQ(rlist::to_list(p2.packed_stuff->footnotes_boxes).size(), 1u);
  EXPECT_EQ(p2.packed_stuff->footnotes_height, 20);
  EXPECT_EQ(a2.container.bottom, 120);
  const auto& spans = *word_paras::last.para_spans;
  ASSERT_EQ(spans.size(), 3u);
  const auto* sep = std::get_if<prepack::nested_span>(&spans[1]);
  ASSERT_TRUE(sep);
  EXPECT_TRUE(std::holds_alternative<prepack::element_origin_alt::inline_footnote_separator>(sep->span_element_origin));
  EXPECT_FALSE(sep->span_content->empty());
  EXPECT_EQ(word_paras::words(sep->span_content), 0u) << "a space and nothing else";
  ASSERT_TRUE(p2.accum->prev_page_inline_footnote.ptr());
  EXPECT_EQ(p2.accum->prev_page_inline_footnote.ptr()->footnotes.size(), 2u);

  // Room for one word only: the joint paragraph does not fit, and the page
  // stays as it was with the newcomer pending.
  const areas::areas tight = areas::from_area({700, 685, 100, 500});
  const auto [q1, b1, m1] = page.call(page.pi, tight, run_in({word("a")}));
  ASSERT_EQ(m1, 1);
  const auto [q2, b2, m2] = page.call(q1, b1, run_in({word("b")}));
  EXPECT_EQ(m2, 0);
  EXPECT_EQ(q2.packed_stuff, q1.packed_stuff);
  EXPECT_EQ(count_page_footnotes(q2), 1);

  // A block footnote ends the sharing: the next run-in footnote starts a
  // paragraph of its own.
  const auto [r1, c1, k1] = page.call(p2, a2, note(30));
  ASSERT_EQ(k1, 1);
  EXPECT_FALSE(r1.accum->prev_page_inline_footnote.ptr());
  const auto [r2, c2, k2] = page.call(r1, c1, run_in({word("c")}));
  EXPECT_EQ(k2, 1);
  EXPECT_EQ(rlist::to_list(r2.packed_stuff->footnotes_boxes).size(), 3u);
  EXPECT_EQ(r2.packed_stuff->footnotes_height, 60);
}

TEST(Footnotes, RunInFootnotesOfAColumnShareOneParagraphToo) {
  run_in_page page;
  general g = *page.pi.general;
  g.column_info.column_area = {700, 100, 100, 200};
  page.pi.general = g;
  const auto call = [&](const page_info& at, const areas::areas& a, footnote_thing f) {
    return fit_column_footnotes(append_column_footnote(at, 7, std::move(f)), a, 7);
  };
  const areas::areas column = areas::from_area({700, 100, 100, 200});
  const auto [p1, a1, n1] = call(page.pi, column, run_in({word("a")}));
  ASSERT_EQ(n1, 1);
  const auto [p2, a2, n2] = call(p1, a1, run_in({word("b"), word("c")}));
  EXPECT_EQ(n2, 1);
  EXPECT_EQ(rlist::to_list(p2.packed_stuff->footnotes_boxes).size(), 1u);
  EXPECT_EQ(a2.container.bottom, 130);
  EXPECT_EQ(count_column_footnotes(p2, 7), 0);
  ASSERT_FALSE(p2.accum->prev_column_inline_footnotes->empty());
  EXPECT_EQ(p2.accum->prev_column_inline_footnotes->front().key, 7);
  ASSERT_TRUE(p2.accum->prev_column_inline_footnotes->front().items.ptr());
  EXPECT_EQ(p2.accum->prev_column_inline_footnotes->front().items.ptr()->footnotes.size(), 2u);
}

TEST(Footnotes, FootnotesInsideRunInFootnotesLeaveOnlyTheirCalls) {
  run_in_page page;
  prepack::counter_content counter = prepack::counter_content_alt::footnote_counter{css::counter_styles::decimal_style()};
  prepack::span_alt::gen_content generated;
  generated.value = prepack::gen_content_alt::counter{std::move(counter)};
  const prepack::span number = generated;
  prepack::span_alt::footnote inner;
  inner.call = shared<prepack::span>(number);
  inner.footnote_body = prepack::footnote_body_alt::block_footnote{};
  const auto [p, a, n] = page.call(page.pi, body, run_in({word("see"), number, prepack::span(inner)}));
  ASSERT_EQ(n, 1);
  const auto& kept = p.accum->prev_page_inline_footnote.ptr()->footnotes;
  ASSERT_EQ(kept.size(), 1u);
  const auto& content = *std::get<prepack::nested_span>(*std::get<inline_footnote_alt::span>(kept[0]).content).span_content;
  ASSERT_EQ(content.size(), 3u);
  // Its own number shows the running counter; the nested footnote's body is
  // gone and its call shows the next number.
  EXPECT_EQ(textbuf::to_string(std::get<prepack::span_alt::text>(content[1]).value.buf()), "4");
  EXPECT_EQ(textbuf::to_string(std::get<prepack::span_alt::text>(content[2]).value.buf()), "5");
}

TEST(Footnotes, RestsThatCannotContinueAreProgramErrors) {
  run_in_page page;
  const auto para_block = [](prepack::para_content c) {
    prepack::para p;
    p.para_content = std::move(c);
    return shared<prepack::block>(prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(p))},
                                                 css::style::initial_style()});
  };
  const inline_footnote next = std::get<footnote_thing_alt::inline_footnote>(run_in({word("b")})).items->front();
  struct rest_case {
    prepack::para_content content;
    const char* code;
  };
  const rest_case cases[] = {
      {prepack::para_content_alt::initial{}, "R2549b"},
      {prepack::para_content_alt::knuth_lines{}, "R2549a"},
  };
  for (const auto& c : cases) {
    const std::vector<inline_footnote> run{inline_footnote_alt::leftover_inline{para_block(c.content)}, next};
    try {
      (void)inline_footnotes_block(*page.pi.general->log.ptr(), *page.loader, run);
      ADD_FAILURE() << c.code;
    } catch (const abort::program_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.code), std::string::npos) << e.what();
    }
  }
  // A rest with nothing after it is used as it is.
  const auto alone = para_block(prepack::para_content_alt::initial{});
  EXPECT_EQ(inline_footnotes_block(*page.pi.general->log.ptr(), *page.loader,
                                   {inline_footnote_alt::leftover_inline{alone}}),
            *alone);
}

// Footnote n calls footnote n + 1 up to `last`: a stand-in for line
// breaking packs each footnote's one line, half a point high, and leaves
// the footnote it calls pending, as a call met in a line does.
struct chained_paras {
  stages::registry saved;
  static inline int last = 0;
  static prepack::block numbered(int n) {
    prepack::para p;
    p.para_spans = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string(std::to_string(n))})});
    return prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(p))}, css::style::initial_style()};
  }
  chained_paras() {
    stages::registry r = furniture::with_page_stuff(stages::stages());
    r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                     const block::pack_less&, const prepack::para& p, const page_info& pi, const areas::areas& a) {
      const int n = std::stoi(textbuf::to_string(std::get<prepack::span_alt::text>(p.para_spans->front()).value.buf()));
      page_info next = pi;
      if (n < last) {
        accum acc = *pi.accum;
        acc.page_footnotes = rlist::snoc(acc.page_footnotes, footnote_thing(footnote_thing_alt::block_footnote{
                                                                  shared<prepack::block>(numbered(n + 1))}));
        next.accum = shared<accum>(std::move(acc));
      }
      const double top = a.container.top;
      if (top - 0.5 < a.container.bottom) return block::packed<block::bcontent_res>{block::bcontent_res_alt::none{}, pi, margin_collapsing::initial_gap, a};
      block::bcontent_res_alt::packed_main m;
      m.content = box_content_alt::para{paraboxes(std::vector<parabox>{})};
      m.edges = {top, top - 0.5};
      return block::packed<block::bcontent_res>{std::move(m), next, margin_collapsing::initial_gap,
                                                areas::set_top(a, top - 0.5)};
    };
    r.para_min_max = [](const page_info& pi, const style_ref&, const prepack::para&, double) {
      return stages::para_widths{pi, 10, 100};
    };
    saved = stages::set_stages(r);
  }
  ~chained_paras() { stages::set_stages(saved); }
};

// A footnote's block is set as a block, no longer a float: footnotes of one
// style share one such style, so what is kept by a style's identity is
// found again for each; a footnote of another style keeps its own.
TEST(Footnotes, FootnoteBlocksOfOneStyleShareItWithoutTheFloat) {
  run_in_page page;
  const auto floated = [](double height) {
    return test::styled([&](css::style::style& st) {
      st.float_placement = box::float_placement_footnote{false};
      st.height = box::width_length{height};
    });
  };
  const css::style::style_ptr tall = floated(30), short_one = floated(20);
  const auto block_of = [](const css::style::style_ptr& s) {
    return footnote_thing(footnote_thing_alt::block_footnote{
        shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, s})});
  };
  const std::vector<footnote_thing> notes{block_of(tall), block_of(short_one), block_of(tall)};
  for (int pass = 0; pass < 2; ++pass) {  // the second finds the styles made by the first
    const std::vector<prepack::block> blocks = footnote_blocks(*page.pi.general->log.ptr(), *page.loader, notes);
    ASSERT_EQ(blocks.size(), 3u);
    for (const prepack::block& b : blocks)
      EXPECT_TRUE(std::holds_alternative<box::float_placement_none>(b.block_style->float_placement));
    EXPECT_EQ(blocks[0].block_style.ptr(), blocks[2].block_style.ptr());
    EXPECT_EQ(std::get<box::width_length>(blocks[0].block_style->height).value, 30);
    EXPECT_EQ(std::get<box::width_length>(blocks[1].block_style->height).value, 20);
  }
  EXPECT_TRUE(std::holds_alternative<box::float_placement_footnote>(tall->float_placement));
}

// Packing a footnote once set out every other one waiting, so a page that
// fitted n footnotes copied about n*n/2 of them; and each fit read the
// whole list first, though the page had no room for its head, which a
// page full of footnotes does after each line. Work is counted as the
// waiting footnotes copied, at n and 2n.
TEST(Footnotes, FittingCopiesTheWaitingFootnotesAtMostOnce) {
  using waiting = pending_list<footnote_thing>;
  const auto padded = test::styled([](css::style::style& s) { s.padding_top = box::padding_length{6}; });
  for (const int n : {400, 800}) {
    const std::int64_t at_start = waiting::elements_copied();
    const auto [fitted, a, count] =
        fit_page_footnotes(with_notes(test::page_setup().make(), std::vector<double>(n, 0.5)), body);
    EXPECT_EQ(count, n);
    EXPECT_EQ(count_page_footnotes(fitted), 0);
    EXPECT_LE(waiting::elements_copied() - at_start, 2 * n) << n;

    // The rest of an earlier page, asked after each of n lines of a page
    // with no room left even for the region's padding.
    page_info full = test::page_setup().region(region::footnotes, padded).make();
    accum acc = *full.accum;
    acc.page_footnotes = waiting::of(std::vector<footnote_thing>(n, note(10)));
    full.accum = shared<accum>(std::move(acc));
    const areas::areas no_room = areas::from_area({700, 695, 100, 500});
    const std::int64_t before_lines = waiting::elements_copied();
    for (int line = 0; line < n; ++line) EXPECT_EQ(std::get<2>(fit_page_footnotes(full, no_room)), 0);
    EXPECT_LE(waiting::elements_copied() - before_lines, n) << n;
  }
}

TEST(Footnotes, AThousandFootnotesCalledInsideFootnotesInALoop) {
  chained_paras paras;
  chained_paras::last = 1000;
  const auto first = footnote_thing(footnote_thing_alt::block_footnote{shared<prepack::block>(chained_paras::numbered(1))});
  const auto with_first = [&](page_info pi) {
    accum acc = *pi.accum;
    acc.page_footnotes = rlist::snoc(acc.page_footnotes, first);
    pi.accum = shared<accum>(std::move(acc));
    return pi;
  };
  // In the flow's footnote area: each footnote fits the one it calls after
  // it, one loop turn each.
  const auto [fitted, a, n] = fit_page_footnotes(with_first(test::page_setup().make()), body);
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(rlist::to_list(fitted.packed_stuff->footnotes_boxes).size(), 1000u);
  EXPECT_EQ(count_page_footnotes(fitted), 0);
  EXPECT_DOUBLE_EQ(a.container.bottom, 600);

  // In a positioned region: one stage per level, all in one box.
  const auto absolute = test::styled([](css::style::style& s) { s.position = box::position_absolute{}; });
  const auto [placed, boxes] =
      pack_positioned_footnotes(with_first(test::page_setup().region(region::footnotes, absolute).make()));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].box_h, 500);
  EXPECT_EQ(count_page_footnotes(placed), 0);
}

}  // namespace
}  // namespace zelvar::pack::footnotes
