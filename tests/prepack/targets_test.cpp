/*
 * Follows link targets from their spelling to their place in the output. A locator is first
 * reduced to a target name, made of a canonical document path and perhaps an element id; pages and
 * positions are then recorded under those names, and links are resolved against that table. Two
 * tables from successive passes can be compared to see whether counters or footnote numbers moved.
 * The last test reads text and counters from the elements themselves and stores footnote numbers
 * on them.
 */
#include "prepack/targets.h"

#include <gtest/gtest.h>

#include "prepack/counters.h"
#include "resource/path_parser.h"

namespace zelvar {
namespace {

namespace loc = resource::locator;
using namespace prepack::targets;
using prepack::counter_scope;
using prepack::counter_scopes;

// Only the current directory is set, as that is what relative command-line paths are resolved
// against; the other fields keep their defaults.
resource::loader::loader test_loader() {
  resource::loader::loader l{};
  l.loader_curdir = path_parser::parse_path(path_parser::path_format::unix_path_format, "/work/dir").value();
  return l;
}

// As a link in a document in /work/dir writes it.
loc::locator locator(std::string_view text) {
  // The base is parsed once and kept for later calls. Its file name is replaced on resolving, so
  // doc.html becomes /work/dir/doc.html.
  static const loc::locator base = loc::parse_url_or_path(
      "/work/dir/index.html", loc::path_or_url::path_or_url, std::nullopt, loc::locator_origin::command_line_origin);
  return loc::resolve(base, text);
}

xml::xml el(xmlname::xmlname name, xml::attributes attrs, std::vector<xml::xml> children) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

// Two paragraphs carry the id intro on purpose, so that a lookup has to choose between them. The
// first one mixes text, a comment and a nested element, which gives the joining of text something
// to do.
dom::document_ref make_doc(std::string_view url) {
  using namespace xmlname;
  auto body = el(xmlname_html_body, {},
                 {el(xmlname_html_p, {{xmlname_id, "intro"}},
                     {xml::text{"one "}, xml::comment{"skip"}, el(xmlname_html_b, {}, {xml::text{"two"}})}),
                  el(xmlname_html_p, {{xmlname_id, "intro"}}, {xml::text{"second"}})});
  xml::document src{std::make_shared<const loc::locator>(locator(url)), std::nullopt, std::nullopt, {}, {},
                    std::get<xml::element>(el(xmlname_html_html, {}, {body}))};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           src);
}

// The one number fills both leading fields of the page number, so tests here cannot tell those two
// apart.
page_num page(std::int64_t n, std::vector<std::pair<std::string, std::int64_t>> counters = {}) {
  return page_num{n, n, std::move(counters)};
}

TEST(TargetNames, SpellingsOfOneTargetMeet) {
  auto l = test_loader();
  const target_name plain = locator_target_name(l, locator("doc.html#a"));
  EXPECT_EQ(plain, (target_name{target_element{target_docname_canon_path{"/work/dir/doc.html"}, "a"}}));
  // Dot segments, the escaped %61 for the letter a, an absolute path and a file URL all have to
  // reduce to the same path and id, or links to one place would count as different targets.
  for (const char* text : {"./doc.html#a", "sub/../doc.html#%61", "/work/dir/doc.html#a", "file:///work/dir/doc.html#a"})
    EXPECT_EQ(locator_target_name(l, locator(text)), plain) << text;
  EXPECT_EQ(locator_target_name(l, locator("doc.html")), (target_name{target_doc{target_docname_canon_path{"/work/dir/doc.html"}}}));
  // A fragment that does not decode to UTF-8 names the whole document.
  EXPECT_TRUE(std::holds_alternative<target_doc>(locator_target_name(l, locator("doc.html#%FF"))));
}

// Names are remembered between calls: asked in any order, from loaders with
// other directories or file roots, each path keeps its own name.
TEST(TargetNames, RememberedNamesFollowTheLoader) {
  auto here = test_loader();
  auto there = test_loader();
  there.loader_curdir = path_parser::parse_path(path_parser::path_format::unix_path_format, "/other").value();
  auto rooted = test_loader();
  rooted.loader_local_files = resource::loader::local_files::use_local_files_fileroot{"/jail"};
  // A relative path takes its directory from the loader, so this one locator has a different name
  // for each directory.
  const auto relative = loc::parse_command_line("sub/../doc.html");
  const auto document = loc::parse_absolute("file:///a/./b.html");
  const auto command_line = loc::parse_command_line("/a/b.html");
  // The same locator is asked through several loaders: a name remembered by locator alone would be
  // wrong for the second one. The file root is put before the path of the file URL, giving
  // /jail/a/b.html, but the two command-line paths do not get it.
  const struct {
    const resource::loader::loader* loader;
    const loc::locator* locator;
    const char* name;
  } cases[] = {
      {&here, &relative, "/work/dir/doc.html"}, {&there, &relative, "/other/doc.html"},
      {&rooted, &document, "/jail/a/b.html"},   {&here, &document, "/a/b.html"},
      {&rooted, &command_line, "/a/b.html"},    {&rooted, &relative, "/work/dir/doc.html"},
  };
  // Twice round, so that the second finds every name remembered; then over
  // more paths than are kept, and the first ones again.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(locator_docname(*c.loader, *c.locator), target_docname{target_docname_canon_path{c.name}})
          << c.name << " round " << round;
  // These twenty further names push the earlier ones out, so the loop after them has to work its
  // names out afresh.
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(locator_docname(here, loc::parse_command_line("d" + n + "/x.html")),
              target_docname{target_docname_canon_path{"/work/dir/d" + n + "/x.html"}});
  }
  for (const auto& c : cases)
    EXPECT_EQ(locator_docname(*c.loader, *c.locator), target_docname{target_docname_canon_path{c.name}}) << c.name;
}

TEST(TargetPages, RecordingKeepsTheFirstEntryAndLinksResolve) {
  auto l = test_loader();
  auto doc = locator_docname(l, locator("doc.html"));
  // Each recording call takes a table and returns the next one, so the result has to be passed on
  // or the entry is lost.
  auto table = record_document_target(l, locator("doc.html"), page(1), empty_target_page_nums(), 800);
  // The document is already recorded on page 1 at 800, so this entry for page 2 at 700 changes
  // nothing. The same holds for the second recording of x below.
  table = record_document_target(l, locator("doc.html"), page(2), table, 700);
  table = record_element_target(doc, page(2), util::pos{10, 500}, std::nullopt, "x", table);
  table = record_element_target(doc, page(3), util::pos{10, 400}, std::nullopt, "x", table);

  struct row {
    const char* link;
    std::optional<links::link_target> target;
  };
  // An internal target holds a page number and a vertical position. Whether the document was
  // recorded decides what becomes of an unknown id: in doc.html the link is dropped, while
  // other.html has no record and its link stays external.
  const row rows[] = {
      {"doc.html", links::internal{1, 800}},
      {"./doc.html#x", links::internal{2, 500}},
      {"doc.html#missing", std::nullopt},  // dropped
      {"other.html#x", links::external{locator("other.html#x")}},
      {"other.html", links::external{locator("other.html")}},
  };
  for (const auto& r : rows) EXPECT_EQ(resolve_link_target(l, table, locator(r.link)), r.target) << r.link;
  // The position is the recorded height 500; the horizontal 10 is not part of the answer.
  EXPECT_EQ(target_page_position(table, target_element{doc, "x"}), (std::pair{page(2), 500.0}));
}

TEST(TargetPages, ChangesBetweenPasses) {
  const target_name a = target_element{target_docname_canon_path{"/d.html"}, "a"};
  const target_name b = target_element{target_docname_canon_path{"/d.html"}, "b"};
  // Only target a is ever entered, so b is absent from both tables in each comparison and must not
  // count as a change by itself.
  auto table = [&](std::int64_t page_counter, std::optional<std::int64_t> footnote) {
    target_page_nums t;
    t.tpn[a] = target_page_num{page(1, {{"page", page_counter}}), 0, footnote};
    return t;
  };
  const std::vector<target_page_counter> wants{{a, "page"}, {b, "page"}};
  // The footnote value differs between these two tables, but only the page counters are compared
  // here, and they are both 3.
  EXPECT_FALSE(target_counters_changed(wants, table(3, {}), table(3, 1)));
  EXPECT_TRUE(target_counters_changed(wants, table(3, {}), table(4, {})));
  // Gone, but it was 0: missing counts as 0.
  EXPECT_FALSE(target_counters_changed(wants, table(0, {}), empty_target_page_nums()));
  // A target that disappears counts as 0, so going from 2 to nothing is a change.
  EXPECT_TRUE(target_counters_changed(wants, table(2, {}), empty_target_page_nums()));

  EXPECT_FALSE(footnote_values_changed({a, b}, table(1, 5), table(1, 5)));
  EXPECT_TRUE(footnote_values_changed({a}, table(1, {}), table(1, 5)));
  // A target that is new in the second table counts as changed even when it has no footnote value.
  EXPECT_TRUE(footnote_values_changed({a}, empty_target_page_nums(), table(1, {})));
  EXPECT_FALSE(footnote_values_changed({a}, table(1, 5), empty_target_page_nums()));  // not in the new table
}

TEST(TargetElements, TextCountersAndFootnoteNumbers) {
  auto l = test_loader();
  auto doc = make_doc("/work/dir/doc.html");
  // Only doc.html is in the table, so any name in other.html finds no document.
  const document_table docs{{locator_docname(l, locator("doc.html")), doc}};
  const auto name = [&](const char* text) { return locator_target_name(l, locator(text)); };

  // The first element with the id; texts joined, the comment left out.
  EXPECT_EQ(target_text(docs, name("doc.html#intro")), "one two");
  // Three ways to get no text: the id is not in the document, the name stands for a whole
  // document, or the document is not in the table.
  EXPECT_FALSE(target_text(docs, name("doc.html#missing")));
  EXPECT_FALSE(target_text(docs, name("doc.html")));
  EXPECT_FALSE(target_text(docs, name("other.html#intro")));

  auto intro = dom::get_element_by_id(doc, "intro");
  EXPECT_FALSE(footnote_counter(intro));
  // The element has no scopes yet, so storing the number creates a single scope that holds just
  // the footnote entry.
  set_footnote_counter(intro, 3);
  EXPECT_EQ(target_counter_scopes(docs, name("doc.html#intro")),
            counter_scopes{}.push_front(counter_scope::from_list({{"footnote", 3}})));

  // Numbering again replaces the entry in the innermost scope only.
  const auto outer = counter_scope::from_list({{"footnote", 9}});
  // The scope pushed last is the innermost, so the one with a and footnote 1 lies in front of the
  // one with footnote 9.
  dom::set_element_counter_scopes(
      intro, scopes_to_slot(counter_scopes{}.push_front(outer).push_front(
                 counter_scope::from_list({{"a", 2}, {"footnote", 1}}))));
  // The inner scope goes from a 2, footnote 1 to footnote 7, a 2: the old pair is removed and the
  // new one put first. The outer 9 is left alone.
  set_footnote_counter(intro, 7);
  EXPECT_EQ(footnote_counter(intro), 7);
  EXPECT_EQ(target_counter_scopes(docs, name("doc.html#intro")),
            counter_scopes{}.push_front(outer).push_front(counter_scope::from_list({{"footnote", 7}, {"a", 2}})));

  // The same number again leaves the scopes as they are, the very cell kept;
  // a pair of that value behind another is still brought to the front.
  const dom::prepack_counter_scopes numbered = dom::element_counter_scopes(intro);
  set_footnote_counter(intro, 7);
  EXPECT_EQ(dom::element_counter_scopes(intro), numbered);
  dom::set_element_counter_scopes(
      intro, scopes_to_slot(counter_scopes{}.push_front(counter_scope::from_list({{"a", 2}, {"footnote", 7}}))));
  // The value is already 7, but its pair stands second, so the scope is still rewritten with the
  // footnote in front.
  set_footnote_counter(intro, 7);
  EXPECT_EQ(target_counter_scopes(docs, name("doc.html#intro")),
            counter_scopes{}.push_front(counter_scope::from_list({{"footnote", 7}, {"a", 2}})));

  // A whole document reads its root's scopes; a missing one has none.
  dom::set_element_counter_scopes(dom::document_element(doc), scopes_to_slot(counter_scopes{}.push_front(outer)));
  EXPECT_EQ(target_counter_scopes(docs, name("doc.html")), counter_scopes{}.push_front(outer));
  EXPECT_FALSE(target_counter_scopes(docs, name("doc.html#missing")));
}

}  // namespace
}  // namespace zelvar
