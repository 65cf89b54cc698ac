// Gathering a document's sheets: which link and style elements count, the
// fixed order of program, user and document sheets, the program's own
// sheets, and deep documents.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/props/property.h"
#include "css/props/propnames.h"
#include "css/props/tostring.h"
#include "css/select/parse_selector.h"
#include "css/styledom/gather.h"
#include "css/styledom/styledom.h"
#include "fixture.h"
#include "support/scratch.h"

namespace zelvar::test {
namespace {

namespace sd = styledom;
using lines = std::vector<std::string>;

TEST(GatherSheets, StyleSheetRel) {
  const struct {
    const char* rel;
    bool accepted;
  } cases[] = {
      {"stylesheet", true},
      {"StyleSheet", true},
      {" \t\nstylesheet\f\r", true},
      {"appendix stylesheet", true},
      {"STYLESHEET  Appendix", true},
      {"alternate stylesheet", false},
      {"stylesheet stylesheet", false},
      {"appendix", false},
      {"stylesheet appendix x", false},
      {"", false},
      {"style sheet", false},
      {"stylesheet\xc2\xa0", false},  // no-break space is not white space here
  };
  for (const auto& c : cases) EXPECT_EQ(sd::is_style_sheet_rel(c.rel), c.accepted) << '"' << c.rel << '"';
}

TEST(GatherSheets, ProgramSheetsByKind) {
  const auto names = [](doctype::xmltype kind) {
    lines out;
    for (const auto& l : sd::program_style_sheets(fixture().loader, kind)) {
      const std::string s = resource::locator::display_string(l);
      out.push_back(s.substr(s.rfind('/') + 1));
      EXPECT_EQ(resource::locator::origin(l), resource::locator::locator_origin::system_origin);
    }
    return out;
  };
  EXPECT_EQ(names(doctype::xmltype::docbook), (lines{"docbook.css", "common.css"}));
  EXPECT_EQ(names(doctype::xmltype::xhtml), (lines{"common.css"}));
  EXPECT_EQ(names(doctype::xmltype::xml), (lines{"common.css"}));
}

// The installed sheets load and parse without a single warning: a typo or a
// value the property parsers refuse shows up here.
TEST(GatherSheets, ProgramSheetsParseCleanly) {
  for (const auto& sheet : sd::program_style_sheets(fixture().loader, doctype::xmltype::docbook)) {
    auto e = css::parser::new_env(css::media::default_media_params("print", false));
    css::parser::parse_sheet_once({fixture().log, fixture().loader}, css::origin::program, {}, sheet, e);
    EXPECT_GT(e.rules.size(), 20u) << resource::locator::display_string(sheet);
    lines warnings;
    for (const auto& w : e.warnings) warnings.push_back(css::warnings::message_text(w.message));
    EXPECT_EQ(warnings, lines{}) << resource::locator::display_string(sheet);
    EXPECT_EQ(fixture().lines(), lines{});
    // Every declaration of a property the dispatcher types does type, so
    // none is dropped silently in the cascade.
    lines untyped;
    for (const auto& [selector, rule] : e.rules)
      for (const auto& d : css::selector::merged_declarations(rule))
        if (css::property::support_of(d.prop_name) == css::property::support::typed &&
            !css::property::parse_property(d.prop_name, d.value))
          untyped.push_back(std::string(css::propnames::prop_name_to_string(d.prop_name)) + ": " +
                            css::tostring::value_text(d.value));
    EXPECT_EQ(untyped, lines{}) << resource::locator::display_string(sheet);
  }
}

// "value/origin" of each `p { z-index }` declaration, in parse order.
lines z_indexes(const css::parser::env& e) {
  auto list = css::parser::parse_selector_string("p");
  const auto it = e.rules.find(list->front());
  if (it == e.rules.end()) return {};
  auto decls = css::selector::merged_declarations(it->second);
  std::sort(decls.begin(), decls.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  lines out;
  static const char* const origins[] = {"attr", "author", "user", "program"};
  for (const auto& d : decls)
    if (d.prop_name.id() == css::propnames::prop_z_index)
      out.push_back(css::tostring::value_text(d.value) + "/" + origins[static_cast<int>(d.origin)]);
  return out;
}

// The origin of the declaration parsed first.
std::optional<css::origin> lowest_index_origin(const css::parser::env& e) {
  std::optional<css::declaration> first;
  for (const auto& [selector, rule] : e.rules)
    for (const auto& d : css::selector::merged_declarations(rule))
      if (!first || d.index < first->index) first = d;
  if (!first) return std::nullopt;
  return first->origin;
}

TEST(GatherSheets, OrderAndElementRules) {
  scratch_dir dir;
  for (const char* name : {"a", "b", "c", "d", "e", "i", "u", "twice"})
    dir.write(std::string(name) + ".css", std::string("p { z-index: ") + std::to_string(name[0]) + " }");
  dir.write("x.css", "@import 'x.css'; @import 'y.css'; p { z-index: 1 }");
  dir.write("y.css", "@import 'x.css'; p { z-index: 2 }");
  const std::string base = "file://" + dir.path.string() + "/";
  dom::doc_style_info info = dom::default_doc_style_info();
  info.user_style_sheets = {std::make_shared<const resource::locator::locator>(
      resource::locator::parse_command_line((dir.path / "u.css").string()))};
  const std::string html =
      "<!DOCTYPE html><html><head>"
      "<link rel=stylesheet href=a.css>"
      "<link rel='alternate stylesheet' href=b.css>"
      "<link href=c.css>"
      "<link rel=stylesheet type=text/plain href=d.css>"
      "<link rel='Appendix StyleSheet' type=TEXT/CSS href=e.css media='print, screen'>"
      "<link rel=stylesheet href=b.css media=screen>"
      "<link rel=icon href=b.css>"
      "<style media=screen>p { z-index: 10 }</style>"
      "<style media='print and (min-width: 1px)'>p { z-index: 11 }</style>"
      "<style media='print and (bogus'>p { z-index: 12 }</style>"
      "<style type=text/plain>p { z-index: 13 }</style>"
      "<style>p { z-index: 14 }</style>"
      "<link rel=stylesheet href=twice.css><link rel=stylesheet href=twice.css>"
      "<link rel=stylesheet href=x.css>"
      "</head><body><p>text</p><svg><style>p { z-index: 15 }</style></svg>"
      "<p style='z-index: 99'>x</p></body></html>";
  const std::vector<xml::pi> pis = {{"xml-stylesheet", "href='i.css' type='text/css'"},
                                    {"xml-stylesheet", "href='b.css' type='text/css' alternate='yes'"},
                                    {"xml-stylesheet", "href='b.css' type='text/css' media='screen'"}};
  const auto doc = html_document(base + "doc.html", html, info, doctype::xmltype::xhtml, pis);
  auto env = sd::gather_style_sheets(fixture().log, fixture().loader, doc);
  ASSERT_TRUE(env) << env.message();
  // User sheets first, then instructions, then the elements in document
  // order; imports once per top-level load. (The sheet linked twice shows
  // once: its second copy replaces the first under the same key.)
  EXPECT_EQ(z_indexes(*env), (lines{"117/user", "105/author", "97/author", "99/author", "101/author", "11/author",
                                    "14/author", "116/author", "2/author", "1/author", "15/author"}));
  // The broken media list left its warning; the program's sheet came first.
  EXPECT_FALSE(env->warnings.empty());
  EXPECT_EQ(lowest_index_origin(*env), css::origin::program);
  fixture().lines();

  // Without the default style no program rule; without author style only
  // the user's.
  info.use_default_style = false;
  info.use_author_style = false;
  env = sd::gather_style_sheets(fixture().log, fixture().loader,
                                html_document(base + "doc.html", html, info, doctype::xmltype::xhtml, pis));
  ASSERT_TRUE(env);
  EXPECT_EQ(z_indexes(*env), (lines{"117/user"}));
  EXPECT_EQ(lowest_index_origin(*env), css::origin::user);
  fixture().lines();
}

TEST(GatherSheets, DeepDocument) {
  // 100,000 nested elements with a style element at the bottom.
  xml::element inner(xmlname::xmlname_html_style, {}, {xml::text{"p { z-index: 7 }"}});
  // Children are moved in, never copied from an initializer list, so that
  // building the tree stays linear.
  const auto wrap = [](xml::element e, xmlname::xmlname name) {
    std::vector<xml::xml> children;
    children.emplace_back(std::move(e));
    return xml::element(name, {}, std::move(children));
  };
  for (int i = 0; i < 100000; ++i) inner = wrap(std::move(inner), xmlname::xmlname_html_div);
  xml::element root = wrap(std::move(inner), xmlname::xmlname_html_html);
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///d.html"));
  const xml::document src{loc, std::nullopt, std::nullopt, {}, {}, std::move(root)};
  dom::doc_style_info info = dom::default_doc_style_info();
  info.use_default_style = false;
  const auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, info, nullptr, src);
  auto env = sd::gather_style_sheets(fixture().log, fixture().loader, doc);
  ASSERT_TRUE(env);
  EXPECT_EQ(z_indexes(*env), (lines{"7/author"}));
  // The search for a body's language goes down the same depth and finds none.
  EXPECT_FALSE(sd::document_language(dom::document_element(doc)));
}

TEST(GatherSheets, CommandLinePageDeclarationsMakeTheMedium) {
  // A 1in margin leaves a 468pt body on US Letter, where the default page
  // has 504pt: the query sees the page the command line asks for, and the
  // declarations file under the plain page selector.
  const std::string doc = "<style>@media (max-width: 470pt) { p { z-index: 3 } }</style><p>x</p>";
  dom::doc_style_info info = dom::default_doc_style_info();
  info.use_default_style = false;
  auto plain = sd::gather_style_sheets(fixture().log, fixture().loader, html_document("file:///doc.html", doc, info));
  ASSERT_TRUE(plain);
  EXPECT_EQ(z_indexes(*plain), lines{});

  auto decls = std::make_shared<css::page::page_declarations>();
  decls->list = css::page::pages_in_order(parse_sheets({{css::origin::user, "@page { margin: 1in }"}}).pages)
                    .at(0)
                    .second.decls;
  info.cmdline_pdecls = decls;
  const auto env = sd::gather_style_sheets(fixture().log, fixture().loader, html_document("file:///doc.html", doc, info));
  ASSERT_TRUE(env) << env.message();
  EXPECT_EQ(env->media.media_page_size_info.body_width, 468);
  EXPECT_EQ(z_indexes(*env), (lines{"3/author"}));
  const auto pages = css::page::pages_in_order(env->pages);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].second.decls.size(), decls->list.size());
}

}  // namespace
}  // namespace zelvar::test
