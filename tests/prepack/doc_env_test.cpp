/*
 * Checks how a document's locator becomes a lookup name and how an environment keyed by those
 * names is filled and searched. The helpers supply a loader with a fixed current directory, parsed
 * locators and minimal html documents. The first test compares names as text, and the second
 * relies on the same naming to decide which documents share an entry.
 */
#include "prepack/doc_env.h"

#include <gtest/gtest.h>

#include "resource/loader.h"
#include "resource/path_parser.h"

namespace zelvar {
namespace {

namespace loc = resource::locator;
namespace targets = prepack::targets;

// The fixed current directory makes relative paths predictable: with it, "a/./b/../c.html" is
// expected as /work/dir/a/c.html.
resource::loader::loader test_loader(resource::loader::use_local_files local = {}) {
  resource::loader::loader l{};
  l.loader_curdir = path_parser::parse_path(path_parser::path_format::unix_path_format, "/work/dir").value();
  l.loader_local_files = std::move(local);
  return l;
}

dom::locator_ref locator(std::string_view text, loc::locator_origin origin = loc::locator_origin::command_line_origin) {
  auto l = loc::parse_url_or_path(text, loc::path_or_url::path_or_url, std::nullopt, origin);
  return std::make_shared<const loc::locator>(l);
}

dom::document_ref make_doc(std::string_view url) {
  xml::document src{locator(url), std::nullopt, std::nullopt, {}, {}, xml::element{xmlname::xmlname_html_html, {}, {}}};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           src);
}

// The prefix records which alternative was chosen, so a path and a URL with similar text can't
// pass for each other.
std::string name_text(const targets::target_docname& n) {
  if (auto* p = std::get_if<targets::target_docname_canon_path>(&n)) return "path " + p->path;
  return "url " + loc::url_display_string(std::get<targets::target_docname_url>(n).url);
}

TEST(Targets, DocumentNames) {
  struct row {
    const char* text;
    loc::locator_origin origin;
    const char* name;
  };
  const auto cmd = loc::locator_origin::command_line_origin;
  const auto doc = loc::locator_origin::document_origin;
  // A file URL is expected to become a plain path without query or fragment, while an http URL
  // keeps its query and loses only the fragment.
  const row rows[] = {
      {"a/./b/../c.html", cmd, "path /work/dir/a/c.html"},
      {"/abs/x.html", cmd, "path /abs/x.html"},
      {"file:///abs/y/../x.html?q=1#frag", cmd, "path /abs/x.html"},
      {"http://example.org/a.html?q#f", cmd, "url http://example.org/a.html?q"},
      {"data:text/html,x", cmd, "url data URL"},
  };
  auto l = test_loader();
  for (const auto& r : rows) {
    EXPECT_EQ(name_text(targets::locator_docname(l, *locator(r.text, r.origin))), r.name) << r.text;
  }
  // The file root applies to absolute paths from documents only.
  auto rooted = test_loader(resource::loader::local_files::use_local_files_fileroot{"/root"});
  EXPECT_EQ(name_text(targets::locator_docname(rooted, *locator("/x.html", doc))), "path /root/x.html");
  EXPECT_EQ(name_text(targets::locator_docname(rooted, *locator("/x.html", cmd))), "path /x.html");
}

TEST(DocEnv, FirstDocumentKeepsItsNameAndChangedBasesCount) {
  auto l = test_loader();
  auto a = make_doc("/d/a.html");
  auto a_again = make_doc("file:///d/x/../a.html");
  auto b = make_doc("/d/b.html");
  dom::set_document_base(b, locator("http://example.org/b/"));

  // Four inputs give two entries: a_again normalizes from /d/x/../a.html to a's own name, and a
  // itself is passed twice. The lookup below must return a, not a_again.
  auto env = doc_env::add_documents(l, {a, a_again, b, a}, {});
  ASSERT_EQ(env.size(), 2u);
  EXPECT_EQ(doc_env::lookup(env, targets::target_docname_canon_path{"/d/a.html"}), a);
  // Found under its changed base, not under its URL.
  EXPECT_EQ(doc_env::lookup(env, targets::locator_docname(l, *locator("http://example.org/b/"))), b);
  EXPECT_FALSE(doc_env::lookup(env, targets::target_docname_canon_path{"/d/b.html"}));
}

}  // namespace
}  // namespace zelvar
