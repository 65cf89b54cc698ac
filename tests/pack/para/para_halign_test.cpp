#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "../knuth/items_fixture.h"
#include "base/abort.h"
#include "pack/para/para_halign.h"

namespace zelvar::pack::para_halign {
namespace {

using css::text::text_align;

css::style::style_ptr style_of(text_align all, text_align last, bool rtl = false) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = std::make_shared<css::text::text_props>(*s->text);
  t->text_align_all = all;
  t->text_align_last = last;
  s->text = t;
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_direction = rtl ? css::box::direction::rtl : css::box::direction::ltr;
  s->misc_inh_props = inh;
  return s;
}

charsbox chars(real x, real w, const std::string& text, charsbox_type type = charsbox_type_alt::normal{}) {
  charsbox c;
  c.charsbox_x = x;
  c.charsbox_w = w;
  std::vector<fonts::grapheme> gs;
  for (char ch : text) gs.push_back(test::items::grapheme_of(static_cast<char32_t>(ch)));
  c.charsbox_cs.items = std::move(gs);
  c.charsbox_type = type;
  return c;
}
charsbox glue_at(real x) { return chars(x, 3, " ", charsbox_type_alt::glue{1.5, 1}); }

// " ab cd " laid out from x = 100: 3-point spaces, 10-point words.
std::vector<proto_spanbox> words_line() {
  return {glue_at(100), chars(103, 10, "ab"), glue_at(113), chars(116, 10, "cd"), glue_at(126)};
}

TEST(HorizontalAlignment, AlignmentsAndJustification) {
  struct row {
    const char* name;
    css::style::style_ptr style;
    line_break brk;
    real right;  // the area runs from 100
    real x, width;
    std::size_t boxes;  // after merging
  } rows[] = {
      // The end spaces go: 23 points of content.
      {"left", style_of(text_align::left, text_align::auto_), line_break::implicit, 200, 100, 23, 1},
      {"center", style_of(text_align::center, text_align::auto_), line_break::implicit, 200, 138.5, 23, 1},
      {"start in rtl", style_of(text_align::start, text_align::auto_, true), line_break::implicit, 200, 177, 23, 1},
      // Justified: the one space stretches to fill 50 points.
      {"justified", style_of(text_align::justify, text_align::auto_), line_break::implicit, 150, 100, 50, 1},
      // The last line of a justified paragraph goes to the start edge.
      {"last line", style_of(text_align::justify, text_align::auto_), line_break::explicit_, 150, 100, 23, 1},
      {"last line rtl", style_of(text_align::justify, text_align::auto_, true), line_break::explicit_, 150, 127, 23, 1},
      // text-align-last justify outside a justified paragraph sets it at the
      // start edge.
      {"last justify, ragged", style_of(text_align::right, text_align::justify), line_break::explicit_, 150, 100, 23,
       1},
      {"last justify, ragged rtl", style_of(text_align::left, text_align::justify, true), line_break::explicit_, 150,
       127, 23, 1},
      // Overfull by 3 with a shrink of 1: the glue shrinks 3.01 times at most.
      {"overfull within limit", style_of(text_align::justify, text_align::auto_), line_break::implicit, 120, 100, 20, 1},
      // Overfull by 4: shrunk by exactly its shrink, from the start edge.
      {"overfull beyond", style_of(text_align::justify, text_align::auto_), line_break::implicit, 119, 100, 22, 1},
      {"overfull ragged", style_of(text_align::right, text_align::auto_), line_break::implicit, 119, 100, 23, 1},
  };
  for (const auto& r : rows) {
    auto out = align_line(page_info{}, *r.style, areas::area{1000, 0, 100, r.right}, r.brk, false, 29, words_line());
    EXPECT_DOUBLE_EQ(out.x, r.x) << r.name;
    EXPECT_DOUBLE_EQ(out.width, r.width) << r.name;
    EXPECT_EQ(out.boxes.size(), r.boxes) << r.name;
  }
}

TEST(HorizontalAlignment, JustifiedWordsMergeIntoOneRunWithSegments) {
  auto out = align_line(page_info{}, *style_of(text_align::justify, text_align::auto_), areas::area{1000, 0, 100, 150},
                        line_break::implicit, false, 29, words_line());
  ASSERT_EQ(out.boxes.size(), 1u);
  const auto& run = std::get<charsbox>(out.boxes[0]);
  // The space grew by 27 (ratio 18 on a stretch of 1.5): "cd" now starts at 140.
  EXPECT_DOUBLE_EQ(run.charsbox_x, 100);
  EXPECT_DOUBLE_EQ(run.charsbox_w, 50);
  ASSERT_EQ(run.charsbox_extra->size(), 1u);
  EXPECT_DOUBLE_EQ(run.charsbox_extra->front().content_x, 140);
  EXPECT_EQ(run.charsbox_cs.items.size(), 2u);  // the space is dropped without tagging

  // Unjustified, the space joins the run's text.
  auto ragged = align_line(page_info{}, *style_of(text_align::left, text_align::auto_), areas::area{1000, 0, 100, 150},
                           line_break::implicit, false, 29, words_line());
  ASSERT_EQ(ragged.boxes.size(), 1u);
  EXPECT_EQ(std::get<charsbox>(ragged.boxes[0]).charsbox_cs.items.size(), 5u);
}

// "ab cd" shaped once: the words and the space are slices of one array, as
// the items of a measured paragraph are.
struct shaped_line {
  grapheme_view all;
  std::vector<proto_spanbox> boxes;
};
shaped_line shaped_words_line() {
  std::vector<fonts::grapheme> gs;
  for (char ch : std::string("ab cd")) gs.push_back(test::items::grapheme_of(static_cast<char32_t>(ch)));
  shaped_line l{grapheme_view(std::move(gs)), {}};
  auto piece = [&](real x, real w, std::size_t from, std::size_t to, charsbox_type t) {
    charsbox c = chars(x, w, "", t);
    c.charsbox_cs.items = l.all.slice(from, to);
    return c;
  };
  l.boxes = {piece(100, 10, 0, 2, charsbox_type_alt::normal{}), piece(110, 3, 2, 3, charsbox_type_alt::glue{1.5, 1}),
             piece(113, 10, 3, 5, charsbox_type_alt::normal{})};
  return l;
}

TEST(HorizontalAlignment, RunsShareTheShapedGraphemesOfTheirItems) {
  // Justified: the run and its segment are views of the shaped array.
  shaped_line j = shaped_words_line();
  auto out = align_line(page_info{}, *style_of(text_align::justify, text_align::auto_), areas::area{1000, 0, 100, 150},
                        line_break::implicit, false, 23, j.boxes);
  ASSERT_EQ(out.boxes.size(), 1u);
  const auto& run = std::get<charsbox>(out.boxes[0]);
  ASSERT_EQ(run.charsbox_extra->size(), 1u);
  EXPECT_EQ(run.charsbox_cs.items.begin(), j.all.begin());
  EXPECT_EQ(run.charsbox_extra->front().content_cs.items.begin(), j.all.begin() + 3);
  const auto* space = std::get_if<charsbox_lrspace_alt::rspace>(&run.charsbox_lrspace);
  EXPECT_EQ(space, nullptr);  // nothing follows the last word

  // Ragged: words and space follow each other in the array, so the joined
  // run is the array itself.
  shaped_line r = shaped_words_line();
  auto ragged = align_line(page_info{}, *style_of(text_align::left, text_align::auto_), areas::area{1000, 0, 100, 150},
                           line_break::implicit, false, 23, r.boxes);
  ASSERT_EQ(ragged.boxes.size(), 1u);
  const auto& whole = std::get<charsbox>(ragged.boxes[0]).charsbox_cs.items;
  EXPECT_EQ(whole.begin(), r.all.begin());
  EXPECT_EQ(whole.size(), 5u);

  // Pieces from separate arrays are joined into one new array, in order.
  auto separate = align_line(page_info{}, *style_of(text_align::left, text_align::auto_),
                             areas::area{1000, 0, 100, 150}, line_break::implicit, false, 29, words_line());
  std::string text;
  for (const auto& g : std::get<charsbox>(separate.boxes[0]).charsbox_cs.items)
    text += static_cast<char>(g.base_glyph->origin);
  EXPECT_EQ(text, "ab cd");
}

TEST(HorizontalAlignment, SpanEmptiedAtTheEndSlidesToTheTextBeforeIt) {
  // "ab", a space, a span holding two spaces, a space: all four go, and the
  // emptied span moves left to end where "ab" ends.
  proto_spanbox_alt::proto_spanbox span;
  span.span.spanbox_x = 113;
  span.span.spanbox_w = 6;
  span.span.spanbox_style = style_of(text_align::left, text_align::auto_);
  span.children = proto_spanboxes(std::vector<proto_spanbox>{glue_at(113), glue_at(116)});
  std::vector<proto_spanbox> line{chars(100, 10, "ab"), glue_at(110), span, glue_at(119)};
  auto out = align_line(page_info{}, *style_of(text_align::left, text_align::auto_), areas::area{1000, 0, 100, 200},
                        line_break::implicit, false, 22, line);
  ASSERT_EQ(out.boxes.size(), 2u);
  EXPECT_DOUBLE_EQ(out.width, 10);
  EXPECT_DOUBLE_EQ(std::get<charsbox>(out.boxes[0]).charsbox_x, 100);
  const auto& s = std::get<proto_spanbox_alt::proto_spanbox>(out.boxes[1]);
  EXPECT_DOUBLE_EQ(s.span.spanbox_x, 110);
  EXPECT_DOUBLE_EQ(s.span.spanbox_w, 0);
  EXPECT_TRUE(s.children->empty());
}

TEST(HorizontalAlignment, UnstretchableAndLeaderLines) {
  // One long word in a justified paragraph: set by text-align-last, and
  // justify there centres it.
  auto word = std::vector<proto_spanbox>{chars(100, 10, "abc")};
  auto centred = align_line(page_info{}, *style_of(text_align::justify, text_align::justify),
                            areas::area{1000, 0, 100, 200}, line_break::implicit, false, 10, word);
  EXPECT_DOUBLE_EQ(centred.x, 145);
  // A line holding a leader is not stretched.
  auto leader = align_line(page_info{}, *style_of(text_align::justify, text_align::auto_),
                           areas::area{1000, 0, 100, 150}, line_break::implicit, true, 29, words_line());
  EXPECT_DOUBLE_EQ(leader.x, 100);
  EXPECT_EQ(std::get<charsbox>(leader.boxes[0]).charsbox_w, 23);
}

TEST(HorizontalAlignment, EndSpacesInsideSpansShrinkThem) {
  proto_spanbox_alt::proto_spanbox span;
  span.span.spanbox_x = 113;
  span.span.spanbox_w = 16;
  span.span.spanbox_style = style_of(text_align::left, text_align::auto_);
  span.children = proto_spanboxes(std::vector<proto_spanbox>{glue_at(113), chars(116, 10, "cd"), glue_at(126)});
  std::vector<proto_spanbox> line{chars(100, 10, "ab"), span};
  auto out = align_line(page_info{}, *style_of(text_align::left, text_align::auto_), areas::area{1000, 0, 100, 200},
                        line_break::implicit, false, 29, line);
  ASSERT_EQ(out.boxes.size(), 2u);
  EXPECT_DOUBLE_EQ(out.width, 26);
  EXPECT_DOUBLE_EQ(std::get<proto_spanbox_alt::proto_spanbox>(out.boxes[1]).span.spanbox_w, 13);
}

// The text of a run and of each of its segments, "|" between them.
std::string run_text(const charsbox& c) {
  std::string t;
  auto add = [&](const grapheme_view& gs) {
    for (const auto& g : gs) t += static_cast<char>(g.base_glyph->origin);
  };
  add(c.charsbox_cs.items);
  for (const auto& seg : *c.charsbox_extra) {
    t += '|';
    add(seg.content_cs.items);
  }
  return t;
}

TEST(HorizontalAlignment, RunsCombineInOrderAroundBoxesThatStopThem) {
  // "ab cd", a character-like space, "ef gh": the space ends the run before
  // it and stays between the runs. With tagging a justified run keeps the
  // glyph of the space it drops, to write as a space before its next
  // segment.
  auto line = [] {
    return std::vector<proto_spanbox>{chars(100, 10, "ab"), glue_at(110), chars(113, 10, "cd"),
                                      chars(123, 4, "", charsbox_type_alt::charlike_space{0x2003}),
                                      chars(127, 10, "ef"), glue_at(137), chars(140, 10, "gh")};
  };
  page_info tagged;
  general g;
  g.generate_tagged_pdf = 7;
  tagged.general = shared<general>(g);
  struct row {
    const char* name;
    text_align align;
    const page_info* pi;
    std::vector<std::string> boxes;  // each box's text, "=" for a non-text box
  } rows[] = {
      {"ragged", text_align::left, nullptr, {"ab cd", "=", "ef gh"}},
      {"justified", text_align::justify, nullptr, {"ab|cd", "=", "ef|gh"}},
      {"ragged tagged", text_align::left, &tagged, {"ab cd", "=", "ef gh"}},
      {"justified tagged", text_align::justify, &tagged, {"ab |cd", "=", "ef |gh"}},
  };
  for (const auto& r : rows) {
    auto out = align_line(r.pi ? *r.pi : page_info{}, *style_of(r.align, text_align::auto_),
                          areas::area{1000, 0, 100, 200}, line_break::implicit, false, 50, line());
    std::vector<std::string> got;
    for (const auto& b : out.boxes) {
      const auto& c = std::get<charsbox>(b);
      got.push_back(std::holds_alternative<charsbox_type_alt::normal>(c.charsbox_type) ? run_text(c) : "=");
    }
    EXPECT_EQ(got, r.boxes) << r.name;
  }
}

// A line of plain pieces sets to exactly the boxes the general conversion
// gives it: positions, widths, runs, segments and trailing spaces alike,
// also inside spans, at the line's ends and nested.
struct plain_part {
  plain_piece::kind k;
  real w = 0;
  std::string text;
  real stretch = 0, shrink = 0;
  std::vector<plain_part> kids;  // a span's
  char32_t code_point = 0;       // a character-like space's
};

// The pieces read their graphemes in `texts`, as a line's read them in its items.
void build_plain(const std::vector<plain_part>& parts, const style_ref& span_style, real& x,
                 std::vector<plain_piece>& pieces, std::vector<proto_spanbox>& boxes,
                 std::deque<grapheme_view>& texts, std::deque<plain_span>& spans) {
  using pk = plain_piece::kind;
  for (const plain_part& p : parts) {
    if (p.k == pk::span) {
      proto_nested_spanbox head;
      head.spanbox_x = x;
      head.spanbox_style = span_style;
      plain_span* sp = &spans.emplace_back();
      std::vector<proto_spanbox> kids;
      build_plain(p.kids, span_style, x, sp->kids, kids, texts, spans);
      head.spanbox_w = x - head.spanbox_x;
      sp->head.spanbox_x = head.spanbox_x;
      sp->head.spanbox_w = head.spanbox_w;
      sp->head.spanbox_style = span_style;
      pieces.push_back(plain_piece{pk::span, 0, 0, nullptr, 0, 0, sp});
      boxes.emplace_back(proto_spanbox_alt::proto_spanbox{head, proto_spanboxes(std::move(kids))});
      continue;
    }
    charsbox c = chars(x, p.w, p.text);
    if (p.k == pk::glue) c.charsbox_type = charsbox_type_alt::glue{p.stretch, p.shrink};
    if (p.k == pk::indent) c.charsbox_type = charsbox_type_alt::indent{};
    if (p.k == pk::charlike) c.charsbox_type = charsbox_type_alt::charlike_space{p.code_point};
    plain_piece& made = pieces.emplace_back(
        plain_piece{p.k, x, p.w, &texts.emplace_back(c.charsbox_cs.items), p.stretch, p.shrink, nullptr});
    if (p.k == pk::charlike) made.code_point = &p.code_point;
    boxes.emplace_back(std::move(c));
    x += p.w;
  }
}

// A plain line's boxes in the general conversion's types, to compare them.
// Each list was made at the size glue_totals counted for it, which the line
// box keeps: a count off by one box holds room for nothing on every line.
// So was each justified run's list of segments.
std::vector<proto_spanbox> as_proto(const para_valign::open_boxes& b) {
  EXPECT_EQ(b.boxes.capacity(), b.boxes.size());
  std::vector<proto_spanbox> out;
  std::size_t kid = 0;
  for (const spanbox& x : b.boxes) {
    if (const auto* c = std::get_if<charsbox>(&x)) {
      EXPECT_EQ(c->charsbox_extra->capacity(), c->charsbox_extra->size());
      out.emplace_back(*c);
      continue;
    }
    const auto& n = std::get<nested_spanbox>(x);
    EXPECT_TRUE(n.spanbox_content->empty());  // the children lie apart until the line is set
    proto_nested_spanbox h;
    h.spanbox_x = n.spanbox_x;
    h.spanbox_y = n.spanbox_y;
    h.spanbox_w = n.spanbox_w;
    h.spanbox_h = n.spanbox_h;
    h.spanbox_base = n.spanbox_base;
    h.spanbox_dx = n.spanbox_dx;
    h.spanbox_content_order = n.spanbox_content_order;
    h.spanbox_style = n.spanbox_style;
    h.spanbox_used_style = n.spanbox_used_style;
    h.spanbox_font_metrics = n.spanbox_font_metrics;
    h.spanbox_element_origin = n.spanbox_element_origin;
    h.spanbox_type = n.spanbox_type;
    h.spanbox_sub_info = n.spanbox_sub_info;
    out.emplace_back(proto_spanbox_alt::proto_spanbox{h, proto_spanboxes(as_proto(*b.kids.at(kid++)))});
  }
  EXPECT_EQ(kid, b.kids.size());
  return out;
}

TEST(HorizontalAlignment, PlainLinesSetAsTheGeneralConversionDoes) {
  using pk = plain_piece::kind;
  const plain_part sp{pk::glue, 3, " ", 1.5, 1, {}}, ind{pk::indent, 12, "", 0, 0, {}}, zw{pk::glue, 0, "", 0, 0, {}};
  auto word = [](const std::string& t) { return plain_part{pk::text, 5.0 * static_cast<double>(t.size()), t, 0, 0, {}}; };
  auto span = [](std::vector<plain_part> kids) { return plain_part{pk::span, 0, "", 0, 0, std::move(kids)}; };
  // Character-like spaces of two widths and code points.
  const plain_part nb{pk::charlike, 3, "", 0, 0, {}, 0xA0}, em{pk::charlike, 6, "", 0, 0, {}, 0x2003};
  const std::vector<std::vector<plain_part>> lines = {
      {sp, word("ab"), sp, word("cd"), sp},
      {ind, word("ab"), sp, word("cdef"), sp, word("g"), plain_part{pk::text, 4, "-", 0, 0, {}}},
      {word(""), sp, word("ab"), sp, sp, word("cd"), word(""), sp},
      {word("ab"), zw, word("cd"), sp, word("efg"), sp, word("h"), zw},
      {ind, sp, word("abc"), sp, ind, word("de"), sp},
      {word("ab"), sp, ind, word("cd"), sp, ind, word("e"), span({word("f"), ind, word("g"), sp, ind, word("h")})},
      {sp, sp},
      {sp, word("ab"), sp, span({word("cd"), sp, word("e")}), word("f"), sp, word("gh"), sp},
      {span({sp, word("ab")}), sp, word("cd"), span({word("ef"), sp})},
      {word("ab"), sp, span({sp}), span({})},
      {ind, span({span({word("ab"), sp, word("c")}), sp}), word("de"), sp, span({word("f"), sp, sp})},
      // A justified run closed by a span takes its trailing space from the
      // first glue with graphemes after the last run joined to it, not from
      // the glue after the run itself.
      {word("ab"), zw, word("cd"), zw, sp, span({word("ef")}), word("g"), sp, word("h")},
      // A character-like space ends the run before it, stays a box of its
      // own that no ratio stretches, and stops the trimming.
      {word("ab"), nb, word("cd"), sp, word("e"), em, word("fg"), sp, word("h")},
      {sp, nb, word("ab"), sp, sp, nb, nb, sp, word("cd"), em, sp},
      {ind, nb, sp, word("ab"), zw, em, zw, word("c")},
      {nb},
      {sp, span({sp, nb}), sp, word("ab"), sp, span({word("c"), nb, sp}), sp},
      {word("ab"), sp, span({nb, word("cd"), sp, em}), word("e"), sp, word("f")},
  };
  const std::vector<std::pair<std::string, css::style::style_ptr>> styles = {
      {"left", style_of(text_align::left, text_align::auto_)},
      {"center", style_of(text_align::center, text_align::auto_)},
      {"right", style_of(text_align::right, text_align::auto_)},
      {"justify", style_of(text_align::justify, text_align::auto_)},
      {"justify, last justify", style_of(text_align::justify, text_align::justify)}};
  const style_ref span_style(style_of(text_align::left, text_align::auto_));
  for (std::size_t li = 0; li < lines.size(); ++li) {
    for (const auto& [style_name, s] : styles)
      for (line_break brk : {line_break::implicit, line_break::explicit_})
        for (real extra : {-4.0, 0.5, 40.0}) {
          // Setting changes the pieces and their spans: each setting gets its own.
          std::vector<plain_piece> pieces;
          std::vector<proto_spanbox> boxes;
          std::deque<grapheme_view> texts;
          std::deque<plain_span> spans;
          real x = 100;
          build_plain(lines[li], span_style, x, pieces, boxes, texts, spans);
          const real natural = x - 100;
          const areas::area area{1000, 0, 100, x + extra};
          const aligned_line general = align_line(page_info{}, *s, area, brk, false, natural, boxes);
          para_valign::open_boxes plain_boxes;
          const plain_place plain = align_plain_line(page_info{}, *s, area, brk, natural, pieces, plain_boxes);
          const std::string at = "line " + std::to_string(li) + " " + style_name +
                                 (brk == line_break::explicit_ ? " explicit" : " implicit") + " break extra " +
                                 std::to_string(extra);
          EXPECT_EQ(plain.x, general.x) << at;
          EXPECT_EQ(plain.width, general.width) << at;
          EXPECT_TRUE(as_proto(plain_boxes) == general.boxes) << at;
        }
  }
}

// A ragged line set where it was placed is not moved at all; a position of
// negative zero, which only a line at an area edge of negative zero holds,
// must still come out as the general conversion's move by +0 leaves it.
TEST(HorizontalAlignment, PlainLineUnmovedKeepsNoNegativeZero) {
  using pk = plain_piece::kind;
  const std::vector<plain_part> line = {{pk::text, 10, "ab", 0, 0, {}}, {pk::glue, 3, " ", 1.5, 1, {}},
                                        {pk::text, 10, "cd", 0, 0, {}}};
  std::vector<plain_piece> pieces;
  std::vector<proto_spanbox> boxes;
  std::deque<grapheme_view> texts;
  std::deque<plain_span> spans;
  real x = -0.0;
  build_plain(line, style_ref(style_of(text_align::left, text_align::auto_)), x, pieces, boxes, texts, spans);
  const areas::area area{1000, 0, -0.0, 100};
  const auto s = style_of(text_align::left, text_align::auto_);
  const aligned_line general = align_line(page_info{}, *s, area, line_break::implicit, false, x, boxes);
  para_valign::open_boxes plain;
  align_plain_line(page_info{}, *s, area, line_break::implicit, x, pieces, plain);
  ASSERT_EQ(plain.boxes.size(), 1u);
  ASSERT_EQ(general.boxes.size(), 1u);
  EXPECT_EQ(std::signbit(static_cast<double>(std::get<charsbox>(plain.boxes[0]).charsbox_x)),
            std::signbit(static_cast<double>(std::get<charsbox>(general.boxes[0]).charsbox_x)));
}

// Trimming stops at a span that holds text, whatever lies before the text
// inside it (an indent here), and at either end of the line; both ways of
// setting a line agree, and the widths show what was trimmed.
TEST(HorizontalAlignment, TrimmingStopsAtASpanHoldingTextBehindAnIndent) {
  using pk = plain_piece::kind;
  const plain_part sp{pk::glue, 3, " ", 1.5, 1, {}}, ind{pk::indent, 12, "", 0, 0, {}};
  auto word = [](const std::string& t) { return plain_part{pk::text, 5.0 * static_cast<double>(t.size()), t, 0, 0, {}}; };
  auto span = [](std::vector<plain_part> kids) { return plain_part{pk::span, 0, "", 0, 0, std::move(kids)}; };
  const struct {
    std::vector<plain_part> line;
    real width;  // once trimmed
  } cases[] = {
      {{sp, span({ind, word("ab")}), sp, word("cd")}, 35},
      {{sp, span({ind, span({word("ab")})}), sp, word("cd")}, 35},
      {{word("ab"), sp, span({word("cd"), ind}), sp}, 35},
      {{word("ab"), sp, span({span({word("cd")}), ind}), sp}, 35},
      // A span holding only an indent holds no text: trimming goes on past it.
      {{sp, span({ind}), sp, word("ab"), sp}, 22},
      {{word("ab"), sp, span({ind}), sp}, 22},
  };
  const auto s = style_of(text_align::left, text_align::auto_);
  const style_ref span_style(style_of(text_align::left, text_align::auto_));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<plain_piece> pieces;
    std::vector<proto_spanbox> boxes;
    std::deque<grapheme_view> texts;
    std::deque<plain_span> spans;
    real x = 100;
    build_plain(cases[i].line, span_style, x, pieces, boxes, texts, spans);
    const areas::area area{1000, 0, 100, 200};
    const aligned_line general = align_line(page_info{}, *s, area, line_break::implicit, false, x - 100, boxes);
    para_valign::open_boxes plain_boxes;
    const plain_place plain = align_plain_line(page_info{}, *s, area, line_break::implicit, x - 100, pieces, plain_boxes);
    EXPECT_EQ(general.width, cases[i].width) << "line " << i;
    EXPECT_EQ(plain.width, cases[i].width) << "line " << i;
    EXPECT_TRUE(as_proto(plain_boxes) == general.boxes) << "line " << i;
  }
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A line inside spans nested hundreds deep, with spaces to trim at both
// ends, is set in time that grows with the depth: asking each level anew
// whether its kids hold text walked the nest below it, the square of the
// depth in all, which eight times the depth at most sixteen times the CPU
// time catches.
TEST(HorizontalAlignment, DeepNestOfSpansIsTrimmedInLinearTime) {
  using pk = plain_piece::kind;
  const plain_part sp{pk::glue, 3, " ", 1.5, 1, {}}, ab{pk::text, 10, "ab", 0, 0, {}};
  const auto s = style_of(text_align::center, text_align::auto_);
  const style_ref span_style(style_of(text_align::left, text_align::auto_));
  const auto run = [&](int depth) {
    std::vector<plain_part> line{sp, ab, sp};
    for (int i = 0; i < depth; ++i) {
      std::vector<plain_part> outer;
      outer.push_back(plain_part{pk::span, 0, "", 0, 0, std::move(line)});
      line = std::move(outer);
    }
    const double start = thread_cpu_seconds();
    for (int rep = 0; rep < 200; ++rep) {
      std::vector<plain_piece> pieces;
      std::vector<proto_spanbox> boxes;
      std::deque<grapheme_view> texts;
      std::deque<plain_span> spans;
      real x = 100;
      build_plain(line, span_style, x, pieces, boxes, texts, spans);
      const areas::area area{1000, 0, 100, 200};
      const aligned_line general = align_line(page_info{}, *s, area, line_break::implicit, false, x - 100, boxes);
      para_valign::open_boxes plain_boxes;
      const plain_place plain = align_plain_line(page_info{}, *s, area, line_break::implicit, x - 100, pieces, plain_boxes);
      EXPECT_EQ(general.width, 10);
      EXPECT_EQ(plain.width, 10);
      EXPECT_EQ(general.x, 145);
      EXPECT_EQ(plain.x, 145);
    }
    return thread_cpu_seconds() - start;
  };
  // Within the nesting bound box preparation keeps to (512): deeper, the
  // recursive walks are not meant to hold, least of all under the
  // address sanitizer's larger frames.
  const double small = run(64), big = run(512);
  EXPECT_LT(big, 16 * small + 0.01) << "depth 64: " << small << " s, 512: " << big << " s";
}

TEST(HorizontalAlignment, BoxesCarryingExtrasAreABrokenInvariant) {
  auto c = chars(100, 10, "ab");
  c.charsbox_extra = charsbox_segments(charsbox_segment_list{charsbox_content{}});
  EXPECT_THROW(align_line(page_info{}, *style_of(text_align::left, text_align::auto_), areas::area{1000, 0, 100, 200},
                          line_break::implicit, false, 10, {c}),
               abort::program_error);
}

}  // namespace
}  // namespace zelvar::pack::para_halign
