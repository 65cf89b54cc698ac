// Generated boxes through the element walk: ::before and ::after, list
// markers, footnote calls and markers, element records (tooltips and
// bookmarks), each on a small styled document.
#include "prepack/pseudo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "prepared_dump.h"

namespace zelvar::prepack::generated {
namespace {

using test_dump::in_body;

// Counters are traced through the printed text. In the third case p::before resets n to 4 and has
// an empty string as content: its box is still made, without a child line, and both ::after boxes
// then print "4", since nothing increments n in between.
TEST(Pseudo, BeforeAndAfter) {
  // The kind of the outer block follows from the generated box. An inline ::before stays a span in
  // "para p", while one with display block turns the div into "blocks div", and the loose text "b"
  // then needs an anonymous paragraph. Content none on the p itself removes "b" but leaves its
  // ::before, whereas a content list replaces the children with its own items.
  const test_dump::html_case cases[] = {
      {"text before and after the content", "<p>b</p>", "p::before { content: 'a' } p::after { content: 'c' }",
       "para p\n  span ::before\n    \"a\"\n  \"b\"\n  span ::after\n    \"c\"\n"},
      {"content normal or none makes nothing, not even counters", "<p>b</p>",
       "p::before { content: normal; counter-reset: x } p::after { content: none }", "para p\n  \"b\"\n"},
      {"a counter reset on ::before is seen by the content and ::after",
       "<p><span>x</span></p>",
       "p::before { content: ''; counter-reset: n 4 } span::after { content: counter(n) }"
       " p::after { content: counter(n) }",
       "para p\n  span ::before counter-reset\n  span span\n    \"x\"\n    span ::after\n      \"4\"\n  span ::after\n    \"4\"\n"},
      {"block display makes a block", "<div>b</div>", "div::before { content: 'a'; display: block }",
       "blocks div\n  para ::before\n    \"a\"\n  para anon\n    \"b\"\n"},
      {"an image that cannot load falls back to the text", "<p>b</p>",
       "p::before { content: zelvar-fallback(url(missing.png)), 'alt' }", "para p\n  span ::before\n    \"alt\"\n  \"b\"\n"},
      {"content none on the element keeps its pseudo-elements", "<p>b</p>",
       "p { content: none } p::before { content: 'a' }", "para p\n  span ::before\n    \"a\"\n"},
      {"content on the element replaces its children", "<p>b</p>", "p { content: 'x' leader('.') }",
       "para p\n  \"x\"\n  leader \".\"\n"},
  };
  test_dump::expect_cases(cases);
}

// The style sheets of most cases don't set a counter, yet each list prints counter-reset: that
// comes from the default sheet. In the nested cases the inner list starts again at "1." in a scope
// of its own, so the outer list's second item still reads "2.".
TEST(Pseudo, ListMarkers) {
  // Position decides where the marker shows up. Outside, it is a paragraph of its own under the
  // "marker outside" line; inside, it is the first span of the item's anonymous paragraph. With
  // list-style none the print is "marker none", which the dump writes for an outside marker that
  // has no block.
  const test_dump::html_case cases[] = {
      {"decimal marker outside", "<ol><li>a</li></ol>", "",
       "blocks ol counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"1.\"\n    para anon\n"
       "      \"a\"\n"},
      {"marker inside precedes the content", "<ul><li>a</li><li>b</li></ul>",
       "li { list-style: decimal inside }",
       "blocks ul counter-reset\n  list_item li\n    marker inside\n    para anon\n      span ::marker\n        \"1.\"\n"
       "      \"a\"\n  list_item li\n    marker inside\n    para anon\n      span ::marker\n        \"2.\"\n"
       "      \"b\"\n"},
      {"list-style-type none: no marker at all, and outside", "<ul><li>a</li></ul>", "li { list-style: none }",
       "blocks ul counter-reset\n  list_item li\n    marker none\n    para anon\n      \"a\"\n"},
      {"an image that fails falls back to the type", "<ul><li>a</li></ul>",
       "li { list-style: upper-roman url(missing.png) inside }",
       "blocks ul counter-reset\n  list_item li\n    marker inside\n    para anon\n      span ::marker\n        \"I.\"\n"
       "      \"a\"\n"},
      {"a nested list's marker reads its own level", "<ol><li>a</li><li>b<ol><li>c</li></ol></li></ol>",
       "ol { counter-reset: list-item }",
       "blocks ol counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"1.\"\n    para anon\n"
       "      \"a\"\n  list_item li\n    marker outside\n      para ::marker\n        \"2.\"\n    para anon\n"
       "      \"b\"\n    blocks ol counter-reset\n      list_item li\n        marker outside\n          para ::marker\n"
       "            \"1.\"\n        para anon\n          \"c\"\n"},
      {"the default sheet gives a nested list its own count", "<ol><li>a<ol><li>b</li></ol></li><li>c</li></ol>", "",
       "blocks ol counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"1.\"\n    para anon\n"
       "      \"a\"\n    blocks ol counter-reset\n      list_item li\n        marker outside\n          para ::marker\n"
       "            \"1.\"\n        para anon\n          \"b\"\n  list_item li\n    marker outside\n"
       "      para ::marker\n        \"2.\"\n    para anon\n      \"c\"\n"},
      {"a disc marker outside", "<ul><li>a</li></ul>", "li { list-style: disc }",
       "blocks ul counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"\u2022\"\n    para anon\n"
       "      \"a\"\n"},
      {"::marker content replaces the counter", "<ul><li>a</li></ul>", "li::marker { content: '*' }",
       "blocks ul counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"*\"\n    para anon\n"
       "      \"a\"\n"},
  };
  test_dump::expect_cases(cases);
}

// A list marker's usual text is made at once, beside the general path that
// evaluates its counter and suffix items: both give the same things, in
// every kind of counter style, for any value, reading the innermost
// "list-item" counter; out of scope it is left to the general path.
TEST(Pseudo, UsualMarkerTextIsWhatItsItemsGive) {
  namespace cs = css::counter_styles;
  namespace ls = css::list_styles;
  // Where a kind of style has members that work differently, such as Roman numerals and formal
  // Japanese among the algorithmic ones, more than one is listed. The repeat style is given its
  // two symbols directly.
  const cs::counter_style styles[] = {
      cs::decimal_style(),
      cs::counter_style{cs::cs::numeric{ls::list_style_numeric::arabic_indic}},
      cs::counter_style{cs::cs::glyph{ls::list_style_glyph::disc}},
      cs::counter_style{cs::cs::alphabetic{ls::list_style_alphabetic::lower_greek}},
      cs::counter_style{cs::cs::algorithmic{ls::list_style_algorithmic::upper_roman}},
      cs::counter_style{cs::cs::algorithmic{ls::list_style_algorithmic::japanese_formal}},
      cs::counter_style{cs::cs::repeat{{"*", "\u2020"}}},
      cs::counter_style{cs::cs::none{}},
  };
  // Pairs are given innermost first. Each becomes a scope of its own, so the same counter name can
  // stand at two levels.
  const auto scopes_with = [](std::initializer_list<std::pair<const char*, std::int64_t>> innermost_first) {
    counter_scopes s;
    // Going through the pairs backwards puts the first one in front at the end: for 3 and 99, the
    // scope with 99 is pushed first and the one with 3 lands before it. push_front returns the new
    // list, so its result has to be assigned.
    for (auto it = std::rbegin(innermost_first); it != std::rend(innermost_first); ++it)
      s = s.push_front(counter_scope{}.set_front(it->first, it->second));
    return s;
  };
  // Zero, -7 and 4000 lie outside the range Roman numerals have in CSS, so there both paths must
  // agree on the fallback too. With 3 and 99 the inner 3 must win, and with "other" innermost the
  // lookup has to go on outwards to reach 12.
  const counter_scopes cases[] = {
      scopes_with({{"list-item", 1}}),
      scopes_with({{"list-item", 0}}),
      scopes_with({{"list-item", -7}}),
      scopes_with({{"list-item", 4000}}),
      scopes_with({{"list-item", 3}, {"list-item", 99}}),
      scopes_with({{"other", 5}, {"list-item", 12}}),
  };
  const thing::walk_env& env = test_dump::fx().env;
  for (const cs::counter_style& style : styles)
    for (const counter_scopes& scopes : cases) {
      // A fresh record for each pair of style and scopes. It is moved into the shared marker,
      // which both paths then read, so a difference in the results can't come from different
      // input.
      pseudo_element_info info;
      info.pseudo_element_style = css::style::initial_style();
      info.pseudo_element_counter_scopes = scopes;
      const shared<pseudo_element_info> marker(std::move(info));
      // The counter and its suffix written out as two content items, the form the general path
      // evaluates one by one.
      const std::vector<css::content::content0> items = {
          css::content::c0::text_content{css::content::text_content{
              css::content::tc::counter{"list-item", style, css::content::page_policy::page_policy_first}}},
          css::content::c0::text_content{css::content::tc::text{cs::marker_suffix(style)}}};
      const things_result general =
          content_things(env, element_content_context{element_info_alt::pseudo_element{marker}, false, {}},
                         css::style::initial_style(), items, {});
      const auto usual = usual_marker_things(marker, style);
      // Stops the whole test, not just this round, because the next line reads the optional's
      // value.
      ASSERT_TRUE(usual.has_value());
      // Compared inside EXPECT_TRUE so that a failure shows the style's keyword; a style that has
      // no keyword shows "repeat". The message doesn't say which scopes were in use.
      EXPECT_TRUE(*usual == general.things) << cs::counter_style_keyword(style).value_or("repeat");
    }
  pseudo_element_info info;
  info.pseudo_element_counter_scopes = scopes_with({{"other", 5}});
  // With just "other" in scope there is no list-item to read, and an empty optional is the sign
  // that the general path has to do the work.
  EXPECT_FALSE(usual_marker_things(shared<pseudo_element_info>(std::move(info)), cs::decimal_style()));
}

// Outside markers of one style and text share their paragraph: a style
// that changes it, and markers past the few remembered, must still get
// their own.
TEST(Pseudo, RepeatedMarkersKeepTheirOwnStyleAndText) {
  // Ten items, so the texts run from "1." to "10."; the loop that builds the expected lines has to
  // cover the same count.
  std::string items;
  for (int i = 0; i < 10; ++i) items += "<li>a</li>";
  std::string one_list;
  for (int i = 1; i <= 10; ++i)
    one_list += "  list_item li\n    marker outside\n      para ::marker\n        \"" + std::to_string(i) +
                ".\"\n    para anon\n      \"a\"\n";
  // The second list needs the same ten texts over again, counted from 1, after ten different ones
  // have already gone by.
  EXPECT_EQ(test_dump::convert("<ol>" + items + "</ol><ol>" + items + "</ol>"),
            in_body("blocks ol counter-reset\n" + one_list + "blocks ol counter-reset\n" + one_list));
  // One marker text, "a. ", under a style that changes it and under one that
  // does not.
  const std::string marker = "blocks ol counter-reset\n  list_item li\n    marker outside\n      para ::marker\n        \"";
  // Builds a whole list of one item, so its marker is the first letter of the alphabet each time
  // and only the case can differ.
  const auto item = [&](const std::string& m, const std::string& text) {
    return marker + m + ".\"\n    para anon\n      \"" + text + "\"\n";
  };
  // The class sits on the middle list alone. There text-transform turns the marker "a" into "A"
  // and the content "x" into "X"; the third list must come back to "a", which fails if markers are
  // matched by their text without their style.
  EXPECT_EQ(test_dump::convert("<ol><li>x</li></ol><ol class=p><li>x</li></ol><ol><li>x</li></ol>",
                               "ol { list-style-type: lower-alpha } .p li { text-transform: uppercase }"),
            in_body(item("a", "x") + item("A", "X") + item("a", "x")));
}

// Footnote numbers are not settled in the walk, so the expected lines say "deferred counter" where
// a number will stand. Call content given as '*' is plain text and prints at once, while the
// marker of the same footnote still has its counter.
TEST(Pseudo, Footnotes) {
  // The body's form follows footnote-display. A block footnote holds a list item, whose marker is
  // outside or inside by footnote-style-position; an inline one holds a span with the marker
  // first. In the inline case the b with display block ends the first run, so "x" and "m" don't
  // appear in the print.
  const test_dump::html_case cases[] = {
      {"a block footnote: call in the text, marker outside the body", "<p>a<span class=f>n</span></p>",
       ".f { float: footnote }",
       "para p\n  \"a\"\n  footnote block\n    call\n      span ::footnote-call\n        deferred counter\n"
       "    list_item span\n      marker outside\n        para ::footnote-marker\n          deferred counter\n"
       "          \".\"\n          sep\n      para anon\n        \"n\"\n"},
      {"an inline footnote keeps its marker inside and only its first run", "<p><span class=f>n<b style='display:block'>x</b>m</span></p>",
       ".f { float: footnote; footnote-display: inline }",
       "para p\n  footnote inline\n    call\n      span ::footnote-call\n        deferred counter\n"
       "    span span\n      span ::footnote-marker\n        deferred counter\n        \".\u00A0\"\n      \"n\"\n"},
      {"call content none: no call", "<p><span class=f>n</span></p>",
       ".f { float: footnote } .f::footnote-call { content: none }",
       "para p\n  footnote block\n    list_item span\n      marker outside\n        para ::footnote-marker\n"
       "          deferred counter\n          \".\"\n          sep\n      para anon\n        \"n\"\n"},
      {"a block floated as a footnote is a footnote span", "<div>a<div class=f>n</div></div>",
       ".f { float: footnote; footnote-style-position: inside } .f::footnote-call { content: '*' }",
       "para div\n  \"a\"\n  footnote block\n    call\n      span ::footnote-call\n        \"*\"\n"
       "    list_item div\n      marker inside\n      para anon\n        span ::footnote-marker\n"
       "          deferred counter\n          \".\"\n          sep\n        \"n\"\n"},
  };
  test_dump::expect_cases(cases);
}

TEST(Pseudo, InlineFootnoteBodiesAreTextOnceGatheredIntoAParagraph) {
  // The text stage keeps a footnote whole where its call stands; the body
  // is set where the page gathers its inline footnotes into one paragraph,
  // which goes through the text stage like any other: spaces collapse and
  // the marker's no-break space is a space of its own.
  const auto doc = test_dump::styled(
      "<!DOCTYPE html><html><head><style>.f { float: footnote; footnote-display: inline }</style></head>"
      "<body><p>a<span class=f>n \n\t m</span></p></body></html>");
  const auto top = test_dump::top_blocks(doc);
  // Follows the first child down through html and body until it reaches a block that doesn't hold
  // blocks, here the paragraph. The pointer leads into top, which therefore has to outlive it.
  const block* p = &top.front();
  while (const auto* bs = std::get_if<bcontent_alt::blocks>(&p->block_content)) p = &bs->content.front();
  // Also a pointer into top. The paragraph has one footnote, so the loop's habit of keeping the
  // last match doesn't matter.
  const span_alt::footnote* f = nullptr;
  for (const auto& s : *std::get<bcontent_alt::para>(p->block_content).value->para_spans)
    if (const auto* x = std::get_if<span_alt::footnote>(&s)) f = x;
  // Has to stop the test, as the lines below dereference f.
  ASSERT_TRUE(f);
  const auto& body = std::get<footnote_body_alt::inline_footnote>(f->footnote_body).span;
  // The gathered paragraph belongs to no element, so it gets the style of an anonymous box based
  // on the footnote's own style.
  const auto style = css::style::anonymous_box_style(f->footnote_style.ptr());
  // Stands in for the page's gathering step with a single footnote body as the only thing in the
  // container. The dump has no word for the origin inline_footnotes, so the block prints as "para
  // other".
  const block gathered = thing::container_block(test_dump::fx().log.handle, test_dump::fx().loader, style,
                                                element_origin_alt::inline_footnotes{}, element_type_alt::original{},
                                                {}, {thing::thing_alt::span_thing{*body}});
  // The four white-space characters between "n" and "m" come out as one "space". The marker's
  // suffix, a full stop and a no-break space, is split into the text "." and a separator, which
  // prints as "sep" because it is not a breakable space.
  EXPECT_EQ(test_dump::dump({gathered}),
            "para other\n  span span\n    span ::footnote-marker\n      deferred counter\n      \".\"\n"
            "      sep\n    \"n\"\n    space\n    \"m\"\n");
}

TEST(Pseudo, ElementRecords) {
  // A bookmark label is fixed at the element; zelvar-tooltip none on a
  // child hides its parent's tooltip.
  const auto doc = test_dump::styled(
      "<!DOCTYPE html><html><head><style>h1 { bookmark-level: 2; bookmark-label: 'T ' content() }"
      " div { zelvar-tooltip: 'tip' } span { zelvar-tooltip: none }</style></head>"
      "<body><h1>Head</h1><div>a<span>b</span></div></body></html>");
  // Kept in a variable because body, kids, div and spans_ below are references into it.
  const auto top = test_dump::top_blocks(doc);
  // The bookmark label shows in the print, with content() already replaced by "Head". Tooltips are
  // not printed, so they are read from the element records below.
  EXPECT_EQ(test_dump::dump(top),
            in_body("para h1 bookmark=2:\"T Head\"\n  \"Head\"\npara div\n  \"a\"\n  span span\n    \"b\"\n"));
  const block& body = std::get<bcontent_alt::blocks>(top.front().block_content).content.front();
  // The body's children in document order: the h1 at index 0 and the div at index 1.
  const auto& kids = std::get<bcontent_alt::blocks>(body.block_content).content;
  const block& div = kids[1];
  const prepack::element_stuff* d = origin_stuff(div.block_element_origin);
  // The record is null for a box without an element, and the tooltip is optional, so both are
  // checked before the value is read.
  ASSERT_TRUE(d && d->extras->tooltip);
  EXPECT_EQ(*d->extras->tooltip, (text_things{text_thing_alt::text{textbuf::from_string("tip")}}));
  // The div's text "a" is the first span and the nested span is the second, hence index 1 below.
  const auto& spans_ = *std::get<bcontent_alt::para>(div.block_content).value->para_spans;
  const prepack::element_stuff* s = origin_stuff(std::get<nested_span>(spans_[1]).span_element_origin);
  ASSERT_TRUE(s && s->extras->tooltip);
  // A tooltip of none is stored as one empty text, not as an absent value. That difference is what
  // lets a child hide its parent's tooltip: an absent one would say nothing about the matter.
  EXPECT_EQ(*s->extras->tooltip, (text_things{text_thing_alt::text{}}));
}

// An element's extras are its own: a record copied to be changed (a tooltip
// resolved on the page it lands on) leaves the one it came from as it was,
// and extras made but left at their defaults compare as none.
TEST(Pseudo, ElementExtrasAreCopiedAndComparedByValue) {
  const text_things tip{text_thing_alt::text{textbuf::from_string("tip")}};
  prepack::element_stuff plain;
  prepack::element_stuff touched;
  // Asking for write access is enough to give touched a record of extras, though no field is
  // changed. Comparing the records by address would make it differ from plain.
  touched.extras.edit();
  EXPECT_EQ(plain, touched);
  // The ordering is checked beside equality because the two operators could disagree about an
  // untouched record, and ordered containers or sorts would then treat equal elements as
  // different.
  EXPECT_TRUE((plain <=> touched) == 0);
  prepack::element_stuff tipped;
  tipped.extras.edit().tooltip = tip;
  EXPECT_NE(plain, tipped);
  prepack::element_stuff copy = tipped;
  EXPECT_EQ(copy, tipped);
  // The edit has to give copy its own extras first. If it wrote to a record still shared with
  // tipped, the next check would find the tip gone there as well.
  copy.extras.edit().tooltip = text_things{};
  EXPECT_EQ(tipped.extras->tooltip, tip);
  EXPECT_NE(copy, tipped);
}

TEST(Pseudo, LoadedImagesTakeTheirHoldersPlace) {
  // A 1x1 PNG written for the test; the holder of an image alone takes the
  // anonymous wrapper's place, a p holding an inline image keeps its
  // paragraph.
  const std::filesystem::path png = std::filesystem::temp_directory_path() / "zelvar-pseudo-test.png";
  {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
        0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Binary mode keeps newline bytes as they are on systems that translate them. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before a
    // conversion reads it.
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // The path from the temporary directory is absolute and, where it begins with a slash, gives an
  // address with three slashes after "file:".
  const std::string url = "url(file://" + png.string() + ")";
  // The style sheets are kept in named strings because html_case stores bare pointers; each string
  // has to live until the cases have run.
  const std::string block_css = "div { content: " + url + " }";
  const std::string inline_css = "span { content: zelvar-fallback(" + url + "), 'alt' }";
  const std::string before_css = "div::before { content: " + url + "; display: block }";
  // What surrounds the image depends on its holder. The div gives "image div" with no paragraph
  // around it, the inline span becomes an inline_block inside its paragraph, and the ::before with
  // display block stands beside an anonymous paragraph for the text.
  const test_dump::html_case cases[] = {
      {"a block holding only an image is the image", "<div></div>", block_css.c_str(), "image div\n"},
      {"an inline holder is an atomic inline in a paragraph", "<p><span></span></p>", inline_css.c_str(),
       "para p\n  inline_block\n    image span\n"},
      {"a ::before image with display block", "<div>t</div>", before_css.c_str(),
       "blocks div\n  image ::before\n  para anon\n    \"t\"\n"},
  };
  // The log is shared by the whole program and may hold lines from earlier tests, which would show
  // up as failures below.
  test_dump::fx().log.lines.clear();
  test_dump::expect_cases(cases);
  // A matching print is not enough: an image that loads must not log anything, so each line found
  // is reported as a failure of its own.
  for (const auto& l : test_dump::fx().log.lines) ADD_FAILURE() << "unexpected log line: " << l;
  // Reached even when a case fails, because the checks above don't end the test.
  std::filesystem::remove(png);
}

TEST(Pseudo, SvgImagesFailLikeAnyImageThatCannotLoad) {
  // The image cache holds bitmaps only: an SVG file in generated content is
  // an image that does not load, reported once, and what falls back from it
  // shows.
  const std::filesystem::path svg = std::filesystem::temp_directory_path() / "zelvar-pseudo-test.svg";
  // The temporary stream closes the file at the end of the statement, so the image is complete on
  // disk when the first document asks for it.
  std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5'/></svg>";
  const std::string url = "url(file://" + svg.string() + ")";
  // The four sheets put the same file in the four places an image can come from here: a fall-back
  // chain, a content list, an element's own content and a list style.
  const std::string fallback_css = "p::before { content: zelvar-fallback(" + url + "), 'alt' }";
  const std::string list_css = "p::before { content: " + url + " 'x' }";
  const std::string holder_css = "div { content: " + url + " }";
  const std::string marker_css = "li { list-style: upper-roman " + url + " inside }";
  // What remains depends on where the image stood. The chain goes on to 'alt' and the list keeps
  // its 'x', but the div ends up with no child at all: its content was replaced by the image, so
  // "b" does not come back. The second case uses the image for two paragraphs, which matters for
  // the count of warnings below.
  const test_dump::html_case cases[] = {
      {"a fall-back chain goes on to its text", "<p>b</p>", fallback_css.c_str(),
       "para p\n  span ::before\n    \"alt\"\n  \"b\"\n"},
      {"in a content list the image gives nothing, twice", "<p>b</p><p>c</p>", list_css.c_str(),
       "para p\n  span ::before\n    \"x\"\n  \"b\"\npara p\n  span ::before\n    \"x\"\n  \"c\"\n"},
      {"an element whose content is the image is empty", "<div>b</div>", holder_css.c_str(), "blocks div\n"},
      {"a marker image falls back to the type", "<ul><li>a</li></ul>", marker_css.c_str(),
       "blocks ul counter-reset\n  list_item li\n    marker inside\n    para anon\n      span ::marker\n        \"I.\"\n"
       "      \"a\"\n"},
  };
  test_dump::fx().log.count("");  // what earlier tests logged, set aside
  test_dump::fx().log.lines.clear();
  // Each case is a document of its own, so this runs four conversions against the log emptied just
  // before.
  test_dump::expect_cases(cases);
  // Named, said to be not built yet, and once per document however often
  // the document uses it.
  EXPECT_EQ(test_dump::fx().log.count("|wrn|"), 4);
  // Four documents give four messages, and the one with two uses adds a single one. As the count
  // of all warnings is four as well, there are none of any other kind.
  EXPECT_EQ(test_dump::fx().log.count("zelvar-pseudo-test.svg|could not load SVG image: SVG images need styling and "
                                      "SVG, not built yet"),
            4);
  std::filesystem::remove(svg);
}

}  // namespace
}  // namespace zelvar::prepack::generated
