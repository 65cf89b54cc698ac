/*
 * Builds small documents from xml values and checks how the DOM reads, changes, copies and
 * releases them. The helpers el, tx and cm make the source tree, make_doc turns it into a
 * document, and by_id fetches the nodes that a case works on. A change shows in three pieces of
 * state on the document: a mutation count, a changed flag and an id cache that a lookup fills.
 * Because lookups touch that cache, their place before or after a change matters. After structural
 * changes expect_links_consistent compares the sibling and parent links with the list of children.
 */
#include "xml/dom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "base/abort.h"
#include "resource/locator.h"

using namespace zelvar;
using namespace zelvar::xmlname;
using zelvar::abort::program_error;

namespace {

// Returns the general xml::xml, so calls can nest as children of each other. Where an element
// itself is required, as for the root of a document, callers take it out with std::get.
xml::xml el(zelvar::xmlname::xmlname name, xml::attributes attrs = {}, std::vector<xml::xml> children = {}) {
  return xml::element{name, std::move(attrs), std::move(children)};
}
xml::xml tx(std::string s) { return xml::text{std::move(s)}; }
xml::xml cm(std::string s) { return xml::comment{std::move(s)}; }

const char* const doc_url = "http://example.org/docs/a/index.html";

dom::locator_ref loc(std::string_view text) {
  return std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute(text));
}

// An empty handle prints as "(none)", so a comparison reports it instead of dereferencing it.
std::string url_of(const dom::locator_ref& l) { return l ? resource::locator::url_string(*l) : "(none)"; }

// The source is passed by name and not moved, so this takes the copying route of new_document. The
// one processing instruction is there for the tests that check whether instructions are carried
// over.
dom::document_ref make_doc(const xml::element& root, dom::locator_ref url = loc(doc_url)) {
  xml::document src{std::move(url), std::nullopt, std::nullopt, {{"pi", "data"}}, {}, root};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(), nullptr,
                           src);
}

// <html><body id=b><p id=p1 class=c>a<!--x-->b<b>c</b></p><a name=n1>t</a><div xml:id=x1/></body></html>
xml::element sample_root() {
  // Cases lean on the details: p1 has text, comment, text and element as children in that order,
  // the a is known by its name attribute alone, and the div has an xml:id and no children.
  return std::get<xml::element>(el(
      xmlname_html_html, {},
      {el(xmlname_html_body, {{xmlname_id, "b"}},
          {el(xmlname_html_p, {{xmlname_id, "p1"}, {xmlname_class, "c"}},
              {tx("a"), cm("x"), tx("b"), el(xmlname_html_b, {}, {tx("c")})}),
           el(xmlname_html_a, {{xmlname_name, "n1"}}, {tx("t")}), el(xmlname_html_div, {{xmlname_xml_id, "x1"}})})}));
}

// Throws when the id is missing, which fails the test at once instead of handing an empty handle
// on. The lookup also builds the id cache if there is none.
dom::element_ref by_id(const dom::document_ref& d, const char* id) {
  auto e = dom::get_element_by_id(d, id);
  if (!e) throw std::runtime_error(std::string("no element with id ") + id);
  return e;
}

// Checks the link invariants of every parent below `p` (recursively).
void expect_links_consistent(const dom::parent_node& p) {
  // Recursion goes one call deeper for each level of the tree, so this suits the chain of 2000
  // levels below but is not used on the one of 200000.
  auto kids = dom::parent_children(p);
  // The empty alternative stands for "no sibling". The first child must report it, and for a
  // parent without children it is also what last_child_of_parent must return.
  dom::sibling_node prev = std::monostate{};
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const auto& c = kids[i];
    EXPECT_EQ(dom::child_previous_sibling(c), prev);
    EXPECT_EQ(dom::maybe_parent_to_parent(dom::child_parent(c)), p);
    // A child and a sibling are different variants, so the handle is unwrapped and wrapped again
    // to be comparable on the next round.
    prev = std::visit([](const auto& h) -> dom::sibling_node { return h; }, c);
    if (auto* e = std::get_if<dom::element_ref>(&c)) expect_links_consistent(*e);
  }
  EXPECT_EQ(dom::last_child_of_parent(p), prev);
  if (!kids.empty()) {
    EXPECT_EQ(dom::child_next_sibling(kids.back()), dom::sibling_node{});
  }
}

TEST(dom_build, new_document_builds_the_tree_and_starts_clean) {
  auto root = sample_root();
  auto d = make_doc(root);
  EXPECT_FALSE(dom::is_changed(d));
  EXPECT_EQ(dom::mutation_count(d), 0);
  // Building a document does not fill the cache; the first lookup by id does.
  EXPECT_FALSE(dom::id_cache(d));
  EXPECT_EQ(url_of(dom::document_url(d)), doc_url);
  // Until a base is set, the document's URL serves as its base.
  EXPECT_EQ(dom::document_base(d), dom::document_url(d));
  EXPECT_EQ(dom::document_pis(d), (std::vector<xml::pi>{{"pi", "data"}}));
  EXPECT_TRUE(dom::is_html_document(d));
  auto html = dom::document_element(d);
  // The flag chooses between the whole subtree and the element alone. The shallow form below keeps
  // the name and attributes and leaves the children empty.
  EXPECT_EQ(dom::element_to_xml(true, html), root);
  EXPECT_EQ(dom::element_to_xml(false, html), (xml::element{xmlname_html_html, {}, {}}));
  expect_links_consistent(d);
  EXPECT_EQ(dom::document_children(d).size(), 1u);
}

TEST(dom_build, a_consumed_source_gives_the_same_document) {
  // Long strings (beyond any small-string room) show that text and
  // attribute values move over whole, and a deep chain that each released
  // list of children is already built.
  const std::string long_text(200, 't');
  const std::string long_value(100, 'v');
  xml::element deep{xmlname_html_span, {}, {tx("leaf")}};
  // Wraps the leaf 2000 times. Moving the inner element keeps each round from copying the whole
  // chain built so far.
  for (int i = 0; i < 2000; ++i) deep = xml::element{xmlname_html_span, {}, {xml::xml{std::move(deep)}}};
  // Kept apart from src, because both results are compared with it after src has been given away.
  // The empty text and the empty comment must survive as nodes of their own.
  const xml::element root = std::get<xml::element>(
      el(xmlname_html_html, {{xmlname_lang, long_value}},
         {cm(long_text), el(xmlname_html_body, {{xmlname_id, "b"}, {xmlname_class, long_value}},
                            {tx(long_text), xml::xml{deep}, tx(""), el(xmlname_html_canvas), cm("")})}));
  xml::document src{loc(doc_url), std::nullopt, std::nullopt, {{"pi", "data"}}, {}, root};
  // The copying call has to come first: after the move below, src no longer holds its tree.
  const auto copied = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml,
                                        dom::default_doc_style_info(), nullptr, src);
  const auto consumed = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml,
                                          dom::default_doc_style_info(), nullptr, std::move(src));
  EXPECT_EQ(dom::element_to_xml(true, dom::document_element(consumed)), root);
  EXPECT_EQ(dom::element_to_xml(true, dom::document_element(copied)), root);
  EXPECT_EQ(dom::document_pis(consumed), (std::vector<xml::pi>{{"pi", "data"}}));
  EXPECT_EQ(url_of(dom::document_url(consumed)), doc_url);
  EXPECT_FALSE(dom::is_changed(consumed));
  // Index 0 is the plain alternative and 1 the canvas one. The canvas is the last element of the
  // body although a comment follows it, as element lookups pass over comments.
  EXPECT_EQ(dom::special_element_data(by_id(consumed, "b")).index(), 0u);
  EXPECT_EQ(dom::special_element_data(dom::last_element_child(by_id(consumed, "b"))).index(), 1u);
  expect_links_consistent(consumed);
}

TEST(dom_build, special_element_data_follows_the_name) {
  auto d = make_doc(xml::element{xmlname_html_html, {}, {}});
  // Makes a detached element of the given name and returns which alternative its special data
  // holds: 0 none, 1 canvas, 2 script.
  auto special_of = [&](zelvar::xmlname::xmlname n) {
    return dom::special_element_data(dom::new_element(d, xml::element{n, {}, {}})).index();
  };
  EXPECT_EQ(special_of(xmlname_html_canvas), 1u);
  EXPECT_EQ(special_of(xmlname_html_script), 2u);
  EXPECT_EQ(special_of(xmlname_svg_script), 2u);
  // The namespace is part of the test: script counts in HTML and SVG, but the same local name
  // without a namespace does not.
  EXPECT_EQ(special_of(make_name("script")), 0u);
  EXPECT_EQ(special_of(xmlname_svg_a), 0u);
}

// ---------------------------------------------------------------------------
// Bookkeeping: each case starts from a fresh sample document whose id cache
// has been built and whose changed flag is clear.

struct bookkeeping_case {
  const char* what;
  std::function<void(const dom::document_ref&)> act;
  // The exact count after the action, from a start of 0. In the table a class change counts 1, and
  // so does linking or unlinking one element; changes to ids, other attributes and text data count
  // 0 even where they set the changed flag.
  std::int64_t mutations;
  bool changed;
  // Whether the cache outlives the action. It is dropped when an id, an xml:id or the name of an
  // HTML a is touched, when an element carrying one is linked or unlinked, and when the children
  // of n1 are removed or replaced.
  bool cache_kept;
};

// The attribute belongs to the document but has no owner element yet; set_attribute_node gives it
// one.
dom::attribute_ref attr(const dom::document_ref& d, zelvar::xmlname::xmlname n, const char* v) {
  return dom::make_dom_attribute(d, nullptr, n, v);
}

// Moving p1 counts 2, one for leaving the body and one for joining the root. Changes to comments
// and to detached nodes leave no trace, except that attribute_changed sets the flag even for a
// detached element. Filling the empty x1 through set_children records nothing, while replacing the
// text of n1 counts 1, just as remove_all_children does on the same two elements.
const bookkeeping_case bookkeeping_cases[] = {
    {"set class", [](auto& d) { (void)dom::set_attribute_node(by_id(d, "b"), attr(d, xmlname_class, "k")); }, 1, true, true},
    {"set id", [](auto& d) { (void)dom::set_attribute_node(by_id(d, "b"), attr(d, xmlname_id, "k")); }, 0, true, false},
    {"set xml:id", [](auto& d) { (void)dom::set_attribute_node(by_id(d, "b"), attr(d, xmlname_xml_id, "k")); }, 0, true, false},
    {"set name on html a",
     [](auto& d) { (void)dom::set_attribute_node(dom::get_element_by_id(d, "n1"), attr(d, xmlname_name, "k")); }, 0, true, false},
    {"set name on p", [](auto& d) { (void)dom::set_attribute_node(by_id(d, "p1"), attr(d, xmlname_name, "k")); }, 0, true, true},
    {"set other attribute", [](auto& d) { (void)dom::set_attribute_node(by_id(d, "p1"), attr(d, xmlname_title, "k")); }, 0, true, true},
    {"change value of owned id", [](auto& d) { dom::set_attribute_value(dom::get_attribute_node(by_id(d, "p1"), xmlname_id), "q"); }, 0, true, false},
    {"change value of owned class", [](auto& d) { dom::set_attribute_value(dom::get_attribute_node(by_id(d, "p1"), xmlname_class), "q"); }, 1, true, true},
    {"change value of detached attribute", [](auto& d) { dom::set_attribute_value(attr(d, xmlname_id, "z"), "q"); }, 0, false, true},
    {"remove class", [](auto& d) { (void)dom::remove_attribute(by_id(d, "p1"), xmlname_class); }, 1, true, true},
    {"remove id", [](auto& d) { (void)dom::remove_attribute(by_id(d, "p1"), xmlname_id); }, 0, true, false},
    {"remove absent attribute", [](auto& d) { (void)dom::remove_attribute(by_id(d, "p1"), xmlname_title); }, 0, false, true},
    {"append element", [](auto& d) { dom::append_child(by_id(d, "b"), dom::new_element(d, {xmlname_html_i, {}, {}})); }, 1, true, true},
    {"append element with id",
     [](auto& d) { dom::append_child(by_id(d, "b"), dom::new_element(d, {xmlname_html_i, {{xmlname_id, "i"}}, {}})); }, 1, true, false},
    {"append element whose child has an id",
     [](auto& d) {
       // The id sits on a child of the appended element. Only the appended element's own
       // attributes matter for the cache, so it stays, unlike in the row before.
       dom::append_child(by_id(d, "b"), dom::new_element(d, std::get<xml::element>(el(xmlname_html_i, {}, {el(xmlname_html_b, {{xmlname_id, "i"}})}))));
     }, 1, true, true},
    {"append text", [](auto& d) { dom::append_child(by_id(d, "b"), dom::new_text(d, "t")); }, 0, true, true},
    {"append comment", [](auto& d) { dom::append_child(by_id(d, "b"), dom::new_comment(d, "c")); }, 0, false, true},
    {"remove comment",
     [](auto& d) { dom::detach_child(*dom::child_as_node(dom::child_next_sibling(*dom::first_child(by_id(d, "p1"))))); }, 0, false, true},
    {"remove element with id", [](auto& d) { dom::detach_child(by_id(d, "p1")); }, 1, true, false},
    {"move element", [](auto& d) { dom::append_child(dom::document_element(d), by_id(d, "p1")); }, 2, true, false},
    {"insert before", [](auto& d) { dom::insert_before(by_id(d, "p1"), dom::new_element(d, {xmlname_html_i, {}, {}})); }, 1, true, true},
    {"insert before itself", [](auto& d) { dom::insert_before(by_id(d, "p1"), by_id(d, "p1")); }, 0, false, true},
    {"detach a detached node", [](auto& d) { dom::detach_child(dom::new_element(d, {xmlname_html_i, {}, {}})); }, 0, false, true},
    {"remove all children with text only",
     [](auto& d) { dom::remove_all_children(dom::get_element_by_id(d, "n1")); }, 1, true, false},
    {"remove all children of an empty element", [](auto& d) { dom::remove_all_children(by_id(d, "x1")); }, 0, false, true},
    {"set children of an empty element", [](auto& d) { dom::set_children(by_id(d, "x1"), {tx("t"), el(xmlname_html_i)}); }, 0, false, true},
    {"set children of an element with text", [](auto& d) { dom::set_children(dom::get_element_by_id(d, "n1"), {tx("u")}); }, 1, true, false},
    {"set text data", [](auto& d) { dom::set_text_data(std::get<dom::text_ref>(*dom::first_child(by_id(d, "p1"))), "z"); }, 0, true, true},
    {"set comment data",
     [](auto& d) { dom::set_comment_data(std::get<dom::comment_ref>(*dom::child_as_node(dom::child_next_sibling(*dom::first_child(by_id(d, "p1"))))), "z"); }, 0, false, true},
    {"attribute_changed class", [](auto& d) { dom::attribute_changed(by_id(d, "b"), xmlname_class); }, 1, true, true},
    {"attribute_changed on a detached element",
     [](auto& d) { dom::attribute_changed(dom::new_element(d, {xmlname_html_i, {}, {}}), xmlname_id); }, 0, true, false},
    {"slot writers", [](auto& d) { dom::set_element_style(by_id(d, "b"), nullptr); dom::set_element_attributes(by_id(d, "x1"), {}); }, 0, false, true},
};

TEST(dom_bookkeeping, table) {
  for (const auto& c : bookkeeping_cases) {
    SCOPED_TRACE(c.what);
    auto d = make_doc(sample_root());
    // This lookup builds the cache and has to come before the action, or there would be nothing to
    // keep or drop. The actions look up their nodes before they change anything, so none of them
    // rebuilds a cache it has just dropped.
    ASSERT_TRUE(dom::get_element_by_id(d, "b"));
    ASSERT_TRUE(dom::id_cache(d));
    c.act(d);
    EXPECT_EQ(dom::mutation_count(d), c.mutations);
    EXPECT_EQ(dom::is_changed(d), c.changed);
    EXPECT_EQ(dom::id_cache(d).has_value(), c.cache_kept);
    // Checked after every action, including those that touch attributes alone, since no row may
    // leave the links uneven.
    expect_links_consistent(d);
  }
}

TEST(dom_bookkeeping, changes_go_to_the_nodes_own_document) {
  auto d1 = make_doc(sample_root());
  auto d2 = make_doc(sample_root());
  // The element comes from d1 and is then linked into d2. The count rises on d1, the document that
  // made it, and linking does not change which document it belongs to.
  auto e = dom::new_element(d1, {xmlname_html_i, {}, {}});
  dom::append_child(by_id(d2, "b"), e);
  EXPECT_EQ(dom::mutation_count(d1), 1);
  EXPECT_EQ(dom::mutation_count(d2), 0);
  EXPECT_EQ(dom::document_of_element(e), d1);
}

TEST(dom_ids, lookup_takes_the_first_in_document_order) {
  // Two ids occur twice, each time once as id and once as xml:id. The p comes before the div, and
  // the i lies inside the p, so both beat the div although the i is nested deeper.
  auto d = make_doc(std::get<xml::element>(el(
      xmlname_html_html, {},
      {el(xmlname_html_p, {{xmlname_xml_id, "dup"}}, {el(xmlname_html_span, {}, {el(xmlname_html_i, {{xmlname_id, "inner"}})})}),
       el(xmlname_html_div, {{xmlname_id, "dup"}, {xmlname_xml_id, "inner"}}),
       el(xmlname_html_a, {{xmlname_name, "anchor"}}), el(xmlname_html_p, {{xmlname_name, "notid"}})})));
  auto html = dom::document_element(d);
  auto p = dom::first_element_child(html);
  auto span = dom::first_element_child(p);
  auto i = dom::first_element_child(span);
  EXPECT_EQ(dom::get_element_by_id(d, "dup"), p);
  EXPECT_EQ(dom::get_element_by_id(d, "inner"), i);
  // The name of an HTML a works as an id. The name of a p does not, and the comparison is case
  // sensitive.
  EXPECT_TRUE(dom::get_element_by_id(d, "anchor"));
  EXPECT_FALSE(dom::get_element_by_id(d, "notid"));
  EXPECT_FALSE(dom::get_element_by_id(d, "DUP"));
  // An element can have two ids, and the div reports both of them.
  EXPECT_EQ(dom::element_ids(dom::next_element_sibling(p)), (std::vector<std::string>{"dup", "inner"}));

  // Removing an element whose descendant has an id keeps the cache, so the
  // removed descendant is still found until something drops it.
  dom::detach_child(span);
  EXPECT_TRUE(dom::id_cache(d));
  EXPECT_EQ(dom::get_element_by_id(d, "inner"), i);
  // The root has no id, but a report that its id changed is enough to drop the cache. The next
  // lookup walks the tree again, no longer meets the detached i, and finds the div, which carries
  // the same value as its xml:id.
  dom::attribute_changed(html, xmlname_id);
  EXPECT_EQ(dom::get_element_by_id(d, "inner"), dom::next_element_sibling(dom::first_child(html).value()));
}

TEST(dom_attributes, set_attribute_node_replaces_and_moves_to_front) {
  auto d = make_doc(std::get<xml::element>(
      el(xmlname_html_html, {{xmlname_lang, "en"}, {xmlname_class, "a"}, {xmlname_dir, "ltr"}})));
  auto html = dom::document_element(d);
  auto old = dom::get_attribute_node(html, xmlname_class);
  EXPECT_EQ(dom::attribute_owner_element(old), html);

  auto fresh = dom::make_dom_attribute(d, nullptr, xmlname_class, "b");
  EXPECT_FALSE(dom::attribute_owner_element(fresh));
  EXPECT_EQ(dom::attribute_owner_document(fresh), d);
  // Setting returns the attribute that was replaced, and the next lines show that the owner has
  // passed from the old one to the new one.
  EXPECT_EQ(dom::set_attribute_node(html, fresh), old);
  EXPECT_FALSE(dom::attribute_owner_element(old));
  EXPECT_EQ(dom::attribute_owner_element(fresh), html);
  // The list was lang, class, dir. The new class goes to the front and the others keep their
  // order, so code that relies on attribute order must expect this.
  EXPECT_EQ(dom::element_attribute_pairs(html),
            (xml::attributes{{xmlname_class, "b"}, {xmlname_lang, "en"}, {xmlname_dir, "ltr"}}));

  // With no earlier title there is nothing to hand back, so the result is empty.
  EXPECT_FALSE(dom::set_attribute_node(html, dom::make_dom_attribute(d, nullptr, xmlname_title, "t")));
  auto lang = dom::get_attribute_node(html, xmlname_lang);
  EXPECT_EQ(dom::remove_attribute(html, xmlname_lang), lang);
  EXPECT_FALSE(dom::attribute_owner_element(lang));
  EXPECT_FALSE(dom::remove_attribute(html, xmlname_lang));
}

TEST(dom_attributes, lookups_take_the_first_of_a_name) {
  auto d = make_doc(std::get<xml::element>(el(xmlname_html_html, {}, {el(xmlname_html_p), el(xmlname_html_p)})));
  auto html = dom::document_element(d);
  auto p1 = dom::first_element_child(html);
  auto p2 = dom::last_element_child(html);
  // Names in an attribute list are not required to be unique.
  dom::set_element_attributes(p2, {dom::make_dom_attribute(d, p2, xmlname_title, "one"),
                                   dom::make_dom_attribute(d, p2, xmlname_src, "s"),
                                   dom::make_dom_attribute(d, p2, xmlname_title, "two")});
  EXPECT_EQ(dom::get_attribute(p2, xmlname_title), "one");
  EXPECT_TRUE(dom::has_attribute(p2, xmlname_src));
  // The title of the xlink namespace is a different name, so the plain title does not answer for
  // it.
  EXPECT_FALSE(dom::has_attribute(p2, xmlname_xlink_title));
  // The elements are tried in turn: p1 has no src, so the answer comes from p2.
  EXPECT_EQ(dom::find_attribute_in_elements({p1, p2}, xmlname_src), "s");
  EXPECT_FALSE(dom::find_attribute_in_elements({p1}, xmlname_src));

  auto list = dom::element_attributes(p2);
  // Gives the first match together with the rest of the list, here src and the second title. The
  // list passed in stays whole, which is why it can be searched again below.
  auto extracted = dom::extract_attribute(list, xmlname_title);
  ASSERT_TRUE(extracted);
  EXPECT_EQ(dom::attribute_value(extracted->first), "one");
  ASSERT_EQ(extracted->second.size(), 2u);
  EXPECT_EQ(dom::attribute_value(extracted->second[1]), "two");
  EXPECT_FALSE(dom::extract_attribute(list, xmlname_alt));
  EXPECT_EQ(dom::find_attribute_in_list(list, xmlname_src), "s");

  // Removes one attribute and not all of that name, so the second title now comes to light.
  auto removed = dom::remove_attribute(p2, xmlname_title);
  EXPECT_EQ(dom::attribute_value(removed), "one");
  EXPECT_EQ(dom::get_attribute(p2, xmlname_title), "two");
}

TEST(dom_errors, broken_preconditions_raise_and_change_nothing) {
  auto d1 = make_doc(sample_root());
  auto d2 = make_doc(sample_root());
  // Belongs to d1 but has no parent, which is the broken precondition for insert_before. As the
  // partner of attributes from d2 it also provokes the complaints about differing documents.
  auto lone = dom::new_element(d1, {xmlname_html_i, {}, {}});
  auto moved = dom::new_text(d1, "t");
  // The message must match exactly. A call that returns normally is reported as a failure, and an
  // exception of another type is not caught here and ends the test.
  auto expect_raise = [](const std::function<void()>& f, const char* text) {
    try {
      f();
      ADD_FAILURE() << "no raise for " << text;
    } catch (const program_error& e) {
      EXPECT_STREQ(e.what(), text);
    }
  };
  expect_raise([&] { dom::insert_before(lone, moved); }, "insert_before has no parent");
  expect_raise([&] { (void)dom::make_dom_attribute(d2, lone, xmlname_id, "x"); }, "make_dom_attribute: doc differs");
  // Setting an attribute reports under the name of the owner setter, so this call and the next one
  // expect the same message.
  expect_raise([&] { (void)dom::set_attribute_node(lone, attr(d2, xmlname_id, "x")); },
               "set_dom_attribute_owner_element: doc differs");
  expect_raise([&] { dom::set_dom_attribute_owner_element(attr(d2, xmlname_id, "x"), lone); },
               "set_dom_attribute_owner_element: doc differs");
  // This setter takes the attribute of another document without complaint. The mismatch comes up
  // when the element is cloned.
  dom::set_element_attributes(lone, {attr(d2, xmlname_id, "x")});
  expect_raise([&] { (void)dom::clone_element(false, lone); }, "clone_attr: doc differs");
  // A cloned document starts without children, so after this append it has a comment and no root
  // element. document_element raises for that, while the maybe form returns an empty handle.
  auto only_comments = dom::clone_document(d1);
  dom::append_child(only_comments, dom::new_comment(only_comments, "c"));
  expect_raise([&] { (void)dom::document_element(only_comments); }, "document is missing root element");
  EXPECT_FALSE(dom::maybe_document_element(only_comments));
  EXPECT_EQ(dom::mutation_count(d1), 0);
  EXPECT_FALSE(dom::is_changed(d1));
  // Index 0 is the empty alternative: the failed insertion has not given the text a parent.
  EXPECT_FALSE(dom::child_parent(moved).index());
}

TEST(dom_links, insert_append_and_detach_keep_the_chain) {
  auto d = make_doc(xml::element{xmlname_html_html, {}, {}});
  auto html = dom::document_element(d);
  auto a = dom::new_text(d, "a"), b = dom::new_text(d, "b"), c = dom::new_text(d, "c");
  auto e = dom::new_element(d, {xmlname_html_i, {}, {}});
  // The children grow as b, then a b, then a b c, then a b e c, which covers inserting before the
  // first child, appending, and inserting in the middle. The element e is empty and so adds
  // nothing to the text.
  dom::append_child(html, b);
  dom::insert_before(b, a);        // before the first
  dom::append_child(html, c);
  dom::insert_before(c, e);        // in the middle
  EXPECT_EQ(dom::parent_text_content(html), "abc");
  EXPECT_EQ(dom::element_children(html), (dom::child_node_list{a, b, e, c}));
  expect_links_consistent(d);
  dom::detach_child(a);            // the first
  dom::detach_child(c);            // the last
  dom::detach_child(e);            // then the one left after b
  EXPECT_EQ(dom::element_children(html), (dom::child_node_list{b}));
  expect_links_consistent(d);
  // A detached node must not point back at its former neighbours, or a later insertion would start
  // from stale links.
  for (const auto& x : {dom::child_node(a), dom::child_node(c), dom::child_node(e)}) {
    EXPECT_EQ(dom::child_parent(x), dom::maybe_parent_node{});
    EXPECT_EQ(dom::child_next_sibling(x), dom::sibling_node{});
    EXPECT_EQ(dom::child_previous_sibling(x), dom::sibling_node{});
  }
  // Moving within the same parent.
  dom::append_child(html, a);
  // Here a already stands after b under the same parent. It has to leave its old place first, so
  // the result is a, b and not b with a on both sides.
  dom::insert_before(b, a);
  EXPECT_EQ(dom::element_children(html), (dom::child_node_list{a, b}));
  expect_links_consistent(d);
}

TEST(dom_copies, deep_clone_keeps_order_and_shares_canvas_context) {
  auto d = make_doc(std::get<xml::element>(el(
      xmlname_html_html, {},
      {el(xmlname_html_canvas, {{xmlname_width, "10"}, {xmlname_id, "cv"}, {xmlname_class, "k"}},
          {tx("fallback"), el(xmlname_html_script), cm("c")})})));
  auto canvas = by_id(d, "cv");
  // The tree never looks inside the cell, so any non-empty handle will do.
  static const int marker = 0;
  // Scopes are set so that the copy can be seen to go without them. The pointer must not be
  // dereferenced, since marker is a plain int and not a cell.
  dom::set_element_counter_scopes(canvas, dom::prepack_counter_scopes(std::make_shared<int>(0),
                                                                      reinterpret_cast<const prepack::counter_scopes_cell*>(&marker)));
  auto script = dom::first_element_child(canvas);
  // Set on the original so that the copy can be seen to take the flag over.
  std::get<dom::script_element>(dom::special_element_data(script)).already_started = true;

  // A deep copy makes new nodes and new attributes owned by the copy. It stays in the same
  // document but has no parent, whatever the place of the original.
  auto copy = dom::clone_element(true, canvas);
  EXPECT_NE(copy, canvas);
  EXPECT_EQ(dom::element_to_xml(true, copy), dom::element_to_xml(true, canvas));
  EXPECT_EQ(dom::element_parent(copy), dom::maybe_parent_node{});
  EXPECT_EQ(dom::document_of_element(copy), d);
  EXPECT_TRUE(dom::element_counter_scopes(canvas));
  EXPECT_FALSE(dom::element_counter_scopes(copy));
  EXPECT_EQ(dom::attribute_owner_element(dom::get_attribute_node(copy, xmlname_id)), copy);
  // The contexts compare equal: the copy refers to the same canvas context and does not start one
  // of its own.
  EXPECT_EQ(std::get<dom::canvas_element>(dom::special_element_data(copy)).context,
            std::get<dom::canvas_element>(dom::special_element_data(canvas)).context);
  auto script_copy = dom::first_element_child(copy);
  EXPECT_NE(script_copy, script);
  EXPECT_TRUE(std::get<dom::script_element>(dom::special_element_data(script_copy)).already_started);
  expect_links_consistent(copy);
  // Nothing is recorded for copies, which start detached.
  EXPECT_EQ(dom::mutation_count(d), 0);

  // The shallow form still brings all the attributes along; just the children are missing.
  auto shallow = dom::clone_element(false, canvas);
  EXPECT_TRUE(dom::element_children(shallow).empty());
  EXPECT_EQ(dom::element_attribute_pairs(shallow), dom::element_attribute_pairs(canvas));

  auto text = dom::first_child(canvas).value();
  // clone_node works on any child node. A text has no children, so what counts is a new node with
  // the same data and no parent.
  auto text_copy = dom::clone_node(true, text);
  EXPECT_NE(text_copy, text);
  EXPECT_EQ(dom::text_data(std::get<dom::text_ref>(text_copy)), "fallback");
  EXPECT_EQ(dom::child_parent(text_copy), dom::maybe_parent_node{});
}

TEST(dom_copies, clone_document_keeps_settings_only) {
  auto d = make_doc(sample_root());
  (void)dom::get_element_by_id(d, "b");
  // The base, the flag and the count are moved away from their starting values, so the checks
  // below can tell a carried setting from a fresh one. The clone keeps the base, and starts with
  // no children, a clear flag, a count of 0 and no id cache.
  dom::set_document_base(d, loc("http://example.org/base/"));
  dom::set_changed(d);
  dom::set_mutation_count(d, 7);
  auto c = dom::clone_document(d);
  EXPECT_NE(c, d);
  EXPECT_EQ(dom::document_doctype(c), doctype::doctype::html5);
  EXPECT_EQ(dom::document_xmltype(c), doctype::xmltype::xhtml);
  EXPECT_EQ(url_of(dom::document_url(c)), doc_url);
  EXPECT_EQ(url_of(dom::document_base(c)), "http://example.org/base/");
  EXPECT_EQ(dom::document_pis(c), dom::document_pis(d));
  EXPECT_EQ(dom::document_style_info(c), dom::default_doc_style_info());
  EXPECT_TRUE(dom::document_children(c).empty());
  EXPECT_FALSE(dom::is_changed(c));
  EXPECT_EQ(dom::mutation_count(c), 0);
  EXPECT_FALSE(dom::id_cache(c));
}

// ---------------------------------------------------------------------------
// Navigation

TEST(dom_navigation, element_siblings_and_children) {
  auto d = make_doc(sample_root());
  auto p = by_id(d, "p1");
  // The b element is the fourth child of p1, but the element calls pass over the two texts and the
  // comment, so it is both the first and the last element child.
  auto b = dom::first_element_child(p);
  EXPECT_EQ(dom::element_name(b), xmlname_html_b);
  EXPECT_EQ(dom::last_element_child(p), b);
  EXPECT_FALSE(dom::next_element_sibling(b));
  auto a = dom::next_element_sibling(p);
  EXPECT_EQ(dom::element_name(a), xmlname_html_a);
  EXPECT_EQ(dom::previous_element_sibling(a), p);
  EXPECT_FALSE(dom::previous_element_sibling(p));
  EXPECT_FALSE(dom::first_element_child(b));
  EXPECT_FALSE(dom::first_child(by_id(d, "x1")));
  // Two ways of saying there is no child: first_child returns an empty optional,
  // first_child_of_parent the empty alternative of sibling_node.
  EXPECT_EQ(dom::first_child_of_parent(by_id(d, "x1")), dom::sibling_node{});
  EXPECT_EQ(dom::first_element_in_list(dom::element_children(p)), b);
  EXPECT_FALSE(dom::first_element_in_list({}));
  // The list starts at the given node and runs to the last sibling: after p1 come the a and the
  // div, hence 2.
  EXPECT_EQ(dom::child_list(dom::element_next_sibling(p)).size(), 2u);
  EXPECT_EQ(dom::child_as_node(dom::sibling_node{}), std::nullopt);

  auto count_texts = dom::fold_children(p, 0, [](int n, const dom::child_node& c) {
    return n + (std::holds_alternative<dom::text_ref>(c) ? 1 : 0);
  });
  EXPECT_EQ(count_texts, 2);
  // Each step returns a value to collect and the next state. The children are text, comment, text
  // and element, which gives the indexes 1, 2, 1, 0 and a final count of 4.
  auto [kinds, total] = dom::map_fold_children<std::size_t>(
      p, 0, [](int n, const dom::child_node& c) { return std::pair{c.index(), n + 1}; });
  EXPECT_EQ(kinds, (std::vector<std::size_t>{1, 2, 1, 0}));
  EXPECT_EQ(total, 4);
}

// The element forms of the navigation calls read the records in place; they
// answer as the general calls do on a parent_node, and as a climb through
// element_parent does, for elements in a document, detached and in a
// fragment.
TEST(dom_navigation, element_forms_answer_as_the_general_calls) {
  auto d = make_doc(sample_root());
  // Two situations outside the document: a detached element with a child, and further down a p
  // under a fragment. A climb ends at nothing for the first and at the fragment for the second.
  auto lone = dom::new_element(d, {xmlname_html_i, {}, {}});
  dom::append_child(lone, dom::new_element(d, {xmlname_html_b, {}, {}}));
  auto frag = dom::new_document_fragment(d);
  auto in_frag = dom::new_element(d, {xmlname_html_p, {}, {}});
  dom::append_child(frag, in_frag);
  dom::append_child(in_frag, dom::new_text(d, "t"));
  std::vector<dom::element_ref> all{lone, dom::first_element_child(dom::parent_node(lone)), in_frag};
  // The predicate never accepts, so the search visits every element of the document and serves to
  // collect them.
  dom::find_descendant_element(d, [&](const dom::element_ref& e) {
    all.push_back(e);
    return false;
  });
  // The plain climb that the direct call is measured against. It begins at the parent, so an
  // element is not its own ancestor, and it ends with null as soon as the parent is not an
  // element.
  const auto climbed = [](const dom::element_ref& e, zelvar::xmlname::xmlname name) -> dom::maybe_element {
    for (auto parent = dom::element_parent(e); auto* p = std::get_if<dom::element_ref>(&parent);
         parent = dom::element_parent(*p))
      if (dom::element_name(*p) == name) return *p;
    return nullptr;
  };
  const zelvar::xmlname::xmlname names[] = {xmlname_html_html, xmlname_html_body, xmlname_html_p, xmlname_html_i,
                                    xmlname_html_div};
  // The element's local name goes with each failed comparison, as one loop covers all of the
  // situations.
  for (const auto& e : all) {
    const std::string at(zelvar::xmlname::local_name(dom::element_name(e)));
    // Passing an element_ref selects the element form, and wrapping it in parent_node the general
    // one. Both must give the same answer.
    EXPECT_EQ(dom::first_child_of_parent(e), dom::first_child_of_parent(dom::parent_node(e))) << at;
    EXPECT_EQ(dom::first_element_child(e), dom::first_element_child(dom::parent_node(e))) << at;
    EXPECT_EQ(dom::parent_is_element(e), std::holds_alternative<dom::element_ref>(dom::element_parent(e))) << at;
    for (const auto name : names) EXPECT_EQ(dom::nearest_element_ancestor(e, name), climbed(e, name)) << at;
  }
  EXPECT_EQ(dom::nearest_element_ancestor(by_id(d, "p1"), xmlname_html_body), by_id(d, "b"));
  EXPECT_EQ(dom::nearest_element_ancestor(by_id(d, "p1"), xmlname_html_p), nullptr);  // not itself
  // The element is itself a p and its parent is the fragment, so no ancestor matches.
  EXPECT_EQ(dom::nearest_element_ancestor(in_frag, xmlname_html_p), nullptr);
  // An empty handle raises what the general calls raise.
  for (const auto& f : std::initializer_list<std::function<void()>>{
           [] { (void)dom::first_child_of_parent(dom::element_ref{}); },
           [] { (void)dom::first_element_child(dom::element_ref{}); }}) {
    try {
      f();
      ADD_FAILURE() << "no raise";
    } catch (const program_error& e) {
      EXPECT_STREQ(e.what(), "dom: empty parent handle");
    }
  }
}

TEST(dom_navigation, root_parent_and_contains) {
  auto d = make_doc(sample_root());
  auto p = by_id(d, "p1");
  auto bold = dom::first_element_child(p);
  auto text = dom::first_child(p).value();
  // Climbs to the topmost parent, which is the document for attached nodes, the fragment for nodes
  // under one, and for a detached subtree its own top element.
  EXPECT_EQ(dom::root_parent(bold), dom::parent_node(d));

  auto frag = dom::new_document_fragment(d);
  auto f_el = dom::new_element(d, {xmlname_html_i, {}, {}});
  dom::append_child(frag, f_el);
  EXPECT_EQ(dom::root_parent(f_el), dom::parent_node(frag));
  EXPECT_EQ(dom::fragment_owner_document(frag), d);
  EXPECT_EQ(dom::fragment_children(frag), (dom::child_node_list{f_el}));

  // With p cut off, the climb from bold ends at p, and p counts as its own root.
  dom::detach_child(p);
  EXPECT_EQ(dom::root_parent(bold), dom::parent_node(p));
  EXPECT_EQ(dom::root_parent(p), dom::parent_node(p));

  struct row {
    dom::dom_node ancestor, node;
    bool contains;
  };
  auto body = by_id(d, "b");
  // Put back before the rows are made, since they expect bold and the text to lie inside the
  // document again.
  dom::append_child(body, p);
  // Containment is strict: a node does not contain itself, and a parent is not inside its child.
  // Attributes do not count as contained, and neither does a node under a fragment, even though
  // the fragment's owner is this document.
  const row rows[] = {
      {d, bold, true},
      {d, dom::child_node_to_node(text), true},
      {body, bold, true},
      {bold, bold, false},
      {bold, p, false},
      {d, d, false},
      {d, dom::get_attribute_node(p, xmlname_id), false},
      {d, f_el, false},
      {frag, f_el, true},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(dom::node_contains(rows[i].ancestor, rows[i].node), rows[i].contains) << "row " << i;
}

TEST(dom_navigation, finds_elements_in_pre_order) {
  auto d = make_doc(sample_root());
  std::vector<zelvar::xmlname::xmlname> seen;
  // The search stops at the first match. The list of visited elements therefore ends with the a,
  // and the div after it is never shown to the predicate.
  auto found = dom::find_descendant_element(d, [&](const dom::element_ref& e) {
    seen.push_back(dom::element_name(e));
    return dom::element_name(e) == xmlname_html_a;
  });
  EXPECT_EQ(dom::element_name(found), xmlname_html_a);
  EXPECT_EQ(seen, (std::vector<zelvar::xmlname::xmlname>{xmlname_html_html, xmlname_html_body, xmlname_html_p,
                                                         xmlname_html_b, xmlname_html_a}));
  auto body = by_id(d, "b");
  // Looks at direct children and no deeper. The div is found by its xml:id, while the b element,
  // which lies inside the p, is not found from the body.
  EXPECT_EQ(dom::find_child_element(body, [](auto& e) { return dom::has_attribute(e, xmlname_xml_id); }),
            by_id(d, "x1"));
  EXPECT_FALSE(dom::find_child_element(body, [](auto& e) { return dom::element_name(e) == xmlname_html_b; }));
  // The predicate accepts anything, so an empty result shows that the starting element itself is
  // not offered to it.
  EXPECT_FALSE(dom::find_descendant_element(by_id(d, "x1"), [](auto&) { return true; }));
}

TEST(dom_navigation, conversions_and_identity_order) {
  auto d = make_doc(sample_root());
  auto p = by_id(d, "p1");
  auto at = dom::get_attribute_node(p, xmlname_id);
  // A conversion to a narrower kind gives an empty result where the node does not fit: a document
  // is no child, and an attribute is neither a child nor a parent.
  EXPECT_EQ(dom::node_to_child_node(dom::dom_node(p)), dom::child_node(p));
  EXPECT_FALSE(dom::node_to_child_node(dom::dom_node(d)));
  EXPECT_FALSE(dom::node_to_child_node(dom::dom_node(at)));
  EXPECT_EQ(dom::node_to_parent(dom::parent_to_node(p)), dom::parent_node(p));
  EXPECT_FALSE(dom::node_to_parent(dom::dom_node(at)));
  EXPECT_FALSE(dom::maybe_parent_to_parent(std::monostate{}));
  // Handles sort by alternative first: documents before elements.
  EXPECT_TRUE(dom::compare_node_refs(d, p) < 0);
  // An empty handle sorts before an element, so lists holding both have a defined order.
  EXPECT_TRUE(dom::compare_maybe_elements(nullptr, p) < 0);
  EXPECT_TRUE(dom::same_element(p, by_id(d, "p1")));
  // The hash follows the identity of the node: two lookups of the same element agree, and another
  // element differs.
  EXPECT_EQ(dom::hash_int(p), dom::hash_int(by_id(d, "p1")));
  EXPECT_NE(dom::hash_int(p), dom::hash_int(by_id(d, "b")));
}

// ---------------------------------------------------------------------------
// Queries

TEST(dom_queries, text_content) {
  auto d = make_doc(sample_root());
  struct row {
    const char* id;
    const char* text;
  };
  // The comment between the texts of p1 adds nothing, the text of the nested b element does, and
  // an element without children gives the empty string.
  const row rows[] = {{"p1", "abc"}, {"b", "abct"}, {"x1", ""}, {"n1", "t"}};
  for (const auto& r : rows) EXPECT_EQ(dom::text_content(dom::get_element_by_id(d, r.id)), r.text) << r.id;
  EXPECT_EQ(dom::parent_text_content(d), "abct");
  // The pieces come one per text node in document order, and the walk goes down into the b element
  // for the last of them.
  EXPECT_EQ(dom::collect_text(dom::element_children(by_id(d, "p1"))), (std::vector<std::string>{"a", "b", "c"}));
}

// Attribute lists compared in place agree with comparing their copies:
// names, values, order and length all count.
TEST(dom_queries, same_attribute_pairs_equals_comparing_copies) {
  // The lists differ from each other in one respect at a time: value, name, order or length. Two
  // of them are equal, so that a true result between different elements occurs as well.
  const std::vector<xml::attributes> lists = {
      {},
      {{xmlname_id, "x"}},
      {{xmlname_id, "x"}},
      {{xmlname_id, "y"}},
      {{xmlname_name, "x"}},
      {{xmlname_id, "x"}, {xmlname_class, "c"}},
      {{xmlname_class, "c"}, {xmlname_id, "x"}},
      {{xmlname_id, "x"}, {xmlname_class, "c"}, {xmlname_name, "n"}},
  };
  std::vector<xml::xml> kids;
  for (const auto& a : lists) kids.push_back(el(xmlname_html_div, a));
  auto d = make_doc(std::get<xml::element>(el(xmlname_html_html, {}, std::move(kids))));
  // The divs are gathered in the order of the lists, so an index printed with a failure points
  // back to its list.
  std::vector<dom::element_ref> divs;
  for (auto e = dom::first_element_child(dom::document_element(d)); e; e = dom::next_element_sibling(e))
    divs.push_back(e);
  ASSERT_EQ(divs.size(), lists.size());
  int same = 0;
  for (std::size_t i = 0; i < divs.size(); ++i)
    for (std::size_t j = 0; j < divs.size(); ++j) {
      const bool expected = dom::element_attribute_pairs(divs[i]) == dom::element_attribute_pairs(divs[j]);
      EXPECT_EQ(dom::same_attribute_pairs(divs[i], divs[j]), expected) << i << " " << j;
      // An element compared with itself is left out of the count, as those pairs are equal in any
      // case.
      same += expected && i != j;
    }
  EXPECT_EQ(same, 2);  // the two lists {id=x}, each way
}

TEST(dom_queries, language) {
  struct row {
    xml::attributes outer, inner;
    // The first is what the search through the ancestors returns, in lower case; the second is
    // what the element itself says, as it was written.
    std::optional<std::string> lang, own;
  };
  // When both attributes are present, xml:lang wins over lang. An empty lang is an answer and ends
  // the search, so the outer fr is not reached. Lower-casing covers ASCII letters alone: in the
  // row with the two-byte letter the N changes and the letter before it does not.
  const row rows[] = {
      {{}, {{xmlname_lang, "EN-us"}}, "en-us", "EN-us"},
      {{}, {{xmlname_lang, "fr"}, {xmlname_xml_lang, "de"}}, "de", "de"},
      {{{xmlname_lang, "fr"}}, {{xmlname_lang, ""}}, "", ""},
      {{{xmlname_xml_lang, "PT-br"}}, {}, "pt-br", std::nullopt},
      {{}, {}, std::nullopt, std::nullopt},
      {{}, {{xmlname_lang, "\xC3\x89N"}}, "\xC3\x89n", "\xC3\x89N"},
      // A lang in another namespace is not a language.
      {{}, {{make_ns_name(xmlns_xhtml, "lang"), "es"}}, std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    auto d = make_doc(std::get<xml::element>(el(xmlname_html_html, r.outer, {el(xmlname_html_p, r.inner)})));
    auto p = dom::first_element_child(dom::document_element(d));
    EXPECT_EQ(dom::element_lang(p), r.lang) << "row " << i;
    EXPECT_EQ(dom::element_own_lang(p), r.own) << "row " << i;
  }
  // The search stops at a detached element.
  auto d = make_doc(std::get<xml::element>(el(xmlname_html_html, {{xmlname_lang, "en"}}, {el(xmlname_html_p)})));
  auto p = dom::first_element_child(dom::document_element(d));
  // The root still says en, but it is no longer an ancestor of p once p is detached.
  dom::detach_child(p);
  EXPECT_FALSE(dom::element_lang(p));
}

TEST(dom_queries, canvas_size) {
  struct row {
    const char* width;
    const char* height;
    std::int64_t w, h;
  };
  // Numbers are cut down to whole ones, so 200.9 gives 200 and 0.5 gives 0, and exponents and a
  // leading plus are accepted. Blanks, units, commas, negative numbers, inf, nan and numbers too
  // large fall back to 300 for the width and 150 for the height. Each dimension is judged by
  // itself, as 1e300 with +7 shows: 300 and 7.
  const row rows[] = {
      {"200", "100", 200, 100}, {"200.9", "0.5", 200, 0}, {"1e2", "1E1", 100, 10},
      {" 200", "100 ", 300, 150}, {"200px", "1,5", 300, 150}, {"-5", "-1e2", 300, 150},
      {"inf", "nan", 300, 150}, {"", "", 300, 150}, {"1e300", "+7", 300, 7},
      {nullptr, "40", 300, 40},
  };
  auto d = make_doc(xml::element{xmlname_html_html, {}, {}});
  for (const auto& r : rows) {
    xml::attributes attrs;
    // A null width leaves the attribute out altogether, which is a different case from an empty
    // value, though both end at 300.
    if (r.width) attrs.emplace_back(xmlname_width, r.width);
    attrs.emplace_back(xmlname_height, r.height);
    auto c = dom::new_element(d, {xmlname_html_canvas, attrs, {}});
    EXPECT_EQ(dom::canvas_size(c), std::pair(r.w, r.h)) << (r.width ? r.width : "(none)") << " x " << r.height;
  }
}

TEST(dom_queries, html_tests_and_slots) {
  auto d = make_doc(sample_root());
  EXPECT_TRUE(dom::is_html_element(by_id(d, "b")));
  EXPECT_FALSE(dom::is_html_element(dom::new_element(d, {xmlname_svg_svg, {}, {}})));
  // The local name p alone is not enough; an element counts as HTML by its namespace.
  EXPECT_FALSE(dom::is_html_element(dom::new_element(d, {make_name("p"), {}, {}})));
  // The counterpart to the sample document: made as plain XML, and with no URL at all.
  auto xml_doc = dom::new_document(doctype::doctype::xml, doctype::xmltype::xml, dom::default_doc_style_info(),
                                   nullptr, xml::document{nullptr, {}, {}, {}, {}, xml::element{make_name("r"), {}, {}}});
  EXPECT_FALSE(dom::is_html_document(xml_doc));

  auto s = dom::default_doc_style_info();
  EXPECT_EQ(s.media_type, "print");
  // Scripts from the document are off unless a caller turns them on, while both kinds of style are
  // on from the start.
  EXPECT_TRUE(s.use_default_style && s.use_author_style && !s.use_author_scripts);
  EXPECT_EQ(s.maybe_max_passes, 1);
}

TEST(dom_queries, base_locator) {
  // <html><body xml:base=B><p xml:base=P><i/></p><b/></body></html>, with the
  // two bases varied.
  struct row {
    // Null here means that the attribute is not written, which the loop below keeps apart from an
    // empty string.
    const char* body_base;  // nullptr: no xml:base
    const char* p_base;
    const char* body, *p, *i;
  };
  // Each base is resolved against the one around it, so ../img/ inside docs/a/sub/ gives
  // docs/a/img/. A base that starts with a slash replaces the whole path, and one with a scheme
  // and host replaces everything. An empty base on p keeps the base of the body.
  const row rows[] = {
      {nullptr, nullptr, doc_url, doc_url, doc_url},
      {"sub/", nullptr, "http://example.org/docs/a/sub/", "http://example.org/docs/a/sub/",
       "http://example.org/docs/a/sub/"},
      {"sub/", "../img/", "http://example.org/docs/a/sub/", "http://example.org/docs/a/img/",
       "http://example.org/docs/a/img/"},
      {nullptr, "https://other.example/x/", doc_url, "https://other.example/x/", "https://other.example/x/"},
      {"", nullptr, doc_url, doc_url, doc_url},  // an empty base is resolved all the same
      {"/top/", "", "http://example.org/top/", "http://example.org/top/", "http://example.org/top/"},
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    const auto& r = rows[n];
    xml::attributes body_attrs, p_attrs;
    if (r.body_base) body_attrs.emplace_back(xmlname_xml_base, r.body_base);
    if (r.p_base) p_attrs.emplace_back(xmlname_xml_base, r.p_base);
    auto d = make_doc(std::get<xml::element>(el(
        xmlname_html_html, {}, {el(xmlname_html_body, body_attrs, {el(xmlname_html_p, p_attrs, {el(xmlname_html_i)})})})));
    // The i has no base of its own, so its column shows what an element inherits.
    auto body = dom::first_element_child(dom::document_element(d));
    auto p = dom::first_element_child(body);
    auto i = dom::first_element_child(p);
    EXPECT_EQ(url_of(dom::element_base_locator(body)), r.body) << "row " << n;
    EXPECT_EQ(url_of(dom::element_base_locator(p)), r.p) << "row " << n;
    EXPECT_EQ(url_of(dom::element_base_locator(i)), r.i) << "row " << n;
  }
}

TEST(dom_queries, base_locator_of_detached_and_fragment_elements) {
  auto d = make_doc(std::get<xml::element>(
      el(xmlname_html_html, {{xmlname_xml_base, "ignored/"}}, {el(xmlname_html_p, {{xmlname_xml_base, "p/"}}, {el(xmlname_html_i)})})));
  // The document's base takes the place of its URL as the starting point. While p is attached, the
  // root's own base counts in spite of its wording: base/, then ignored/, then p/.
  dom::set_document_base(d, loc("http://example.org/base/"));
  auto p = dom::first_element_child(dom::document_element(d));
  auto i = dom::first_element_child(p);
  EXPECT_EQ(url_of(dom::element_base_locator(i)), "http://example.org/base/ignored/p/");
  // A detached subtree resolves against its document's base.
  dom::detach_child(p);
  EXPECT_EQ(url_of(dom::element_base_locator(i)), "http://example.org/base/p/");
  // So does one under a fragment.
  auto frag = dom::new_document_fragment(d);
  dom::append_child(frag, p);
  EXPECT_EQ(url_of(dom::element_base_locator(i)), "http://example.org/base/p/");
}

TEST(dom_queries, attribute_locator_resolves_against_the_element_base) {
  auto d = make_doc(std::get<xml::element>(el(
      xmlname_html_html, {},
      {el(xmlname_html_img, {{xmlname_src, "img.png"}, {xmlname_xml_base, "sub/"}, {xmlname_href, "#top"}})})));
  // The xml:base stands after src in the attribute list and still applies to it, so the order of
  // the attributes does not matter here.
  auto img = dom::first_element_child(dom::document_element(d));
  auto src = dom::attribute_locator(img, xmlname_src);
  ASSERT_TRUE(std::holds_alternative<dom::url_attr>(src));
  EXPECT_EQ(url_of(std::get<dom::url_attr>(src).url), "http://example.org/docs/a/sub/img.png");
  auto href = std::get<dom::url_attr>(dom::attribute_locator(img, xmlname_href)).url;
  // The fragment is kept, but needs string_with_fragment to be printed. The reference #top adds
  // nothing to the path, so the base itself stands before it.
  EXPECT_EQ(resource::locator::string_with_fragment(*href), "http://example.org/docs/a/sub/#top");

  // The last segment, index.html, is dropped before the reference is applied, so ../b.css leads
  // from docs/a/ to docs/.
  auto r = dom::resolve_if_not_blank(loc(doc_url), "../b.css");
  ASSERT_TRUE(r);
  EXPECT_EQ(url_of(*r), "http://example.org/docs/b.css");
}

TEST(dom_queries, attribute_locator_blank_values) {
  auto d = make_doc(std::get<xml::element>(
      el(xmlname_html_html, {{xmlname_src, "  "}, {xmlname_href, ""}, {xmlname_data, "\t\n\x0b\x0c\r"}})));
  auto html = dom::document_element(d);
  // Three outcomes have to be kept apart: no attribute at all, an attribute that is blank, and a
  // URL. An empty value counts as blank and is not resolved to the document itself. Vertical tab
  // and form feed are blank characters as well.
  EXPECT_EQ(dom::attribute_locator(html, xmlname_alt), dom::src_attr_value{dom::no_attr{}});
  EXPECT_EQ(dom::attribute_locator(html, xmlname_src), dom::src_attr_value{dom::invalid_attr{}});
  EXPECT_EQ(dom::attribute_locator(html, xmlname_href), dom::src_attr_value{dom::invalid_attr{}});
  EXPECT_EQ(dom::attribute_locator(html, xmlname_data), dom::src_attr_value{dom::invalid_attr{}});
  // Returns nothing for blank text, which is how the blank attribute values above come to be
  // refused.
  EXPECT_FALSE(dom::resolve_if_not_blank(loc(doc_url), " \n"));
  EXPECT_FALSE(dom::resolve_if_not_blank(loc(doc_url), ""));
}

// ---------------------------------------------------------------------------
// Lifetime: handles keep their document alive; links between documents and
// cycles inside one never leak (checked by the sanitizer builds).

// Script objects are kept by the nodes' document: each node reads back its
// own, across documents too; clearing one leaves the others; copies and
// nodes never given one have none; one outlives the handle it was set with.
TEST(dom_objects, each_node_keeps_its_own_script_object) {
  auto d = make_doc(sample_root());
  auto other = make_doc(sample_root());
  // The use count of this array shows how many script objects are being held.
  auto owner = std::make_shared<std::array<int, 10>>();
  // Each handle shares ownership of the array but points at element i, so handles compare unequal
  // for different i. The cast gives a pointer of the required type; it is compared and must not be
  // followed.
  auto object = [&owner](std::size_t i) {
    return dom::object_ref(owner, reinterpret_cast<js::eval::js_object_ref0*>(&(*owner)[i]));
  };
  const dom::element_ref p = by_id(d, "p1");
  // One node of each kind, plus a p1 from a second document, to show that objects of equal nodes
  // in different documents stay apart.
  const std::vector<dom::dom_node> nodes = {d,
                                            p,
                                            by_id(other, "p1"),
                                            dom::new_text(d, "t"),
                                            dom::new_comment(d, "c"),
                                            dom::make_dom_attribute(d, nullptr, xmlname_title, "a"),
                                            dom::new_document_fragment(d)};
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_FALSE(dom::get_object_ref(nodes[i])) << i;
  for (std::size_t i = 0; i < nodes.size(); ++i) dom::set_object_ref(nodes[i], object(i));
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(dom::get_object_ref(nodes[i]), object(i)) << i;
  // nodes[1] is p in d, and nodes[2] is its twin in the other document, which must keep its
  // object.
  dom::set_object_ref(nodes[1], nullptr);
  EXPECT_FALSE(dom::get_object_ref(nodes[1]));
  EXPECT_EQ(dom::get_object_ref(nodes[2]), object(2));
  // Given an object again, so that the clone has something it could wrongly take over.
  dom::set_object_ref(p, object(9));
  EXPECT_FALSE(dom::get_object_ref(dom::clone_element(true, p)));
  EXPECT_FALSE(dom::get_object_ref(by_id(d, "b")));
  // Counted just before the block. The handle of the new text is gone at the end of the block, yet
  // the count stays one higher, because the document holds the object.
  const auto uses = owner.use_count();
  { dom::set_object_ref(dom::new_text(d, "held"), object(3)); }
  EXPECT_EQ(owner.use_count(), uses + 1);
}

TEST(dom_lifetime, handles_outlive_the_document_reference) {
  // Both handles are declared outside the block, so they outlive the one direct reference to the
  // document.
  dom::element_ref kept;
  dom::text_ref detached;
  {
    auto d = make_doc(sample_root());
    kept = by_id(d, "p1");
    detached = dom::new_text(d, "loose");
  }
  EXPECT_EQ(dom::text_content(kept), "abc");
  EXPECT_EQ(dom::text_data(detached), "loose");
  // Goes from the surviving element to its document and down again from the root, which works only
  // if the whole tree is still there and not just the part below kept.
  EXPECT_EQ(dom::element_name(dom::first_element_child(dom::document_element(dom::document_of_element(kept)))),
            xmlname_html_body);
}

TEST(dom_lifetime, node_linked_into_another_document_stays_valid) {
  auto d2 = make_doc(sample_root());
  {
    auto d1 = make_doc(sample_root());
    // Links the whole root of d1 under the body of d2. At the end of the block the last direct
    // handle to d1 goes, and the text must still read as the body's own abct followed by that of
    // the linked tree.
    dom::append_child(by_id(d2, "b"), dom::document_element(d1));
  }
  EXPECT_EQ(dom::text_content(by_id(d2, "b")), "abctabct");
}

TEST(dom_lifetime, deep_trees_need_no_deep_stack) {
  auto d = make_doc(xml::element{xmlname_html_html, {}, {}});
  auto parent = dom::document_element(d);
  // Deep enough that a walk with one stack frame per level would be likely to overflow. It covers
  // appending, reading text, the id lookup, cloning and searching, and also the release of both
  // trees when the test ends.
  constexpr int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    auto e = dom::new_element(d, {xmlname_html_div, {}, {}});
    dom::append_child(parent, e);
    parent = e;
  }
  dom::append_child(parent, dom::new_text(d, "x"));
  // The id sits on the innermost element, so the lookup has to go down the whole chain to find it.
  dom::set_attribute_node(parent, attr(d, xmlname_id, "deep"));
  EXPECT_EQ(dom::text_content(dom::document_element(d)), "x");
  EXPECT_EQ(dom::get_element_by_id(d, "deep"), parent);
  auto copy = dom::clone_element(true, dom::document_element(d));
  EXPECT_EQ(dom::text_content(copy), "x");
  // The copy is detached, so it is searched by attribute rather than through the document's lookup
  // by id, which would find the original.
  EXPECT_TRUE(dom::find_descendant_element(copy, [](auto& e) { return dom::has_attribute(e, xmlname_id); }));
}

}  // namespace
