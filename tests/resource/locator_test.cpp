/*
 * Exercises locators from parsing through resolution to printing and ordering. Text becomes a
 * locator that holds a URL variant, an optional fragment, an optional referrer and an origin;
 * later tests resolve references against such locators and check which of the four parts carry
 * over. Small helpers build the expected values, and tables compare the URL variant alone where
 * the other parts don't matter. The remaining tests pin how passwords are removed and how two
 * locators compare.
 */
#include "resource/locator.h"
#include "resource/path.h"

#include <gtest/gtest.h>

namespace L = zelvar::resource::locator;
using L::locator_origin;
using zelvar::virtual_path::virtual_path;

namespace {

// The path is given in decoded form, so an expected value holds a space where the URL text had
// %20. The query is a separate field and doesn't include the question mark.
L::locator_url file_url(const char* p, std::optional<std::string> q = std::nullopt) {
  return L::file{virtual_path{p}, std::move(q)};
}

// Wraps a URL with neither fragment nor referrer, so a comparison of two such locators turns on
// the URL and origin alone.
L::locator doc(L::locator_url u, locator_origin o = locator_origin::document_origin) {
  return L::make(std::move(u), std::nullopt, std::nullopt, o);
}

// In strict mode the text is read as a URL reference, so "#" starts a fragment and %20 is decoded.
// Without a base, a relative reference still succeeds and becomes a relative file path.
L::locator strict(const char* text, const std::optional<L::locator>& base = std::nullopt) {
  return L::parse_url_or_path(text, L::path_or_url::url_strict, base, locator_origin::document_origin);
}

}  // namespace

TEST(Locator, KindsOfUrl) {
  struct row { const char* text; L::locator_url want; };
  // Fragments are cut off before the URL is stored, and web URLs are normalised: the host is
  // lower-cased and port 443 is dropped for https. A job-resource number is percent-decoded before
  // it is read, so %33 is the digit 3, while a number too large for the integer gives invalid with
  // the whole text kept. In file URLs %2F stays encoded, since decoding it would turn one path
  // component into two, and a host becomes the first component of the path.
  const row rows[] = {
      {"http://Example.COM/a?b#c", L::web{L::protocol::http, "http://example.com/a?b"}},
      {"https://h:443/x", L::web{L::protocol::https, "https://h/x"}},
      {"data:text/plain,hi#x", L::data{"data:text/plain,hi"}},
      {"job-resource:3", L::job_resource{3}},
      {"job-resource:+3", L::job_resource{3}},
      {"job-resource:-1", L::job_resource{-1}},
      {"job-resource:%33", L::job_resource{3}},
      {"job-resource:x", L::invalid{"job-resource:x"}},
      {"job-resource:", L::invalid{"job-resource:"}},
      {"job-resource:99999999999999999999", L::invalid{"job-resource:99999999999999999999"}},
      {"job-resource:/3", L::invalid{"job-resource:/3"}},
      {"pdf-action:Print", L::pdf_named_action{"Print"}},
      {"pdf-action:Go%20Back", L::pdf_named_action{"Go Back"}},
      {"pdf-action:%FF", L::invalid{"pdf-action:%FF"}},
      {"about:blank", L::other{"about", "about:blank"}},
      {"mailto:a@b.c#x", L::other{"mailto", "mailto:a@b.c"}},
      {"http://[::1", L::invalid{"http://[::1"}},
      {"file://server/share/a.html", file_url("/server/share/a.html")},
      {"file:///tmp/a%20b.html?q=1", file_url("/tmp/a b.html", "q=1")},
      {"file:///tmp/a%2Fb.html", file_url("/tmp/a%2Fb.html")},
      {"", file_url(".")},
      {"a/b.html", file_url("a/b.html")},
  };
  for (const auto& r : rows) EXPECT_TRUE(strict(r.text).locator_url == r.want) << r.text << " -> "
                                                                                << L::url_string(strict(r.text));
}

TEST(Locator, FragmentsAndTheBaseItself) {
  const auto base = doc(file_url("/d/a.html"));
  // A reference made of a fragment alone keeps the base URL whole, file name included, instead of
  // resolving against its directory.
  auto top = strict("#top", base);
  EXPECT_TRUE(top.locator_url == base.locator_url);
  EXPECT_EQ(top.locator_fragment, "top");
  auto bare = strict("#", base);
  EXPECT_TRUE(bare.locator_url == base.locator_url);
  // An empty fragment is stored as no fragment, so "#" and "" give equal parts here. Code that
  // tests for a fragment needn't also test for an empty one.
  EXPECT_EQ(bare.locator_fragment, std::nullopt);
  EXPECT_TRUE(strict("", base).locator_url == base.locator_url);
  // With no base to repeat, the empty reference stands for the current directory.
  EXPECT_TRUE(strict("#x").locator_url == file_url("."));
  EXPECT_EQ(strict("http://h/#").locator_fragment, std::nullopt);
}

TEST(Locator, PathOrUrl) {
  // One letter before the colon is taken as a drive, so the text stays a path with its backslashes
  // untouched.
  auto p = L::parse_url_or_path("C:\\docs\\a.html", L::path_or_url::path_or_url, std::nullopt,
                                locator_origin::command_line_origin);
  EXPECT_TRUE(p.locator_url == file_url("C:\\docs\\a.html"));
  // A two-letter scheme is no scheme either; a "#" in a path is part of the name.
  auto two = L::parse_url_or_path("ab:c#d", L::path_or_url::path_or_url, std::nullopt,
                                  locator_origin::command_line_origin);
  EXPECT_TRUE(two.locator_url == file_url("ab:c#d"));
  EXPECT_EQ(two.locator_fragment, std::nullopt);
  // A plain path with a web base stays a local path.
  auto web_base = doc(L::web{L::protocol::http, "http://h/d/p.html"});
  auto local = L::parse_url_or_path("a/b.html", L::path_or_url::path_or_url, web_base,
                                    locator_origin::command_line_origin);
  EXPECT_TRUE(local.locator_url == file_url("a/b.html"));
  // The base is still recorded as the referrer, although it played no part in forming the path.
  EXPECT_TRUE(local.locator_referer == web_base.locator_url);

  auto cmd = L::parse_command_line("dir/doc.html");
  EXPECT_TRUE(cmd.locator_url == file_url("dir/doc.html"));
  EXPECT_TRUE(L::is_command_line(cmd));
  EXPECT_TRUE(L::parse_command_line("https://h/x").locator_url == (L::locator_url{L::web{L::protocol::https, "https://h/x"}}));
  // A leading ".." has no earlier component to cancel, so it must survive; dropping it would name
  // another file.
  EXPECT_TRUE(L::parse_command_line("../up.html").locator_url == file_url("../up.html"));
}

TEST(Locator, ResolvesAgainstBases) {
  struct row { L::locator_url base; const char* text; L::locator_url want; };
  // A relative base is folded: "docs" joined with "../img/x.png" gives "img/x.png". An absolute
  // base keeps its "..", because if "a" is a symbolic link, "/docs/a/../img" and "/docs/img" can
  // be different directories. Bases without a hierarchy give unresolvable, which holds both the
  // base text and the reference, yet an absolute URL still works under them. Standard input has no
  // directory of its own, so the reference stays relative.
  const row rows[] = {
      {file_url("/docs/a/index.html"), "../img/x.png", file_url("/docs/a/../img/x.png")},
      {file_url("docs/a.html"), "../img/x.png", file_url("img/x.png")},
      {file_url("docs/a.html"), "/abs/x.png", file_url("/abs/x.png")},
      {file_url("/d/a.html"), "file:///e/b.css", file_url("/e/b.css")},
      {file_url("/d/a.html"), "b%20c.css?v=1", file_url("/d/b c.css", "v=1")},
      {file_url("/d/a.html"), ".", file_url("/d/")},
      {L::web{L::protocol::http, "http://h/d/p.html"}, "img/a.png", L::web{L::protocol::http, "http://h/d/img/a.png"}},
      {L::web{L::protocol::http, "http://h/d/p.html"}, "//o/x", L::web{L::protocol::http, "http://o/x"}},
      {L::web{L::protocol::https, "https://h/d/"}, "https://k/", L::web{L::protocol::https, "https://k/"}},
      {L::web{L::protocol::http, "http://h/d/p.html"}, "file:///x", file_url("/x")},
      {L::job_resource{0}, "img.png", L::unresolvable{"job-resource:0", "img.png"}},
      {L::other{"about", "about:blank"}, "x", L::unresolvable{"about:blank", "x"}},
      {L::pdf_named_action{"Print"}, "x", L::unresolvable{"pdf-action:Print", "x"}},
      {L::job_resource{0}, "http://h/", L::web{L::protocol::http, "http://h/"}},
      {L::standard_input{}, "x.css", file_url("x.css")},
  };
  for (const auto& r : rows) {
    auto got = L::resolve(doc(r.base), r.text);
    EXPECT_TRUE(got.locator_url == r.want) << r.text << " -> " << L::url_string(got);
    // The referrer is the base even for absolute and unresolvable references, where the base
    // didn't shape the result.
    EXPECT_TRUE(got.locator_referer == r.base) << r.text;
  }

  // A data: document passes its own referrer on, so its references resolve
  // against the file that contained it.
  auto data_doc = L::make(L::data{"data:text/html,x"}, std::nullopt, file_url("/site/page.html"),
                          locator_origin::document_origin);
  auto img = L::resolve(data_doc, "img.png");
  EXPECT_TRUE(img.locator_url == file_url("/site/img.png"));
  EXPECT_TRUE(img.locator_referer == file_url("/site/page.html"));
  // Without a referrer to fall back on, a data: document leaves the reference as a relative path.
  auto orphan = L::resolve(doc(L::data{"data:text/html,x"}), "img.png");
  EXPECT_TRUE(orphan.locator_url == file_url("img.png"));
}

TEST(Locator, Origins) {
  // System origin passes from a style sheet to what it refers to, but command-line origin doesn't:
  // a reference found inside a document named on the command line counts as coming from the
  // document.
  const auto sys = doc(file_url("/opt/z/style/a.css"), locator_origin::system_origin);
  const auto cmd = doc(file_url("a.html"), locator_origin::command_line_origin);
  EXPECT_EQ(L::resolve(sys, "b.css").locator_origin, locator_origin::system_origin);
  EXPECT_EQ(L::resolve(cmd, "b.css").locator_origin, locator_origin::document_origin);
  EXPECT_EQ(L::parse_for_context(sys, "http://h/").locator_origin, locator_origin::system_origin);
  EXPECT_EQ(L::parse_for_context(cmd, "http://h/").locator_origin, locator_origin::document_origin);
  // The context supplies the origin here and no referrer, unlike resolve, which records its base.
  EXPECT_EQ(L::parse_for_context(cmd, "http://h/").locator_referer, std::nullopt);
  auto abs = L::parse_absolute("about:blank");
  EXPECT_EQ(abs.locator_origin, locator_origin::document_origin);
  EXPECT_EQ(abs.locator_referer, std::nullopt);
  EXPECT_EQ(L::parse_command_line("a.html").locator_origin, locator_origin::command_line_origin);
  EXPECT_EQ(L::stdin_locator().locator_origin, locator_origin::command_line_origin);
}

TEST(Locator, DisplayStrings) {
  struct row { L::locator_url url; const char* display; const char* full; };
  // The two forms differ where the full one would reveal or flood: a password is cut out with its
  // colon, and a data URL shrinks to a fixed label. Percent escapes in web URLs stay as they are,
  // and a file shows its decoded path without the query in both forms.
  const row rows[] = {
      {L::standard_input{}, "-", "-"},
      {L::web{L::protocol::http, "http://u:pw@h/x?q"}, "http://u@h/x?q", "http://u:pw@h/x?q"},
      {L::web{L::protocol::http, "http://h/a%20b"}, "http://h/a%20b", "http://h/a%20b"},
      {file_url("/tmp/a b.html", "q"), "/tmp/a b.html", "/tmp/a b.html"},
      {L::data{"data:text/plain,secret"}, "data URL", "data:text/plain,secret"},
      {L::job_resource{3}, "job-resource:3", "job-resource:3"},
      {L::pdf_named_action{"Print"}, "pdf-action:Print", "pdf-action:Print"},
      {L::other{"ftp", "ftp://u:pw@h/f"}, "ftp://u@h/f", "ftp://u:pw@h/f"},
      {L::invalid{"not a url"}, "not a url", "not a url"},
      {L::unresolvable{"job-resource:0", "img.png"}, "img.png", "img.png"},
  };
  for (const auto& r : rows) {
    auto l = doc(r.url);
    EXPECT_EQ(L::display_string(l), r.display);
    EXPECT_EQ(L::url_string(l), r.full);
  }
  EXPECT_EQ(L::display_string(L::stdin_locator()), "-");
}

TEST(Locator, PasswordsNeverReachDisplayStrings) {
  auto web = strict("http://user:secret@h/p#frag");
  EXPECT_TRUE(web.locator_url == (L::locator_url{L::web{L::protocol::http, "http://user:secret@h/p"}}));
  EXPECT_EQ(web.locator_fragment, "frag");
  // Just the password goes; the user name and the fragment must come through unchanged.
  auto clean = L::without_password(web);
  EXPECT_TRUE(clean.locator_url == (L::locator_url{L::web{L::protocol::http, "http://user@h/p"}}));
  EXPECT_EQ(clean.locator_fragment, "frag");

  // Texts that fail to parse, and references no base can take, may carry a
  // password too.
  const char* bad_texts[] = {"http://user:secret@[::1/x", "http://user:secret@h:99999/"};
  for (const char* text : bad_texts) {
    auto l = strict(text);
    ASSERT_TRUE(std::holds_alternative<L::invalid>(l.locator_url)) << text;
    EXPECT_EQ(L::display_string(l).find("secret"), std::string::npos) << L::display_string(l);
    // The user name must remain, which rules out passing this test by blanking the whole text.
    EXPECT_NE(L::display_string(l).find("user"), std::string::npos) << L::display_string(l);
    EXPECT_EQ(L::url_string(L::without_password(l)).find("secret"), std::string::npos);
  }
  // A reference starting with "//" has no scheme and needs a base to supply one. A job resource
  // can't, so the reference is kept as raw text, password included.
  auto unres = L::resolve(doc(L::job_resource{0}), "//user:secret@h/x");
  ASSERT_TRUE(std::holds_alternative<L::unresolvable>(unres.locator_url));
  EXPECT_EQ(L::display_string(unres), "//user@h/x");

  // Resolving copies the page URL, password and all, into the referrer, so stripping has to reach
  // that field as well as the locator's own URL.
  auto with_referrer = L::resolve(web, "img.png");
  auto stripped = L::without_password(with_referrer);
  EXPECT_TRUE(stripped.locator_referer == (L::locator_url{L::web{L::protocol::http, "http://user@h/p"}}));
}

TEST(Locator, StringWithFragmentAndAccessors) {
  auto l = L::make(file_url("/tmp/a b#1.html", "v=1"), std::string("top"), std::nullopt,
                   locator_origin::document_origin);
  // The path is encoded again when printed as a URL. The "#" in the file name must become %23, or
  // it would be read as the start of the fragment.
  EXPECT_EQ(L::string_with_fragment(l), "/tmp/a%20b%231.html?v=1#top");
  EXPECT_EQ(L::string_with_fragment(L::without_fragment(l)), "/tmp/a%20b%231.html?v=1");
  EXPECT_EQ(L::string_with_fragment(strict("http://h/x?y#z")), "http://h/x?y#z");
  EXPECT_EQ(zelvar::path::url_path("/tmp/a b#1.html"), "/tmp/a%20b%231.html");

  EXPECT_EQ(L::file_path(l)->text, "/tmp/a b#1.html");
  EXPECT_FALSE(L::file_path(strict("http://h/x")).ok());
  EXPECT_EQ(*L::extension(l), "html");
  // Letter case is kept, so a caller that looks the extension up in a lower-case table has to fold
  // it first.
  EXPECT_EQ(*L::extension(strict("http://h/a.PNG")), "PNG");
  EXPECT_FALSE(L::extension(strict("data:,x")).ok());
  EXPECT_FALSE(L::extension(L::stdin_locator()).ok());
}

TEST(Locator, OrderRanksKindsThenFields) {
  auto w = doc(L::web{L::protocol::https, "https://a/"});
  auto f = doc(file_url("/a"));
  auto s = doc(L::standard_input{});
  // The kind decides before any text is compared: web comes before file, and file before standard
  // input.
  EXPECT_LT(w, f);
  EXPECT_LT(f, s);
  // Within web URLs the protocol is compared before the address, so http with host z sorts before
  // https with host a.
  EXPECT_LT(doc(L::web{L::protocol::http, "http://z/"}), w);
  // An absent query sorts before a present one, and the same holds for the fragment below.
  EXPECT_LT(doc(file_url("/a")), doc(file_url("/a", "q")));
  auto with_fragment = L::make(file_url("/a"), std::string("x"), std::nullopt, locator_origin::document_origin);
  EXPECT_LT(f, with_fragment);
  // With all other parts equal, the origin still separates two locators, so they don't collapse
  // into one key in an ordered container.
  EXPECT_LT(doc(file_url("/a"), locator_origin::system_origin), f);
  EXPECT_EQ(strict("http://h/x#a"), strict("http://h/x#a"));
}
