#include "pack/block/list_item.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "base/canon.h"
#include "pack/block/box_rules.h"
#include "pack/stage_fixture.h"
#include "style_fixture.h"

namespace zelvar::pack::list_item {
namespace {

namespace bc = prepack::bcontent_alt;
using css::box::direction;

// A paragraph measures 10pt per span; one with a span that is not plain text
// adds the page number, as generated content would; one of exactly three
// spans hands back a changed page state, as a footnote counter reset would.
int measures = 0;
void counting_measure(stages::registry& r) {
  r.para_min_max = [](const page_info& pi, const style_ref&, const prepack::para& p, double) {
    ++measures;
    double w = 10.0 * static_cast<double>(p.para_spans->size());
    bool plain = true;
    for (const prepack::span& s : *p.para_spans)
      plain = plain && (std::holds_alternative<prepack::span_alt::text>(s) ||
                        std::holds_alternative<prepack::span_alt::sep>(s));
    if (!plain) w += static_cast<double>(pi.general->pdf_page_num);
    page_info out = pi;
    if (p.para_spans->size() == 3) out.flags.max_page_area = !out.flags.max_page_area;
    return stages::para_widths{out, w, w};
  };
}

prepack::block marker(const css::style::style_ptr& s, std::vector<prepack::span> spans) {
  prepack::para p;
  p.para_spans = prepack::spans(std::move(spans));
  return prepack::block{bc::para{prepack::shared<prepack::para>(std::move(p))}, s};
}

template <class Change>
page_info with_general(const page_info& pi, Change change) {
  general g = *pi.general;
  change(g);
  page_info out = pi;
  out.general = g;
  return out;
}

page_info with_footnote_counter(const page_info& pi, std::int64_t n) {
  return with_general(pi, [n](general& g) { g.footnote_counter = n; });
}

// The kept answer against the general path on the same inputs, asked first
// and again: every input the key names changes once, and a marker that
// reads the page or changes the state is measured every time.
TEST(MarkerUsedStyle, AnswersAsTheGeneralPathForEveryInput) {
  canon::reset();
  const test::with_stages stages(counting_measure);
  const test::page right(true);
  // Each alike but for one input the key names, the log included, so that
  // only that input can tell it from the right page.
  const page_info left = with_general(right.pi, [](general& g) { g.pdf_page_num = 2; });
  const page_info next_pass =
      with_general(right.pi, [](general& g) { g.hyph = cell<void>(std::make_shared<int>(0)); });
  // Alike but for the counter, so that a kept answer would be found.
  const page_info counted = with_footnote_counter(right.pi, 1), uncounted = with_footnote_counter(right.pi, 0);
  const auto s = test::styled([](css::style::style& st) {
    st.padding_left = css::box::padding_percent{10};
    st.height = css::box::width_percent{50};
    test::change_uninh(st, [](auto& u) { u.mu_margin_inside = css::box::margin_length{7}; });
  });
  const auto resets = test::styled([](css::style::style& st) {
    test::change_uninh(st, [](auto& u) { u.mu_counter_reset = {{"footnote", 1}}; });
  });
  const prepack::span space = prepack::span_alt::sep{prepack::separator_alt::wrap_space{}};
  const prepack::span text = prepack::span_alt::text{};
  const prepack::span nested = prepack::nested_span{prepack::spans(std::vector<prepack::span>{text, space})};
  const prepack::block one = marker(s, {text});
  // The next item's marker: another block over the same paragraph.
  prepack::block next = one;
  next.block_element_origin = prepack::element_origin_alt::bidi_span{};
  prepack::block layered = one;
  layered.block_bg = std::vector<prepack::bg>{prepack::bg_alt::no_bg_image{}};
  prepack::block continued = one;
  continued.block_type = prepack::element_type_alt::remaining{};
  const prepack::block two = marker(s, {text, nested});
  const prepack::block other_style = marker(test::styled([](css::style::style&) {}), {text});
  const prepack::block generated = marker(s, {text, prepack::span_alt::leader{}});
  const prepack::block nested_generated =
      marker(s, {text, prepack::nested_span{prepack::spans(std::vector<prepack::span>{prepack::span_alt::leader{}})}});
  const prepack::block high = marker(s, {prepack::span_alt::text{prepack::span_text(textbuf::textbuf{{U'\U0010FFFD'}})}});
  const prepack::block changing = marker(s, {text, space, text});
  const prepack::block resetting = marker(resets, {text});
  const struct {
    const char* what;
    const page_info& pi;
    std::optional<double> height_base;
    direction d;
    const prepack::block& m;
    double cw, ch;
    bool kept;    // measured once, then kept
    bool shared;  // found at once: an earlier case kept its inputs
  } cases[] = {
      {"the first", right.pi, 300, direction::ltr, one, 200, 500, true, false},
      {"the next item's marker", right.pi, 300, direction::ltr, next, 200, 500, true, true},
      {"another paragraph", right.pi, 300, direction::ltr, two, 200, 500, true, false},
      {"another style", right.pi, 300, direction::ltr, other_style, 200, 500, true, false},
      {"layers", right.pi, 300, direction::ltr, layered, 200, 500, true, false},
      {"the other page side", left, 300, direction::ltr, one, 200, 500, true, false},
      {"right to left", right.pi, 300, direction::rtl, one, 200, 500, true, false},
      {"another width", right.pi, 300, direction::ltr, one, 300, 500, true, false},
      {"another container height", right.pi, 300, direction::ltr, one, 200, 400, true, true},
      {"another height base", right.pi, 100, direction::ltr, one, 200, 500, true, false},
      {"no height base", right.pi, std::nullopt, direction::ltr, one, 200, 500, true, false},
      {"the next layout pass", next_pass, 300, direction::ltr, one, 200, 500, true, false},
      {"a continuation", right.pi, 300, direction::ltr, continued, 200, 500, false, false},
      {"content that reads the page", right.pi, 300, direction::ltr, generated, 200, 500, false, false},
      {"the same on another page", left, 300, direction::ltr, generated, 200, 500, false, false},
      {"the same nested", right.pi, 300, direction::ltr, nested_generated, 200, 500, false, false},
      {"a text the fonts map afresh each time", right.pi, 300, direction::ltr, high, 200, 500, false, false},
      {"a measure that changes the state", right.pi, 300, direction::ltr, changing, 200, 500, false, false},
      {"a reset to the counter's value", counted, 300, direction::ltr, resetting, 200, 500, false, false},
      {"a reset that changes the counter", uncounted, 300, direction::ltr, resetting, 200, 500, false, false},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (round == 0 ? ", asked first" : ", asked again"));
      const int before = measures;
      const box_rules::used_block got = marker_used_style(c.pi, c.height_base, c.d, c.m, c.cw, c.ch);
      const bool measured = measures != before;
      const box_rules::used_block want = box_rules::block_used_style(
          false, block_type_alt::inline_block{}, c.pi, c.height_base, c.d, c.m, c.cw, c.ch);
      EXPECT_EQ(*got.used, *want.used);
      EXPECT_EQ(got.pi.flags, want.pi.flags);
      EXPECT_EQ(got.pi.general->footnote_counter, want.pi.general->footnote_counter);
      EXPECT_EQ(got.block, want.block);
      EXPECT_EQ(measured, !(c.kept && (round == 1 || c.shared)));
    }
  canon::reset();
}

// Markers that differ in their text alone and measure alike, as footnote
// numbers of as many digits do: the second takes the first one's answer,
// measured once for the lookup; a wider one, one whose measure changes the
// state and one of fixed width get their own.
void text_count_measure(stages::registry& r) {
  r.para_min_max = [](const page_info& pi, const style_ref&, const prepack::para& p, double) {
    ++measures;
    double w = 0;
    page_info out = pi;
    for (const prepack::span& s : *p.para_spans) {
      if (std::holds_alternative<prepack::span_alt::text>(s)) w += 10;
      if (std::holds_alternative<prepack::span_alt::sep>(s)) out.flags.max_page_area = !out.flags.max_page_area;
    }
    return stages::para_widths{out, w, w};
  };
}

TEST(MarkerUsedStyle, MarkersThatMeasureAlikeShareAnAnswer) {
  canon::reset();
  const test::with_stages stages(text_count_measure);
  const test::page p(true);
  const auto s = test::styled([](css::style::style& st) { st.padding_left = css::box::padding_percent{10}; });
  const auto fixed = test::styled([](css::style::style& st) { st.width = css::box::width_length{25}; });
  const auto text = [](const char* t) { return prepack::span(prepack::span_alt::text{textbuf::from_string(t)}); };
  const prepack::span space = prepack::span_alt::sep{prepack::separator_alt::wrap_space{}};
  const prepack::block two = marker(s, {text("2.")});
  const struct {
    const char* what;
    prepack::block m;
    int measures;  // by marker_used_style
  } cases[] = {
      {"the first number", marker(s, {text("1.")}), 2},
      {"the next number, as wide", two, 1},
      {"the next number packed again", two, 0},
      {"a wider number", marker(s, {text("1"), text("0.")}), 2},
      {"as wide, its measure changing the state", marker(s, {space, text("3.")}), 2},
      {"of fixed width", marker(fixed, {text("4.")}), 0},
      {"of fixed width, the next number", marker(fixed, {text("5.")}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = measures;
    const box_rules::used_block got = marker_used_style(p.pi, 300, direction::ltr, c.m, 200, 500);
    EXPECT_EQ(measures - before, c.measures);
    const box_rules::used_block want =
        box_rules::block_used_style(false, block_type_alt::inline_block{}, p.pi, 300, direction::ltr, c.m, 200, 500);
    EXPECT_EQ(*got.used, *want.used);
    EXPECT_EQ(got.pi.flags, want.pi.flags);
    EXPECT_EQ(got.block, want.block);
  }
  canon::reset();
}

// A marker's paragraph packs as one line whose height tells its text, the
// flags, the page side and whether the output is tagged apart; one of
// exactly three spans hands back a changed page state.
int packings = 0;
void telling_paras(stages::registry& r) {
  r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                   const block::pack_less&, const prepack::para& para, const page_info& pi, const areas::areas& a) {
    ++packings;
    double h = 0;
    for (const prepack::span& s : *para.para_spans)
      if (const auto* t = std::get_if<prepack::span_alt::text>(&s)) h += 10.0 * static_cast<double>(t->value.size());
    h += (pi.flags.max_page_area ? 1 : 0) + (is_right_page(pi) ? 2 : 0) + (pi.general->generate_tagged_pdf ? 4 : 0);
    const double top = a.container.top;
    linebox l;
    l.linebox_x = a.container.left;
    l.linebox_w = areas::container_width(a);
    l.linebox_base = top - h;
    block::bcontent_res_alt::packed_main m;
    m.content = box_content_alt::para{paraboxes({l})};
    m.edges = {top, top - h};
    page_info out = pi;
    if (para.para_spans->size() == 3) out = with_footnote_counter(pi, pi.general->footnote_counter + 1);
    return block::packed<block::bcontent_res>{std::move(m), out, margin_collapsing::initial_gap,
                                              areas::set_top(a, top - h)};
  };
}

// Each case against the same item packed with nothing kept: the marker box
// and the page state handed back must be alike, and a packing is skipped
// only where an earlier case kept one for inputs alike in all the packing
// reads.
TEST(PackListItem, KeptMarkerPackingsAnswerAsFreshOnes) {
  canon::reset();
  const test::with_stages stages(telling_paras);
  const test::page right(true);
  const page_info left = with_general(right.pi, [](general& g) { g.pdf_page_num = 2; });
  const page_info tagged = with_general(right.pi, [](general& g) { g.generate_tagged_pdf = 17; });
  page_info full = right.pi;
  full.flags.max_page_area = false;
  const auto s = test::styled([](css::style::style& st) { st.width = css::box::width_length{25}; });
  const auto text = [](const char* t) { return prepack::span(prepack::span_alt::text{textbuf::from_string(t)}); };
  const prepack::span space = prepack::span_alt::sep{prepack::separator_alt::wrap_space{}};
  // Text inside an element of its own, as a styled bullet is.
  const auto in_span = [&](const char* t) {
    prepack::nested_span n;
    n.span_content = prepack::spans(std::vector<prepack::span>{text(t)});
    return prepack::span(std::move(n));
  };
  const prepack::block bullet = marker(s, {text("*")});
  // The next item's bullet: a record of its own, equal but for its origin.
  prepack::block next = marker(s, {text("*")});
  next.block_element_origin = prepack::element_origin_alt::bidi_span{};
  const prepack::block nested_bullet = marker(s, {in_span("*")});
  prepack::block nested_next = marker(s, {in_span("*")});
  nested_next.block_element_origin = prepack::element_origin_alt::bidi_span{};
  const used_style::used_style_ptr used = std::make_shared<const used_style::used_style>();
  // The item's padding moves the marker's area but not its container.
  used_style::used_style padded_style;
  padded_style.used_padding_left = 5;
  const used_style::used_style_ptr padded = std::make_shared<const used_style::used_style>(padded_style);
  const struct {
    const char* what;
    const page_info& pi;
    const prepack::block& m;
    double indent;  // of the item's content, which moves the marker's area
    bool packs;
    const used_style::used_style_ptr* item_used = nullptr;
  } cases[] = {
      {"the first bullet", right.pi, bullet, 50, true},
      {"the next item's bullet", right.pi, next, 50, false},
      {"another text", right.pi, marker(s, {text("**")}), 50, true},
      {"a bullet in a span", right.pi, nested_bullet, 50, true},
      {"the next item's bullet in a span", right.pi, nested_next, 50, false},
      {"another text in a span", right.pi, marker(s, {in_span("+")}), 50, true},
      {"the other page side", left, bullet, 50, true},
      {"tagged output", tagged, bullet, 50, true},
      {"other flags", full, bullet, 50, true},
      {"another area", right.pi, bullet, 60, true},
      {"the same container, the area further in", right.pi, bullet, 50, true, &padded},
      {"a packing that changes the state", right.pi, marker(s, {text("*"), space, text("*")}), 50, true},
      {"the same again", right.pi, marker(s, {text("*"), space, text("*")}), 50, true},
  };
  const auto pack = [&](const auto& c) {
    const areas::areas a = areas::from_area(areas::area{500, 0, c.indent, 200});
    const prepack::list_item item{prepack::marker_alt::outside{prepack::shared<prepack::block>(c.m)},
                                  prepack::block_list(std::vector<prepack::block>{test::leaf(s)})};
    return pack_list_item(c.item_used ? *c.item_used : used, *s, false, std::nullopt, item, c.pi, margin_collapsing::initial_gap,
                          margin_collapsing::initial_gap, a, false);
  };
  const auto marker_of = [](const block::packed<block::bcontent_res>& r) -> const box& {
    const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
    return *std::get<box_content_alt::list>(m.content).item->markerbox;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    canon::reset();
    const block::packed<block::bcontent_res> want = pack(c);
    canon::reset();
    for (std::size_t j = 0; j < i; ++j) pack(cases[j]);
    const int before = packings;
    const block::packed<block::bcontent_res> got = pack(c);
    // The used styles are canonical records, made afresh after a reset:
    // compared by value.
    const box &g = marker_of(got), &w = marker_of(want);
    EXPECT_EQ(std::tie(g.box_x, g.box_y, g.box_w, g.box_h), std::tie(w.box_x, w.box_y, w.box_w, w.box_h));
    EXPECT_EQ(g.box_content, w.box_content);
    EXPECT_EQ(*g.box_element_origin, *w.box_element_origin);
    EXPECT_EQ(*g.box_used_style.ptr(), *w.box_used_style.ptr());
    EXPECT_EQ(got.pi.general->footnote_counter, want.pi.general->footnote_counter);
    EXPECT_EQ(got.pi.flags, want.pi.flags);
    EXPECT_EQ(packings - before, c.packs ? 1 : 0);
  }
  canon::reset();
}

}  // namespace
}  // namespace zelvar::pack::list_item
