// The stacking-context tree of small box trees built by hand: labels, node
// kinds, layer kinds, the order of subnodes and the subtree summaries.
#include "paint/stacking_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <span>
#include <memory>

#include "base/abort.h"
#include "prepack/used_style.h"
#include "support.h"

namespace zelvar::writepdf::stacking_context {
namespace {

namespace alt = pack::box_content_alt;
using paint_test::with_abs;
namespace cb = css::box;
using paint_test::make_style;
using paint_test::style_edit;

const style_edit relative_auto = [](auto& s, auto&) { s.position = cb::position_relative{}; };
style_edit positioned(std::int64_t z, cb::position p = cb::position_relative{}) {
  return [=](auto& s, auto& m) {
    s.position = p;
    m.mu_z_index = cb::z_index_number{z};
  };
}
const style_edit half_opaque = [](auto&, auto& m) { m.mu_opacity = {0.5}; };
const style_edit floated = [](auto& s, auto&) { s.float_placement = cb::float_placement_left{}; };

pack::box block(std::vector<pack::box> children = {}, const style_edit& edit = {}) {
  pack::box b;
  b.box_style = make_style(edit);
  b.box_content = alt::boxes{pack::boxes(std::move(children))};
  return b;
}

std::vector<sc_label> labels_of(const sc_node_info& n) {
  std::vector<sc_label> out;
  for (const auto& s : n.subnodes) out.push_back(s.label);
  return out;
}
bool begins(const sc_node& n) { return std::holds_alternative<begin_new_context>(n.type); }
sc_label begun(const sc_node& n) { return std::get<begin_new_context>(n.type).label; }

TEST(StackingContext, AllStaticPageIsOneContextWithNoLevels) {
  pack::charsbox run;
  pack::linebox line;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{run});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  const auto page = block({block({block()}), para});
  auto [label, root] = make_stacking_context_borrowing(page);
  EXPECT_EQ(label, 1);
  // The root is the caller's box, not a copy of it.
  EXPECT_EQ(std::get<sc_node_box_alt::blocklevel>(root.box).box.ptr, &page);
  EXPECT_EQ(labels_of(root), (std::vector<sc_label>{1, 1}));
  EXPECT_EQ(root.sub_labels.values(), std::vector<sc_label>{1});
  EXPECT_TRUE(root.sub_levels.empty());
  // The line holds only a run: neither gets a node of its own, yet the
  // line counts in its paragraph's summary and is walked where the
  // paragraph holds it, and the run where the line does.
  const auto& para_node = root.subnodes[1];
  EXPECT_TRUE(para_node.info.subnodes.empty());
  EXPECT_EQ(para_node.info.sub_labels.values(), std::vector<sc_label>{1});
  const auto lines = inline_items(para_node, pack::content_order::same_as_logical_order);
  ASSERT_EQ(lines.size(), 1u);
  const auto& laid = std::get<pack::linebox>(std::get<alt::para>(para.box_content).items->at(0));
  EXPECT_EQ(lines[0].line, &laid);
  EXPECT_EQ(lines[0].label, 1);
  EXPECT_EQ(lines[0].node, nullptr);
  const inline_item_list runs(laid.linebox_content, pack::content_order::same_as_logical_order, 1);
  ASSERT_EQ(runs.items().size(), 1u);
  EXPECT_EQ(runs.items()[0].chars, &std::get<pack::charsbox>(laid.linebox_content->at(0)));
  for (const auto& s : root.subnodes) {
    EXPECT_FALSE(begins(s));
    EXPECT_TRUE(std::holds_alternative<inflow_nonpositioned_blocklike_descendant>(s.info.descendant_type));
  }
}

// What each style makes of a block: how it takes part in its context and
// whether it begins a real one, an as-if-new one or none.
TEST(StackingContext, StyleDecidesContextKind) {
  struct row {
    const char* what;
    style_edit edit;
    int kind;  // 0 none, 1 real, 2 as new
    std::optional<sc_level> level;
  };
  const row rows[] = {
      {"static", {}, 0, std::nullopt},
      {"relative z auto", relative_auto, 2, 0},
      {"absolute z 2", positioned(2, cb::position_absolute{}), 1, 2},
      {"fixed z -3", positioned(-3, cb::position_fixed{}), 1, -3},
      {"opacity 0.5", half_opaque, 1, 0},
      {"opacity 0", [](auto&, auto& m) { m.mu_opacity = {0}; }, 1, 0},
      {"transform", [](auto&, auto& m) {
         m.mu_transform = cb::function_list<cb::transform_function>{{cb::transform_matrix{}}};
       }, 1, 0},
      {"empty transform list", [](auto&, auto& m) { m.mu_transform = cb::function_list<cb::transform_function>{}; },
       0, std::nullopt},
      {"float", floated, 2, std::nullopt},
      {"relative beats opacity", [](auto& s, auto& m) {
         s.position = cb::position_relative{};
         m.mu_opacity = {0.5};
       }, 2, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto top = block({block({block()}, r.edit)});
    auto [label, root] = make_stacking_context_borrowing(top);
    const auto& n = root.subnodes.at(0);
    EXPECT_EQ(n.label, 1);
    EXPECT_EQ(begins(n), r.kind != 0);
    EXPECT_EQ(level_of(n.info.descendant_type), r.level);
    if (r.level)
      EXPECT_EQ(root.sub_levels.values(), std::vector<sc_level>{*r.level});
    else
      EXPECT_TRUE(root.sub_levels.empty());
    // The child paints in the context its parent began, real or not.
    EXPECT_EQ(n.info.subnodes.at(0).label, r.kind ? begun(n) : 1);
  }
}

TEST(StackingContext, ZIndexedInsideAsNewContextsBelongsToTheRealOne) {
  // relative(auto) > float > z-index 4, beside a z-index -3 block.
  auto inner = block({}, positioned(4));
  auto fl = block({inner}, floated);
  auto rel = block({fl}, relative_auto);
  const auto top = block({rel, block({}, positioned(-3))});
  auto [label, root] = make_stacking_context_borrowing(top);
  const auto& rel_n = root.subnodes.at(0);
  const auto& fl_n = rel_n.info.subnodes.at(0);
  const auto& in_n = fl_n.info.subnodes.at(0);
  EXPECT_EQ(begun(rel_n), 2);
  EXPECT_EQ(fl_n.label, 2);
  EXPECT_EQ(begun(fl_n), 3);
  EXPECT_EQ(in_n.label, 1);  // skips both as-new contexts
  EXPECT_EQ(begun(in_n), 4);
  EXPECT_EQ(begun(root.subnodes.at(1)), 5);
  EXPECT_EQ(root.sub_labels.values(), (std::vector<sc_label>{1, 2}));
  EXPECT_EQ(rel_n.info.sub_labels.values(), (std::vector<sc_label>{1, 2}));
  // Levels sort ascending, negative first, and reach every ancestor.
  EXPECT_EQ(root.sub_levels.values(), (std::vector<sc_level>{-3, 0, 4}));
  EXPECT_EQ(fl_n.info.sub_levels.values(), std::vector<sc_level>{4});
}

TEST(StackingContext, PositionedBoxesFollowInFlowChildrenInnermostFirst) {
  auto a = block({}, positioned(1, cb::position_absolute{}));
  auto b = block({}, positioned(2, cb::position_absolute{}));
  pack::box host = block({block()});
  alt::with_abs inner_layer{host.box_content, pack::boxes(std::vector<pack::box>{a})};
  alt::with_abs outer_layer{pack::box_content{inner_layer}, pack::boxes(std::vector<pack::box>{b})};
  host.box_content = outer_layer;
  const auto top = block({host});
  auto [label, root] = make_stacking_context_borrowing(top);
  const auto& h = root.subnodes.at(0);
  ASSERT_EQ(h.info.subnodes.size(), 3u);
  EXPECT_FALSE(begins(h.info.subnodes[0]));
  EXPECT_EQ(level_of(h.info.subnodes[1].info.descendant_type), 1);
  EXPECT_EQ(level_of(h.info.subnodes[2].info.descendant_type), 2);
  // The node keeps its box without the positioned layers.
  const auto& kept = *std::get<sc_node_box_alt::blocklevel>(h.info.box).box;
  EXPECT_TRUE(std::holds_alternative<alt::boxes>(kept.box_content));
}

TEST(StackingContext, InlineSpansOnlyOpacityFilterTransformMakeContexts) {
  auto span_with = [](const style_edit& e) {
    pack::nested_spanbox s;
    s.spanbox_style = make_style(e);
    return s;
  };
  pack::box atomic = block();  // static style, yet an atomic inline
  pack::linebox line;
  line.linebox_content = pack::spanboxes(
      pack::spanbox_list{span_with(positioned(5)), span_with(half_opaque), atomic});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line, block({}, floated)})};
  auto [label, root] = make_stacking_context_borrowing(para);
  const auto& items = root.subnodes;
  ASSERT_EQ(items.size(), 2u);
  // The positioned span begins no context: holding only runs (here none),
  // it is plain and gets no node, yet it is walked in its place.
  const auto& spans = items[0].info.subnodes;
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_TRUE(begins(spans.at(0)));
  EXPECT_TRUE(std::holds_alternative<sc_node_box_alt::spanbox>(spans.at(0).info.box));
  EXPECT_TRUE(begins(spans.at(1)));
  EXPECT_TRUE(std::holds_alternative<sc_node_box_alt::inline_box>(spans.at(1).info.box));
  const auto walked = inline_items(items[0], pack::content_order::same_as_logical_order);
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0].span, &std::get<pack::nested_spanbox>(line.linebox_content->at(0)));
  EXPECT_EQ(walked[0].label, label);
  EXPECT_EQ(walked[1].node, &spans[0]);
  EXPECT_EQ(walked[2].node, &spans[1]);
  EXPECT_TRUE(root.sub_levels.empty());  // inline nodes give no level
  // A float between lines is an atomic inline in a real context.
  EXPECT_TRUE(std::holds_alternative<sc_node_box_alt::inline_box>(items[1].info.box));
  EXPECT_TRUE(begins(items[1]));
}

// Runs of characters between a line's other items: only the others get
// nodes, the walk puts the runs back in their places (reversed too), and a
// span beginning its own context counts its runs' label in its summary.
TEST(StackingContext, RunsAreWalkedBetweenTheNodesOfALine) {
  pack::nested_spanbox span;
  span.spanbox_style = make_style(half_opaque);
  span.spanbox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}});
  pack::linebox line;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}, span, pack::charsbox{}, block()});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  auto [label, root] = make_stacking_context_borrowing(para);
  ASSERT_EQ(label, 1);
  const auto& line_node = root.subnodes.at(0);
  ASSERT_EQ(line_node.info.subnodes.size(), 2u);
  const auto& span_node = line_node.info.subnodes[0];
  EXPECT_EQ(begun(span_node), 2);
  EXPECT_EQ(span_node.info.sub_labels.values(), std::vector<sc_label>{2});
  EXPECT_EQ(line_node.info.sub_labels.values(), (std::vector<sc_label>{1, 2}));
  EXPECT_EQ(root.sub_labels.values(), (std::vector<sc_label>{1, 2}));

  const auto& content = *std::get<sc_node_box_alt::linebox>(line_node.info.box).line->linebox_content;
  const auto* run0 = &std::get<pack::charsbox>(content[0]);
  const auto* run2 = &std::get<pack::charsbox>(content[2]);
  auto shape = [](const std::vector<inline_item>& items) {
    std::vector<std::pair<const pack::charsbox*, const sc_node*>> out;
    for (const auto& i : items) out.emplace_back(i.chars, i.node);
    return out;
  };
  using row = std::pair<const pack::charsbox*, const sc_node*>;
  const auto* atomic = &line_node.info.subnodes[1];
  EXPECT_EQ(shape(inline_items(line_node, pack::content_order::same_as_logical_order)),
            (std::vector<row>{{run0, nullptr}, {nullptr, &span_node}, {run2, nullptr}, {nullptr, atomic}}));
  EXPECT_EQ(shape(inline_items(line_node, pack::content_order::reverse_of_logical_order)),
            (std::vector<row>{{nullptr, atomic}, {run2, nullptr}, {nullptr, &span_node}, {run0, nullptr}}));
  // The span's own walk finds its run; a block's walk its subnodes.
  const auto& span_content = *std::get<sc_node_box_alt::spanbox>(span_node.info.box).span->spanbox_content;
  EXPECT_EQ(shape(inline_items(span_node, pack::content_order::same_as_logical_order)),
            (std::vector<row>{{&std::get<pack::charsbox>(span_content[0]), nullptr}}));
  // A block's walk gives its subnodes: here the line, as a node.
  auto [whole_label, whole_root] = make_stacking_context_borrowing(para);
  const sc_node whole{0, begin_new_context{whole_label}, std::move(whole_root)};
  const auto walked = inline_items(whole, pack::content_order::same_as_logical_order);
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].chars, nullptr);
  EXPECT_EQ(walked[0].node, &whole.info.subnodes.at(0));
  EXPECT_TRUE(std::holds_alternative<sc_node_box_alt::linebox>(walked[0].node->info.box));
}

TEST(StackingContext, ALongLineIsWalkedWholeBothWays) {
  // Past the few items held in place, the items go to a list of their own:
  // the walk must give the same items, in both orders, at every length.
  for (std::size_t n : {7u, 8u, 9u, 21u}) {
    pack::spanbox_list items;
    for (std::size_t i = 0; i < n; ++i) items.push_back(i % 3 == 2 ? pack::spanbox{block()} : pack::charsbox{});
    pack::linebox line;
    line.linebox_content = pack::spanboxes(std::move(items));
    pack::box para;
    para.box_style = make_style();
    para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
    auto [label, root] = make_stacking_context_borrowing(para);
    const auto& line_node = root.subnodes.at(0);
    const auto& content = *std::get<sc_node_box_alt::linebox>(line_node.info.box).line->linebox_content;
    const auto forward = inline_items(line_node, pack::content_order::same_as_logical_order);
    const auto backward = inline_items(line_node, pack::content_order::reverse_of_logical_order);
    ASSERT_EQ(forward.size(), n);
    ASSERT_EQ(backward.size(), n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto* run = std::get_if<pack::charsbox>(&content[i]);
      EXPECT_EQ(forward[i].chars, run) << n << " " << i;
      EXPECT_EQ(forward[i].node, run ? nullptr : &line_node.info.subnodes.at(k++)) << n << " " << i;
      EXPECT_EQ(backward[n - 1 - i].chars, forward[i].chars);
      EXPECT_EQ(backward[n - 1 - i].node, forward[i].node);
    }
  }
}

// Inside a float or a relatively positioned box with z-index auto, runs
// paint in that as-new context, not in the real one around it: a line's
// summary holds the host's label for its runs, the real context's for an
// atomic inline; a plain line (runs only, or empty) gets no node and paints
// in the host's context; a span with its own context holds its own label
// for its runs.
TEST(StackingContext, RunsInsideAsNewContextsCountTheirOwnContext) {
  pack::linebox with_run, only_atomic, empty;
  with_run.linebox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}});
  only_atomic.linebox_content = pack::spanboxes(pack::spanbox_list{block()});
  empty.linebox_content = pack::spanboxes(pack::spanbox_list{});
  pack::nested_spanbox span;
  span.spanbox_style = make_style(half_opaque);
  span.spanbox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}});
  pack::linebox with_span;
  with_span.linebox_content = pack::spanboxes(pack::spanbox_list{span});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{with_run, only_atomic, empty, with_span})};
  const std::pair<const char*, style_edit> hosts[] = {{"float", floated}, {"relative z auto", relative_auto}};
  for (const auto& [what, edit] : hosts) {
    SCOPED_TRACE(what);
    const auto top = block({block({para}, edit)});
    auto [label, root] = make_stacking_context_borrowing(top);
    ASSERT_EQ(label, 1);
    const auto& host = root.subnodes.at(0);
    ASSERT_TRUE(begins(host));
    const sc_label own = begun(host);
    ASSERT_NE(own, label);
    const auto& para_node = host.info.subnodes.at(0);
    const auto& lines = para_node.info.subnodes;
    ASSERT_EQ(lines.size(), 2u);
    // An atomic inline is painted by its line, so in the host's own context.
    EXPECT_EQ(lines[0].info.sub_labels.values(), std::vector<sc_label>{own});
    // The plain lines are walked in their places between the lines' nodes.
    const auto walked = inline_items(para_node, pack::content_order::same_as_logical_order);
    ASSERT_EQ(walked.size(), 4u);
    for (std::size_t i : {0u, 2u}) {
      EXPECT_NE(walked[i].line, nullptr) << i;
      EXPECT_EQ(walked[i].label, own) << i;
      EXPECT_EQ(walked[i].node, nullptr) << i;
    }
    EXPECT_EQ(walked[1].node, &lines[0]);
    EXPECT_EQ(walked[3].node, &lines[1]);
    const auto& span_node = lines[1].info.subnodes.at(0);
    ASSERT_TRUE(begins(span_node));
    EXPECT_EQ(span_node.info.sub_labels.values(), std::vector<sc_label>{begun(span_node)});
    EXPECT_EQ(para_node.info.sub_labels.values(), (std::vector<sc_label>{own, begun(span_node)}));
  }
}

// Whether a node for which `paints` holds is below a node, found by
// walking the whole subtree.
bool found_below(const sc_node_info& n, bool (*paints)(const sc_node&)) {
  for (const auto& s : n.subnodes)
    if (paints(s) || found_below(s.info, paints)) return true;
  return false;
}

// A page with what a summary of its root's first and last subnodes says.
struct summary_case {
  const char* what;
  pack::box page;
  bool first, last;
};

// Each page's tree, with the summary `below` of every node checked against
// a walk of its subtree for the nodes `paints` holds for.
void check_summaries(std::span<const summary_case> pages, bool sc_node_info::*below, bool (*paints)(const sc_node&)) {
  for (const auto& c : pages) {
    SCOPED_TRACE(c.what);
    auto [label, root] = make_stacking_context_borrowing(c.page);
    std::function<void(const sc_node_info&)> check = [&](const sc_node_info& n) {
      EXPECT_EQ(n.*below, found_below(n, paints));
      for (const auto& s : n.subnodes) check(s.info);
    };
    check(root);
    ASSERT_FALSE(root.subnodes.empty());
    EXPECT_EQ(root.subnodes.front().info.*below, c.first);
    EXPECT_EQ(root.subnodes.back().info.*below, c.last);
  }
}

// The floats layer skips the subtrees whose summary says they hold no
// float: the summary must agree with a walk of every subtree.
TEST(StackingContext, FloatsBelowAgreesWithAWalkOfTheSubtree) {
  pack::linebox line;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}, block({}, floated)});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line, block({}, floated)})};
  const summary_case pages[] = {
      {"no float", block({block({block()}), block()}), false, false},
      {"a float as a child", block({block(), block({}, floated)}), false, false},
      {"a float deep down", block({block({block({block({}, floated)})}), block()}), true, false},
      {"a float inside a float", block({block({block({}, floated)}, floated)}), true, true},
      {"a float inside a context of its own", block({block({block({}, floated)}, half_opaque)}), true, true},
      {"a float inside relative z auto", block({block({block({}, floated)}, relative_auto)}), true, true},
      {"floats in a paragraph's lines only", block({para}), false, false},
  };
  check_summaries(pages, &sc_node_info::floats_below, paints_in_floats_layer);
}

// The backgrounds layer skips the subtrees whose summary says they hold no
// block that may draw there: the summary must agree with a walk of every
// subtree, and only in-flow blocks count.
TEST(StackingContext, BackgroundsBelowAgreesWithAWalkOfTheSubtree) {
  auto coloured = [](pack::box b) {
    auto u = std::make_shared<used_style::used_style>();
    u->used_background_color = css::color::color{css::color::computed::rgb{0, 0, 1}};
    b.box_used_style = pack::held<used_style::used_style>(u);
    return b;
  };
  pack::box table = block();
  table.box_content = alt::table{};
  pack::linebox line;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{pack::charsbox{}, coloured(block())});
  pack::box para;
  para.box_style = make_style();
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  const summary_case pages[] = {
      {"nothing coloured", block({block({block()}), block()}), false, false},
      {"a coloured child", block({block({coloured(block())}), block()}), true, false},
      {"coloured deep down", block({block(), block({block({block({coloured(block())})})})}), false, true},
      {"a table deep down", block({block({block({table})})}), true, true},
      {"coloured inside a float", block({block({coloured(block())}, floated)}), true, true},
      {"coloured inside a context of its own", block({block({coloured(block())}, half_opaque)}), true, true},
      {"a coloured positioned box", block({block({coloured(block({}, positioned(1)))})}), false, false},
      {"a coloured float", block({block({coloured(block({}, floated))})}), false, false},
      {"a coloured atomic inline", block({block({para})}), false, false},
  };
  check_summaries(pages, &sc_node_info::backgrounds_below, may_paint_in_backgrounds_layer);
}

// A paragraph whose lines the build found all plain is walked without
// testing each line again: the walk must give the same items as the test
// of every line does (the summary cleared), whatever the paragraph holds.
TEST(StackingContext, ParagraphsOfPlainLinesWalkAsTheirLinesTestedDo) {
  auto line_of = [](pack::spanbox_list items) {
    pack::linebox l;
    l.linebox_content = pack::spanboxes(std::move(items));
    return l;
  };
  const pack::linebox plain = line_of({pack::charsbox{}, pack::charsbox{}}), empty = line_of({});
  const pack::linebox with_atomic = line_of({pack::charsbox{}, block()});
  auto para_of = [](std::vector<pack::parabox> items) {
    pack::box p;
    p.box_style = make_style();
    p.box_content = alt::para{pack::paraboxes(std::move(items))};
    return p;
  };
  struct para_case {
    const char* what;
    pack::box para;
    bool all_plain;
  };
  const para_case cases[] = {
      {"no lines", para_of({}), true},
      {"plain lines", para_of({plain, empty, plain}), true},
      {"a line with an atomic inline", para_of({plain, with_atomic, plain}), false},
      {"a float between plain lines", para_of({plain, block({}, floated), plain}), false},
      // Its positioned boxes still come after its lines.
      {"plain lines with a positioned box",
       with_abs(para_of({plain, plain}), block({}, positioned(1, cb::position_absolute{}))), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tree borrows the page: it must outlive every read below.
    const pack::box page = block({c.para});
    auto [label, root] = make_stacking_context_borrowing(page);
    sc_node& para = root.subnodes.at(0);
    EXPECT_EQ(para.info.lines_all_plain, c.all_plain);
    const auto summarised = inline_items(para, pack::content_order::same_as_logical_order);
    para.info.lines_all_plain = false;
    const auto tested = inline_items(para, pack::content_order::same_as_logical_order);
    ASSERT_EQ(summarised.size(), tested.size());
    for (std::size_t i = 0; i < tested.size(); ++i) {
      EXPECT_EQ(summarised[i].line, tested[i].line) << i;
      EXPECT_EQ(summarised[i].node, tested[i].node) << i;
      EXPECT_EQ(summarised[i].label, tested[i].label) << i;
    }
  }
}

TEST(StackingContext, TableRowsAndCellsCarryCollapse) {
  auto row_of = [](std::vector<pack::box> cells) {
    pack::rowbox r;
    std::vector<pack::tablecellbox> cs;
    for (auto& c : cells) cs.push_back(pack::tablecellbox{.tablecell_content = c});
    r.row_content = block();
    r.row_content.box_content = alt::table_row{pack::tablecellboxes(cs)};
    return r;
  };
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid);
    pack::tablebox t;
    t.thead = pack::rowboxes(std::vector<pack::rowbox>{row_of({block()})});
    t.tbody = pack::rowboxes(std::vector<pack::rowbox>{row_of({block(), block({}, half_opaque)})});
    if (grid)
      t.borders = pack::list_of<pack::border_boxes>(
          std::vector<pack::border_boxes>{pack::border_boxes(std::vector<pack::border_box>{{}})});
    pack::box table = block();
    table.box_content = alt::table{t};
    auto [label, root] = make_stacking_context_borrowing(table);
    ASSERT_EQ(root.subnodes.size(), 2u);
    const auto& body_row = std::get<sc_node_box_alt::table_row>(root.subnodes[1].info.box);
    EXPECT_EQ(body_row.collapse, grid);
    const auto& cells = root.subnodes[1].info.subnodes;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(std::get<sc_node_box_alt::table_cell>(cells[0].info.box).collapse, grid);
    EXPECT_TRUE(begins(cells[1]));
  }
}

TEST(StackingContext, ContentChildBoxesInPaintingOrder) {
  auto tagged = [](double x) {
    pack::box b = block();
    b.box_x = x;
    return b;
  };
  auto xs = [](const std::vector<const pack::box*>& bs) {
    std::vector<double> out;
    for (const pack::box* b : bs) out.push_back(b->box_x);
    return out;
  };
  pack::listbox li{pack::boxes(std::vector<pack::box>{tagged(2)}), tagged(1)};
  EXPECT_EQ(xs(content_child_boxes(alt::list{li})), (std::vector<double>{1, 2}));
  pack::multicols mc;
  mc.columns = pack::list_of<pack::columnbox>(std::vector<pack::columnbox>{
      {.column_content = pack::boxes(std::vector<pack::box>{tagged(1), tagged(2)})},
      {.column_content = pack::boxes(std::vector<pack::box>{tagged(3)})}});
  EXPECT_EQ(xs(content_child_boxes(alt::columns{mc})), (std::vector<double>{1, 2, 3}));
  pack::flexlinebox l1, l2;
  l1.flexlinebox_items = pack::boxes(std::vector<pack::box>{tagged(1)});
  l2.flexlinebox_items = pack::boxes(std::vector<pack::box>{tagged(2)});
  EXPECT_EQ(xs(content_child_boxes(alt::flex{pack::flexlineboxes(std::vector<pack::flexlinebox>{l1, l2})})),
            (std::vector<double>{1, 2}));
  EXPECT_TRUE(content_child_boxes(alt::para{}).empty());
}

TEST(StackingContext, HundredThousandNestedContextsBuildAndFree) {
  // Every level a real context: labels 2..n+1 below the root's first child
  // stay one run, and neither building nor freeing runs out of stack.
  const int depth = 100000;
  pack::box b = block();
  for (int i = 0; i < depth; ++i) b = block({b}, half_opaque);
  const auto top = block({b});
  auto [label, root] = make_stacking_context_borrowing(top);
  EXPECT_EQ(root.sub_labels.runs().size(), 1u);
  EXPECT_EQ(root.sub_labels.runs()[0], (std::pair<std::int64_t, std::int64_t>{1, depth + 1}));
  EXPECT_EQ(root.sub_levels.values(), std::vector<sc_level>{0});
}

TEST(StackingContext, ABoxWithoutContentHasNoChildren) {
  // A box's default content is an empty child list: nothing to walk.
  pack::box empty;
  empty.box_style = make_style();
  EXPECT_NO_THROW(make_stacking_context_borrowing(block({empty})));
  EXPECT_TRUE(content_child_boxes(empty.box_content).empty());
}

TEST(StackingContext, IntSetKeepsRunsSortedAndMerged) {
  int_set s;
  for (std::int64_t v : std::vector<std::int64_t>{5, 3, 4, 9, -1, 5, INT64_MAX, INT64_MAX - 1}) s.insert(v);
  EXPECT_EQ(s.values(), (std::vector<std::int64_t>{-1, 3, 4, 5, 9, INT64_MAX - 1, INT64_MAX}));
  EXPECT_EQ(s.runs().size(), 4u);
  EXPECT_TRUE(s.contains(4));
  EXPECT_FALSE(s.contains(6));
  EXPECT_FALSE(s.contains(-2));
}

TEST(StackingContext, IntSetBuilderAgreesWithAPlainSetOfValues) {
  // Runs in order merge as they come; one out of order sends the whole list
  // through a sort at the end. Either way the result is the canonical list
  // of maximal runs of the values added.
  using runs_list = std::vector<int_set::run>;
  const std::vector<runs_list> cases{
      {},
      {{3, 3}},
      {{1, 2}, {3, 5}},                       // touching: one run
      {{1, 4}, {2, 3}, {4, 9}},               // overlapping and inside
      {{1, 1}, {5, 5}, {9, 9}},               // apart: stay apart, held on the heap
      {{5, 5}, {2, 2}, {6, 7}, {3, 4}},       // out of order, ending as one run
      {{5, 5}, {1, 1}},                       // out of order, two runs
      {{4, 4}, {4, 4}, {-2, -1}, {0, 0}},     // repeated, then below
      {{INT64_MAX - 1, INT64_MAX}, {INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN}},
      {{7, 9}, {1, 2}, {3, 6}},               // the last run out of order joins both
  };
  for (const auto& c : cases) {
    int_set::builder b;
    std::set<std::int64_t> plain;
    for (const auto& r : c) {
      b.add(r);
      for (std::int64_t v = r.first;; ++v) {
        plain.insert(v);
        if (v == r.second) break;
      }
    }
    const int_set s = std::move(b).finish();
    const std::vector<std::int64_t> want(plain.begin(), plain.end());
    EXPECT_EQ(s.values(), want);
    EXPECT_EQ(s.empty(), want.empty());
    runs_list maximal;
    for (std::int64_t v : want)
      if (!maximal.empty() && maximal.back().second != INT64_MAX && maximal.back().second + 1 == v)
        maximal.back().second = v;
      else
        maximal.push_back({v, v});
    EXPECT_EQ(runs_list(s.runs().begin(), s.runs().end()), maximal);
    EXPECT_EQ(s, int_set::union_of(c));
    for (std::int64_t v : {std::int64_t{-2}, std::int64_t{0}, std::int64_t{3}, std::int64_t{6}, INT64_MAX})
      EXPECT_EQ(s.contains(v), plain.count(v) == 1) << v;
  }
}

}  // namespace
}  // namespace zelvar::writepdf::stacking_context
