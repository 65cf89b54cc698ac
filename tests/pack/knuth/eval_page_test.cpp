// Items whose value only the page knows: counters, footnote calls and the
// tooltips of inline elements, evaluated against a hand-built page state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/abort.h"
#include "base/rlist.h"
#include "items_fixture.h"
#include "pack/block/stages.h"
#include "pack/knuth/eval.h"

namespace zelvar::pack::knuth {
namespace {

using namespace zelvar::test::items;
namespace cca = prepack::counter_content_alt;
namespace cs = css::counter_styles;

// A symbol is picked by the counter's value, counting from one: with four entries, page 4 shows
// the fourth, so the list a, b, c, d gives "d".
cs::counter_style symbols(std::vector<std::string> list) { return cs::counter_style(cs::cs::symbols{std::move(list)}); }

// Page 4 of a pass that knows its total of 12 pages, after 2 footnotes.
page_info page_four(std::optional<std::int64_t> column = std::nullopt) {
  general g;
  g.page_context_counters = counter_list({{"page", 4}});
  g.user_pages_totals = list_of<std::int64_t>({12});
  g.footnote_counter = 2;
  g.column_id = column;
  // Only the general part is filled in. The accumulator keeps its default, so the footnotes and
  // flags the tests find there were put there by evaluation.
  page_info pi;
  pi.general = std::move(g);
  return pi;
}

knuth counter_box(prepack::counter_content c, css::style::style_ptr st = css::style::initial_style(),
                  maybe_first_line first_line = std::nullopt) {
  text_common t;
  // The font request is left empty because the fixed measurer takes widths from the font size
  // alone. Only the styles are set, so the graphemes, width and direction read back later come
  // from evaluating the box.
  t.styles = text_styles_of({}, st, std::move(first_line));
  return make_box(box_alt::counter{t, held<prepack::counter_content>(std::make_shared<const prepack::counter_content>(c)), {}});
}

eval_item_out eval_on(const page_info& pi, const knuth& k, std::int64_t n = 2) {
  fixed_measurer m(0.5);
  return eval_item_with(m, eval_in{n, std::nullopt, css::box::direction::ltr, 100}, pi, k, {});
}

TEST(CounterText, ThePageGivesTheTextAndTheItemIsMeasuredWithIt) {
  struct counter_case {
    const char* what;
    prepack::counter_content content;
    std::u32string text;
    css::box::direction direction;
    bool asks_for_pages;
  };
  // A counter the page lacks reads as 0 instead of failing. The footnote counter shows the count
  // so far, 2, not the number the next call would get. The last row's direction comes from the
  // numeral itself, as the box asks for nothing but left to right.
  const counter_case cases[] = {
      {"the page number", cca::page_context_counter{"page", cs::decimal_style()}, U"4", css::box::direction::ltr, false},
      {"the total of pages", cca::pages_counter{cs::decimal_style()}, U"12", css::box::direction::ltr, true},
      {"the page's footnote number", cca::footnote_counter{cs::decimal_style()}, U"2", css::box::direction::ltr, false},
      {"a counter the page does not have", cca::page_context_counter{"chapter", cs::decimal_style()}, U"0",
       css::box::direction::ltr, false},
      {"a right-to-left numeral", cca::page_context_counter{"page", symbols({"\u05D0", "\u05D1", "\u05D2", "\u05D3"})},
       U"\u05D3", css::box::direction::rtl, false},
  };
  for (const auto& c : cases) {
    const eval_item_out out = eval_on(page_four(), counter_box(c.content));
    const auto& b = std::get<box_alt::counter>(std::get<knuth_alt::box>(out.item).b);
    EXPECT_EQ(b.text->str(), c.text) << c.what;
    // The total "12" makes two graphemes and a width of 12.0; the one-character rows make one
    // grapheme and 6.0.
    EXPECT_EQ(b.t.graphemes.size(), c.text.size()) << c.what;
    EXPECT_DOUBLE_EQ(b.t.width, 6.0 * static_cast<double>(c.text.size())) << c.what;  // 12pt at half an em
    EXPECT_EQ(b.t.direction, c.direction) << c.what;
    ASSERT_TRUE(out.pi) << c.what << ": a counter moves the page state";
    EXPECT_EQ(out.pi->accum->link_to_pages_counter, c.asks_for_pages) << c.what;
  }
}

TEST(CounterText, OnTheFirstLineTheTextIsShownTransformedButKeptAsIs) {
  // The style's parts are shared and const, so both the style and its text properties are copied
  // before the change. The initial style, which the box uses as its own, stays without the
  // transform.
  auto upper = std::make_shared<css::style::style>(*css::style::initial_style());
  auto text = *upper->text;
  text.text_transform = css::text::text_transform::uppercase;
  upper->text = std::make_shared<const css::text::text_props>(text);
  const knuth k = counter_box(cca::page_context_counter{"page", symbols({"a", "b", "c", "d"})},
                              css::style::initial_style(), first_line_styles{{}, css::style::style_ptr(upper)});
  for (std::int64_t n : {1, 2}) {
    const eval_item_out out = eval_on(page_four(), k, n);
    const auto& b = std::get<box_alt::counter>(std::get<knuth_alt::box>(out.item).b);
    // Fatal, because the next line indexes the first grapheme.
    ASSERT_EQ(b.t.graphemes.size(), 1u);
    EXPECT_EQ(b.t.graphemes[0].base_glyph->origin, n == 1 ? U'D' : U'd') << "line " << n;
    EXPECT_EQ(b.text->str(), U"d") << "line " << n;
  }
}

// Page furniture's numbering stood in for: it notes the numbers it gives.
struct numbering_stub {
  stages::registry saved;
  // Static because the numbering hook captures nothing and can reach it only this way. It outlives
  // each stub, so the constructor must clear it or numbers from an earlier test would remain.
  static inline std::vector<std::int64_t> numbers;
  numbering_stub() {
    numbers.clear();
    // Starting from a copy of the current registry replaces the numbering alone and leaves the
    // other stages as they were.
    stages::registry r = stages::stages();
    r.number_footnote = [](std::int64_t n, const prepack::footnote_body&, const style_ref& style) {
      numbers.push_back(n);
      return footnote_thing(footnote_thing_alt::block_footnote{
          shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, style})});
    };
    saved = stages::set_stages(std::move(r));
  }
  // Restoring in the destructor also covers a test that a failed ASSERT ends early.
  ~numbering_stub() { stages::set_stages(std::move(saved)); }
};

knuth footnote_call(footnote_type type, css::style::style_ptr st = css::style::initial_style()) {
  knuth_alt::footnote f;
  f.body = held<prepack::footnote_body>(std::make_shared<const prepack::footnote_body>(
      prepack::footnote_body_alt::block_footnote{shared<prepack::block>(prepack::block{})}));
  f.style = st;
  f.type = type;
  return f;
}

std::size_t pending(const pending_list<footnote_thing>& l) { return l.size(); }

TEST(FootnoteCalls, NumberedOnFromThePageAndQueued) {
  numbering_stub stub;
  auto reset = std::make_shared<css::style::style>(*css::style::initial_style());
  auto u = *reset->misc_uninh_props;
  // The reset is applied before the call counts itself, so a reset to 10 numbers that call 11, not
  // 10.
  u.mu_counter_reset = {{"footnote", 10}};
  reset->misc_uninh_props = std::make_shared<const css::style::misc_uninh_props>(u);

  // The third call of the page (two before it), then one whose style resets
  // the counter, then one more.
  page_info pi = page_four();
  const knuth page_call = footnote_call(footnote_type_alt::page{});
  for (const knuth& call : {page_call, footnote_call(footnote_type_alt::page{}, reset), page_call}) {
    const eval_item_out out = eval_on(pi, call);
    EXPECT_EQ(out.item, call) << "the call itself is unchanged";
    ASSERT_TRUE(out.pi) << "a call moves the page state";
    // Each call must start from the state the one before returned, or the numbers would not run
    // on: 2 becomes 3, the reset gives 11, and the last call gives 12.
    pi = *out.pi;
  }
  EXPECT_EQ(numbering_stub::numbers, (std::vector<std::int64_t>{3, 11, 12}));
  EXPECT_EQ(pi.general->footnote_counter, 12);
  EXPECT_EQ(pending(pi.accum->page_footnotes), 3u);
  EXPECT_TRUE(pi.accum->column_footnotes->empty());
  EXPECT_EQ(page_four().general->footnote_counter, 2) << "the state it started from is untouched";

  // A column's footnote waits for that column.
  const eval_item_out col = eval_on(page_four(7), footnote_call(footnote_type_alt::column{footnote_display::block_footnote, 7}));
  ASSERT_TRUE(col.pi);
  EXPECT_EQ(pending(col.pi->accum->page_footnotes), 0u);
  // Fatal, because the checks below read the front entry. Its key is the column id 7, which the
  // page state and the call's type both carry here.
  ASSERT_EQ(col.pi->accum->column_footnotes->size(), 1u);
  EXPECT_EQ(col.pi->accum->column_footnotes->front().key, 7);
  EXPECT_EQ(pending(col.pi->accum->column_footnotes->front().items), 1u);
}

TEST(FootnoteCalls, WithoutPageFurnitureTheyStopClearly) {
  const stages::registry saved = stages::set_stages({});
  try {
    eval_on(page_four(), footnote_call(footnote_type_alt::page{}));
    // Not a fatal failure, which would return at once: control must reach the end of the test,
    // where the registry is put back, or later tests would run with the empty one.
    ADD_FAILURE() << "a footnote was queued without numbering";
  } catch (const abort::program_error& e) {
    EXPECT_NE(std::string(e.what()).find("footnote numbering (page furniture) is not built yet"), std::string::npos)
        << e.what();
  }
  stages::set_stages(saved);
}

TEST(Tooltips, AnInlineElementsTooltipShowsThePagesFootnoteNumber) {
  prepack::element_stuff stuff;
  stuff.extras.edit().tooltip = prepack::text_things{
      prepack::text_thing(prepack::text_thing_alt::text{textbuf::from_string("note ")}),
      prepack::text_thing(prepack::text_thing_alt::gen_content{
          prepack::gen_content_alt::counter{cca::footnote_counter{cs::decimal_style()}}})};
  box_alt::open o;
  o.box_style = css::style::initial_style();
  o.box_element_origin = shared<prepack::element_origin>(
      prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(stuff)});
  const eval_item_out out = eval_on(page_four(), make_box(o));
  // This refers into the evaluated item, so the result has to stay in a named variable while the
  // tooltip is read.
  const auto& r = *box_as<box_alt::open>(out.item);
  const prepack::element_stuff* after = prepack::origin_stuff(*r.box_element_origin);
  ASSERT_TRUE(after && after->extras->tooltip);
  ASSERT_EQ(after->extras->tooltip->size(), 2u);
  // The second piece went in as generated content. Finding plain text in its place shows that
  // evaluation resolved the counter; were it still generated content, the pointer would be null.
  const auto* number = std::get_if<prepack::text_thing_alt::text>(&(*after->extras->tooltip)[1]);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(textbuf::to_string(number->value), "2");

  // An element without a tooltip keeps its open as it is.
  box_alt::open plain = o;
  plain.box_element_origin = shared<prepack::element_origin>(prepack::element_origin_alt::unknown_origin{});
  EXPECT_EQ(eval_on(page_four(), make_box(plain)).item, make_box(plain));
}

}  // namespace
}  // namespace zelvar::pack::knuth
