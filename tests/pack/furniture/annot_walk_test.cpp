/*
 * Runs the walk that turns a page's placed boxes into links, tooltips, user annotations,
 * destinations, anchors and string values, and checks what it gathers. Tests build small box trees
 * by hand, without layout, and mostly pass them to the run method of a fixture that supplies
 * loader, page number and identities. A result has two halves: annots for the page just walked,
 * and values, which a test can hand to the next run to play several pages in turn.
 */
#include "pack/furniture/annot_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/abort.h"
#include "css/style/style.h"
#include "fixture.h"
#include "support/kept_log.h"
#include "../paginator/small_doc.h"

namespace zelvar::pack::page_stuff {
namespace {

using zelvar::util::pos;
using zelvar::util::size;

// A box with this style is a link of its own. The link lives in a shared, const property group, so
// a changed copy of the group replaces the old one.
const css::style::style_ptr linked = test::styled([](css::style::style& s) {
  auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
  g->mi_link = css::link_props::link_url{resource::locator::parse_absolute("https://example.org/")};
  s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
});

// Lets f edit a copy of the misc_uninh_props group and puts the copy in the new style. The edit
// starts from the values already in the style, so calls can be stacked: clip_rect adds a clip to
// linked and keeps the link.
css::style::style_ptr with_uninh(const css::style::style_ptr& from,
                                 const std::function<void(css::style::misc_uninh_props&)>& f) {
  return test::styled(
      [&](css::style::style& s) {
        auto u = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
        f(*u);
        s.misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
      },
      from);
}

// A linked box clipping to 10 points in from each side.
css::style::style_ptr clip_rect(bool absolute) {
  // As in CSS, the offsets count from the box's top and left edges. On a 100-point box the clip
  // therefore runs from 10 to 90 and is 80 points wide.
  auto s = with_uninh(linked, [](css::style::misc_uninh_props& u) {
    u.mu_clip = css::box::clip_rect{css::box::offset_length{10}, css::box::offset_length{90},
                                    css::box::offset_length{90}, css::box::offset_length{10}};
  });
  // CSS applies clip to absolutely positioned boxes alone. The box in flow still carries the
  // property, so the two variants differ in position and nothing else.
  if (!absolute) return s;
  return test::styled([](css::style::style& t) { t.position = css::box::position_absolute{}; }, s);
}

// Places a box by hand. y is the top edge and grows up the page, so a box further down has a
// smaller y. Content of kind with_abs is not stored: the box then keeps what test::styled_box gave
// it.
pack::box box_at(css::style::style_ptr s, double x, double y, double w, double h, pack::box_content content = {}) {
  pack::box b = test::styled_box(std::move(s), x, y, w, h);
  if (!std::holds_alternative<box_content_alt::with_abs>(content)) b.box_content = std::move(content);
  return b;
}
// An empty list still counts as content of the boxes kind, so box_at stores it.
pack::box_content children(std::vector<pack::box> kids) { return box_content_alt::boxes{boxes(std::move(kids))}; }

// The surroundings of a walk, kept between runs. Runs on one object share its identities; page may
// be reassigned between them to move on to another page.
struct walk {
  // Must stay ahead of loader, whose initializer reads log.handle: members are initialized in the
  // order of their declaration.
  zelvar::test::kept_log log;
  std::shared_ptr<const resource::loader::loader> loader =
      std::make_shared<const resource::loader::loader>(zelvar::test::make_loader(log.handle));
  update_page_stuff_info info;
  prepack::targets::page_num page{3, 3, {{"page", 3}}};
  walk() {
    info.loader = held<resource::loader::loader>(loader);
    info.identities = cell<links::identities>(std::make_shared<links::identities>());
  }

  // Walks the list as page body content. values is what earlier pages recorded and defaults to
  // nothing; to continue on a next page, pass the values of the previous result.
  walk_result run(const std::vector<pack::box>& list, walk_values values = {}) {
    return boxes_annots(info, page, nullptr, std::nullopt, std::nullopt,
                        links::link_anchor_location::link_anchor_page_body, list, std::move(values));
  }
};

// The annotations are a variant, and lists are just one of its kinds. Any other kind reads as no
// links, so callers check the size before they index.
std::vector<link0> links_of(const walk_result& r) {
  if (const auto* l = std::get_if<annots::annot_lists>(&r.annots)) return l->acc_links;
  return {};
}

TEST(AnnotationWalk, ClipsCutLinksWhereTheyApply) {
  walk w;
  struct clip_case {
    const char* what;
    css::style::style_ptr style;
    double left, width;
  };
  // The styles differ in position alone. The uncut link is as wide as its box, 0 to 100; the cut
  // one starts at 10 and is 90 - 10 = 80 wide.
  const clip_case cases[] = {
      {"clip on a box in flow clips nothing", clip_rect(false), 0, 100},
      {"clip on an absolutely positioned box cuts its own link", clip_rect(true), 10, 80},
  };
  for (const auto& c : cases) {
    const auto links = links_of(w.run({box_at(c.style, 0, 100, 100, 100, children({}))}));
    ASSERT_EQ(links.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(links[0].link0_pos.x, c.left) << c.what;
    EXPECT_DOUBLE_EQ(links[0].link0_size.w, c.width) << c.what;
  }

  // Overflow hidden cuts the content's links to the padding box, never the
  // box's own link.
  const auto hidden = with_uninh(test::styled([](css::style::style&) {}), [](css::style::misc_uninh_props& u) {
    // Built on a style without a link, so the single link expected below can come from the content
    // alone.
    u.mu_overflow = css::box::overflow::hidden;
  });
  // The inner link covers x from 50 to 150 and the outer box ends at 100, which leaves 50 points
  // of it, still starting at 50.
  const auto links =
      links_of(w.run({box_at(hidden, 0, 100, 100, 100, children({box_at(linked, 50, 90, 100, 20, children({}))}))}));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_DOUBLE_EQ(links[0].link0_pos.x, 50);
  EXPECT_DOUBLE_EQ(links[0].link0_size.w, 50);
}

TEST(AnnotationWalk, TransformsAndTurnedContentComposeInward) {
  walk w;
  // A box shifted 20 to the right by its transform carries its content's
  // link along.
  const auto moved = with_uninh(test::styled([](css::style::style&) {}), [](css::style::misc_uninh_props& u) {
    u.mu_transform = css::box::function_list<css::box::transform_function>{
        {css::box::transform_translate{css::box::translation_length{20}, css::box::translation_length{0}}}};
  });
  // The link's own box lies at x 0 and has no transform; the 20 in the result comes from its
  // parent.
  const auto links = links_of(w.run({box_at(moved, 0, 100, 100, 100, children({box_at(linked, 0, 100, 10, 10, children({}))}))}));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_DOUBLE_EQ(links[0].link0_pos.x, 20);
  // A plain shift leaves the link an upright rectangle, so no separate quadrilateral is given.
  EXPECT_FALSE(links[0].link0_quad_ccw);
}

TEST(AnnotationWalk, TargetsDestinationsAndBookmarksByPage) {
  walk w;
  const auto doc = test::small_doc();
  const auto div = dom::new_element(doc, xml::element{xmlname::xmlname_html_div, {{xmlname::xmlname_id, "main"}}, {}});
  dom::append_child(dom::document_element(doc), div);
  const auto dest = with_uninh(test::styled([](css::style::style&) {}), [](css::style::misc_uninh_props& u) {
    u.mu_zelvar_pdf_destination = css::dest_props::dest::string{"here"};
  });
  // Each fragment has the same div as its origin and the same destination name; just the fragment
  // type and the height on the page vary.
  const auto fragment = [&](prepack::element_type type, double y) {
    pack::box b = box_at(dest, 0, y, 100, 10, children({}));
    b.box_element_origin = shared<prepack::element_origin>(prepack::origin_of_element(div));
    b.box_type = type;
    return b;
  };
  // The element's first fragment on page 3, its rest on page 4 (two
  // pieces there): newest first, each page's before those of earlier pages.
  walk_result first = w.run({fragment(prepack::element_type_alt::original{}, 500)});
  // Changing the page and passing on first.values makes the second run act as the following page
  // of the same document.
  w.page = {4, 4, {{"page", 4}}};
  walk_result second = w.run({fragment(prepack::element_type_alt::original_frag{}, 700),
                              fragment(prepack::element_type_alt::original_frag{}, 800)},
                             first.values);
  ASSERT_EQ(second.values.destinations.size(), 3u);
  // New entries go in front. Page 4 is walked at 700 and then at 800, so 800 leads, and the entry
  // from page 3 comes last.
  EXPECT_EQ(second.values.destinations[0], (named_destination{"here", {4, pos{0, 800}}}));
  EXPECT_EQ(second.values.destinations[1], (named_destination{"here", {4, pos{0, 700}}}));
  EXPECT_EQ(second.values.destinations[2], (named_destination{"here", {3, pos{0, 500}}}));
  // Destinations keep one entry per fragment, but the three fragments share one id and so make one
  // target.
  ASSERT_EQ(second.values.targets.tpn.size(), 1u);
  const auto& target = second.values.targets.tpn.begin()->second;
  EXPECT_EQ(target.page_num.pdf_page_num, 3) << "an anchor keeps its first page";
  EXPECT_DOUBLE_EQ(target.y_pos, 500);

  // A repeated fragment records no anchor.
  walk fresh;
  // This run starts from empty values, so an anchor recorded for the repeated fragment would be
  // the one entry in tpn.
  EXPECT_TRUE(fresh.run({fragment(prepack::element_type_alt::repeating{}, 500)}).values.targets.tpn.empty());
}

// Anchors of two documents met on one page, one after the other and back,
// are named by their own documents.
TEST(AnnotationWalk, AnchorsKeepTheirOwnDocumentsAcrossOneWalk) {
  walk w;
  // Both documents have the same bare html root; the locator made from the path is what tells them
  // apart.
  const auto doc_at = [](const char* path) {
    auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
        path, resource::locator::path_or_url::path_or_url, std::nullopt,
        resource::locator::locator_origin::command_line_origin));
    xml::document src{loc, std::nullopt, std::nullopt, {}, {}, xml::element{xmlname::xmlname_html_html, {}, {}}};
    return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                             src);
  };
  const auto a = doc_at("/d/a.html"), b = doc_at("/d/b.html");
  // Adds a div with the given id to the document and returns a box that has this div as its
  // origin.
  const auto anchor = [&](const dom::document_ref& doc, const char* id, double y) {
    const auto e = dom::new_element(doc, xml::element{xmlname::xmlname_html_div, {{xmlname::xmlname_id, id}}, {}});
    dom::append_child(dom::document_element(doc), e);
    pack::box box = box_at(test::styled([](css::style::style&) {}), 0, y, 100, 10, children({}));
    box.box_element_origin = shared<prepack::element_origin>(prepack::origin_of_element(e));
    return box;
  };
  // Going from a to b and back shows whether the document name follows each anchor. The id "one"
  // occurs in both documents, so an id alone would not separate the two targets.
  const walk_result r = w.run({anchor(a, "one", 900), anchor(b, "one", 800), anchor(a, "two", 700)});
  // Collecting into a map makes the comparison independent of the order in which tpn holds its
  // names.
  std::map<std::string, double> found;  // document name and id, to y
  for (const auto& [name, target] : r.values.targets.tpn) {
    const auto* el = std::get_if<prepack::targets::target_element>(&name);
    // get_if gives null for another kind of name; the assertion ends the test before the pointer
    // is read.
    ASSERT_TRUE(el);
    const auto* path = std::get_if<prepack::targets::target_docname_canon_path>(&el->doc);
    ASSERT_TRUE(path);
    found[path->path + "#" + el->id] = target.y_pos;
  }
  EXPECT_EQ(found, (std::map<std::string, double>{{"/d/a.html#one", 900}, {"/d/b.html#one", 800},
                                                 {"/d/a.html#two", 700}}));
}

TEST(AnnotationWalk, StringsRecordTheFirstValueUnlessSetAgain) {
  walk w;
  const auto doc = test::small_doc();
  const auto text = [](const char* t) { return prepack::text_things{prepack::text_thing_alt::text{textbuf::from_string(t)}}; };
  // Every element carries a text for "chapter". The entry in mu_string_set just marks the element
  // as one that sets the name; its own content stays empty, since the recorded text comes from
  // text_values.
  const auto element = [&](const char* value, bool sets_it) {
    prepack::element_stuff st;
    st.element_info = prepack::element_info_alt::element{{dom::new_element(doc, xml::element{xmlname::xmlname_html_p, {}, {}})}};
    st.text_values = prepack::set_strings().set_front("chapter", text(value));
    const auto s = with_uninh(test::styled([](css::style::style&) {}), [&](css::style::misc_uninh_props& u) {
      if (sets_it) u.mu_string_set = {{"chapter", {}}};
    });
    pack::box b = box_at(s, 0, 100, 10, 10, children({}));
    b.box_element_origin =
        shared<prepack::element_origin>(prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)});
    return b;
  };
  // A value inherited from an element that does not set it is recorded only
  // while the page has none; one that sets it always is.
  const auto r = w.run({element("one", false), element("two", false), element("three", true)});
  // "one" is recorded because the table is empty, "two" is passed over because chapter has a value
  // by then, and "three" goes in front of "one" because its element sets the string.
  ASSERT_EQ(r.values.curr_tvalues.size(), 1u);
  EXPECT_EQ(r.values.curr_tvalues[0].second, (std::vector<prepack::text_things>{text("three"), text("one")}));

  // Here the name is known from an earlier page and the current page's table is empty. The
  // inherited value must not be recorded, so the table stays empty.
  walk_values carried;
  carried.prev_tvalues = prepack::carried_tvalues::from_list({{"chapter", text("before")}});
  EXPECT_TRUE(w.run({element("one", false)}, carried).values.curr_tvalues.empty())
      << "the previous page's value stands";
}

// Recording puts a name's new value in front of its list and the name in
// front of the table. Tables of a few names are searched in place and
// longer ones by an index: both give what recording in place would, with
// names recorded again after the table outgrew its first few.
TEST(AnnotationWalk, StringTablesOfFewAndManyNamesRecordAsInPlace) {
  const auto doc = test::small_doc();
  const auto text = [](const std::string& t) {
    return prepack::text_things{prepack::text_thing_alt::text{textbuf::from_string(t)}};
  };
  // Unlike the elements of the previous test, these all set their string, so each box adds a value
  // whatever the table already holds.
  const auto element = [&](const std::string& name, const std::string& value) {
    prepack::element_stuff st;
    st.element_info = prepack::element_info_alt::element{{dom::new_element(doc, xml::element{xmlname::xmlname_html_p, {}, {}})}};
    st.text_values = prepack::set_strings().set_front(name, text(value));
    const auto s = with_uninh(test::styled([](css::style::style&) {}),
                              [&](css::style::misc_uninh_props& u) { u.mu_string_set = {{name, {}}}; });
    pack::box b = box_at(s, 0, 100, 10, 10, children({}));
    b.box_element_origin =
        shared<prepack::element_origin>(prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)});
    return b;
  };
  struct case_ {
    int names_before;  // the table the page starts with: s0, s1, ...
    std::vector<int> recorded;  // names set in order, s<i>
  };
  // In the first case s0 gets v0, s1 gets v1 and s0 gets v2. The table must then read s0 with v2,
  // v0, followed by s1 with v1. The longer cases return to names recorded both before and after
  // the table grew.
  const std::vector<case_> cases{
      {0, {0, 1, 0}},
      {3, {1, 4, 1, 2}},
      {12, {11, 3, 12, 3}},
      {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 10, 8, 12, 0}},
      {12, {13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 2, 7, 9, 13}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    walk w;
    walk_values start;
    // A plain list that does the same recordings by linear search and serves as the expected
    // result.
    prepack::page_tvalues model;
    for (int i = 0; i < cases[c].names_before; ++i)
      model.push_back({"s" + std::to_string(i), {text("old" + std::to_string(i))}});
    // Copied before the loop below changes the model, so the walk starts from the same old values.
    start.curr_tvalues = model;
    std::vector<pack::box> boxes;
    for (std::size_t k = 0; k < cases[c].recorded.size(); ++k) {
      const std::string name = "s" + std::to_string(cases[c].recorded[k]);
      // The value is numbered by step, so two recordings of one name stay distinguishable and a
      // lost or swapped one shows.
      const std::string value = "v" + std::to_string(k);
      boxes.push_back(element(name, value));
      // In place: the value in front of its name's list, the name in front.
      auto it = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == name; });
      // The new list takes over the old values before the entry is erased, because erasing
      // destroys them and invalidates the iterator.
      std::vector<prepack::text_things> list{text(value)};
      if (it != model.end()) {
        list.insert(list.end(), it->second.begin(), it->second.end());
        model.erase(it);
      }
      model.insert(model.begin(), {name, std::move(list)});
    }
    // Compares the order of the names as well as the order of the values under each name.
    EXPECT_EQ(w.run(boxes, start).values.curr_tvalues, model) << "case " << c;
  }
}

TEST(AnnotationWalk, MarginBoxesAnchorInTheMargin) {
  walk w;
  static_::margin_box m;
  m.margin_box_style = style_ref(test::styled([](css::style::style&) {}));
  m.margin_content = box_at(linked, 10, 790, 50, 12, children({}));
  // This box has a style but no content, and it must add no link.
  static_::margin_box empty;
  // Copies the style while m still holds it; m is moved away in the call below.
  empty.margin_box_style = m.margin_box_style;
  const auto r =
      margin_boxes_annots(w.info, w.page, nullptr,
                          {static_::packed_margin_box(std::move(m)), static_::packed_margin_box(std::move(empty))}, {});
  const auto links = links_of(r);
  ASSERT_EQ(links.size(), 1u);
  // The location comes from margin_boxes_annots itself, while run passes the page body location
  // for its boxes.
  EXPECT_EQ(links[0].link0_anchor_location, links::link_anchor_location::link_anchor_margin_box);
}

// A field is laid out in the walk's fonts: a walk without them, or a
// placeholder without its control, is a program error, not a crash.
TEST(AnnotationWalk, RequestedFormFieldsNeedTheirControlAndFonts) {
  walk w;
  const auto doc = test::small_doc();
  prepack::element_stuff st;
  st.element_info =
      prepack::element_info_alt::element{{dom::new_element(doc, xml::element{xmlname::xmlname_html_input, {}, {}})}};
  // Asks for a form field to be generated for this element, while the box holds no more than the
  // placeholder for it.
  st.extras.edit().form_control = prepack::maybe_form_control_alt::do_generate_form_control{};
  pack::box b = box_at(test::styled([](css::style::style&) {}), 0, 100, 10, 10,
                       box_content_alt::form_control_placeholder{});
  b.box_element_origin =
      shared<prepack::element_origin>(prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)});
  // The cast to void discards the result, as only the exception matters here.
  EXPECT_THROW((void)w.run({b}), abort::program_error);
  EXPECT_THROW((void)svg_link(links::link_anchor_location::link_anchor_page_body, {}, matrix::identity()),
               abort::program_error);
}

// A box whose element carries a tooltip of the given text.
pack::box with_tooltip(pack::box b, const std::string& text) {
  // Builds new element data that holds the tooltip and nothing else, so an origin the box already
  // had is replaced.
  prepack::element_stuff st;
  st.extras.edit().tooltip = prepack::text_things{prepack::text_thing_alt::text{textbuf::from_string(text)}};
  b.box_element_origin =
      shared<prepack::element_origin>(prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)});
  return b;
}

TEST(AnnotationWalk, TooltipHolesOfALargeTableStayBounded) {
  walk w;
  const auto plain = test::styled([](css::style::style&) {});
  // 100 x 100 cells of 5 x 5 points, each with its own tooltip, in a table
  // with a tooltip of its own.
  std::vector<rowbox> rows;
  for (int r = 0; r < 100; ++r) {
    std::vector<tablecellbox> cells;
    for (int c = 0; c < 100; ++c) {
      tablecellbox cell;
      // Column c starts at x = 5c and row r at y = 600 - 5r, so the cells touch without
      // overlapping and together cover 500 by 500 points.
      cell.tablecell_content = with_tooltip(box_at(plain, 5.0 * c, 600 - 5.0 * r, 5, 5, children({})), "cell");
      cells.push_back(std::move(cell));
    }
    rows.push_back({box_at(plain, 0, 600 - 5.0 * r, 500, 5, box_content_alt::table_row{tablecellboxes(std::move(cells))}), 0});
  }
  tablebox grid;
  grid.tbody = rowboxes(std::move(rows));
  // The table measures 510 points each way against 500 covered by cells, so a 10-point strip stays
  // free at the right and another at the bottom.
  const pack::box table = with_tooltip(box_at(plain, 0, 600, 510, 510, box_content_alt::table{shared<tablebox>(grid)}), "table");
  // steady_clock never runs backwards, so a change of the system time cannot disturb the
  // measurement.
  const auto start = std::chrono::steady_clock::now();
  const walk_result r = w.run({table});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto* lists = std::get_if<annots::annot_lists>(&r.annots);
  ASSERT_TRUE(lists);
  // 100 times 100 cells and the table itself make 10001 tooltips.
  ASSERT_EQ(lists->acc_tooltips.size(), 10001u);
  // The table's own tooltip keeps the strips the cells leave free, in one
  // piece per band of rows, however many holes were cut.
  const auto& own = lists->acc_tooltips.front().first;
  // Establishes that the front entry is the table's tooltip before its pieces are counted.
  EXPECT_EQ(own.tooltip0_text_things, (prepack::text_things{prepack::text_thing_alt::text{textbuf::from_string("table")}}));
  // 200 allows two pieces for each of the 100 rows, far below one for each of the 10000 cells.
  EXPECT_LE(own.tooltip0_hover_rect_pieces.size(), 200u);
  std::printf("tooltip holes of a 100 x 100 table: %.3f s, %zu pieces\n", seconds,
              own.tooltip0_hover_rect_pieces.size());
  EXPECT_LT(seconds, 10.0);
}

TEST(AnnotationWalk, UserAnnotationsByKindAndFragment) {
  const auto doc = test::small_doc();
  // Makes a 40 by 20 box at height 500 whose element asks for a user annotation of the given type.
  // Each call creates its own paragraph element, so no two boxes are fragments of the same
  // element.
  const auto annotated = [&](user_annot::user_annot_type type, prepack::element_type fragment, bool rotated,
                             double x = 10, pack::box_content content = children({})) {
    prepack::element_stuff st;
    st.element_info = prepack::element_info_alt::element{{dom::new_element(doc, xml::element{xmlname::xmlname_html_p, {}, {}})}};
    user_annot::user_annot_spec spec;
    spec.user_annot_type = type;
    st.extras.edit().user_annot = prepack::opaque<user_annot::user_annot_spec>::make(std::make_shared<const user_annot::user_annot_spec>(spec));
    pack::box b = box_at(test::styled([](css::style::style&) {}), x, 500, 40, 20, std::move(content));
    b.box_element_origin =
        shared<prepack::element_origin>(prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(st)});
    b.box_type = fragment;
    b.rotate_content = rotated;
    return b;
  };
  // The two kinds differ in how they treat fragments: a note belongs to the first one alone, a
  // mark to each of them.
  const user_annot::user_annot_type note = user_annot::type_alt::user_annot_text{};
  const user_annot::user_annot_type mark = user_annot::type_alt::user_annot_text_markup{};
  struct annot_case {
    const char* what;
    user_annot::user_annot_type type;
    prepack::element_type fragment;
    bool rotated;
    // No value means that the box must not produce an annotation.
    std::optional<user_annot::user_annot_box> made;
  };
  // The turned box has its top at 500 and a height of 20, so its bottom is at 480. Its annotation
  // is placed at that height, and the size 40 by 20 becomes 20 by 40.
  const annot_case cases[] = {
      {"a note on the first fragment", note, prepack::element_type_alt::original{}, false,
       user_annot::user_annot_box{{10, 500}, {40, 20}}},
      {"no note on a later fragment", note, prepack::element_type_alt::remaining{}, false, std::nullopt},
      {"a mark on every fragment", mark, prepack::element_type_alt::remaining{}, false,
       user_annot::user_annot_box{{10, 500}, {40, 20}}},
      {"a turned box swaps its size", mark, prepack::element_type_alt::original{}, true,
       user_annot::user_annot_box{{10, 480}, {20, 40}}},
  };
  for (const auto& c : cases) {
    // A new walk for each case keeps identities from one case out of the next.
    walk w;
    const walk_result r = w.run({annotated(c.type, c.fragment, c.rotated)});
    const auto* lists = std::get_if<annots::annot_lists>(&r.annots);
    if (!c.made) {
      // Both outcomes count as none: a result of another kind than lists, or lists without user
      // annotations.
      EXPECT_TRUE(!lists || lists->acc_user_annots.empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(lists) << c.what;
    ASSERT_EQ(lists->acc_user_annots.size(), 1u) << c.what;
    EXPECT_EQ(lists->acc_user_annots[0].user_annot_box, *c.made) << c.what;
  }
  // Siblings' notes in their order, and a box's own before its content's.
  {
    const prepack::element_type first = prepack::element_type_alt::original{};
    walk w;
    // The x values 10, 100 and 200 identify the three notes; the one at 200 lies inside the box at
    // 100.
    const walk_result r = w.run({annotated(note, first, false, 10),
                                 annotated(note, first, false, 100, children({annotated(note, first, false, 200)}))});
    const auto* lists = std::get_if<annots::annot_lists>(&r.annots);
    ASSERT_TRUE(lists);
    ASSERT_EQ(lists->acc_user_annots.size(), 3u);
    EXPECT_EQ(lists->acc_user_annots[0].user_annot_box.pos.x, 10);
    EXPECT_EQ(lists->acc_user_annots[1].user_annot_box.pos.x, 100);
    EXPECT_EQ(lists->acc_user_annots[2].user_annot_box.pos.x, 200);
  }
  walk off;
  off.info.make_user_annots = maybe_make_user_annots::do_not_make_user_annots;
  // With user annotations switched off the result must be of the empty kind, not lists that happen
  // to have no entries. The box is one that yields a note in the table above.
  EXPECT_TRUE(std::holds_alternative<annots::empty_accum_annots>(
      off.run({annotated(note, prepack::element_type_alt::original{}, false)}).annots));
}

}  // namespace
}  // namespace zelvar::pack::page_stuff
